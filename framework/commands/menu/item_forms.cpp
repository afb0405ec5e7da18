/*
 * Parses the menu group's JSON arguments into typed values without touching any menu.
 * read_item_description first tries an [id, kind] reference. It then tries the object forms in a
 * fixed order (predefined, check, icon, submenu, plain) and takes the first whose telling key is
 * present and whose read keys all type-check. read_item_options instead reads a kind chosen by the
 * caller and names the offending key in its error. Pop-up positions are read as given and
 * converted to physical pixels in a separate step.
 */
#include "framework/commands/menu/item_forms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

namespace tarnwell::commands::menu {
namespace {

using nlohmann::json;

// A string equal to one of these 24 names is a named icon; any other string goes on to the image
// forms, where it is read as a path.
constexpr std::array<std::string_view, 24> kNamedIcons{
    "application-exit", "dialog-error",       "dialog-information",
    "dialog-warning",   "document-new",       "document-open",
    "document-save",    "document-save-as",   "edit-copy",
    "edit-cut",         "edit-delete",        "edit-paste",
    "edit-redo",        "edit-undo",          "folder",
    "go-home",          "help-about",         "list-add",
    "list-remove",      "preferences-system", "system-search",
    "user-home",        "view-refresh",       "window-close",
};

// A member that the form reads: absent or null is "not given".
const json* member(const json& object, std::string_view key) {
  // A key holding null is treated exactly like a missing one, so {"text": null} leaves the field
  // unset.
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// Reads an optional member of type T into `out`; false when it has another type.
bool optional_string(const json& object, std::string_view key, std::optional<std::string>& out) {
  // An absent or null value leaves out untouched and succeeds; only a present value of another
  // type fails.
  const json* value = member(object, key);
  if (!value) return true;
  if (!value->is_string()) return false;
  out = value->get<std::string>();
  return true;
}

// Follows the same rule for booleans, so enabled keeps its default when the key is missing.
bool optional_bool(const json& object, std::string_view key, bool& out) {
  const json* value = member(object, key);
  if (!value) return true;
  if (!value->is_boolean()) return false;
  out = value->get<bool>();
  return true;
}

// Accepts a JSON integer in 0..4294967295, whether it is stored as unsigned or as signed.
// Negatives, larger values and floats such as 1.0 give nullopt.
std::optional<std::uint32_t> u32(const json& value) {
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= 0xFFFFFFFFu) {
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  }
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
      value.get<std::int64_t>() <= 0xFFFFFFFF) {
    return static_cast<std::uint32_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

Error no_form(std::string_view what) {
  return Error("data did not match any form of " + std::string(what));
}

bool read_about(const json& value, AboutMetadata& about) {
  if (value.is_null()) return true;
  if (!value.is_object()) return false;
  for (std::string_view key :
       {"shortVersion", "comments", "copyright", "websiteLabel", "credits"}) {
    std::optional<std::string> ignored;
    if (!optional_string(value, key, ignored)) return false;
  }
  if (!optional_string(value, "name", about.name) ||
      !optional_string(value, "version", about.version) ||
      !optional_string(value, "license", about.license) ||
      !optional_string(value, "website", about.website)) {
    return false;
  }
  if (const json* authors = member(value, "authors")) {
    if (!authors->is_array()) return false;
    // Authors must all be strings. A single non-string entry rejects the whole metadata, even
    // after earlier authors were pushed.
    for (const json& author : *authors) {
      if (!author.is_string()) return false;
      about.authors.push_back(author.get<std::string>());
    }
  }
  if (const json* icon = member(value, "icon")) {
    if (!read_image_argument(*icon)) return false;
  }
  return true;
}

// The keys all made items share: "id", "text", "enabled"; false when one has the wrong type.
bool common_keys(const json& object, NewItem& item) {
  return optional_string(object, "id", item.spec.id) &&
         optional_string(object, "text", item.spec.text) &&
         optional_bool(object, "enabled", item.spec.enabled);
}

// The handler is kept as the JSON string value itself.
bool accelerator_and_handler(const json& object, NewItem& item) {
  if (!optional_string(object, "accelerator", item.spec.accelerator)) return false;
  if (const json* handler = member(object, "handler")) {
    if (!handler->is_string()) return false;
    item.handler = *handler;
  }
  return true;
}

// Recognized by "item". An invalid predefined value makes this form not fit, and the later forms
// are tried instead: {"item": 5, "text": "x"} ends as a plain item.
std::optional<ItemDescription> predefined_form(const json& value) {
  const json* item_value = member(value, "item");
  if (!item_value) return std::nullopt;
  auto predefined = read_predefined_item(*item_value);
  if (!predefined) return std::nullopt;
  NewItem item;
  item.spec.kind = MenuItemKind::Predefined;
  item.spec.predefined = predefined->item;
  item.spec.about = std::move(predefined->about);
  // Only text is read for a predefined item; id, enabled, accelerator and handler are ignored.
  if (!optional_string(value, "text", item.spec.text)) return std::nullopt;
  return item;
}

std::optional<ItemDescription> check_form(const json& value) {
  const json* checked = member(value, "checked");
  // A missing or non-boolean "checked" means this is not a check item, and the value falls to the
  // later forms.
  if (!checked || !checked->is_boolean()) return std::nullopt;
  NewItem item;
  item.spec.kind = MenuItemKind::Check;
  item.spec.checked = checked->get<bool>();
  if (!common_keys(value, item) || !accelerator_and_handler(value, item)) return std::nullopt;
  return item;
}

std::optional<ItemDescription> icon_form(const json& value) {
  const json* icon = member(value, "icon");
  if (!icon) return std::nullopt;
  auto read = read_icon_value(*icon);
  if (!read) return std::nullopt;
  NewItem item;
  item.spec.kind = MenuItemKind::Icon;
  item.icon = std::move(read).value();
  if (!common_keys(value, item) || !accelerator_and_handler(value, item)) return std::nullopt;
  return item;
}

// Submenu children are kept as raw JSON to be read later. The icon is optional, and an accelerator
// or handler is not read for a submenu.
std::optional<ItemDescription> submenu_form(const json& value) {
  const json* items = member(value, "items");
  if (!items || !items->is_array()) return std::nullopt;
  NewItem item;
  item.spec.kind = MenuItemKind::Submenu;
  item.items.assign(items->begin(), items->end());
  if (!common_keys(value, item)) return std::nullopt;
  if (const json* icon = member(value, "icon")) {
    auto read = read_icon_value(*icon);
    if (!read) return std::nullopt;
    item.icon = std::move(read).value();
  }
  return item;
}

// The fallback form: any object whose id, text, enabled, accelerator and handler type-check is a
// plain item, including {}.
std::optional<ItemDescription> plain_form(const json& value) {
  NewItem item;
  item.spec.kind = MenuItemKind::MenuItem;
  if (!common_keys(value, item) || !accelerator_and_handler(value, item)) return std::nullopt;
  return item;
}

}  // namespace

bool is_named_icon(const std::string& name) {
  return std::find(kNamedIcons.begin(), kNamedIcons.end(), name) != kNamedIcons.end();
}

Result<ImageArgument> read_image_argument(const json& value) {
  auto read = image::parse_image_argument(value);
  // The parser's own message is replaced with the menu's wording for the image form.
  if (!read) return no_form("image");
  return read;
}

Result<IconValue> read_icon_value(const json& value) {
  // A matching name wins over the path form: "folder" is a NamedIcon, while "folder.png" goes on
  // to the image forms and becomes an ImagePath.
  if (value.is_string() && is_named_icon(value.get<std::string>())) {
    return IconValue(NamedIcon{value.get<std::string>()});
  }
  auto image = read_image_argument(value);
  if (!image) return no_form("icon");
  return IconValue(std::move(image).value());
}

Result<PredefinedValue> read_predefined_item(const json& value) {
  if (value.is_string()) {
    auto item = predefined_item_named(value.get<std::string>());
    // About carries its metadata, so it is only ever an object.
    if (item && *item != PredefinedItem::About) return PredefinedValue{*item, {}};
  } else if (value.is_object() && value.size() == 1 && value.contains("About")) {
    PredefinedValue about{PredefinedItem::About, {}};
    if (read_about(value["About"], about.about)) return about;
  }
  return no_form("predefined item");
}

Result<ExistingItem> read_existing_item(const json& value) {
  // A reference looks like [3, name], where name is a kind name that menu_item_kind_named accepts.
  // A first element such as 3.0 or -1 fails u32.
  if (value.is_array() && value.size() == 2 && value[1].is_string()) {
    auto rid = u32(value[0]);
    auto kind = menu_item_kind_named(value[1].get<std::string>());
    if (rid && kind) return ExistingItem{*rid, *kind};
  }
  return no_form("item reference");
}

Result<ItemDescription> read_item_description(const json& value) {
  // The reference form is tried before the object check, because a reference is an array.
  if (auto existing = read_existing_item(value)) return ItemDescription(*existing);
  if (!value.is_object()) return no_form("item description");
  // Order decides overlaps: an object with both a boolean "checked" and "icon" becomes a check
  // item, and its icon is never read.
  for (auto form : {predefined_form, check_form, icon_form, submenu_form, plain_form}) {
    if (auto made = form(value)) return std::move(*made);
  }
  return no_form("item description");
}

Result<NewItem> read_item_options(MenuItemKind kind, const json& options) {
  NewItem item;
  item.spec.kind = kind;
  // Null options give a default item for every kind except Predefined, which cannot be made
  // without its item.
  if (options.is_null()) {
    if (kind == MenuItemKind::Predefined) return Error("a predefined item needs `item`");
    return item;
  }
  if (!options.is_object()) return Error("expected an object");
  auto wrong = [](std::string_view key) {
    return Error("`" + std::string(key) + "` has the wrong type");
  };
  if (!optional_string(options, "id", item.spec.id)) return wrong("id");
  if (!optional_string(options, "text", item.spec.text)) return wrong("text");
  if (!optional_bool(options, "enabled", item.spec.enabled)) return wrong("enabled");
  // Each kind reads only its own keys here; MenuItem and Icon read nothing in this switch.
  switch (kind) {
    case MenuItemKind::Check:
      if (!optional_bool(options, "checked", item.spec.checked)) return wrong("checked");
      break;
    case MenuItemKind::Predefined: {
      const json* predefined = member(options, "item");
      if (!predefined) return Error("a predefined item needs `item`");
      auto read = read_predefined_item(*predefined);
      if (!read) return read.error();
      item.spec.predefined = read->item;
      item.spec.about = std::move(read->about);
      break;
    }
    case MenuItemKind::Submenu:
      if (const json* items = member(options, "items")) {
        if (!items->is_array()) return wrong("items");
        item.items.assign(items->begin(), items->end());
      }
      break;
    default:
      break;
  }
  // The accelerator is read only for kinds that take one. For other kinds, a wrong-typed
  // accelerator is ignored.
  if (kind == MenuItemKind::MenuItem || kind == MenuItemKind::Check || kind == MenuItemKind::Icon) {
    if (!optional_string(options, "accelerator", item.spec.accelerator))
      return wrong("accelerator");
  }
  if (kind == MenuItemKind::Icon || kind == MenuItemKind::Submenu) {
    if (const json* icon = member(options, "icon")) {
      auto read = read_icon_value(*icon);
      if (!read) return read.error();
      item.icon = std::move(read).value();
    }
  }
  return item;
}

Result<PopupPosition> read_position(const json& value) {
  // The object must hold exactly one key, Physical or Logical, whose value is an object. A missing
  // or non-numeric x or y counts as 0.
  if (!value.is_object() || value.size() != 1) return no_form("position");
  auto it = value.begin();
  if ((it.key() != "Physical" && it.key() != "Logical") || !it->is_object()) {
    return no_form("position");
  }
  auto coordinate = [&it](const char* key) -> double {
    const json* number = member(*it, key);
    return number && number->is_number() ? number->get<double>() : 0;
  };
  return PopupPosition{coordinate("x"), coordinate("y"), it.key() == "Logical"};
}

platform::MenuPoint physical_point(const PopupPosition& position, double scale_factor) {
  // With Logical x = 10.4 at scale 1.5, x becomes 15.6 and rounds to 16. NaN gives 0, and values
  // beyond the int32 range are clamped to its ends before the cast, so the conversion stays
  // defined.
  auto physical = [&](double v) -> std::int32_t {
    if (position.logical) v *= scale_factor;
    if (std::isnan(v)) return 0;
    v = std::clamp(std::round(v), static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                   static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int32_t>(v);
  };
  return platform::MenuPoint{physical(position.x), physical(position.y)};
}

}  // namespace tarnwell::commands::menu
