#pragma once
// Every SQL text the cache runs. Values are always bound, never spliced in.
namespace tolvard::sql {

inline constexpr const char* schema =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE IF NOT EXISTS mails(account TEXT NOT NULL, folder TEXT NOT NULL, uid INTEGER NOT NULL,"
    " has_att INTEGER NOT NULL DEFAULT 0, text TEXT NOT NULL, json TEXT NOT NULL,"
    " PRIMARY KEY(account, folder, uid));"
    "CREATE VIRTUAL TABLE IF NOT EXISTS mails_fts USING fts5(account UNINDEXED, folder UNINDEXED,"
    " uid UNINDEXED, text, tokenize='trigram');";

// Where each cached folder's rows came from (the server mailbox and its
// UIDVALIDITY), so that a fetch can reuse them. Kept beside the mail tables
// and created on its own, so an older cache simply gains it.
inline constexpr const char* folder_sources_schema =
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
inline constexpr const char* delete_account_sources = "DELETE FROM folder_sources WHERE account=?1";

inline constexpr const char* insert_mail =
    "INSERT INTO mails(account,folder,uid,has_att,text,json) VALUES(?1,?2,?3,?4,?5,?6)";
inline constexpr const char* insert_mail_fts = "INSERT INTO mails_fts(account,folder,uid,text) VALUES(?1,?2,?3,?4)";

// replace_folder reads what the folder holds so that it rewrites only rows
// that changed.
inline constexpr const char* select_folder_rows = "SELECT uid, json FROM mails WHERE account=?1 AND folder=?2";
inline constexpr const char* select_folder_fts_rows = "SELECT rowid, uid FROM mails_fts WHERE account=?1 AND folder=?2";
inline constexpr const char* delete_fts_row = "DELETE FROM mails_fts WHERE rowid=?1";

inline constexpr const char* select_folder = "SELECT json FROM mails WHERE account=?1 AND folder=?2 ORDER BY uid DESC";

inline constexpr const char* search_like =
    "SELECT account, json FROM mails WHERE text LIKE ?1 ESCAPE '\\' AND (?2='' OR account=?2)"
    " AND (?3=0 OR has_att=1) ORDER BY uid DESC LIMIT 200";
inline constexpr const char* search_fts =
    "SELECT m.account, m.json FROM mails_fts f JOIN mails m ON m.account=f.account AND m.folder=f.folder"
    " AND m.uid=f.uid WHERE mails_fts MATCH ?1 AND (?2='' OR m.account=?2) AND (?3=0 OR m.has_att=1)"
    " ORDER BY m.uid DESC LIMIT 200";

inline constexpr const char* select_mail = "SELECT json FROM mails WHERE account=?1 AND folder=?2 AND uid=?3";
inline constexpr const char* update_mail_json = "UPDATE mails SET json=?4 WHERE account=?1 AND folder=?2 AND uid=?3";

inline constexpr const char* delete_mail = "DELETE FROM mails WHERE account=?1 AND folder=?2 AND uid=?3";
inline constexpr const char* delete_mail_fts = "DELETE FROM mails_fts WHERE account=?1 AND folder=?2 AND uid=?3";

inline constexpr const char* delete_account = "DELETE FROM mails WHERE account=?1";
inline constexpr const char* delete_account_fts = "DELETE FROM mails_fts WHERE account=?1";

inline constexpr const char* begin = "BEGIN DEFERRED";
inline constexpr const char* commit = "COMMIT";
inline constexpr const char* rollback = "ROLLBACK";

}  // namespace tolvard::sql
