#pragma once
// The cache as the first releases wrote it, with their search statements:
// files in this layout must migrate without loss, and today's searches must
// return what these statements return.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "first_layout_schema.hpp"
#include "records.hpp"

namespace tolvard::test {

// Opens (creating) a file in the first layout; aborts the test on failure.
sqlite3* open_first_layout(const std::string& path);

// Writes a folder the way the first releases did (both tables, one row each).
void insert_first_layout(sqlite3* db, const std::string& account, const std::string& folder,
                         const std::vector<MailItem>& items);

// The first releases' search, with their statements and query forms.
std::vector<MailItem> first_layout_search(sqlite3* db, const std::string& query, const std::string& account,
                                          bool has_attachment);

}  // namespace tolvard::test
