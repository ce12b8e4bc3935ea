#pragma once
// The test message of the fetch benchmarks: a multipart with a Chinese
// text part of about 5 KB and a base64 attachment of `attachment_lines`
// lines of 78 bytes (580 make a message of about 50 KB).
#include <fmt/format.h>

#include <string>

namespace tolvard {

inline std::string bench_message(int i, std::size_t attachment_lines) {
  std::string msg = fmt::format(
      "From: Sender <sender@tolvard.test>\r\nTo: bench@tolvard.test\r\nSubject: message {}\r\n"
      "Message-ID: <bench-{}@tolvard.test>\r\nDate: Mon, 01 Jun 2026 10:00:00 +0000\r\n"
      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
      "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n",
      i, i);
  for (int line = 0; line < 100; ++line) msg += "这是一封用于测试的邮件 line of body text to read.\r\n";
  msg += "--b\r\nContent-Type: application/octet-stream; name=\"blob.bin\"\r\n"
         "Content-Disposition: attachment; filename=\"blob.bin\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n";
  for (std::size_t line = 0; line < attachment_lines; ++line)
    msg += std::string(76, static_cast<char>('A' + (line + static_cast<std::size_t>(i)) % 26)) + "\r\n";
  return msg += "--b--\r\n";
}

}  // namespace tolvard
