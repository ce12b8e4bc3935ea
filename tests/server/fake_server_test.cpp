// Faults a real server will not produce, against a scripted IMAP server:
// the exact commands sent, fallbacks, and which paths end with LOGOUT.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "drafts.hpp"
#include "fake_imap.hpp"
#include "folder_fetch.hpp"
#include "folder_role.hpp"
#include "folder_sync.hpp"
#include "imap/errors.hpp"
#include "imap/imap_session.hpp"
#include "message_ops.hpp"
#include "send_mail.hpp"

namespace tolvard {
namespace {

class FakeServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ca_ = new lab::TestCa();
    ca_->trust_in_this_process();
  }
  static void TearDownTestSuite() { delete ca_; }

  // The commands after LOGIN (and the client's capability check for ID).
  static std::vector<std::string> after_login(const FakeImap& fake) {
    auto all = fake.commands();
    auto it = std::find_if(all.begin(), all.end(), [](const std::string& c) { return c.starts_with("LOGIN"); });
    if (it != all.end()) ++it;
    if (it != all.end() && *it == "CAPABILITY") ++it;
    return {it, all.end()};
  }
  static bool sent(const FakeImap& fake, const std::string& prefix) {
    auto all = fake.commands();
    return std::any_of(all.begin(), all.end(), [&](const std::string& c) { return c.starts_with(prefix); });
  }

  static std::string message(const std::string& subject) {
    return "From: a@tolvard.test\r\nSubject: " + subject + "\r\n\r\nbody\r\n";
  }
  static std::string fetch_line(int seq, int uid, const std::string& flags, const std::string& msg) {
    return "* " + std::to_string(seq) + " FETCH (UID " + std::to_string(uid) + " FLAGS (" + flags +
           ") BODY[] {" + std::to_string(msg.size()) + "}\r\n" + msg + ")";
  }

  static lab::TestCa* ca_;
};
lab::TestCa* FakeServerTest::ca_ = nullptr;

TEST_F(FakeServerTest, ByeGreetingStillTriesLogin) {
  FakeImap fake(*ca_);
  fake.greeting = "* BYE too busy";
  fake.login_done = "NO [UNAVAILABLE] come back later";
  fake.start();
  auto s = connect_imap(fake.account(), "pw");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "登录失败，请检查授权码是否正确、是否已开启 IMAP 服务：No Response: come back later");
  EXPECT_EQ(fake.commands().at(0), R"(LOGIN "fake@tolvard.test" "pw")");
}

TEST_F(FakeServerTest, TagsCountUpAndIdIsSentWhenOffered) {
  FakeImap fake(*ca_);
  fake.login_done = "OK [CAPABILITY IMAP4rev1 ID IDLE] Logged in";
  fake.reply("ID", {"{tag} NO not today"});  // a refusal changes nothing
  fake.exists = 0;
  fake.start();
  auto r = fetch_folder_blocking(fake.account(), "pw", "inbox", std::nullopt);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(fake.commands(), (std::vector<std::string>{R"(LOGIN "fake@tolvard.test" "pw")",
                                                       R"(ID ("name" "Tolvard Mail" "version" "0.1.0"))",
                                                       R"(SELECT "INBOX")", "LOGOUT"}));
  EXPECT_EQ(fake.tags(), (std::vector<std::string>{"a1", "a2", "a3", "a4"}));
}

TEST_F(FakeServerTest, CapabilityAskedForIdWhenLoginNamesNone) {
  FakeImap fake(*ca_);
  fake.capabilities = "IMAP4rev1";
  fake.start();
  auto s = connect_imap(fake.account(), "pw");
  ASSERT_TRUE(s) << s.error();
  s->logout();
  EXPECT_EQ(fake.commands(), (std::vector<std::string>{R"(LOGIN "fake@tolvard.test" "pw")", "CAPABILITY", "LOGOUT"}));
}

