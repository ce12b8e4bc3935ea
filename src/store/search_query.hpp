#pragma once
// How a search text becomes a statement parameter.
#include <cstddef>
#include <string>
#include <string_view>

namespace tolvard {

// The query without Unicode White_Space at either end.
std::string_view trim_unicode_space(std::string_view text);

// Unicode scalar values in UTF-8 text.
std::size_t count_scalars(std::string_view text);

// "%...%" with backslash, percent sign and underscore escaped by a backslash,
// so that the LIKE matches the query literally.
std::string like_pattern(std::string_view query);

// The query as one FTS5 phrase: quoted, inner quotation marks doubled.
std::string fts_phrase(std::string_view query);

}  // namespace tolvard
