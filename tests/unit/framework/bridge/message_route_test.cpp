/*
 * Tests parse_message_call, which reads a page's JSON call message into a command, callback and
 * error ids, a payload, headers, a custom-protocol flag and a call key. It also tests the helpers
 * that turn a reply back into the message's own value or a script. The cases cover large payloads
 * held for later reading, optional options, errors that name the bad field, and when
 * message_reply_value gives an "id json" string and when it gives nothing.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/bridge/message_route.h"
#include "framework/bridge/reply_scripts.h"

namespace tarnwell::bridge {
namespace {

TEST(MessageCall, ReadsAllSixMembers) {
  // 4294967295 is accepted while 4294967296 is refused further down, so both ids must fit an
  // unsigned 32-bit value.
  auto call = parse_message_call(
      R"({"cmd":"plugin:app|version","callback":1,"error":4294967295,"payload":{"x":[1]},)"
      R"("options":{"headers":{"A":"b"},"customProtocolIpcBlocked":true},"__bridgeKey":"K"})");
  ASSERT_TRUE(call.ok()) << call.error().message;
  EXPECT_EQ(call->command, "plugin:app|version");
  EXPECT_EQ(call->callback, 1u);
  EXPECT_EQ(call->error, 4294967295u);
  // json_of reads the payload in whichever form the parse left it.
  EXPECT_EQ(*json_of(call->payload), nlohmann::json::parse(R"({"x":[1]})"));
  ASSERT_EQ(call->headers.size(), 1u);
  EXPECT_EQ(call->headers[0], (std::pair<std::string, std::string>{"A", "b"}));
  EXPECT_TRUE(call->custom_protocol_ipc_blocked);
  EXPECT_EQ(call->call_key, "K");
}

// A large call sets its payload apart for the command to read; the rest reads as a small one's.
TEST(MessageCall, ALargeCallsPayloadIsReadWhenTheCommandReadsIt) {
  // The 100000-character string makes this call large enough to have its payload set apart.
  const nlohmann::json payload = {{"data", std::string(100000, 'x')}, {"n", {1, 2}}};
  auto call =
      parse_message_call(R"({"cmd":"c","callback":1,"error":2,"payload":)" + payload.dump() +
                         R"(,"options":{"headers":{"A":"b"}},)" + R"("__bridgeKey":"K"})");
  ASSERT_TRUE(call.ok()) << call.error().message;
  // The payload is held as a shared DeferredJson rather than as a parsed value.
  EXPECT_TRUE(std::holds_alternative<std::shared_ptr<const DeferredJson>>(call->payload));
  EXPECT_EQ(*json_of(call->payload), payload);
  EXPECT_EQ(call->command, "c");
  EXPECT_EQ(call->error, 2u);
  EXPECT_EQ(call->headers.size(), 1u);
  EXPECT_EQ(call->call_key, "K");
  // A large call with no payload member is still refused, with the same message a small one gets.
  auto without = parse_message_call(R"({"cmd":"c","callback":1,"error":2,"pad":")" +
                                    std::string(100000, 'x') + R"(","__bridgeKey":"K"})");
  ASSERT_FALSE(without.ok());
  EXPECT_EQ(without.error().message, "missing field `payload`");
}

TEST(MessageCall, OptionsMayBeAbsentNullOrWithoutHeaders) {
  // All four forms leave the headers empty and the flag false.
  for (const std::string options :
       {"", R"(,"options":null)", R"(,"options":{})", R"(,"options":{"headers":null})"}) {
    SCOPED_TRACE(options);
    auto call = parse_message_call(R"({"cmd":"c","callback":1,"error":2,"payload":null)" + options +
                                   R"(,"__bridgeKey":"K"})");
    ASSERT_TRUE(call.ok()) << call.error().message;
    EXPECT_TRUE(call->headers.empty());
    EXPECT_FALSE(call->custom_protocol_ipc_blocked);
  }
}

TEST(MessageCall, RefusesWhatIsNotACall) {
  const std::string base = R"("cmd":"c","callback":1,"error":2,"payload":1,"__bridgeKey":"K")";
  // Each row pairs an input with a part of the expected message; only that part is checked, so the
  // message may say more.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"not json", "parse error"},
      {"[1]", "expected a call object"},
      {R"({"callback":1,"error":2,"payload":1,"__bridgeKey":"K"})", "missing field `cmd`"},
      {R"({"cmd":"c","error":2,"payload":1,"__bridgeKey":"K"})", "missing field `callback`"},
      {R"({"cmd":"c","callback":1,"error":2,"__bridgeKey":"K"})", "missing field `payload`"},
      {R"({"cmd":"c","callback":1,"error":2,"payload":1})", "missing field `__bridgeKey`"},
      {R"({"cmd":1,"callback":1,"error":2,"payload":1,"__bridgeKey":"K"})", "`cmd`"},
      {R"({"cmd":"c","callback":-1,"error":2,"payload":1,"__bridgeKey":"K"})", "`callback`"},
      {R"({"cmd":"c","callback":4294967296,"error":2,"payload":1,"__bridgeKey":"K"})",
       "`callback`"},
      {R"({"cmd":"c","callback":1.5,"error":2,"payload":1,"__bridgeKey":"K"})", "`callback`"},
      {R"({"cmd":"c","callback":1,"error":"2","payload":1,"__bridgeKey":"K"})", "`error`"},
      {"{" + base + R"(,"options":[]})", "`options`"},
      {"{" + base + R"(,"options":{"headers":[["a","b"]]}})", "`headers`"},
      {"{" + base + R"(,"options":{"headers":{"a":1}}})", "header `a`"},
      {"{" + base + R"(,"options":{"customProtocolIpcBlocked":"yes"}})",
       "`customProtocolIpcBlocked`"},
  };
  for (const auto& [text, problem] : rows) {
    SCOPED_TRACE(text);
    auto call = parse_message_call(text);
    ASSERT_FALSE(call.ok());
    EXPECT_NE(call.error().message.find(problem), std::string::npos) << call.error().message;
  }
}

TEST(MessageCall, JsonErrorScriptCarriesTheReadersMessageAsAString) {
  // The quotes are escaped so the message stays one JS string literal.
  EXPECT_EQ(json_error_script("bad \"thing\""), R"(console.error("JSON error: bad \"thing\""))");
}

// The message's own reply carries what the inline callback script would: the same id and the same
// JSON text; what goes through a callback channel is left to its script.
TEST(MessageReplyValue, CarriesTheInlineReplysIdAndJson) {
  // The ids are 7 on success and 9 on failure; the third member decides whether a callback channel
  // may carry the reply.
  const MessageReplyTarget inline_only{7, 9, false};
  const MessageReplyTarget channel{7, 9, true};
  const std::vector<std::uint8_t> bytes{1, 2, 255};
  struct Case {
    InvokeReply reply;
    MessageReplyTarget target;
    std::optional<std::string> expected;
  };
  // The value is "<id> <json>": 7 for success, 9 for failure, and bytes become a JSON number
  // array. With the channel member set, successful objects, arrays and bytes give nullopt, while
  // strings, numbers and failures still give a value.
  const Case cases[] = {
      {InvokeReply::success(nlohmann::json{{"a", 1}}), inline_only, "7 {\"a\":1}"},
      {InvokeReply::success(nlohmann::json("text")), channel, "7 \"text\""},
      {InvokeReply::success(nlohmann::json{{"a", 1}}), channel, std::nullopt},
      {InvokeReply::success(nlohmann::json::array()), channel, std::nullopt},
      {InvokeReply::success(bytes), inline_only, "7 [1,2,255]"},
      {InvokeReply::success(bytes), channel, std::nullopt},
      {InvokeReply{false, bytes}, channel, "9 [1,2,255]"},
      {InvokeReply::failure(nlohmann::json("Command x not allowed by ACL")), channel,
       "9 \"Command x not allowed by ACL\""},
      // Written JSON (the window and web-view groups answer with it) goes as it was written.
      {InvokeReply::success(JsonText{"{\"b\":1,\"a\":2}"}), inline_only, "7 {\"b\":1,\"a\":2}"},
      {InvokeReply::success(JsonText{"[1]"}), channel, std::nullopt},
      {InvokeReply::success(JsonText{"3"}), channel, "7 3"},
  };
  // payload_json_text may write into scratch and return a view of it, so the text is copied before
  // scratch goes away.
  auto text_of = [](const InvokeReply& reply) {
    std::string scratch;
    return std::string(payload_json_text(reply.payload, scratch));
  };
  for (const Case& c : cases) {
    // A copy is taken because message_reply_value takes the reply by non-const reference.
    InvokeReply reply = c.reply;
    EXPECT_EQ(message_reply_value(reply, c.target), c.expected);
    // Left as it was when the reply needs a script instead.
    if (!c.expected) {
      // When nullopt comes back, the reply's JSON text must be unchanged.
      EXPECT_EQ(text_of(reply), text_of(c.reply));
    }
  }
}

TEST(MessageReplyValue, LargeObjectsStayPlainJson) {
  // 20000 single quotes check that the value stays plain JSON however many quotes a string holds.
  const nlohmann::json big{{"data", std::string(20000, '\'')}};
  InvokeReply reply = InvokeReply::success(big);
  const auto value = message_reply_value(reply, {1, 2, false});
  ASSERT_TRUE(value);
  // substr(2) skips the "1 " prefix, callback id 1 and its space, leaving the JSON.
  EXPECT_EQ(nlohmann::json::parse(value->substr(2)), big);
}

}  // namespace
}  // namespace tarnwell::bridge