TEST_F(FakeServerTest, CapabilityNamesCompareWithoutCase) {
  FakeImap fake(*ca_);
  fake.capabilities = "IMAP4rev1 AUTH=PLAIN move UIDPLUS";
  fake.start();
  auto s = connect_imap(fake.account(), "pw");
  ASSERT_TRUE(s) << s.error();
  const std::pair<const char*, bool> cases[] = {{"UIDPLUS", true},    {"uidplus", true},
                                                {"move", true},       {"MOVE", true},
                                                {"auth=PLAIN", true}, {"AUTH=plain", true},
                                                {"IDLE", false},      {"MOV", false}};
  for (auto [name, present] : cases) {
    auto has = has_capability(*s, name);
    ASSERT_TRUE(has) << has.error();
    EXPECT_EQ(*has, present) << name;
  }
  s->logout();
  auto cmds = fake.commands();
  // One CAPABILITY for the ID check, then one per question.
  EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "CAPABILITY"), 1 + std::ssize(cases));
}

TEST_F(FakeServerTest, DeleteWithoutMoveOrUidplus) {
  FakeImap fake(*ca_);
  fake.capabilities = "IMAP4rev1";
  fake.start();
  auto r = delete_mail_blocking(fake.account(), "pw", "inbox", 7);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(after_login(fake),
            (std::vector<std::string>{R"(SELECT "INBOX")", "CAPABILITY", R"(LIST "" *)", "CAPABILITY",
                                      R"(UID COPY 7 "Trash")", R"(UID STORE 7 +FLAGS (\Deleted))",
                                      "CAPABILITY", "EXPUNGE", "LOGOUT"}));
}

TEST_F(FakeServerTest, LowerCaseMoveIsMove) {
  FakeImap fake(*ca_);
  fake.capabilities = "IMAP4rev1 move uidplus";
  fake.start();
  auto r = delete_mail_blocking(fake.account(), "pw", "inbox", 7);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(after_login(fake), (std::vector<std::string>{R"(SELECT "INBOX")", "CAPABILITY", R"(LIST "" *)",
                                                         "CAPABILITY", R"(UID MOVE 7 "Trash")", "LOGOUT"}));
}

// Cyrus's way: lower-case attributes, and only to LIST ... RETURN (SPECIAL-USE).
TEST_F(FakeServerTest, FolderRolesFromRequestedLowerCaseAttributes) {
  FakeImap fake(*ca_);
  fake.capabilities = "IMAP4rev1 SPECIAL-USE";
  fake.on("LIST", [](lab::PeerConnection& c, const std::string& tag, const std::string& command) {
    const bool asked = command == R"(LIST "" * RETURN (SPECIAL-USE))";
    c.send(std::string("* LIST (\\HasNoChildren) \"/\" INBOX\r\n") +
           "* LIST (\\HasNoChildren) \"/\" \"Archive/Sent 2019\"\r\n" +
           "* LIST (\\HasNoChildren) \"/\" \"Archive/Trash 2019\"\r\n" +
           "* LIST (\\HasNoChildren" + (asked ? " \\sent" : "") + ") \"/\" Outgoing\r\n" +
           "* LIST (\\HasNoChildren" + (asked ? " \\trash" : "") + ") \"/\" Bin\r\n" + tag + " OK done\r\n");
    return true;
  });
  fake.start();
  auto s = connect_imap(fake.account(), "pw");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(resolve_folder(*s, "sent"), "Outgoing");
  EXPECT_EQ(resolve_folder(*s, "trash"), "Bin");
  s->logout();
  EXPECT_TRUE(sent(fake, R"(LIST "" * RETURN (SPECIAL-USE))"));
  auto cmds = fake.commands();
  EXPECT_EQ(std::count(cmds.begin(), cmds.end(), R"(LIST "" *)"), 0);
}

TEST_F(FakeServerTest, FolderRolesWithoutAttributesPreferWholeNames) {
  for (std::string caps : {"IMAP4rev1 MOVE NAMESPACE", "IMAP4rev1 MOVE NAMESPACE list-extended"}) {
    FakeImap fake(*ca_);
    fake.capabilities = caps;
    fake.reply("NAMESPACE", {R"(* NAMESPACE (("INBOX." ".")) NIL NIL)", "{tag} OK done"});
    fake.mailboxes = {R"(* LIST () "." INBOX)", R"(* LIST () "." "INBOX.Archive.Sent 2019")",
                      R"(* LIST () "." "INBOX.Archive.Trash 2019")", R"(* LIST () "." INBOX.Sent)",
                      R"(* LIST () "." INBOX.Trash)"};
    fake.start();
    auto r = delete_mail_blocking(fake.account(), "pw", "inbox", 7);
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(sent(fake, R"(UID MOVE 7 "INBOX.Trash")")) << caps;
    // LIST-EXTENDED servers are asked for the attributes too.
    EXPECT_EQ(sent(fake, R"(LIST "" * RETURN (SPECIAL-USE))"), caps != "IMAP4rev1 MOVE NAMESPACE") << caps;
  }
}

