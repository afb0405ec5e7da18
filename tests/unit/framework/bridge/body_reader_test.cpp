// The call-body reader gives what the JSON library's own parser gives, value and error alike, on
// the fast path and the careful one, for small bodies and for those read with a parser of their
// own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/bridge/json_nesting.h"

namespace tarnwell::bridge {
namespace {

using Json = nlohmann::json;

std::string read_error(std::string_view text) {
  try {
    const Json parsed = Json::parse(text);
    return "read as " + parsed.dump();
  } catch (const Json::exception& error) {
    return error.what();
  }
  return {};
}

const std::vector<std::string> kReadTexts = {
    "null", "true", "0", "-0", "[-0,-0.0,-0e1]", "17", "-17", "4294967295", "4294967296",
    "9223372036854775807", "9223372036854775808", "18446744073709551615",
    // Past 64 bits: the library reads a floating-point number.
    "18446744073709551616", "-9223372036854775809", "1.5", "-2.5e-3", "1E2", "1e308", R"("text")",
    R"("a\u0000b\n\"\\\/\u00e9\ud83d\ude00")", "\"\xc3\xa9\xf0\x9f\x98\x80\"",
    R"([1,"two",[3,{"four":4}],null,true,false,{}])", " \t\r\n{ \"a\" : [ ] }\n",
    R"({"b":1,"a":{"c":[1,2,{"d":null}]},"":0})",
    // Of repeated keys the last counts, nested ones included.
    R"({"a":1,"a":{"x":1},"b":[{"c":1,"c":2}]})",
    // A byte order mark is skipped.
    "\xef\xbb\xbf{\"a\":1}"};

const std::vector<std::string> kRefusedTexts = {"",
                                                "   ",
                                                "not json",
                                                "{not json",
                                                "[1,]",
                                                R"({"a":1,})",
                                                "{} x",
                                                "01",
                                                "1e400",
                                                R"("\ud800")",
                                                "\"\xff\"",
                                                "\"a\nb\"",
                                                "[1 2]",
                                                R"({"a" 1})",
                                                "[" + std::string(100, ' ')};

TEST(BodyReader, ReadsWhatTheJsonLibraryReads) {
  for (const std::string& text : kReadTexts) {
    SCOPED_TRACE(text);
    auto read = read_bounded_json(text);
    ASSERT_TRUE(read.ok()) << read.error().message;
    const Json expected = Json::parse(text);
    EXPECT_EQ(*read, expected);
    EXPECT_EQ(read->type(), expected.type());
    EXPECT_EQ(read->dump(), expected.dump());
  }
}

TEST(BodyReader, RefusesWithTheJsonLibrarysMessage) {
  for (const std::string& text : kRefusedTexts) {
    SCOPED_TRACE(text);
    auto read = read_bounded_json(text);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().message, read_error(text));
  }
}

TEST(BodyReader, ReadsLargeBodiesWholeAndAgain) {
  // Larger than the reused parser takes: read with a parser of its own, twice in a row, and a small
  // body after it still reads with the reused one.
  Json items = Json::array();
  for (int i = 0; i < 20000; ++i) {
    items.push_back({{"id", i}, {"name", "item " + std::to_string(i)}, {"value", i * 1.5}});
  }
  // The object is one level, so 127 more reach the limit.
  const Json value = {{"items", items},
                      {"deep", Json::parse(std::string(127, '[') + std::string(127, ']'))}};
  const std::string text = value.dump();
  ASSERT_GT(text.size(), 256u * 1024u);
  for (int round = 0; round < 2; ++round) {
    auto read = read_bounded_json(text);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(*read, value);
  }
  auto too_deep =
      read_bounded_json(text.substr(0, text.size() - 1) + ",\"x\":" + std::string(128, '[') +
                        std::string(128, ']') + "}");
  ASSERT_FALSE(too_deep.ok());
  EXPECT_EQ(too_deep.error().message, "nesting deeper than 128 levels");
  EXPECT_EQ(*read_bounded_json(R"({"small":[1]})"), Json({{"small", {1}}}));
}

std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

bool deferred(const InvokeBody& body) {
  return std::holds_alternative<std::shared_ptr<const DeferredJson>>(body);
}

// A call body of the deferred size is checked at once and its value built when first read: the
// value and the errors are read_bounded_json's, whichever reader took it.
TEST(BodyReader, DefersLargeBodiesWithTheSameValuesAndErrors) {
  const std::string padding(kDeferredBodySize, ' ');
  for (const std::string& text : kReadTexts) {
    const std::string padded = text + padding;
    SCOPED_TRACE(text);
    auto body = read_call_body(bytes_of(padded));
    ASSERT_TRUE(body.ok()) << body.error().message;
    const Json expected = Json::parse(padded);
    EXPECT_EQ(json_of(*body)->dump(), expected.dump());
    EXPECT_EQ(json_of(*body)->type(), expected.type());
  }
  for (const std::string& text : kRefusedTexts) {
    const std::string padded = text + padding;
    SCOPED_TRACE(text);
    auto body = read_call_body(bytes_of(padded));
    ASSERT_FALSE(body.ok());
    EXPECT_EQ(body.error().message, read_bounded_json(padded).error().message);
  }
  auto too_deep = read_call_body(bytes_of(std::string(129, '[') + std::string(129, ']') + padding));
  ASSERT_FALSE(too_deep.ok());
  EXPECT_EQ(too_deep.error().message, "nesting deeper than 128 levels");

  // Only what the fast reader took is deferred; what the careful one read is the value already.
  EXPECT_TRUE(deferred(*read_call_body(bytes_of(R"({"a":[1]})" + padding))));
  EXPECT_FALSE(deferred(*read_call_body(bytes_of("[-0]" + padding))));
  const std::string below(kDeferredBodySize - 10, ' ');
  EXPECT_FALSE(deferred(*read_call_body(bytes_of(R"({"a":1})" + below))));
}

