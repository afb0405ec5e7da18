// Stands in for src/tray_icon_data.cpp: a PNG file cut off inside its image data.
#include "src/tray_icon_data.h"

namespace tarnwell::shell {

namespace {
constexpr std::uint8_t kCutPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00,
                                    0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00};
}  // namespace

std::span<const std::uint8_t> tray_icon_png() { return kCutPng; }

}  // namespace tarnwell::shell
