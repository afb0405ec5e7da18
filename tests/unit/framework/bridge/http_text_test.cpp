/*
 * Checks that mime_essence lowercases type and subtype and drops parameters and spaces. It returns
 * nullopt when the slash, either part, or space-free text is missing.
 */
#include <gtest/gtest.h>

#include "framework/bridge/http_text.h"

namespace tarnwell::bridge {
namespace {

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
