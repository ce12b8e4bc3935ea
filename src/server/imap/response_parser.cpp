/*
 * Both overloads hand the bytes to parse_response_bytes and turn its ParseFault into an error
 * text; the fault starts as Syntax, so a failure that sets nothing is reported as a parse error.
 */
#include "imap/response_parser.hpp"

#include "imap/errors.hpp"

namespace tolvard::imap {

Result<Response> parse_response(std::string_view raw, const ParseLimits& limits) {
  ParseFault fault = ParseFault::Syntax;
  auto r = parse_response_bytes(raw, limits, fault);
  if (r) return std::move(*r);
  return fail(fault == ParseFault::NotUtf8 ? kNotUtf8 : kParseError);
}

Result<Response> parse_response(RawResponse& raw, const ParseLimits& limits) {
  ParseFault fault = ParseFault::Syntax;
  auto r = parse_response_bytes(raw.lines, raw.literals, limits, fault);
  if (r) return std::move(*r);
  return fail(fault == ParseFault::NotUtf8 ? kNotUtf8 : kParseError);
}

}  // namespace tolvard::imap
