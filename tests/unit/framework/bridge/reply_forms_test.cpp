// How replies and channel messages are written into scripts, and the size limits between the
// inline forms and parked data.
#include <gtest/gtest.h>

#include "framework/bridge/channel_group.h"
#include "framework/bridge/channels.h"
#include "framework/bridge/message_route.h"
#include "framework/bridge/reply_scripts.h"

namespace tarnwell::bridge {
namespace {

using Bytes = std::vector<std::uint8_t>;
// The call every reply script begins with; the tests append the callback id and the value.
const std::string kRun = "window.__TARNWELL_INTERNALS__.runCallback(";

// A JSON object whose text is exactly `size` bytes: {"k":"xxx..."}.
nlohmann::json object_of_size(std::size_t size) {
  // The 8 bytes of `{"k":""}` around the x's bring the total to `size`, so `size` must be at least
  // 8.
  return nlohmann::json{{"k", std::string(size - 8, 'x')}};
}

// The fetch script without a page channel index, the form used by callback channels and message
// replies.
std::string fetch_script(std::uint32_t callback, std::uint32_t data_id) {
  return fetch_parked_script(callback, data_id, std::nullopt);
}

TEST(ScriptValue, WritesLiteralsUpTo10240BytesAndTheParseFormAbove) {
  // 10240 bytes is the largest object that is still written as a literal.
  const std::string exact = json_text(object_of_size(10240));
  ASSERT_EQ(exact.size(), 10240u);
  EXPECT_EQ(script_value(exact), exact);

  const std::string over = json_text(object_of_size(10241));
  // One byte more switches to the JSON.parse form, with the text wrapped in single quotes.
  EXPECT_EQ(script_value(over), "JSON.parse('" + over + "')");

  // Arrays switch too; with the brackets this one is 10242 bytes.
  const std::string array = "[" + std::string(10240, '1') + "]";
  EXPECT_EQ(script_value(array).substr(0, 13), "JSON.parse('[");

  // Strings, numbers and the like stay literals whatever their length.
  const std::string string = json_text(nlohmann::json(std::string(20000, 'y')));
  EXPECT_EQ(script_value(string), string);
  const std::string number = std::string(10241, '1');
  // A long number is neither an object nor an array, so it stays literal.
  EXPECT_EQ(script_value(number), number);
}

TEST(ScriptValue, EscapesBackslashesAndSingleQuotesInTheParseForm) {
  nlohmann::json value = object_of_size(10300);
  value["q"] = "it's a \"quote\" and a \\ backslash";
  const std::string json = json_text(value);
  const std::string written = script_value(json);
  // Inside the single-quoted form each backslash is doubled and each single quote escaped, so the
  // JSON's own escapes reach JSON.parse intact.
  EXPECT_NE(written.find(R"(it\'s a \\"quote\\" and a \\\\ backslash)"), std::string::npos);
  // `parse_form_size` gives the written length before anything is written.
  EXPECT_EQ(written.size(), parse_form_size(json));
}

TEST(ScriptValue, FallsBackToTheLiteralWhenTheParseFormWouldReach2To30Minus2) {
  // The arguments are the JSON length, its first character and the size of the parse form; the
  // parse form is chosen only while that size stays below kParseFormLimit.
  EXPECT_TRUE(uses_parse_form(10241, '{', kParseFormLimit - 1));
  EXPECT_FALSE(uses_parse_form(10241, '{', kParseFormLimit));
  // 10254 is 10240 plus the 14 characters of `JSON.parse('` and `')`; at 10240 bytes the length
  // alone keeps the literal.
  EXPECT_FALSE(uses_parse_form(10240, '{', 10254));
  // Text starting with a quote is a string and stays literal even above the length limit.
  EXPECT_FALSE(uses_parse_form(20000, '"', 20014));
  EXPECT_EQ(kParseFormLimit, 1073741822u);
}

TEST(InlineCallback, CallsRunCallbackWithTheIdInDecimal) {
  // The id is written in plain decimal, even at the 32-bit maximum.
  EXPECT_EQ(inline_callback_script(4294967295u, "\"x\""), kRun + "4294967295, \"x\")");
  EXPECT_EQ(inline_callback_script(0, "null"), kRun + "0, null)");
}

TEST(MessageAnswers, DeliversEachAnswerInOrderThroughOneLoop) {
  const std::string large = "[" + std::string(20000, ' ') + "]";
  // Each answer is an id, a space, then a value that may hold spaces itself. "x 1" has no numeric
  // id, "2" has no value and " 3" has an empty id. The rest become id and value pairs in one array
  // walked two at a time, each call in its own try so one failing callback does not stop the
  // others.
  const std::string script = message_answers_script(std::vector<std::string>{
      "7 {\"a\":1}", "4294967295 null", "x 1", "2", " 3", "8 " + large, "9 \"a b\""});
  // The ill-formed answers are left out; a large value takes the same form as an inline script's.
  EXPECT_EQ(script, "{ const answers = [7, {\"a\":1}, 4294967295, null, 8, " + script_value(large) +
                        ", 9, \"a b\", ]; for (let i = 0; i < answers.length; i += 2) { try { "
                        "window.__TARNWELL_INTERNALS__.runCallback(answers[i], answers[i + 1]) } "
                        "catch (e) { try { "
                        "console.error(e) } catch {} } } }");
}

TEST(CallbackChannel, BytesAreInlineBelow1024AndParkedFrom1024) {
  ParkedReplyStore store;
  const Bytes small(1023, 7);
  const std::string inline_script = channel_send_script(5, small, store, std::nullopt);
  // Below 1024 bytes the data goes inline as the buffer of a Uint8Array built from the byte list.
  EXPECT_EQ(inline_script, kRun + "5, new Uint8Array(" + byte_array_json(small) + ").buffer)");
  EXPECT_EQ(store.size(), 0u);

  const Bytes large(1024, 7);
  // At 1024 bytes the data is parked under id 0, the first id of a fresh store, and the script
  // fetches it.
  EXPECT_EQ(channel_send_script(5, large, store, std::nullopt), fetch_script(5, 0));
  ASSERT_EQ(store.size(), 1u);
  // `take` returns exactly the bytes that were parked.
  EXPECT_EQ(std::get<Bytes>(*store.take(0)), large);
}

TEST(CallbackChannel, JsonIsInlineUpTo8191BytesAndParkedFrom8192) {
  ParkedReplyStore store;
  const std::string small = json_text(object_of_size(8191));
  // 8191 bytes of JSON text is the largest amount sent inline; at 8192 bytes it is parked.
  EXPECT_EQ(channel_send_script(9, object_of_size(8191), store, std::nullopt),
            kRun + "9, " + small + ")");
  EXPECT_EQ(store.size(), 0u);
  EXPECT_EQ(channel_send_script(9, object_of_size(8192), store, std::nullopt), fetch_script(9, 0));
  EXPECT_EQ(std::get<nlohmann::json>(*store.take(0)), object_of_size(8192));
}

TEST(CallbackChannel, FetchScriptAsksForTheDataIdThroughTheFetchCommand) {
  // The fetch goes through invoke with the data id as a string header and hands the fetched value
  // to the callback; a failure is only logged.
  EXPECT_EQ(fetch_script(9, 3),
            "window.__TARNWELL_INTERNALS__.invoke('plugin:__bridge_channel__|fetch', null, "
            "{ headers: { 'Bridge-Channel-Id': '3' } }).then((value) => " +
                kRun + "9, value)).catch(console.error)");
}

TEST(PageChannel, WrapsEachFormWithItsIndex) {
  ParkedReplyStore store;
  // A page channel wraps each message with its index, which comes from the caller and not from the
  // store.
  EXPECT_EQ(channel_send_script(2, Bytes{1, 2}, store, 0),
            kRun + "2, { message: new Uint8Array([1,2]).buffer, index: 0 })");
  EXPECT_EQ(channel_send_script(2, nlohmann::json{{"a", 1}}, store, 1),
            kRun + R"(2, { message: {"a":1}, index: 1 }))");
  EXPECT_EQ(channel_send_script(2, nlohmann::json("text"), store, 2),
            kRun + R"(2, { message: "text", index: 2 }))");
  // The parked message is still wrapped with its index once fetched; the data id is 0 because it
  // is the first thing parked in this store, even though the index is 3.
  EXPECT_EQ(channel_send_script(2, object_of_size(8192), store, 3),
            "window.__TARNWELL_INTERNALS__.invoke('plugin:__bridge_channel__|fetch', null, "
            "{ headers: { 'Bridge-Channel-Id': '0' } }).then((value) => " +
                kRun + "2, { message: value, index: 3 })).catch(console.error)");
  EXPECT_EQ(channel_end_script(2, 4), kRun + "2, { end: true, index: 4 })");
}

TEST(PageChannel, RejectsArgumentsOfAnotherForm) {
  // Only `__CHANNEL__:` followed by plain decimal digits within 32 bits is accepted; unlike the
  // POST ids, a plus sign is refused here.
  EXPECT_EQ(*parse_channel_argument("__CHANNEL__:17"), 17u);
  EXPECT_EQ(*parse_channel_argument("__CHANNEL__:4294967295"), 4294967295u);
  for (const std::string bad : {"__CHANNEL__:", "__CHANNEL__:x", "CHANNEL:1", "__CHANNEL__:+1",
                                "__CHANNEL__:4294967296", "__CHANNEL__:-1"}) {
    SCOPED_TRACE(bad);
    auto id = parse_channel_argument(bad);
    ASSERT_FALSE(id.ok());
    // The error message quotes the argument back as given.
    EXPECT_EQ(id.error().message, "invalid channel value `" + bad +
                                      "`, expected a string in the `__CHANNEL__:ID` format");
  }
  // An argument that is not a string is refused too.
  EXPECT_FALSE(parse_channel_argument(nlohmann::json(5)).ok());
}

TEST(MessageReply, FailuresGoInlineToTheErrorId) {
  ParkedReplyStore store;
  // The target is callback 1, error 2, with a channel allowed; a failure goes inline to the error
  // id.
  const MessageReplyTarget target{1, 2, true};
  EXPECT_EQ(
      message_reply_script(InvokeReply::failure("Command x not allowed by ACL"), target, store),
      kRun + "2, \"Command x not allowed by ACL\")");
}

TEST(MessageReply, ChoosesBetweenInlineAndACallbackChannel) {
  struct Row {
    const char* what;
    InvokeReply reply;
    bool channel_allowed;
    std::string script;
  };
  // Small values go inline to the callback id and nothing is parked; bytes become a Uint8Array
  // buffer only when a channel is allowed, otherwise a plain array of numbers.
  const std::vector<Row> rows = {
      {"small object, channel", InvokeReply::success(nlohmann::json{{"a", 1}}), true,
       kRun + R"(1, {"a":1}))"},
      {"string, channel allowed but not used", InvokeReply::success(nlohmann::json("s")), true,
       kRun + "1, \"s\")"},
      {"number", InvokeReply::success(nlohmann::json(3)), true, kRun + "1, 3)"},
      {"written object in its own key order", InvokeReply::success(JsonText{R"({"z":1,"a":2})"}),
       true, kRun + R"(1, {"z":1,"a":2}))"},
      {"bytes through a channel", InvokeReply::success(Bytes{1, 2, 3}), true,
       kRun + "1, new Uint8Array([1,2,3]).buffer)"},
      {"bytes inline as numbers", InvokeReply::success(Bytes{1, 2, 3}), false,
       kRun + "1, [1,2,3])"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ParkedReplyStore store;
    EXPECT_EQ(message_reply_script(row.reply, MessageReplyTarget{1, 2, row.channel_allowed}, store),
              row.script);
    EXPECT_EQ(store.size(), 0u);
  }
}

TEST(MessageReply, LargeObjectsAreParkedOnAChannelAndInlineWithoutOne) {
  ParkedReplyStore store;
  const nlohmann::json big = object_of_size(100000);
  const std::string json = json_text(big);
  // With a channel allowed, the 100000-byte object is parked under id 0 and fetched.
  EXPECT_EQ(message_reply_script(InvokeReply::success(big), {1, 2, true}, store),
            fetch_script(1, 0));
  EXPECT_EQ(store.size(), 1u);
  // Without one it is written inline in the JSON.parse form and nothing new is parked, so the
  // store still holds one entry.
  EXPECT_EQ(message_reply_script(InvokeReply::success(big), {1, 2, false}, store),
            kRun + "1, JSON.parse('" + json + "'))");
  EXPECT_EQ(store.size(), 1u);
  // A large byte reply without a channel arrives as numbers, no matter its size.
  const Bytes bytes(6000, 99);
  // The number list for 6000 bytes is far longer than 10240 bytes and starts with a bracket, so it
  // takes the parse form as well.
  EXPECT_EQ(message_reply_script(InvokeReply::success(bytes), {1, 2, false}, store),
            kRun + "1, JSON.parse('" + byte_array_json(bytes) + "'))");
}

TEST(ParkedReplies, FetchReturnsOnceThenNotFound) {
  ParkedReplyStore store;
  // Ids count up from 0 in parking order.
  const std::uint32_t first = store.park(nlohmann::json{{"a", 1}});
  const std::uint32_t second = store.park(Bytes{1});
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(second, 1u);
  // The header name is matched without regard to case.
  const HeaderList headers = {{"bridge-channel-id", "0"}};
  InvokeReply reply = fetch_parked_reply(headers, store);
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(std::get<nlohmann::json>(reply.payload), nlohmann::json({{"a", 1}}));
  // Fetching takes the body out, so the second fetch of id 0 fails.
  InvokeReply again = fetch_parked_reply(headers, store);
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(std::get<nlohmann::json>(again.payload), "data not found");
  // A leading plus is accepted in the id here.
  InvokeReply bytes = fetch_parked_reply({{"Bridge-Channel-Id", "+1"}}, store);
  EXPECT_TRUE(bytes.ok);
  EXPECT_EQ(std::get<Bytes>(bytes.payload), Bytes{1});
}

TEST(ParkedReplies, FetchNeedsAReadableNumericHeader) {
  ParkedReplyStore store;
  store.park(nlohmann::json(1));
  // A missing header, a non-number, a negative, 2^32 and an unreadable byte all give the same
  // error.
  for (const HeaderList& headers :
       {HeaderList{}, HeaderList{{"Bridge-Channel-Id", "x"}},
        HeaderList{{"Bridge-Channel-Id", "-1"}}, HeaderList{{"Bridge-Channel-Id", "4294967296"}},
        HeaderList{{"Bridge-Channel-Id", std::string("0") + '\x80'}}}) {
    InvokeReply reply = fetch_parked_reply(headers, store);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(std::get<nlohmann::json>(reply.payload), "missing channel id header");
  }
  // Failed fetches leave the parked body in place.
  EXPECT_EQ(store.size(), 1u);
}

}  // namespace
}  // namespace tarnwell::bridge
