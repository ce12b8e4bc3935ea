#pragma once
// The test message of the fetch benchmarks: a text part of Chinese and
// ASCII lines and a base64 attachment, about `size` bytes in all.
#include <fmt/format.h>

#include <string>

namespace tolvard {

inline std::string message_of_about(int i, std::size_t size) {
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
  for (int line = 0; msg.size() + 78 + 7 < size; ++line)
    msg += std::string(76, static_cast<char>('A' + (line + i) % 26)) + "\r\n";
  msg += "--b--\r\n";
  return msg;
}

}  // namespace tolvard
