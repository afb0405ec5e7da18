#include "framework/core/text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tarnwell {
namespace {

std::string hex_bytes(std::string_view bytes) {
  std::string out;
  for (unsigned char byte : bytes) {
    char buffer[4];
    std::snprintf(buffer, sizeof buffer, "%02X ", byte);
    out += buffer;
  }
  return out;
}

struct Utf8Row {
  std::string bytes;
  std::u32string code_points;  // what decoding gives; repairing gives their UTF-8
  bool valid;
};

TEST(Utf8, EdgeBytesDecodeRepairAndCheckAlike) {
  const std::vector<Utf8Row> rows = {
      {"", U"", true},
      {"plain", U"plain", true},
      {"caf\xC3\xA9", U"caf\u00E9", true},
      {"\xF0\x9F\x98\x80", U"\U0001F600", true},
      {"\xEF\xBF\xBD", U"\uFFFD", true},
      // The first and last code point of each length, and the two around the surrogates.
      {"\x7F", U"\x7F", true},
      {"\xC2\x80", U"\u0080", true},
      {"\xDF\xBF", U"\u07FF", true},
      {"\xE0\xA0\x80", U"\u0800", true},
      {"\xED\x9F\xBF", U"\uD7FF", true},
      {"\xEE\x80\x80", U"\uE000", true},
      {"\xF0\x90\x80\x80", U"\U00010000", true},
      {"\xF4\x8F\xBF\xBF", U"\U0010FFFF", true},
      // Overlong forms: the lead byte cannot start them, so every byte is its own subpart.
      {"\xC0\x80", U"\uFFFD\uFFFD", false},
      {"\xC0\xAF", U"\uFFFD\uFFFD", false},
      {"\xC1\xBF", U"\uFFFD\uFFFD", false},
      {"\xE0\x80\x80", U"\uFFFD\uFFFD\uFFFD", false},
      {"\xE0\x9F\xBF", U"\uFFFD\uFFFD\uFFFD", false},
      {"\xF0\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", false},
      {"\xF0\x8F\xBF\xBF", U"\uFFFD\uFFFD\uFFFD\uFFFD", false},
      // Surrogates.
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", false},
      {"\xED\xBF\xBF", U"\uFFFD\uFFFD\uFFFD", false},
      // Above U+10FFFF, and the lead bytes F5 to FF, which start nothing.
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", false},
      {"\xF5\x80\x80", U"\uFFFD\uFFFD\uFFFD", false},
      {"\xF7\xBF\xBF\xBF", U"\uFFFD\uFFFD\uFFFD\uFFFD", false},
      {"\xF8\x88\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", false},
      {"\xFE", U"\uFFFD", false},
      {"\xFF", U"\uFFFD", false},
      // Continuation bytes without a lead.
      {"\x80", U"\uFFFD", false},
      {"\xBF\xBF", U"\uFFFD\uFFFD", false},
      // Truncated sequences: the well-begun part is one subpart; the byte that broke it is read
      // again.
      {"\xC3", U"\uFFFD", false},
      {"\xE2\x82", U"\uFFFD", false},
      {"\xE2\x82x", U"\uFFFDx", false},
      {"\xF0\x9F\x98", U"\uFFFD", false},
      {"\xF0\x9F\x98"
       "A",
       U"\uFFFDA", false},
      {"\xE2\x82\xE2\x82\xAC", U"\uFFFD\u20AC", false},
      {"a\xFF"
       "b",
       U"a\uFFFDb", false},
  };
  for (const Utf8Row& row : rows) {
    SCOPED_TRACE(hex_bytes(row.bytes));
    EXPECT_EQ(decode_utf8(row.bytes), row.code_points);
    EXPECT_EQ(repair_utf8(row.bytes), encode_utf8(row.code_points));
    EXPECT_EQ(is_valid_utf8(row.bytes), row.valid);
    if (row.valid) {
      EXPECT_EQ(repair_utf8(row.bytes), row.bytes);
    }
  }
}

TEST(PercentDecode, DecodesOnlyAPercentWithTwoHexDigits) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"a%20b", "a b"},
      {"%41%4a%4A", "AJJ"},
      {"x%41", "xA"},
      {"%", "%"},
      {"%4", "%4"},
      {"%4g", "%4g"},
      {"%%41", "%A"},
      {"%00", std::string(1, '\0')},
      {"%E0%80%80", "\xE0\x80\x80"},  // bytes, not checked as UTF-8
  };
  for (const auto& [in, out] : rows) {
    EXPECT_EQ(percent_decode(in), out) << in;
  }
}

TEST(HexDigits, EveryByte) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const std::string_view lower = "0123456789abcdef";
    const std::string_view upper = "0123456789ABCDEF";
    int expected = -1;
    if (lower.find(c) != std::string_view::npos) expected = static_cast<int>(lower.find(c));
    if (upper.find(c) != std::string_view::npos) expected = static_cast<int>(upper.find(c));
    EXPECT_EQ(hex_digit_value(c), expected) << byte;
    EXPECT_EQ(is_hex_digit(c), expected >= 0) << byte;
  }
}

TEST(AsciiCase, FoldsOnlyTheAsciiLetters) {
  struct Row {
    std::string_view a, b;
    bool equal;
  };
  const Row rows[] = {
      {"Content-Type", "content-TYPE", true},
      {"", "", true},
      {"abc", "abcd", false},
      {"[", "{", false},  // 0x5B and 0x7B differ by the case bit but are no letters
      {"@", "`", false},
      {"\xC3\x89", "\xC3\xA9", false},  // only ASCII folds
  };
  for (const Row& row : rows) {
    EXPECT_EQ(equals_ignoring_ascii_case(row.a, row.b), row.equal) << row.a << " / " << row.b;
  }
  EXPECT_EQ(ascii_lower('A'), 'a');
  EXPECT_EQ(ascii_lower('Z'), 'z');
  EXPECT_EQ(ascii_lower('@'), '@');
  EXPECT_EQ(ascii_lower('['), '[');
}

TEST(UnicodeLower, UsesTheFullLocaleIndependentMapping) {
  struct Row {
    std::string_view text, lower;
  };
  const Row rows[] = {
      {"FireFox", "firefox"},
      {"Google Chrome", "google chrome"},
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},  // "ÉTÉ"
      {"\xE2\x84\xAA", "k"},                       // Kelvin sign
      {"\xC4\xB0", "i\xCC\x87"},                   // "İ" grows to two code points
      {"\xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x82"},    // "ΟΣ": a final sigma
      {"\xEF\xBC\xA1", "\xEF\xBD\x81"},            // full-width "A" stays full-width
      {"A\xFF", "a\xEF\xBF\xBD"},                  // ill-formed bytes are repaired
      {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(unicode_lower(row.text), row.lower) << row.text;
}

}  // namespace
}  // namespace tarnwell
