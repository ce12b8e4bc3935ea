// libFuzzer entry: any bytes as one server response. The parser must only
// ever return a response or a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "imap/response_grammar.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvard::imap;
  ParseLimits limits;
  limits.max_depth = 32;
  ParseFault fault = ParseFault::Syntax;
  std::string_view raw(reinterpret_cast<const char*>(data), size);
  if (auto r = parse_response_bytes(raw, limits, fault)) {
    // Touch what callers read, so a bad value is seen by the sanitizers.
    if (auto* f = std::get_if<FetchResponse>(&*r)) {
      if (const std::string* m = f->whole_message()) (void)m->size();
    }
  }
  return 0;
}