// A CAPABILITY reply that cannot be read leaves the exchange out of step:
// the operation fails with its text and nothing more is sent, above all no
// plain EXPUNGE, which would remove other clients' \Deleted messages too.
TEST_F(FakeServerTest, UnreadableCapabilityReplyEndsTheSession) {
  const std::string unreadable = "* CAPABILITY (IMAP4rev1";
  {
    FakeImap fake(*ca_);  // the ID check after LOGIN
    fake.reply("CAPABILITY", {unreadable, "{tag} OK done"});
    fake.start();
    auto r = fetch_folder_blocking(fake.account(), "pw", "inbox", std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "打开文件夹失败：Unable to parse status response");
    EXPECT_EQ(fake.commands(), (std::vector<std::string>{R"(LOGIN "fake@tolvard.test" "pw")", "CAPABILITY"}));
  }
  struct Case {
    std::vector<std::string> reply;
    std::string error;
    bool logs_out;
  } cases[] = {
      {{unreadable, "{tag} OK done"}, "清理文件夹失败（EXPUNGE）：Unable to parse status response", false},
      {{"{tag} NO busy"}, "清理文件夹失败（EXPUNGE）：No Response: busy", true},
  };
  for (const auto& c : cases) {
    FakeImap fake(*ca_);  // the UIDPLUS check after the STORE
    fake.login_done = "OK [CAPABILITY IMAP4rev1] Logged in";
    fake.capabilities = "IMAP4rev1";
    auto stored = std::make_shared<bool>(false);
    fake.on("UID STORE", [stored](lab::PeerConnection& conn, const std::string& tag, const std::string&) {
      *stored = true;
      conn.send(tag + " OK stored\r\n");
      return true;
    });
    fake.on("CAPABILITY", [stored, c, caps = fake.capabilities](lab::PeerConnection& conn, const std::string& tag,
                                                                const std::string&) {
      std::string out;
      for (std::string line : *stored ? c.reply : std::vector<std::string>{"* CAPABILITY " + caps, "{tag} OK done"}) {
        if (auto at = line.find("{tag}"); at != std::string::npos) line.replace(at, 5, tag);
        out += line + "\r\n";
      }
      conn.send(out);
      return true;
    });
    fake.start();
    auto r = delete_mail_blocking(fake.account(), "pw", "inbox", 7);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
    auto cmds = fake.commands();
    EXPECT_FALSE(sent(fake, "EXPUNGE")) << c.error;
    EXPECT_FALSE(sent(fake, "UID EXPUNGE")) << c.error;
    EXPECT_EQ(cmds.back(), c.logs_out ? "LOGOUT" : "CAPABILITY") << c.error;
  }
}

// IMAP cannot carry a NUL: a mailbox name that holds one is not sent.
TEST_F(FakeServerTest, MailboxNameWithNulIsRefused) {
  const std::string name("Tr\0ash", 6);
  for (const std::string& listed : {"{6}\r\n" + name, "\"" + name + "\""}) {
    FakeImap fake(*ca_);
    fake.mailboxes = {"* LIST (\\Trash) \"/\" " + listed};
    fake.start();
    auto r = fetch_folder_blocking(fake.account(), "pw", "trash", std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "打开文件夹失败：Invalid character in input: \\0");
    EXPECT_FALSE(sent(fake, "SELECT"));
  }
}

TEST_F(FakeServerTest, RefusedMoveFallsBackToCopySilently) {
  FakeImap fake(*ca_);
  fake.mailboxes = {R"(* LIST (\Trash) "/" "Tr\"ash\\x")"};
  fake.reply("UID MOVE", {"{tag} NO [CANNOT] not here"});
  fake.start();
  auto r = delete_mail_blocking(fake.account(), "pw", "inbox", 7);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(after_login(fake),
            (std::vector<std::string>{R"(SELECT "INBOX")", "CAPABILITY", R"(LIST "" *)", "CAPABILITY",
                                      R"(UID MOVE 7 "Tr\"ash\\x")", R"(UID COPY 7 "Tr\"ash\\x")",
                                      R"(UID STORE 7 +FLAGS (\Deleted))", "CAPABILITY", "UID EXPUNGE 7",
                                      "LOGOUT"}));
}

