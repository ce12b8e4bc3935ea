#pragma once
// Every SQL text the cache runs. Values are always bound, never spliced in.
//
// A row's id is its uid times 2^31 plus a number that tells apart rows of
// the same uid (other folders or accounts), so the table's own key runs in
// uid order: searches walk it (or the index, whose rows share the ids)
// newest first and stop at the limit instead of sorting every match. The
// index row of a mail has the mail's id as its rowid, so a folder's or an
// account's index rows are found through the mails table, never by a scan
// of the index.
#include <cstdint>

namespace tolvard::sql {

inline constexpr std::int64_t uid_id_step = std::int64_t{1} << 31;

// The layout this build writes; PRAGMA user_version holds the one a file has.
inline constexpr int schema_version = 1;

inline constexpr const char* journal = "PRAGMA journal_mode=WAL";
// Searches that filter by account or attachment visit their candidates in id
// order all over the table: up to 16 MiB of its pages stay in memory (the
// default 2 MiB holds about a tenth of a 5,000-message cache).
inline constexpr const char* page_cache = "PRAGMA cache_size=-16384";
inline constexpr const char* tables =
    "CREATE TABLE IF NOT EXISTS mails(id INTEGER PRIMARY KEY, account TEXT NOT NULL, folder TEXT NOT NULL,"
    " uid INTEGER NOT NULL, has_att INTEGER NOT NULL DEFAULT 0, text TEXT NOT NULL, json TEXT NOT NULL,"
    " UNIQUE(account, folder, uid));"
    "CREATE VIRTUAL TABLE IF NOT EXISTS mails_fts USING fts5(account UNINDEXED, folder UNINDEXED,"
    " uid UNINDEXED, text, tokenize='trigram');";

// Version 0, the first layout: mails keyed by (account, folder, uid) and an
// index table with rows of its own. Its rows move over with their ids, and
// the index is built again from them (dropping what it held of deleted
// rows).
inline constexpr const char* has_id_column = "SELECT count(*) FROM pragma_table_info('mails') WHERE name='id'";
inline constexpr const char* has_mails_table = "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='mails'";
inline constexpr const char* migrate_from_0_set_aside =
    "ALTER TABLE mails RENAME TO mails_v0;"
    "DROP TABLE IF EXISTS mails_fts;";
// Runs once `tables` has made the new ones.
inline constexpr const char* migrate_from_0_copy =
    "INSERT INTO mails(id, account, folder, uid, has_att, text, json)"
    " SELECT uid * 2147483648 + row_number() OVER (PARTITION BY uid ORDER BY account, folder) - 1,"
    " account, folder, uid, has_att, text, json FROM mails_v0 WHERE uid BETWEEN 0 AND 4294967295;"
    "DROP TABLE mails_v0;"
    "INSERT INTO mails_fts(rowid, account, folder, uid, text) SELECT id, account, folder, uid, text FROM mails;";
inline constexpr const char* user_version = "PRAGMA user_version";

// The highest id taken among the rows of one uid (?1 = uid * 2^31).
inline constexpr const char* last_id_of_uid = "SELECT max(id) FROM mails WHERE id BETWEEN ?1 AND ?1 + 2147483647";
// The lowest free id of one uid, for when the highest is taken.
inline constexpr const char* free_id_of_uid =
    "SELECT min(f) FROM (SELECT ?1 AS f UNION ALL SELECT id + 1 FROM mails WHERE id BETWEEN ?1 AND ?1 + 2147483646)"
    " WHERE f NOT IN (SELECT id FROM mails WHERE id BETWEEN ?1 AND ?1 + 2147483647)";

// Where each cached folder's rows came from (the server mailbox and its
// UIDVALIDITY), so that a fetch can reuse them. Created on its own beside
// the mail tables, so a cache of any earlier layout simply gains it.
inline constexpr const char* folder_sources_table =
    "CREATE TABLE IF NOT EXISTS folder_sources(account TEXT NOT NULL, folder TEXT NOT NULL,"
    " mailbox TEXT NOT NULL, uidvalidity INTEGER NOT NULL, PRIMARY KEY(account, folder));";
inline constexpr const char* select_folder_source =
    "SELECT mailbox, uidvalidity FROM folder_sources WHERE account=?1 AND folder=?2";
// Writes nothing when the row already holds these values.
inline constexpr const char* upsert_folder_source =
    "INSERT INTO folder_sources(account,folder,mailbox,uidvalidity) VALUES(?1,?2,?3,?4)"
    " ON CONFLICT(account,folder) DO UPDATE SET mailbox=excluded.mailbox, uidvalidity=excluded.uidvalidity"
    " WHERE mailbox IS NOT excluded.mailbox OR uidvalidity IS NOT excluded.uidvalidity";
inline constexpr const char* delete_folder_source = "DELETE FROM folder_sources WHERE account=?1 AND folder=?2";

inline constexpr const char* insert_mail =
    "INSERT INTO mails(account,folder,uid,has_att,text,json,id) VALUES(?1,?2,?3,?4,?5,?6,?7)";
// OR REPLACE: a stray index row under the id cannot block the mail.
inline constexpr const char* insert_mail_fts =
    "INSERT OR REPLACE INTO mails_fts(account,folder,uid,text,rowid) VALUES(?1,?2,?3,?4,?5)";

// replace_folder reads what the folder holds so that it rewrites only rows
// that changed.
inline constexpr const char* select_folder_rows = "SELECT id, uid, json FROM mails WHERE account=?1 AND folder=?2";
inline constexpr const char* delete_row = "DELETE FROM mails WHERE id=?1";
inline constexpr const char* delete_fts_row = "DELETE FROM mails_fts WHERE rowid=?1";

inline constexpr const char* select_folder = "SELECT json FROM mails WHERE account=?1 AND folder=?2 ORDER BY uid DESC";

// Newest first by id, which is uid order: the walk ends at the 200th match.
inline constexpr const char* search_like =
    "SELECT account, json FROM mails WHERE (?2='' OR account=?2) AND (?3=0 OR has_att=1)"
    " AND text LIKE ?1 ESCAPE '\\' ORDER BY id DESC LIMIT 200";
inline constexpr const char* search_fts =
    "SELECT m.account, m.json FROM mails_fts f JOIN mails m ON m.id=f.rowid WHERE mails_fts MATCH ?1"
    " AND (?2='' OR m.account=?2) AND (?3=0 OR m.has_att=1) ORDER BY f.rowid DESC LIMIT 200";

inline constexpr const char* select_mail = "SELECT json FROM mails WHERE account=?1 AND folder=?2 AND uid=?3";
inline constexpr const char* update_mail_json = "UPDATE mails SET json=?4 WHERE account=?1 AND folder=?2 AND uid=?3";

inline constexpr const char* delete_mail_fts =
    "DELETE FROM mails_fts WHERE rowid IN (SELECT id FROM mails WHERE account=?1 AND folder=?2 AND uid=?3)";
inline constexpr const char* delete_mail = "DELETE FROM mails WHERE account=?1 AND folder=?2 AND uid=?3";

// Everything the cache keeps of one account (?1), in this order: the index
// rows are found through the mail rows. A new per-account table adds its
// statement here and its accounts to select_cached_accounts.
inline constexpr const char* delete_account[] = {
    "DELETE FROM mails_fts WHERE rowid IN (SELECT id FROM mails WHERE account=?1)",
    "DELETE FROM mails WHERE account=?1",
    "DELETE FROM folder_sources WHERE account=?1",
};
inline constexpr const char* select_cached_accounts = "SELECT account FROM mails UNION SELECT account FROM folder_sources";

inline constexpr const char* begin = "BEGIN DEFERRED";
inline constexpr const char* begin_immediate = "BEGIN IMMEDIATE";
inline constexpr const char* commit = "COMMIT";
inline constexpr const char* rollback = "ROLLBACK";

}  // namespace tolvard::sql
