#pragma once
// The schema of the cache as the first releases wrote it (no version, mails
// keyed by account, folder and uid, index rows of their own).
namespace tolvard::test {

inline constexpr const char* first_layout_schema =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE IF NOT EXISTS mails(account TEXT NOT NULL, folder TEXT NOT NULL, uid INTEGER NOT NULL,"
    " has_att INTEGER NOT NULL DEFAULT 0, text TEXT NOT NULL, json TEXT NOT NULL,"
    " PRIMARY KEY(account, folder, uid));"
    "CREATE VIRTUAL TABLE IF NOT EXISTS mails_fts USING fts5(account UNINDEXED, folder UNINDEXED,"
    " uid UNINDEXED, text, tokenize='trigram');";

}  // namespace tolvard::test