TEST_F(FakeServerTest, DeleteFailuresStillLogOut) {
  struct Case {
    std::vector<std::string> mailboxes;
    std::string refuse;
    std::string error;
  } cases[] = {
      {{R"(* LIST () "/" INBOX)"}, "", "服务器上找不到“trash”对应的文件夹"},
      {{R"(* LIST (\Trash) "/" Bin)"}, "UID COPY", "移入已删除失败（UID COPY 7 → Bin）：No Response: full"},
      {{R"(* LIST (\Trash) "/" Bin)"}, "UID STORE", "标记删除失败（UID STORE 7）：No Response: full"},
      {{R"(* LIST (\Trash) "/" Bin)"}, "EXPUNGE", "清理文件夹失败（EXPUNGE）：No Response: full"},
      {{R"(* LIST (\Trash) "/" Bin)"}, "SELECT", "打开文件夹“INBOX”失败：No Response: full"},
  };
  for (const auto& c : cases) {
    FakeImap fake(*ca_);
    fake.capabilities = "IMAP4rev1";
    fake.mailboxes = c.mailboxes;
    if (!c.refuse.empty()) fake.reply(c.refuse, {"{tag} NO full"});
    fake.start();
    auto r = delete_mail_blocking(fake.account(), "pw", "inbox", 7);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(fake.commands().back(), "LOGOUT") << c.error;
  }
}

TEST_F(FakeServerTest, RefusedAppendLiteralKeepsTheOldCopies) {
  FakeImap fake(*ca_);
  fake.reply("UID SEARCH", {"* SEARCH 4 5 4", "{tag} OK done"});
  fake.reply("APPEND", {"{tag} NO [OVERQUOTA] mailbox full"});
  fake.start();
  OutMail out;
  out.subject = "s";
  out.text = "t";
  auto r = save_draft_blocking(fake.account(), "pw", "d1", out);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "保存草稿失败：Could not append mail to mailbox");
  EXPECT_FALSE(sent(fake, "UID STORE"));
  EXPECT_FALSE(sent(fake, "LOGOUT"));
  EXPECT_TRUE(sent(fake, R"(UID SEARCH HEADER Message-ID "<draft-d1@tolvard-mail.local>")"));
}

TEST_F(FakeServerTest, SaveDraftRemovesTheCopiesFoundBeforeTheAppend) {
  FakeImap fake(*ca_);
  fake.capabilities = "IMAP4rev1 UIDPLUS";
  fake.reply("UID SEARCH", {"* SEARCH 12 40 41 40", "{tag} OK done"});
  fake.start();
  OutMail out;
  out.to = "x@tolvard.test";
  out.subject = "s";
  auto r = save_draft_blocking(fake.account(), "pw", "d1", out);
  ASSERT_TRUE(r) << r.error();
  auto cmds = after_login(fake);
  ASSERT_GE(cmds.size(), 9u);
  EXPECT_EQ(cmds[0], "CAPABILITY");
  EXPECT_EQ(cmds[1], R"(LIST "" *)");
  EXPECT_EQ(cmds[2], R"(SELECT "Drafts")");
  EXPECT_TRUE(cmds[4].starts_with(R"(APPEND "Drafts" (\Draft \Seen) {)")) << cmds[4];
  EXPECT_EQ(cmds[5], "");  // the CR LF after the literal
  EXPECT_EQ(cmds[6], R"(UID STORE 12,40,41 +FLAGS (\Deleted))");
  EXPECT_EQ(cmds[7], "CAPABILITY");
  EXPECT_EQ(cmds[8], "UID EXPUNGE 12,40,41");
  EXPECT_EQ(cmds.back(), "LOGOUT");
}

