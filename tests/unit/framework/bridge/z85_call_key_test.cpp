/*
 * Checks the Z85 encoder against known vectors and its refusal of lengths that are not whole
 * four-byte groups. It then checks the call key built on that encoder: generated from the
 * platform's random source, failing with the source's error, and matched only by its exact text.
 */
#include <gtest/gtest.h>

#include <array>

#include "framework/bridge/call_key.h"
#include "framework/bridge/z85.h"
#include "tests/unit/framework/bridge/fake_platform.h"

namespace tarnwell::bridge {
namespace {

TEST(Z85, EncodesTheRfcTestVector) {
  const std::array<std::uint8_t, 8> bytes{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  auto text = z85_encode(bytes);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "HelloWorld");
}

TEST(Z85, CoversTheWholeAlphabetEnds) {
  EXPECT_EQ(*z85_encode(std::array<std::uint8_t, 4>{0, 0, 0, 0}), "00000");
  EXPECT_EQ(*z85_encode(std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}), "%nSc0");
  EXPECT_EQ(*z85_encode(std::span<const std::uint8_t>{}), "");
}

TEST(Z85, RefusesLengthsThatAreNotWholeGroups) {
  EXPECT_FALSE(z85_encode(std::array<std::uint8_t, 5>{}).ok());
  EXPECT_FALSE(z85_encode(std::array<std::uint8_t, 3>{}).ok());
}

// The key must equal the Z85 text of the bytes i*7+1 for i from 0 to 15, so the fake random source
// has to yield that sequence; 16 bytes make 4 groups of 5 characters, hence 20.
TEST(CallKey, IsTwentyZ85CharactersOfSixteenRandomBytes) {
  testing::FakePlatform platform;
  auto key = CallKey::generate(platform);
  ASSERT_TRUE(key.ok());
  std::array<std::uint8_t, 16> expected{};
  for (std::size_t i = 0; i < expected.size(); ++i)
    expected[i] = static_cast<std::uint8_t>(i * 7 + 1);
  EXPECT_EQ(key->text(), *z85_encode(expected));
  EXPECT_EQ(key->text().size(), 20u);
}

TEST(CallKey, FailsWhenTheRandomSourceFails) {
  testing::FakePlatform platform;
  platform.random_fails = true;
  auto key = CallKey::generate(platform);
  ASSERT_FALSE(key.ok());
  EXPECT_EQ(key.error().message, "no entropy");
}

TEST(CallKey, MatchesOnlyTheSameLengthAndBytes) {
  const CallKey key = CallKey::from_bytes({});
  const std::string text = key.text();
  EXPECT_TRUE(key.matches(text));
  EXPECT_FALSE(key.matches(""));
  EXPECT_FALSE(key.matches(text.substr(0, 19)));
  EXPECT_FALSE(key.matches(text + "0"));
  std::string changed = text;
  // Whatever the last character is, it becomes a different one, so the text keeps its length and
  // differs in one byte.
  changed.back() = changed.back() == '0' ? '1' : '0';
  EXPECT_FALSE(key.matches(changed));
}

}  // namespace
}  // namespace tarnwell::bridge
