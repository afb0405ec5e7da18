/*
 * Checks two HTTP helpers. read_content_length gives a byte total only for a value of digits with
 * at most one leading "+" that fits in 64 bits. standard_reason_phrase gives the standard text for
 * a known status code and nothing for an unassigned one.
 */
#include "plugins/updater/download.h"

#include <gtest/gtest.h>

namespace tarnwell::updater {
namespace {

TEST(ContentLength, OnlyAPlainUnsignedNumberGivesATotal) {
  struct Case {
    std::optional<std::string_view> value;
    std::optional<std::uint64_t> total;
  };
  // 18446744073709551615 is the largest 64-bit unsigned value, and one more gives no total. The
  // "\x80" "2" case is split into two literals because a hex escape would otherwise swallow the
  // following hex digit 2.
  const Case cases[] = {
      {"42", 42},
      {"+42", 42},
      {"0", 0},
      {"007", 7},
      {"18446744073709551615", 18446744073709551615ull},
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"-1", std::nullopt},
      {"abc", std::nullopt},
      {"42abc", std::nullopt},
      {"4 2", std::nullopt},
      {"42\t", std::nullopt},
      {"++42", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"4\x80"
       "2",
       std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_content_length(c.value), c.total) << (c.value ? *c.value : "<absent>");
  }
}

TEST(ReasonPhrase, StandardPhrasesOnly) {
  EXPECT_EQ(standard_reason_phrase(404), "Not Found");
  EXPECT_EQ(standard_reason_phrase(500), "Internal Server Error");
  EXPECT_EQ(standard_reason_phrase(418), "I'm a teapot");
  // 299 and 599 fall inside valid status classes but have no standard phrase.
  EXPECT_EQ(standard_reason_phrase(299), std::nullopt);
  EXPECT_EQ(standard_reason_phrase(599), std::nullopt);
}

}  // namespace
}  // namespace tarnwell::updater
