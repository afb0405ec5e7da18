/*
 * Turns a page's JSON image value into one of four ImageArgument forms, and then turns that form
 * into an Image. parse_image_argument only checks the shape of the value. load_image does the file
 * read, PNG decoding, resource lookup or pixel-length check. Each load failure is passed as a
 * LoadFault to a caller-supplied word function, and the two-argument overload supplies tray_words.
 */
#include "framework/commands/image/image_argument.h"

#include <optional>
#include <span>

#include "framework/commands/args.h"
#include "framework/platform/os.h"

namespace tarnwell::commands::image {

namespace {

constexpr const char* kNoForm =
    "data matched no form of an image argument (a path, bytes, a resource id or "
    "{rgba, width, height})";

using Bytes = std::vector<std::uint8_t>;

// The width is widened to 64 bits before multiplying, so 65535 x 65535 x 4 does not wrap at 32
// bits. A zero width or height gives 0.
std::uint64_t needed_bytes(const ImagePixels& pixels) {
  return std::uint64_t{pixels.width} * pixels.height * 4;
}

// PixelsDoNotFill breaks out of the switch into the message below. That message names the given
// byte count and the size, e.g. 10 bytes of RGBA data against 2 x 2 pixels, where 16 are needed.
Error tray_words(const ImageArgument& argument, const LoadFault& fault) {
  switch (fault.kind) {
    case LoadFault::Unreadable:
      return Error(fault.reason);
    case LoadFault::Undecodable:
      return fail("failed to process image: " + fault.reason);
    case LoadFault::InvalidResource:
      return fail("The resource id " + std::to_string(std::get<ImageResource>(argument).rid) +
                  " is invalid.");
    case LoadFault::PixelsDoNotFill:
      break;
  }
  const auto& pixels = std::get<ImagePixels>(argument);
  return fail("failed to process image: " + std::to_string(pixels.rgba.size()) +
              " bytes of RGBA data do not fill " + std::to_string(pixels.width) + " x " +
              std::to_string(pixels.height) + " pixels");
}

// Needs all three keys. Width and height must decode as 32-bit unsigned values, and rgba must
// decode as bytes and also be a JSON array; anything else matches no form.
std::optional<ImagePixels> pixels_form(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  auto rgba = value.find("rgba");
  auto width = value.find("width");
  auto height = value.find("height");
  if (rgba == value.end() || width == value.end() || height == value.end()) return std::nullopt;
  Result<Bytes> bytes = detail::decode<Bytes>(*rgba);
  Result<std::uint32_t> w = detail::decode<std::uint32_t>(*width);
  Result<std::uint32_t> h = detail::decode<std::uint32_t>(*height);
  if (!bytes || !w || !h || !rgba->is_array()) return std::nullopt;
  return ImagePixels{std::move(bytes).value(), *w, *h};
}

}  // namespace

// The form is chosen by JSON type first: a string is always a path, an array must decode as bytes,
// and a number must decode as a resource id. An array or number that fails to decode does not fall
// through to the pixels form, which only an object can reach.
Result<ImageArgument> parse_image_argument(const nlohmann::json& value) {
  if (value.is_string()) return ImageArgument(ImagePath{value.get<std::string>()});
  if (value.is_array()) {
    Result<Bytes> bytes = detail::decode<Bytes>(value);
    if (bytes) return ImageArgument(ImageFileBytes{std::move(bytes).value()});
    return fail(kNoForm);
  }
  if (value.is_number()) {
    Result<ResourceId> rid = detail::decode<ResourceId>(value);
    if (rid) return ImageArgument(ImageResource{*rid});
    return fail(kNoForm);
  }
  if (auto pixels = pixels_form(value)) return ImageArgument(std::move(*pixels));
  return fail(kNoForm);
}

Result<Image> load_image(const ImageArgument& argument, const ResourceTable& table,
                         WordLoadFault word) {
  // Shared by the path and file-bytes forms, which both end in PNG decoding, with the decoder's
  // message as the Undecodable reason.
  auto decoded = [&](std::span<const std::uint8_t> bytes) -> Result<Image> {
    Result<Image> image = Image::decode_png(bytes);
    if (!image) return word(argument, {LoadFault::Undecodable, image.error().message});
    return image;
  };
  if (const auto* path = std::get_if<ImagePath>(&argument)) {
    Result<Bytes> contents = platform::read_whole_file(path->path);
    if (!contents) return word(argument, {LoadFault::Unreadable, contents.error().message});
    return decoded(*contents);
  }
  if (const auto* file = std::get_if<ImageFileBytes>(&argument)) return decoded(file->bytes);
  if (const auto* resource = std::get_if<ImageResource>(&argument)) {
    std::shared_ptr<Image> image = table.get<Image>(resource->rid);
    if (!image) return word(argument, {LoadFault::InvalidResource, {}});
    // The table holds a shared image, and the result is an Image copied from it.
    return *image;
  }
  const auto& pixels = std::get<ImagePixels>(argument);
  // An empty image is refused even when rgba is also empty, e.g. 0 x 5 with no bytes. A 2 x 3
  // image needs exactly 24 bytes.
  if (needed_bytes(pixels) == 0 || pixels.rgba.size() != needed_bytes(pixels)) {
    return word(argument, {LoadFault::PixelsDoNotFill, {}});
  }
  return Image(pixels.rgba, pixels.width, pixels.height);
}

Result<Image> load_image(const ImageArgument& argument, const ResourceTable& table) {
  return load_image(argument, table, tray_words);
}

}  // namespace tarnwell::commands::image
