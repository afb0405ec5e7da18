// The JSON forms of the menu group's arguments: item descriptions, predefined items, icon values
// and image arguments. Each reader tries its forms in order and takes the first that fits; a form
// fits when the keys that tell it apart are there and every key it reads has the right type (other
// keys are ignored). Nothing here touches a menu: resource ids are only read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/app/menu.h"
#include "framework/app/resources.h"
#include "framework/commands/image/image_argument.h"
#include "framework/core/result.h"
#include "framework/platform/platform.h"

namespace tarnwell::commands::menu {

// The image forms are the image argument every group takes.
using image::ImageArgument;
using image::ImageFileBytes;
using image::ImagePath;
using image::ImagePixels;
using image::ImageResource;

// A named freedesktop icon, or an image.
struct NamedIcon {
  std::string name;
};
using IconValue = std::variant<NamedIcon, ImageArgument>;

// The icon names that name an icon rather than a file.
bool is_named_icon(const std::string& name);

// The errors are the reason alone, for the argument error of the key that held the value.
Result<ImageArgument> read_image_argument(const nlohmann::json& value);
Result<IconValue> read_icon_value(const nlohmann::json& value);

// A predefined item: a name, or {"About": metadata or null}.
struct PredefinedValue {
  PredefinedItem item = PredefinedItem::Separator;
  AboutMetadata about;
};
Result<PredefinedValue> read_predefined_item(const nlohmann::json& value);

// An item the calling web view's resource table holds.
struct ExistingItem {
  ResourceId rid = 0;
  MenuItemKind kind = MenuItemKind::MenuItem;
};

// An item to make: its kind and fields, the icon still to be turned into an image, the handler
// channel and, for a submenu, the descriptions of its items.
struct NewItem {
  MenuItemSpec spec;
  std::optional<IconValue> icon;
  std::optional<nlohmann::json> handler;
  std::vector<nlohmann::json> items;
};

// [resource id, item kind].
Result<ExistingItem> read_existing_item(const nlohmann::json& value);

using ItemDescription = std::variant<ExistingItem, NewItem>;
Result<ItemDescription> read_item_description(const nlohmann::json& value);

// The options object of "new" for an item of `kind` (not a menu), reading that kind's keys.
Result<NewItem> read_item_options(MenuItemKind kind, const nlohmann::json& options);

// A pop-up position as given: {"Physical": {"x", "y"}} or {"Logical": {"x", "y"}}. A coordinate
// that is not a number counts as 0.
struct PopupPosition {
  double x = 0;
  double y = 0;
  bool logical = false;
};
Result<PopupPosition> read_position(const nlohmann::json& value);

// The position in physical pixels: logical ones times the window's scale factor, rounded and
// clamped to 32 bits.
platform::MenuPoint physical_point(const PopupPosition& position, double scale_factor);

}  // namespace tarnwell::commands::menu
