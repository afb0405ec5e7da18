#include "framework/app/image.h"

#include <png.h>

#include <cstring>
#include <new>
#include <string>

namespace tarnwell {

Result<Image> Image::from_png_bytes(std::span<const std::uint8_t> bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // libpng checks the signature, every chunk's CRC and the zlib stream.
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    return fail(std::string("failed to decode the PNG image: ") + image.message);
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba;
  try {
    rgba.resize(PNG_IMAGE_SIZE(image));
  } catch (const std::bad_alloc&) {
    png_image_free(&image);
    return fail("failed to decode the PNG image: too large");
  }
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    std::string message = image.message;
    png_image_free(&image);
    return fail("failed to decode the PNG image: " + message);
  }
  return Image(std::move(rgba), image.width, image.height);
}

}  // namespace tarnwell
