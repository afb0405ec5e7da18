#include "framework/core/json_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwell {
namespace {

using ::testing::HasSubstr;

TEST(ReadJson, BuildsTheSameValueAsTheLibrarysParser) {
  for (const char* text : {"null", "true", " 0 ", "-7", "18446744073709551615", "1.5e300",
                           "\"a\\u00e9\\ud83d\\ude00\"", "[]", "{}",
                           R"({"b":[1,{"c":null}],"a":{"d":[[],{}]},"e":-0.0})",
                           R"([1,"two",[3,[4,[5]]],{"six":6}])"}) {
    auto read = read_json(text);
    ASSERT_TRUE(read.ok()) << text << ": " << read.error().message;
    EXPECT_EQ(*read, nlohmann::json::parse(text)) << text;
  }
}

TEST(ReadJson, RefusesARepeatedKeySayingWhere) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"a":1,"a":2})", "duplicate key \"a\" at line 1, column 10"},
      {"{\"a\":1,\n  \"b\":{\"c\":[],\"c\":0}}", "duplicate key \"c\" at line 2, column 17"},
      {R"([{"a":1},{"b":1,"a":1,"b":2}])", "duplicate key \"b\" at line 1, column 25"},
  };
  for (const auto& c : cases) {
    auto read = read_json(c.text);
    ASSERT_FALSE(read.ok()) << c.text;
    EXPECT_EQ(read.error().message, c.error) << c.text;
  }
  EXPECT_TRUE(read_json(R"([{"a":1},{"a":1},{"x":{"a":1},"a":{"x":1}}])").ok());
}

TEST(ReadJson, RefusesWhatIsNotOneJsonValueWithTheParsersText) {
  for (const char* text :
       {"", "<html></html>", "{", "{} {}", "{\"a\":1,}", "[1,]", "\"\xff\"", "nul"}) {
    auto read = read_json(text);
    ASSERT_FALSE(read.ok()) << text;
    EXPECT_THAT(read.error().message, HasSubstr("parse error")) << text;
    EXPECT_THAT(read.error().message, HasSubstr("line 1, column")) << text;
  }
}

TEST(ReadJson, ShowsEveryKeyInDocumentOrderWithItsObject) {
  struct Seen {
    JsonPath object;
    std::string name;
    bool repeated;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  JsonReadOptions options;
  options.on_key = [&seen](const JsonKey& key) -> Status {
    seen.push_back({key.object, std::string(key.name), key.repeated});
    return {};
  };
  auto read = read_json(R"({"z":[0,{"y":1,"y":2}],"a":{"b":{"c":0}},"z":3})", options);
  ASSERT_TRUE(read.ok()) << read.error().message;
  const std::vector<Seen> expected = {
      {{}, "z", false},
      {{"z", std::size_t{1}}, "y", false},
      {{"z", std::size_t{1}}, "y", true},
      {{}, "a", false},
      {{"a"}, "b", false},
      {{"a", "b"}, "c", false},
      {{}, "z", true},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ((*read)["z"], 3);  // a repeated key keeps its last copy
}

TEST(ReadJson, AKeyRuleErrorStopsTheReadAtThatKey) {
  JsonReadOptions options;
  options.on_key = [](const JsonKey& key) -> Status {
    if (key.name == "bad") return fail("refused at byte " + std::to_string(key.offset));
    return {};
  };
  // The refusal comes before the syntax error that follows it.
  auto read = read_json(R"({"ok":1,"bad":2, oops)", options);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().message, "refused at byte 13");
}

TEST(ReadJson, NestingLimitCountsTheOutermostContainerAsOne) {
  JsonReadOptions options;
  options.max_depth = 3;
  EXPECT_TRUE(read_json(R"([{"a":[]}])", options).ok());
  EXPECT_TRUE(read_json(R"([[1],[2],{"a":[3]}])", options).ok());
  auto deep = read_json(R"([{"a":[[]]}])", options);
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error().message, "nested too deeply: more than 3 levels at line 1, column 8");
}

TEST(ReadJson, DeepNestingWithoutALimitNeedsNoCallStack) {
  const std::size_t depth = 50000;  // 100000 open containers
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += R"({"a":[)";
  for (std::size_t i = 0; i < depth; ++i) text += "]}";
  auto read = read_json(text);
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_TRUE(read->contains("a"));
}

TEST(ReadJsonDocument, RemembersEveryKeyGivenTwiceWithItsPlace) {
  auto doc = read_json_document(
      R"({"a":1,"a":2,"b":{"c":1,"c":2},"d":[{"e":1},{"e":1,"e":2}],"f":{"g":{"h":0,"h":0}}})");
  ASSERT_TRUE(doc.ok()) << doc.error().message;
  const std::vector<DuplicateKey> expected = {
      {{}, "a"}, {{"b"}, "c"}, {{"d", std::size_t{1}}, "e"}, {{"f", "g"}, "h"}};
  EXPECT_EQ(doc->duplicates, expected);
  EXPECT_TRUE(doc->has_duplicate({"d", std::size_t{1}}, "e"));
  EXPECT_FALSE(doc->has_duplicate({"d", std::size_t{0}}, "e"));
  EXPECT_FALSE(doc->has_duplicate({"d", "1"}, "e"));  // a key "1" is not the index 1
  EXPECT_EQ(doc->value["a"], 2);                      // the value keeps the last copy
}

TEST(ReadJsonDocument, SameKeysInSiblingObjectsAreNotDuplicates) {
  auto doc = read_json_document(R"([{"a":1},{"a":1},[{"a":[1,{"a":2}]}]])");
  ASSERT_TRUE(doc.ok());
  EXPECT_TRUE(doc->duplicates.empty());
}

TEST(ReadJsonDocument, RefusesWhatIsNotOneJsonValue) {
  for (const char* text :
       {"", "<html></html>", "{", "{} {}", "{\"a\":1,}", "[1,]", "\"\xff\"", "nul"}) {
    auto doc = read_json_document(text);
    ASSERT_FALSE(doc.ok()) << text;
    EXPECT_THAT(doc.error().message, HasSubstr("parse error")) << doc.error().message;
  }
}

}  // namespace
}  // namespace tarnwell
