// Call and reply JSON nested past the limit is refused with a clear text on both routes, as
// payload and as reply, without overflowing the stack at a million levels.
#include <gtest/gtest.h>

#include <string>

#include "framework/bridge/json_nesting.h"
#include "framework/bridge/json_writer.h"
#include "framework/bridge/message_route.h"
#include "framework/bridge/post_route.h"
#include "framework/bridge/reply_scripts.h"

namespace tarnwell::bridge {
namespace {

// Far past the limit, so any recursive walk would overflow the stack.
constexpr std::size_t kMillion = 1000000;

// Depth 3 gives "[[[]]]", a text with that many levels.
std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// Built level by level: moving a value in is not recursive, so this is safe at any depth.
nlohmann::json nested_value(std::size_t depth) {
  // Depth 0 and depth 1 both give one empty array, because the loop only wraps from level 1
  // upward.
  nlohmann::json value = nlohmann::json::array();
  // Each pass wraps the value in one more array; the move keeps every step shallow.
  for (std::size_t level = 1; level < depth; ++level) {
    nlohmann::json outer = nlohmann::json::array();
    outer.push_back(std::move(value));
    value = std::move(outer);
  }
  return value;
}

// The payload text is spliced raw into an otherwise valid call with call key "KEY".
std::string message_with_payload(const std::string& payload) {
  return R"({"cmd":"plugin:test|echo","callback":1,"error":2,"payload":)" + payload +
         R"(,"__bridgeKey":"KEY"})";
}

TEST(JsonNesting, LimitIsCountedOutsideStringsOnly) {
  struct Case {
    std::string text;
    bool accepted;
  };
  // The object counts as a level: an object around 127 arrays is 128 levels and passes, and around
  // 128 arrays it fails. In the two string rows, an escaped quote does not end the string, so the
  // brackets after it are still text.
  const Case cases[] = {
      {nested_arrays(kMaxJsonNesting), true},
      {nested_arrays(kMaxJsonNesting + 1), false},
      {"{\"a\":" + nested_arrays(kMaxJsonNesting - 1) + "}", true},
      {"{\"a\":" + nested_arrays(kMaxJsonNesting) + "}", false},
      // Brackets in strings, escaped quotes included, are text.
      {"[\"" + std::string(kMillion, '[') + "\"]", true},
      {"[\"\\\"" + std::string(kMillion, '{') + "\"]", true},
      {nested_arrays(kMillion), false},
  };
  for (const Case& c : cases) {
    auto parsed = read_bounded_json(c.text);
    EXPECT_EQ(static_cast<bool>(parsed), c.accepted) << c.text.substr(0, 40);
    if (!c.accepted) {
      // Every refusal carries exactly this text, naming the 128 limit.
      EXPECT_EQ(parsed.error().message, "nesting deeper than 128 levels");
    }
  }
}

TEST(JsonNesting, DeepValuesAreMeasuredWithoutRecursion) {
  // The second argument is the depth limit, and an empty optional means the value was too deep.
  // The string "[[[[" is one scalar, depth 1.
  EXPECT_TRUE(write_json(nested_value(kMaxJsonNesting), kMaxJsonNesting));
  EXPECT_FALSE(write_json(nested_value(kMaxJsonNesting + 1), kMaxJsonNesting));
  EXPECT_FALSE(write_json(nested_value(kMillion), kMaxJsonNesting));
  EXPECT_TRUE(write_json(nlohmann::json("[[[["), kMaxJsonNesting));
}

TEST(JsonNesting, MessageRoutePayloadOfAMillionLevelsGetsTheJsonError) {
  // The million-level payload makes the whole call fail to parse; its error text then goes into
  // the console script.
  auto call = parse_message_call(message_with_payload(nested_arrays(kMillion)));
  ASSERT_FALSE(call);
  EXPECT_EQ(json_error_script(call.error().message),
            R"(console.error("JSON error: nesting deeper than 128 levels"))");
}

TEST(JsonNesting, PostBodyOfAMillionLevelsIsRefusedWithTheText) {
  platform::SchemeRequest request;
  request.method = "POST";
  request.url = "ipc://localhost/plugin%3Atest%7Cecho";
  // The URL's %3A and %7C decode to ':' and '|', naming the command "plugin:test|echo". The
  // headers supply the call key, origin, and callback and error ids.
  request.headers = {{"Content-Type", "application/json"},
                     {"Bridge-Call-Key", "KEY"},
                     {"Origin", "https://tarnwell.io"},
                     {"Bridge-Callback-Id", "1"},
                     {"Bridge-Error-Id", "2"}};
  const std::string body = nested_arrays(kMillion);
  request.body.assign(body.begin(), body.end());
  // The outcome must hold a SchemeResponse, here a 500 whose body is the plain refusal text.
  const auto outcome = accept_post(request, true);
  const auto* response = std::get_if<platform::SchemeResponse>(&outcome);
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->status, 500);
  EXPECT_EQ(std::string(response->body.begin(), response->body.end()),
            "nesting deeper than 128 levels");
}

TEST(JsonNesting, ReplyOfAMillionLevelsBecomesAFailureOnBothRoutes) {
  // Kept whole for the json_text check below.
  const InvokeReply deep = InvokeReply::success(nested_value(kMillion));

  std::vector<platform::SchemeResponse> responses;
  // Replies travel by move (copying one is recursive, as deep as the value).
  make_post_responder([&](platform::SchemeResponse r) { responses.push_back(std::move(r)); })(
      InvokeReply::success(nested_value(kMillion)));
  // The responder answers exactly once, even for a value it cannot write.
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(std::string(responses[0].body.begin(), responses[0].body.end()),
            "\"nesting deeper than 128 levels\"");
  // The first header marks the reply as an error; the body is the refusal text as a JSON string.
  EXPECT_EQ(responses[0].headers[0],
            std::make_pair(std::string("Bridge-Reply-Status"), std::string("error")));

  // Any writer that still meets such a value writes the text instead of recursing.
  EXPECT_EQ(json_text(std::get<nlohmann::json>(deep.payload)),
            "\"nesting deeper than 128 levels\"");
  // written_reply turns a too-deep success into a failure carrying the text. A shallow one stays
  // ok with its payload held as written JSON text.
  const InvokeReply failure = written_reply(InvokeReply::success(nested_value(kMillion)));
  EXPECT_FALSE(failure.ok);
  ParkedReplyStore store;
  // The target's second id, 2, is the error callback, which runs with the text as a JS string.
  EXPECT_EQ(message_reply_script(failure, MessageReplyTarget{1, 2, true}, store),
            R"(window.__TARNWELL_INTERNALS__.runCallback(2, "nesting deeper than 128 levels"))");
  const InvokeReply shallow = written_reply(InvokeReply::success(nested_value(3)));
  EXPECT_TRUE(shallow.ok);
  // nested_value(3) writes as three levels of arrays.
  EXPECT_EQ(std::get<JsonText>(shallow.payload).text, "[[[]]]");
}

}  // namespace
}  // namespace tarnwell::bridge