TEST_F(FakeServerTest, ConnectionDroppedMidFetch) {
  FakeImap fake(*ca_);
  fake.on("FETCH", [](lab::PeerConnection& c, const std::string&, const std::string&) {
    c.send("* 1 FETCH (UID 1 FLAGS () BODY[] {500}\r\nFrom: a@b\r\n");
    return false;
  });
  fake.start();
  auto r = fetch_folder_blocking(fake.account(), "pw", "inbox", std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "读取邮件失败：Connection Lost");
}

TEST_F(FakeServerTest, FetchKeepsOnlyTheAnswersOncePerUidAndIgnoresBrokenLogout) {
  FakeImap fake(*ca_);
  fake.exists = 4;
  fake.reply("FETCH", {"* 1 FETCH (UID 3 FLAGS () BODY[] NIL)",
                       fetch_line(2, 5, "\\Seen", message("five")),  // outside 3:4
                       "* 9 EXISTS", fetch_line(3, 8, "", message("eight a")),
                       fetch_line(4, 9, "", message("nine")),
                       fetch_line(3, 8, "\\Flagged", message("eight b")),  // again: the last wins
                       "* 4 FETCH (UID 9 FLAGS (\\Seen))",  // another client's change, no message
                       "* 4 FETCH (UID 9 FLAGS () BODY[] NIL)", "{tag} OK done"});
  fake.on("LOGOUT", [](lab::PeerConnection&, const std::string&, const std::string&) { return false; });
  fake.start();
  auto r = fetch_folder_blocking(fake.account(), "pw", "inbox", 2);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[0].subject, "nine");
  EXPECT_TRUE((*r)[0].unread);
  EXPECT_EQ((*r)[1].subject, "eight b");
  EXPECT_EQ((*r)[1].uid, 8u);
  EXPECT_TRUE((*r)[1].starred);
  EXPECT_TRUE(sent(fake, "FETCH 3:4 (UID FLAGS BODY.PEEK[])"));
}

