/*
 * Checks that the built-in window icon is a 32 by 32 RGBA image whose every pixel is the same
 * opaque colour, and that repeated calls hand back the same pixel storage.
 */
#include "framework/assets/default_window_icon.h"

#include <gtest/gtest.h>

namespace tarnwell::assets {
namespace {

TEST(DefaultWindowIcon, OpaqueBrandSquare) {
  RgbaImage icon = default_window_icon();
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 × 32 pixels × 4 bytes = 4096; asserting here stops the loop before it reads past a short
  // buffer.
  ASSERT_EQ(icon.pixels.size(), 4096u);
  EXPECT_EQ(icon.pixels.size(), icon.expected_byte_length());
  for (std::size_t i = 0; i < icon.pixels.size(); i += 4) {
    ASSERT_EQ(icon.pixels[i], 0x63) << i;
    ASSERT_EQ(icon.pixels[i + 1], 0x66) << i;
    ASSERT_EQ(icon.pixels[i + 2], 0xF1) << i;
    ASSERT_EQ(icon.pixels[i + 3], 0xFF) << i;
  }
  // Constant data: every call borrows the same bytes.
  EXPECT_EQ(default_window_icon().pixels.data(), icon.pixels.data());
}

}  // namespace
}  // namespace tarnwell::assets
