#include "framework/core/http_headers.h"

#include <gtest/gtest.h>

namespace tarnwell {
namespace {

TEST(FindHeader, TheFirstOfThatNameInAnyAsciiCase) {
  const HeaderList headers = {{"Content-Type", "a"}, {"content-type", "b"}, {"X-Id", "c"}};
  ASSERT_NE(find_header(headers, "CONTENT-TYPE"), nullptr);
  EXPECT_EQ(*find_header(headers, "CONTENT-TYPE"), "a");
  ASSERT_NE(find_header(headers, "x-id"), nullptr);
  EXPECT_EQ(*find_header(headers, "x-id"), "c");
  EXPECT_EQ(find_header(headers, "Content"), nullptr);
  EXPECT_EQ(find_header(headers, ""), nullptr);
  EXPECT_EQ(find_header({}, "X-Id"), nullptr);
}

}  // namespace
}  // namespace tarnwell