// The incremental fetch trusts only a listing it can read whole; every
// other answer makes it fetch the whole range on the same session.
TEST_F(FakeServerTest, SyncListsFlagsFetchesOnlyMissingBodiesAndFallsBackOnAnythingUnreadable) {
  MailItem cached;
  cached.uid = 5, cached.folder = "inbox", cached.subject = "cached five", cached.unread = true;
  const CachedFolder cache{FolderSource{"INBOX", 7}, {cached}};
  const std::string whole = "FETCH 2:3 (UID FLAGS BODY.PEEK[])";
  struct Case {
    const char* name;
    std::string uidvalidity;           // the SELECT's response code line
    std::vector<std::string> listing;  // the answer to FETCH 2:3 (UID FLAGS)
    std::vector<std::string> bodies;   // the answer to UID FETCH
    std::vector<std::string> want_sent;
    bool from_cache;                   // uid 5 comes back as the cached item
  } cases[] = {
      {"listing read whole, an unsolicited update and a message outside the range",
       "* OK [UIDVALIDITY 7] ok",
       {"* 2 FETCH (UID 5 FLAGS ())", "* 3 FETCH (UID 9 FLAGS ())", "* 1 FETCH (FLAGS (\\Seen))",
        "* 2 FETCH (FLAGS (\\Seen \\Flagged))", "{tag} OK done"},
       {fetch_line(3, 9, "", message("nine")), "* 2 FETCH (UID 5 FLAGS ())", "{tag} OK done"},
       {"FETCH 2:3 (UID FLAGS)", "UID FETCH 9 (UID FLAGS BODY.PEEK[])"},
       true},
      {"a listed message without its UID", "* OK [UIDVALIDITY 7] ok",
       {"* 2 FETCH (UID 5 FLAGS ())", "* 3 FETCH (FLAGS ())", "{tag} OK done"}, {}, {"FETCH 2:3 (UID FLAGS)", whole},
       false},
      {"two messages with one uid", "* OK [UIDVALIDITY 7] ok",
       {"* 2 FETCH (UID 5 FLAGS ())", "* 3 FETCH (UID 5 FLAGS ())", "{tag} OK done"}, {},
       {"FETCH 2:3 (UID FLAGS)", whole}, false},
      {"the body fetch refused", "* OK [UIDVALIDITY 7] ok",
       {"* 2 FETCH (UID 5 FLAGS ())", "* 3 FETCH (UID 9 FLAGS ())", "{tag} OK done"}, {"{tag} NO busy"},
       {"FETCH 2:3 (UID FLAGS)", "UID FETCH 9 (UID FLAGS BODY.PEEK[])", whole}, false},
      {"no usable UIDVALIDITY", "* OK [UIDVALIDITY 0] ok", {}, {}, {whole}, false},
      {"another UIDVALIDITY", "* OK [UIDVALIDITY 8] ok", {}, {}, {whole}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeImap fake(*ca_);
    fake.reply("SELECT", {"* 3 EXISTS", c.uidvalidity, "{tag} OK [READ-WRITE] done"});
    fake.reply("FETCH 2:3 (UID FLAGS)", c.listing);
    fake.reply("UID FETCH", c.bodies);
    fake.reply("FETCH 2:3 (UID FLAGS BODY.PEEK[])",
               {fetch_line(2, 5, "\\Seen \\Flagged", message("five")), fetch_line(3, 9, "", message("nine")),
                "{tag} OK done"});
    fake.start();
    auto r = sync_folder_blocking(fake.account(), "pw", "inbox", 2, ready_cached_folder(cache));
    ASSERT_TRUE(r) << r.error();
    std::vector<std::string> fetches;
    for (const auto& command : fake.commands())
      if (command.find("FETCH") != std::string::npos) fetches.push_back(command);
    EXPECT_EQ(fetches, c.want_sent);
    ASSERT_EQ(r->items.size(), 2u);
    EXPECT_EQ(r->items[0].subject, "nine");
    EXPECT_EQ(r->items[1].subject, c.from_cache ? "cached five" : "five");
    EXPECT_FALSE(r->items[1].unread);  // the newest flags, from either path
    EXPECT_TRUE(r->items[1].starred);
    EXPECT_EQ(r->source.has_value(), c.uidvalidity != "* OK [UIDVALIDITY 0] ok");
  }
}

TEST_F(FakeServerTest, LiteralBearingListAndByteByByteReplies) {
  FakeImap fake(*ca_);
  fake.mailboxes = {R"(* LIST () "/" INBOX)", "* LIST (\\HasNoChildren) \"/\" {11}\r\nSent \"Mail\""};
  fake.exists = 1;
  const std::string reply = fetch_line(1, 42, "\\Seen", message("slow")) + "\r\n";
  fake.on("FETCH", [reply](lab::PeerConnection& c, const std::string& tag, const std::string&) {
    // One TLS record per byte: the reader must join every split.
    for (char ch : reply + tag + " OK done\r\n") c.send(std::string(1, ch));
    return true;
  });
  fake.start();
  auto r = fetch_folder_blocking(fake.account(), "pw", "sent", std::nullopt);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].uid, 42u);
  EXPECT_EQ((*r)[0].subject, "slow");
  EXPECT_TRUE(sent(fake, R"(SELECT "Sent \"Mail\"")"));
}

