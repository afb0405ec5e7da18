#include <gtest/gtest.h>

#include "framework/bridge/http_text.h"

namespace tarnwell::bridge {
namespace {

TEST(RepairUtf8, ReplacesEachMaximalIllFormedSubpart) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xFF", "\xEF\xBF\xBD"},
      {"\xC3", "\xEF\xBF\xBD"},
      {"\xE2\x82", "\xEF\xBF\xBD"},  // truncated three-byte form: one replacement
      {"\xE2\x82x", "\xEF\xBF\xBDx"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: two
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& [in, out] : rows) {
    EXPECT_EQ(repair_utf8(in), out);
  }
}

TEST(MimeEssence, ParsesTypeAndSubtype) {
  EXPECT_EQ(mime_essence("Application/JSON;charset=utf-8"), "application/json");
  EXPECT_EQ(mime_essence("text/plain ; x"), "text/plain");
  EXPECT_EQ(mime_essence("text"), std::nullopt);
  EXPECT_EQ(mime_essence("/plain"), std::nullopt);
  EXPECT_EQ(mime_essence("te xt/plain"), std::nullopt);
  EXPECT_EQ(mime_essence(""), std::nullopt);
}

}  // namespace
}  // namespace tarnwell::bridge
