// The tray icon built into the program.
#pragma once

#include <cstdint>
#include <span>

namespace tarnwell::shell {

// A 360-byte PNG file: 128 x 128 pixels of #6366F1, fully opaque, 8-bit RGBA.
std::span<const std::uint8_t> tray_icon_png();

}  // namespace tarnwell::shell
