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

// A large message sets its payload apart, deferred; the other members are read as before.
TEST(BodyReader, SetsALargeObjectsMemberApart) {
  const std::string padding(kDeferredBodySize, ' ');
  auto read = read_object_deferring(
      R"({"cmd":"c","payload":{"first":1},"x":[1,{"y":null}],"payload":{"last":[2]}})" + padding,
      "payload");
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read->object, Json({{"cmd", "c"}, {"x", {1, {{"y", nullptr}}}}}));
  ASSERT_NE(read->member, nullptr);
  EXPECT_EQ(read->member->value(), Json({{"last", {2}}}));
  // A key written with escapes is the same key; strings that hold brackets and quotes are skipped.
  auto escaped = read_object_deferring(
      R"({"s":"]}\"{[","pay\u006coad":[{"a":"}\\"}],"n":-1.5e3})" + padding, "payload");
  ASSERT_TRUE(escaped.ok()) << escaped.error().message;
  ASSERT_NE(escaped->member, nullptr);
  EXPECT_EQ(escaped->member->value(), Json::parse(R"([{"a":"}\\"}])"));
  EXPECT_EQ(escaped->object, Json({{"s", "]}\"{["}, {"n", -1500.0}}));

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
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.text.substr(0, 40));
    auto found = read_object_deferring(layout.text, "payload");
    ASSERT_TRUE(found.ok()) << found.error().message;
    ASSERT_NE(found->member, nullptr);
    EXPECT_EQ(found->member->text(), layout.member);
    Json expected = Json::parse(layout.text);
    expected.erase("payload");
    EXPECT_EQ(found->object, expected);
  }

  struct Case {
    std::string text;
    Json object;
  };
  const Case whole[] = {
      {R"({"cmd":"c","payload":1})", Json({{"cmd", "c"}, {"payload", 1}})},     // small
      {R"({"cmd":"c"})" + padding, Json({{"cmd", "c"}})},                       // no such member
      {R"([{"payload":1}])" + padding, Json::parse(R"([{"payload":1}])")},      // not an object
      {R"({"payload":-0})" + padding, Json({{"payload", Json::parse("-0")}})},  // careful reader
  };
  for (const Case& c : whole) {
    SCOPED_TRACE(c.text.substr(0, 30));
    auto value = read_object_deferring(c.text, "payload");
    ASSERT_TRUE(value.ok()) << value.error().message;
    EXPECT_EQ(value->object.dump(), c.object.dump());
    EXPECT_EQ(value->member, nullptr);
  }
  auto refused = read_object_deferring("{\"payload\":[1,]}" + padding, "payload");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, read_error("{\"payload\":[1,]}" + padding));
}

}  // namespace
}  // namespace tarnwell::bridge
