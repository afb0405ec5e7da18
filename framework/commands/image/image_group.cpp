/*
 * Makes the "image" command group. new, from_bytes and from_path store an image in the calling web
 * view's resource table and answer with its new resource id. rgba and size look an image up by its
 * "rid". Images built from bytes or a file go through PNG decoding first, while "new" stores the
 * raw pixels with no length check.
 */
#include "framework/commands/image/image_group.h"

#include "framework/app/image.h"
#include "framework/commands/command_group.h"
#include "framework/platform/os.h"

namespace tarnwell::commands::image {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The image is moved into a shared pointer that the table holds. The answer is the id that add
// returns, as JSON.
Result<nlohmann::json> add_image(const CommandCall& c, Image image) {
  Result<ResourceTable*> table = calling_webview_resources(c);
  if (!table) return table.error();
  return nlohmann::json((*table)->add(std::make_shared<Image>(std::move(image))));
}

Result<nlohmann::json> add_decoded(const CommandCall& c, std::span<const std::uint8_t> png) {
  Result<Image> image = Image::decode_png(png);
  if (!image) return fail("failed to process image: " + image.error().message);
  return add_image(c, std::move(image).value());
}

// "rid" is read before the table is fetched, so a missing id fails first. An id for which
// get<Image> yields null fails with the invalid-resource text.
Result<std::shared_ptr<Image>> image_argument(const CommandCall& c) {
  Result<ResourceId> rid = c.args.required<ResourceId>("rid");
  if (!rid) return rid.error();
  Result<ResourceTable*> table = calling_webview_resources(c);
  if (!table) return table.error();
  std::shared_ptr<Image> image = (*table)->get<Image>(*rid);
  if (!image) return fail("The resource id " + std::to_string(*rid) + " is invalid.");
  return image;
}

Result<nlohmann::json> new_command(const CommandCall& c) {
  Result<Bytes> rgba = c.args.required<Bytes>("rgba");
  if (!rgba) return rgba.error();
  Result<std::uint32_t> width = c.args.required<std::uint32_t>("width");
  if (!width) return width.error();
  Result<std::uint32_t> height = c.args.required<std::uint32_t>("height");
  if (!height) return height.error();
  // Held as given: whoever uses the image checks the length against the size.
  return add_image(c, Image(std::move(rgba).value(), *width, *height));
}

Result<nlohmann::json> from_bytes_command(const CommandCall& c) {
  Result<Bytes> bytes = c.args.required<Bytes>("bytes");
  if (!bytes) return bytes.error();
  return add_decoded(c, *bytes);
}

Result<nlohmann::json> from_path_command(const CommandCall& c) {
  Result<std::string> path = c.args.required<std::string>("path");
  if (!path) return path.error();
  // File read errors are returned as they are, while decode errors get add_decoded's "failed to
  // process image" prefix.
  Result<Bytes> contents = platform::read_whole_file(*path);
  if (!contents) return contents.error();
  return add_decoded(c, *contents);
}

Result<nlohmann::json> rgba_command(const CommandCall& c) {
  Result<std::shared_ptr<Image>> image = image_argument(c);
  if (!image) return image.error();
  return nlohmann::json((*image)->rgba());
}

Result<nlohmann::json> size_command(const CommandCall& c) {
  Result<std::shared_ptr<Image>> image = image_argument(c);
  if (!image) return image.error();
  // Answers an object such as {"width": 16, "height": 16}.
  return nlohmann::json{{"width", (*image)->width()}, {"height", (*image)->height()}};
}

}  // namespace

// Five commands, keyed by the names the page calls, wrapped in a CommandGroup named "image".
std::unique_ptr<Plugin> make_group() {
  CommandTable commands{
      {"new", new_command},
      {"from_bytes", from_bytes_command},
      {"from_path", from_path_command},
      {"rgba", rgba_command},
      {"size", size_command},
  };
  return std::make_unique<CommandGroup>("image", std::move(commands));
}

}  // namespace tarnwell::commands::image
