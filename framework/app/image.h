// An image the framework owns: 8-bit RGBA pixels, rows from the top, decoded from image files.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "framework/app/resources.h"
#include "framework/core/result.h"
#include "framework/core/rgba_image.h"

namespace tarnwell {

class Image final : public Resource {
 public:
  Image(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height)
      : rgba_(std::move(rgba)), width_(width), height_(height) {}

  // Decodes a PNG file held in memory; any colour type and depth becomes 8-bit RGBA. The error is
  // "failed to decode the PNG image: " and the decoder's text.
  static Result<Image> from_png_bytes(std::span<const std::uint8_t> bytes);
  // The same with the decoder's text alone as the error.
  static Result<Image> decode_png(std::span<const std::uint8_t> bytes);

  const std::vector<std::uint8_t>& rgba() const { return rgba_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  RgbaImage view() const { return RgbaImage{rgba_, width_, height_}; }

 private:
  std::vector<std::uint8_t> rgba_;
  std::uint32_t width_;
  std::uint32_t height_;
};

}  // namespace tarnwell
