// The reply writer gives the JSON library's own text, byte for byte, for every kind of value: the
// pages' replies must not change with it.
#include "framework/bridge/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tarnwell::bridge {
namespace {

using Json = nlohmann::json;

std::string library_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

TEST(JsonWriter, WritesWhatTheJsonLibraryWrites) {
  std::string every_control;
  for (int c = 0; c < 0x20; ++c) every_control += static_cast<char>(c);
  const std::vector<Json> values = {
      nullptr, true, false, 0, -1, std::numeric_limits<std::int64_t>::min(),
      std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::uint64_t>::max(), 0.0,
      -0.0, 1.5, 3.0, -2.5e-3, 0.1, 1e15, 1e16, 1e-5, 1e308, 5e-324, 123456789012345678.0,
      std::nan(""), std::numeric_limits<double>::infinity(), "", "plain", every_control,
      "\x7f quote\" backslash\\ slash/", "\xc3\xa9 \xe2\x80\xa8 \xf0\x9f\x98\x80",
      // Ill-formed UTF-8: stray, truncated, overlong, an encoded surrogate, past U+10FFFF.
      "a\x80z", "\xc3", "\xe2\x82", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
      "ok \xff then \"quoted\"\n", Json::object(), Json::array(),
      Json::parse(R"({"b":[1,{"c":[]},{}],"a":{"d":null},"":"","k\"ey\n":1})"),
      Json::object({{"\xff key", "\xc3"}}), Json::binary({1, 2, 3}),
      Json::array({Json::binary({4}, 7), Json::object({{"x", Json::array({1.0, -0.0})}})}),
      // Texts far past the writer's first buffer, grown for many small writes and for one large
      // string, plain or escaped.
      Json(std::vector<double>(5000, 0.25)), std::string(100000, 'p'),
      std::string(30000, '\n') + "\xc3\xa9",
      Json::array({std::string(3000, '"'), Json::object({{std::string(700, 'k'), 1}})})};
  for (const Json& value : values) {
    const std::string expected = library_text(value);
    SCOPED_TRACE(expected);
    const std::optional<std::string> written = write_json(value, 128);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, expected);
  }
}

// Large arrays and objects are written in pieces on several threads; the pieces join into the same
// text, in order, wherever the large container stands.
TEST(JsonWriter, WritesLargeContainersInPiecesAsOneText) {
  Json records = Json::array();
  Json members = Json::object();
  for (int i = 0; i < 5000; ++i) {
    records.push_back({{"id", i},
                       {"name", "item \"" + std::to_string(i) + "\"\n"},
                       {"tags", Json::array({"a", Json::object({{"b", nullptr}})})}});
    members["key " + std::to_string(i)] = Json::array({i, i * 0.5, "v"});
  }
  const std::vector<Json> values = {
      records, members, Json::object({{"first", 1}, {"records", records}, {"z", members}}),
      Json::array({Json::array({1, 2}), records, members, "end"})};
  for (const Json& value : values) {
    const std::optional<std::string> written = write_json(value, 128);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, library_text(value));
  }
}

TEST(JsonWriter, StopsAtTheDepthLimit) {
  Json value = Json::object({{"leaf", 1}});
  for (int level = 1; level < 5; ++level) value = Json::array({std::move(value)});
  EXPECT_EQ(write_json(value, 5), library_text(value));
  EXPECT_FALSE(write_json(value, 4).has_value());
  EXPECT_EQ(write_json(Json(5), 0), "5");

  // The same, deep inside one piece of a large container.
  Json records = Json::array();
  for (int i = 0; i < 5000; ++i) records.push_back({{"id", i}, {"tags", Json::array({i})}});
  records[4321] = value;
  const Json wrapped = Json::object({{"records", records}});
  EXPECT_EQ(write_json(wrapped, 7), library_text(wrapped));
  EXPECT_FALSE(write_json(wrapped, 6).has_value());
}

}  // namespace
}  // namespace tarnwell::bridge
