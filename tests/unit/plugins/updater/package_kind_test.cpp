/*
 * Checks detect_package_kind, which names a downloaded package Zip, Nsis or Msi from its leading
 * bytes and otherwise fails with "invalid updater binary format". Each case pairs a byte text with
 * its expected kind, or with no kind when a refusal is expected.
 */
#include <gtest/gtest.h>

#include <string>

#include "plugins/updater/install.h"

namespace tarnwell::updater {
namespace {

struct KindCase {
  std::string bytes;
  std::optional<PackageKind> expected;  // none: "invalid updater binary format"
};

class PackageKindByFirstBytes : public testing::TestWithParam<KindCase> {};

TEST_P(PackageKindByFirstBytes, Recognised) {
  const std::string& bytes = GetParam().bytes;
  const auto kind =
      detect_package_kind({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  if (GetParam().expected) {
    ASSERT_TRUE(kind.ok()) << kind.error().message;
    EXPECT_EQ(*kind, *GetParam().expected);
  } else {
    ASSERT_FALSE(kind.ok());
    EXPECT_EQ(kind.error().message, "invalid updater binary format");
  }
}

// Texts holding zero bytes are built with explicit lengths so that the zero does not end them
// early. "\x7F" "ELF" is split because E and F are hex digits that one escape would swallow. One
// Zip case finds its pattern only after four other bytes. A changed last byte, a cut-short pattern
// and seven of the Msi case's eight bytes are all refused. Two bytes are enough for Nsis, but one
// is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackageKindByFirstBytes,
    testing::Values(KindCase{std::string("PK\x03\x04", 4), PackageKind::Zip},
                    KindCase{std::string("PK\x05\x06rest", 8), PackageKind::Zip},
                    KindCase{std::string("PK\x07\x08", 4), PackageKind::Zip},
                    KindCase{std::string("PK00PK\x03\x04", 8), PackageKind::Zip},
                    KindCase{"MZ", PackageKind::Nsis},
                    KindCase{std::string("MZ\x90\x00", 4), PackageKind::Nsis},
                    KindCase{std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), PackageKind::Msi},
                    KindCase{"M", std::nullopt}, KindCase{"", std::nullopt},
                    KindCase{std::string("PK00PK\x03\x05", 8), std::nullopt},
                    KindCase{std::string("PK00PK\x03", 7), std::nullopt},
                    KindCase{std::string("PK\x03", 3), std::nullopt},
                    KindCase{std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7), std::nullopt},
                    KindCase{"\x7F"
                             "ELF",
                             std::nullopt}));

}  // namespace
}  // namespace tarnwell::updater
