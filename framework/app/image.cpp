#include "framework/app/image.h"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace tarnwell {

Result<Image> Image::from_png_bytes(std::span<const std::uint8_t> bytes) {
  Result<Image> image = decode_png(bytes);
  if (!image) return fail("failed to decode the PNG image: " + image.error().message);
  return image;
}

Result<Image> Image::decode_png(std::span<const std::uint8_t> bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // libpng checks the signature, every chunk's CRC and the zlib stream.
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    return fail(image.message);
  }
  image.format = PNG_FORMAT_RGBA;
  // libpng reads at most 4 GiB of pixels, and its own size macro wraps at 32 bits: the size is
  // checked here, before anything is allocated for it.
  const std::uint64_t size = std::uint64_t{image.width} * image.height * 4;
  if (size > std::numeric_limits<std::uint32_t>::max()) {
    png_image_free(&image);
    return fail("image too large");
  }
  std::vector<std::uint8_t> rgba;
  try {
    rgba.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    png_image_free(&image);
    return fail("too large");
  }
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    std::string message = image.message;
    png_image_free(&image);
    return fail(message);
  }
  return Image(std::move(rgba), image.width, image.height);
}

}  // namespace tarnwell
