// The argument reader's rules and texts, as the page sees them.
#include <gtest/gtest.h>

#include "command_args.hpp"
#include "json/json_text_reader.hpp"

namespace tolvard {
namespace {

// The text has to be valid JSON, since the parsed value is taken straight from the result.
CommandArgs parsed(std::string_view text) { return CommandArgs(json::parse_json(text).value()); }

// Each case pairs the arguments with one read and the exact text expected, so the wording the page
// receives is fixed here along with the rule.
TEST(ArgReader, RequiredKeysAndTheirTexts) {
  struct Case {
    std::string args;
    std::function<std::string(const ArgReader&)> read;
    std::string error;
  };
  // Turns results of different types into one string. A read that succeeds where it should fail
  // gives "ok" and so shows up as a mismatch.
  auto err = [](auto r) { return r ? std::string("ok") : r.error(); };
  // A missing key and a null are told apart for a required key. 4294967296 is one more than a u32
  // can hold, and -1 is below the range of an index. An array has no keys, so its key counts as
  // missing. The last case shows that unknown keys are ignored.
  std::vector<Case> cases = {
      {"{}", [&](const ArgReader& a) { return err(a.boolean("on")); },
       "invalid args `on` for command `cmd`: command cmd missing required key on"},
      {R"({"on":null})", [&](const ArgReader& a) { return err(a.boolean("on")); },
       "invalid args `on` for command `cmd`: invalid type: null, expected a boolean"},
      {R"({"uid":"7"})", [&](const ArgReader& a) { return err(a.u32("uid")); },
       "invalid args `uid` for command `cmd`: invalid type: string \"7\", expected u32"},
      {R"({"uid":4294967296})", [&](const ArgReader& a) { return err(a.u32("uid")); },
       "invalid args `uid` for command `cmd`: invalid value: integer `4294967296`, expected u32"},
      {R"({"index":-1})", [&](const ArgReader& a) { return err(a.index("index")); },
       "invalid args `index` for command `cmd`: invalid value: integer `-1`, expected usize"},
      {"[1,2]", [&](const ArgReader& a) { return err(a.text("id")); },
       "invalid args `id` for command `cmd`: command cmd missing required key id"},
      {R"({"id":"x","extra":1})", [&](const ArgReader& a) { return a.text("id").value(); }, "x"},
  };
  for (auto& c : cases) {
    CommandArgs args = parsed(c.args);
    EXPECT_EQ(c.read(ArgReader("cmd", args)), c.error) << c.args;
  }
}

TEST(ArgReader, OptionalKeysTakeAbsentAndNullAsNone) {
  for (std::string text : {"{}", R"({"limit":null})"}) {
    CommandArgs args = parsed(text);
    EXPECT_EQ(ArgReader("fetch_folder", args).optional_u32("limit").value(), std::nullopt);
  }
  // Zero is a value of its own and must not be taken for an absent limit.
  CommandArgs zero = parsed(R"({"limit":0,"accountId":"a"})");
  EXPECT_EQ(ArgReader("c", zero).optional_u32("limit").value(), 0u);
  EXPECT_EQ(ArgReader("c", zero).optional_text("accountId").value(), "a");
  // Optional covers absence and null alone: a value of the wrong kind still fails, and 100.5 is
  // not rounded.
  CommandArgs fraction = parsed(R"({"limit":100.5})");
  EXPECT_EQ(ArgReader("fetch_folder", fraction).optional_u32("limit").error(),
            "invalid args `limit` for command `fetch_folder`: invalid type: floating point `100.5`, expected u32");
}

// Raw bytes have no keys to look up. Even the optional read fails, where a missing key in JSON
// arguments would give none.
TEST(ArgReader, BytesPayloadFailsTheFirstKey) {
  CommandArgs args = CommandArgs::bytes();
  const char* want =
      "invalid args `accountId` for command `fetch_folder`: command fetch_folder expected a value for key accountId "
      "but the IPC call used a bytes payload";
  EXPECT_EQ(ArgReader("fetch_folder", args).text("accountId").error(), want);
  EXPECT_EQ(ArgReader("fetch_folder", args).optional_text("accountId").error(), want);
}

TEST(ArgReader, RecordsUseTheirOwnReaders) {
  // "config" leaves out save_sent_copy, which then reads as false. "bad" has a number for its id,
  // and the record's own error is put behind the usual prefix naming the argument and the command.
  CommandArgs args = parsed(R"({"config":{"id":"a@b.c","name":"n","address":"a@b.c","imap_host":"h",
      "imap_port":993,"smtp_host":"s","smtp_port":465}, "bad":{"id":1}})");
  ArgReader reader("add_account", args);
  auto config = reader.account_config("config");
  ASSERT_TRUE(config) << config.error();
  EXPECT_FALSE(config->save_sent_copy);
  auto bad = reader.account_config("bad");
  ASSERT_FALSE(bad);
  // Compares the start of the text, so what the record reader adds after the wrong value is left
  // open.
  EXPECT_TRUE(bad.error().starts_with("invalid args `bad` for command `add_account`: invalid type: integer `1`"))
      << bad.error();
}

}  // namespace
}  // namespace tolvard
