#include "net/buffered_stream.hpp"

#include <algorithm>
#include <cstring>

#include <openssl/crypto.h>

#include "net/io_limits.hpp"

namespace tolvard::net {

BufferedStream::BufferedStream(NetStream stream)
    : stream_(std::move(stream)), in_(kStreamBufferSize) {
  out_.reserve(kStreamBufferSize);
}

Result<bool> BufferedStream::fill() {
  begin_ = end_ = 0;
  auto got = stream_.read_some(in_.data(), in_.size());
  if (!got) return fail(got.error());
  end_ = *got;
  return *got > 0;
}

Result<LineRead> BufferedStream::read_line(std::size_t max_length) {
  LineRead line;
  for (;;) {
    if (begin_ == end_) {
      auto more = fill();
      if (!more) return fail(more.error());
      if (!*more) return LineRead{LineRead::Eof, {}};
    }
    const char* start = in_.data() + begin_;
    const char* stop = in_.data() + end_;
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', stop - start));
    const char* take_end = lf ? lf : stop;
    line.text.append(start, take_end);
    begin_ = static_cast<std::size_t>((lf ? lf + 1 : stop) - in_.data());
    if (lf) {
      if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
      if (line.text.size() > max_length) return LineRead{LineRead::TooLong, {}};
      line.kind = LineRead::Line;
      return line;
    }
    // +1 leaves room for the CR of a line of exactly max_length bytes.
    if (line.text.size() > max_length + 1) return LineRead{LineRead::TooLong, {}};
  }
}

Result<bool> BufferedStream::read_exact(std::size_t n, std::string& out) {
  while (n > 0) {
    if (begin_ == end_) {
      // Large reads skip the buffer: one copy straight into the result,
      // grown step by step so an announced size is never allocated ahead.
      // The room is not zeroed first: a read brings one TLS record, and
      // clearing a megabyte for each would cost more than the reading.
      if (n >= in_.size()) {
        const std::size_t old = out.size();
        const std::size_t step = std::min<std::size_t>(n, 1u << 20);
        Result<std::size_t> got = 0;
        out.resize_and_overwrite(old + step, [&](char* data, std::size_t) {
          got = stream_.read_some(data + old, step);
          return old + (got ? *got : 0);
        });
        if (!got) return fail(got.error());
        if (*got == 0) return false;
        n -= *got;
        continue;
      }
      auto more = fill();
      if (!more) return fail(more.error());
      if (!*more) return false;
    }
    std::size_t take = std::min(n, end_ - begin_);
    out.append(in_.data() + begin_, take);
    begin_ += take;
    n -= take;
  }
  return true;
}

Result<void> BufferedStream::write(std::string_view data) {
  if (out_.size() + data.size() <= kStreamBufferSize) {
    out_.append(data);
    return {};
  }
  if (auto f = flush(); !f) return f;
  if (data.size() >= kStreamBufferSize) return stream_.write_all(data);
  out_.append(data);
  return {};
}

Result<void> BufferedStream::flush_wiped() {
  auto r = out_.empty() ? Result<void>{} : stream_.write_all(out_);
  OPENSSL_cleanse(out_.data(), out_.size());
  out_.clear();
  return r;
}

Result<void> BufferedStream::flush() {
  if (out_.empty()) return {};
  auto r = stream_.write_all(out_);
  out_.clear();
  return r;
}

}  // namespace tolvard::net
