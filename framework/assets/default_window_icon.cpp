/*
 * Supplies the default window icon from pixel data built at compile time. Each call wraps the same
 * constant 32 × 32 array of four bytes per pixel, 4096 bytes in all.
 */
#include "framework/assets/default_window_icon.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarnwell::assets {
namespace {

constexpr std::uint32_t kSide = 32;

constexpr std::array<std::uint8_t, kSide* kSide* 4> kPixels = [] {
  std::array<std::uint8_t, kSide * kSide * 4> pixels{};
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = 0x63;
    pixels[i + 1] = 0x66;
    pixels[i + 2] = 0xF1;
    pixels[i + 3] = 0xFF;
  }
  return pixels;
}();

}  // namespace

RgbaImage default_window_icon() { return RgbaImage{kPixels, kSide, kSide}; }

}  // namespace tarnwell::assets
