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

TEST(BodyReader, ReadsWhatTheJsonLibraryReads) {
  const std::vector<std::string> texts = {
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
  for (const std::string& text : texts) {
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
  const std::vector<std::string> texts = {"",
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
  for (const std::string& text : texts) {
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

}  // namespace
}  // namespace tarnwell::bridge