// A large message sets its payload apart, deferred; the members asked for are read as before.
TEST(BodyReader, SetsALargeObjectsMemberApart) {
  const std::string padding(kDeferredBodySize, ' ');
  constexpr std::string_view kNames[] = {"payload", "cmd", "x"};
  auto read = read_object_members(
      R"({"cmd":"c","payload":{"first":1},"x":[1,{"y":null}],"payload":{"last":[2]}})" + padding,
      kNames, 0);
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_TRUE(read->is_object);
  EXPECT_FALSE(read->values[0].has_value());
  EXPECT_EQ(read->values[1], Json("c"));
  EXPECT_EQ(read->values[2], Json({1, {{"y", nullptr}}}));
  ASSERT_NE(read->deferred, nullptr);
  EXPECT_EQ(read->deferred->value(), Json({{"last", {2}}}));
  // A key written with escapes is the same key; strings that hold brackets and quotes are skipped.
  constexpr std::string_view kEscapedNames[] = {"payload", "s", "n"};
  auto escaped = read_object_members(
      R"({"s":"]}\"{[","pay\u006coad":[{"a":"}\\"}],"n":-1.5e3})" + padding, kEscapedNames, 0);
  ASSERT_TRUE(escaped.ok()) << escaped.error().message;
  ASSERT_NE(escaped->deferred, nullptr);
  EXPECT_EQ(escaped->deferred->value(), Json::parse(R"([{"a":"}\\"}])"));
  EXPECT_EQ(escaped->values[1], Json("]}\"{["));
  EXPECT_EQ(escaped->values[2], Json(-1500.0));

  // The member's own text, found from the end of the message when the members after it are
  // strings written plainly (the call key), else by skipping it; either way exactly its text.
  struct Layout {
    std::string text;
    std::string member;
  };
  const Layout layouts[] = {
      {R"({"cmd":"c","payload":[1,"]"],"__bridgeKey":"k)" + padding + R"("})", R"([1,"]"])"},
      {"{ \"payload\" :\n{\"a\":\"}\"} ,\t\"k\" : \"v\" ,\"k2\":\"" + padding + "\" }\n",
       R"({"a":"}"})"},
      {R"({"payload":[2],"k":"a\"b)" + padding + R"("})", "[2]"},        // an escape after it
      {R"({"payload":[3],"k\u0041":"v)" + padding + R"("})", "[3]"},     // an escaped key
      {R"({"payload":[4],"k":1,"s":")" + padding + R"("})", "[4]"},      // a number after it
      {R"({"payload":[5],"k":"[6]","z":")" + padding + R"("})", "[5]"},  // a bracket in a string
      {R"({"k":"v)" + padding + R"(","payload":{"last":[7]}})", R"({"last":[7]})"},  // it is last
      {R"({"payload":[8],"payload":[9] , "k":")" + padding + R"("})", "[9]"},  // the last counts
  };
  constexpr std::string_view kLayoutNames[] = {"payload", "k"};
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.text.substr(0, 40));
    auto found = read_object_members(layout.text, kLayoutNames, 0);
    ASSERT_TRUE(found.ok()) << found.error().message;
    ASSERT_NE(found->deferred, nullptr);
    EXPECT_EQ(found->deferred->text(), layout.member);
    const Json expected = Json::parse(layout.text);
    EXPECT_EQ(found->values[1],
              expected.contains("k") ? std::optional<Json>(expected["k"]) : std::nullopt);
  }

  // Read whole: a small text, a missing member, another kind of value, the careful reader's text,
  // and a name that comes again in a small text.
  struct Case {
    std::string text;
    bool is_object;
    std::optional<Json> payload;
  };
  const Case whole[] = {
      {R"({"cmd":"c","payload":1})", true, Json(1)},
      {R"({"cmd":"c"})" + padding, true, std::nullopt},
      {R"([{"payload":1}])" + padding, false, std::nullopt},
      {R"({"payload":-0})" + padding, true, Json::parse("-0")},
      {R"({"payload":[1],"cmd":"c","payload":{"b":2}})", true, Json({{"b", 2}})},
  };
  constexpr std::string_view kPayload[] = {"payload"};
  for (const Case& c : whole) {
    SCOPED_TRACE(c.text.substr(0, 30));
    auto value = read_object_members(c.text, kPayload, 0);
    ASSERT_TRUE(value.ok()) << value.error().message;
    EXPECT_EQ(value->is_object, c.is_object);
    EXPECT_EQ(value->deferred, nullptr);
    ASSERT_EQ(value->values[0].has_value(), c.payload.has_value());
    if (c.payload) {
      EXPECT_EQ(value->values[0]->dump(), c.payload->dump());
    }
  }
  auto refused = read_object_members("{\"payload\":[1,]}" + padding, kPayload, 0);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, read_error("{\"payload\":[1,]}" + padding));
}

}  // namespace
}  // namespace tarnwell::bridge
