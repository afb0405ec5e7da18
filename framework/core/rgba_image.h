// An image as 8-bit red, green, blue and alpha per pixel, rows from the top, each row directly
// after the previous one. The pixels are borrowed: the built-in icons are constant data that lives
// for the whole process, so nothing copies or frees them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tarnwell {

struct RgbaImage {
  std::span<const std::uint8_t> pixels;  // always width * height * 4 bytes
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // The byte length the pixels must have for the stated size.
  std::size_t expected_byte_length() const {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  }

  friend bool operator==(const RgbaImage& a, const RgbaImage& b) {
    return a.width == b.width && a.height == b.height && std::ranges::equal(a.pixels, b.pixels);
  }
};

}  // namespace tarnwell
