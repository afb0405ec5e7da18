// The image argument that groups take wherever a page hands over an image (a tray icon, a menu
// item's icon). Four forms, tried in this order: a text (the path of an image file), an array of
// bytes (the contents of an image file), a number (the resource id of an image in the calling web
// view's table), or {"rgba": bytes, "width", "height"}.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/app/image.h"
#include "framework/app/resources.h"
#include "framework/core/result.h"

namespace tarnwell::commands::image {

struct ImagePath {
  std::string path;
};
struct ImageFileBytes {
  std::vector<std::uint8_t> bytes;
};
struct ImageResource {
  ResourceId rid = 0;
};
struct ImagePixels {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

using ImageArgument = std::variant<ImagePath, ImageFileBytes, ImageResource, ImagePixels>;

// The first form `value` fits, for every group alike. A form fits when the keys it reads are
// there with the right types; other keys of the pixels object are ignored, as in every form the
// groups read. The error is the reason for an argument error: it fits none.
Result<ImageArgument> parse_image_argument(const nlohmann::json& value);

// Why an argument gave no image; each group words it its own way.
struct LoadFault {
  enum Kind { Unreadable, Undecodable, PixelsDoNotFill, InvalidResource } kind;
  std::string reason;  // the file system's or the decoder's text; empty for the other kinds
};
using WordLoadFault = Error (*)(const ImageArgument& argument, const LoadFault& fault);

// The image the argument names: a file read and decoded, bytes decoded, an image looked up in
// `table`, or pixels whose length must match their size and that are not empty.
Result<Image> load_image(const ImageArgument& argument, const ResourceTable& table,
                         WordLoadFault word);

// The same in the tray group's words.
Result<Image> load_image(const ImageArgument& argument, const ResourceTable& table);

}  // namespace tarnwell::commands::image