TEST_F(FakeServerTest, FailuresThatCloseWithoutLogout) {
  struct Case {
    std::string refuse;
    std::string error;
  } cases[] = {
      {"SELECT", "打开文件夹失败：Bad Response: no such box"},
      {"FETCH", "读取邮件失败：Bad Response: no such box"},
      {"LIST", "读取文件夹失败：Bad Response: no such box"},
  };
  for (const auto& c : cases) {
    FakeImap fake(*ca_);
    fake.reply(c.refuse, {"{tag} BAD no such box"});
    fake.start();
    auto r = fetch_folder_blocking(fake.account(), "pw", "trash", std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
    EXPECT_FALSE(sent(fake, "LOGOUT")) << c.refuse;
  }
}

TEST_F(FakeServerTest, HostileRepliesBecomeTheClientsTexts) {
  struct Case {
    std::string command;
    std::vector<std::string> lines;
    std::string error;
  } cases[] = {
      {"LIST", {"* LIST () \"/\" \"Tr\xE9sor\"", "{tag} OK done"}, "读取文件夹失败：Unable to parse data as UTF-8 text"},
      {"LIST", {"* LIST (\\Trash \"/\" Trash", "{tag} OK done"}, "读取文件夹失败：Unable to parse status response"},
      {"SELECT", {"+ send more", "{tag} OK done"}, "打开文件夹失败：Encountered unexpected parse response"},
      {"SELECT", {"b9 OK not yours"}, "打开文件夹失败：Encountered unexpected parse response"},
      {"FETCH", {"* 1 FETCH (BODY[] {2000000000}", "x"}, "读取邮件失败：Unable to parse status response"},
      {"FETCH", {"* 1 FETCH (UID 1 BODY[] " + std::string(9u << 20, 'x')}, "读取邮件失败：Unable to parse status response"},
  };
  for (const auto& c : cases) {
    FakeImap fake(*ca_);
    fake.reply(c.command, c.lines);
    fake.start();
    auto r = fetch_folder_blocking(fake.account(), "pw", "trash", std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST_F(FakeServerTest, SetFlagAndDownloadCommands) {
  FakeImap fake(*ca_);
  fake.reply("UID FETCH", {"* 2 FETCH (UID 9 BODY[] NIL)", "{tag} OK done"});
  fake.start();
  ASSERT_TRUE(set_flag_blocking(fake.account(), "pw", "inbox", "seen", 9, false));
  EXPECT_EQ(download_attachment_blocking(fake.account(), "pw", "inbox", 9, 0).error(), "邮件已不存在");
  auto cmds = fake.commands();
  EXPECT_TRUE(std::count(cmds.begin(), cmds.end(), R"(UID STORE 9 -FLAGS (\Seen))"));
  EXPECT_TRUE(std::count(cmds.begin(), cmds.end(), "UID FETCH 9 BODY.PEEK[]"));
  // Only the flag change logs out: a download whose message is gone closes.
  EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "LOGOUT"), 1);
}

// Another client marks the message read while it is being fetched: the
// unsolicited FETCH (and one for another UID) come first and must not be
// taken for the answer.
TEST_F(FakeServerTest, DownloadAndForwardTakeTheAnswerToTheirUid) {
  const std::string msg =
      "Subject: a\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
      "--b\r\nContent-Type: text/plain\r\n\r\nhi\r\n"
      "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"x.bin\"\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\nAAEC\r\n--b--\r\n";
  FakeImap fake(*ca_);
  fake.reply("UID FETCH", {"* 2 FETCH (FLAGS (\\Seen))", "* 3 FETCH (UID 10 FLAGS ())",
                           "* 1 FETCH (UID 8 BODY[] {" + std::to_string(message("other").size()) + "}\r\n" +
                               message("other") + ")",
                           fetch_line(2, 9, "\\Seen", msg), "{tag} OK done"});
  fake.start();
  auto downloaded = download_attachment_blocking(fake.account(), "pw", "inbox", 9, 0);
  ASSERT_TRUE(downloaded) << downloaded.error();
  EXPECT_EQ(downloaded->name, "x.bin");
  EXPECT_EQ(downloaded->bytes, std::string("\0\1\2", 3));

  auto session = connect_imap(fake.account(), "pw");
  ASSERT_TRUE(session) << session.error();
  auto forwarded = collect_forwarded_attachments(*session, ForwardRef{"inbox", 9});
  ASSERT_TRUE(forwarded) << forwarded.error();
  ASSERT_EQ(forwarded->size(), 1u);
  EXPECT_EQ((*forwarded)[0].name, "x.bin");
  EXPECT_EQ((*forwarded)[0].content, std::string("\0\1\2", 3));
}

TEST_F(FakeServerTest, IdleCycle) {
  FakeImap fake(*ca_);
  fake.on("IDLE", [](lab::PeerConnection& c, const std::string& tag, const std::string&) {
    c.send("+ idling\r\n* OK Still here\r\n* 4 EXISTS\r\n");
    if (c.read_line() == "DONE") c.send(tag + " OK IDLE done\r\n");
    return true;
  });
  fake.start();
  auto s = connect_imap(fake.account(), "pw");
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->idle_start());
  EXPECT_EQ(s->idle_read_line()->text, "* OK Still here");
  EXPECT_EQ(s->idle_read_line()->text, "* 4 EXISTS");
  s->idle_done();
  EXPECT_TRUE(s->select("INBOX"));  // the session is usable after DONE

  FakeImap refusing(*ca_);
  refusing.reply("IDLE", {"{tag} OK no idling here"});
  refusing.start();
  auto t = connect_imap(refusing.account(), "pw");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->idle_start().error(), imap::kUnexpectedResponse);
}

}  // namespace
}  // namespace tolvard
