#pragma once
// Line and byte-count reads over a NetStream through an 8192-byte read
// buffer, and writes gathered in an 8192-byte write buffer.
#include <string>
#include <string_view>
#include <vector>

#include "net/net_stream.hpp"
#include "result.hpp"

namespace tolvard::net {

struct LineRead {
  enum Kind { Line, Eof, TooLong } kind = Eof;
  std::string text;  // the line without its CR LF (also without a bare LF)
};

class BufferedStream {
 public:
  explicit BufferedStream(NetStream stream);

  NetStream& stream() { return stream_; }

  // One line of at most max_length bytes before its end. A connection that
  // closes in the middle of a line reads as Eof.
  Result<LineRead> read_line(std::size_t max_length);
  // Appends exactly n bytes to out; false when the peer closed first.
  Result<bool> read_exact(std::size_t n, std::string& out);

  Result<void> write(std::string_view data);
  Result<void> flush();
  // flush(), then the write buffer is wiped: what it held (a LOGIN line)
  // must not stay in memory for the life of the connection.
  Result<void> flush_wiped();

  // Whether bytes already received wait in the read buffer.
  bool has_buffered_input() const { return begin_ < end_; }

 private:
  Result<bool> fill();

  NetStream stream_;
  std::vector<char> in_;
  std::size_t begin_ = 0, end_ = 0;
  std::string out_;
};

}  // namespace tolvard::net
