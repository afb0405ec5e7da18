/*
 * Checks parse_json_document, which parses one JSON text and also lists every key repeated within
 * a single object, together with the path to that object. Array positions appear in the path as
 * decimal texts. Anything that is not exactly one well-formed value fails with a message
 * containing "parse error".
 */
#include "plugins/updater/json_document.h"

#include <gtest/gtest.h>

namespace tarnwell::updater {
namespace {

TEST(JsonDocument, RemembersEveryKeyGivenTwiceWithItsPlace) {
  auto doc = parse_json_document(
      R"({"a":1,"a":2,"b":{"c":1,"c":2},"d":[{"e":1},{"e":1,"e":2}],"f":{"g":{"h":0,"h":0}}})");
  ASSERT_TRUE(doc.ok()) << doc.error().message;
  // Entries follow document order. Inside "d", the object at index 1 repeats "e" while the one at
  // index 0 does not.
  EXPECT_EQ(doc->duplicates, (std::vector<DuplicateKey>{
                                 {{}, "a"}, {{"b"}, "c"}, {{"d", "1"}, "e"}, {{"f", "g"}, "h"}}));
  EXPECT_TRUE(doc->has_duplicate({"d", "1"}, "e"));
  EXPECT_FALSE(doc->has_duplicate({"d", "0"}, "e"));
  EXPECT_EQ(doc->value["a"], 2);  // the value keeps the last copy
}

TEST(JsonDocument, SameKeysInSiblingObjectsAreNotDuplicates) {
  // Keys repeat here only across different objects, nested ones included, so nothing is listed.
  auto doc = parse_json_document(R"([{"a":1},{"a":1},[{"a":[1,{"a":2}]}]])");
  ASSERT_TRUE(doc.ok());
  EXPECT_TRUE(doc->duplicates.empty());
}

TEST(JsonDocument, RefusesWhatIsNotOneJsonValue) {
  for (const char* text :
       {"", "<html></html>", "{", "{} {}", "{\"a\":1,}", "[1,]", "\"\xff\"", "nul"}) {
    auto doc = parse_json_document(text);
    ASSERT_FALSE(doc.ok()) << text;
    EXPECT_NE(doc.error().message.find("parse error"), std::string::npos) << doc.error().message;
  }
}

}  // namespace
}  // namespace tarnwell::updater
