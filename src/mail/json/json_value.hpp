#pragma once
// The project's one parsed JSON value. Objects keep their members in
// ascending byte order of their keys (std::map), which is the order in which
// record readers visit a parsed value. Values are built only by our own
// reader (parse_json), never by nlohmann's parser, so that every text and
// number rule lives in one place.
#include <nlohmann/json.hpp>

namespace tolvard {

using JsonValue = nlohmann::json;

}  // namespace tolvard
