#pragma once
// The page files the window serves: the built page embedded by ui/.
#include <optional>
#include <string_view>

#include "page_scheme.hpp"

namespace tolvard::shell {

std::optional<PageFile> find_page_file(std::string_view path);

}  // namespace tolvard::shell
