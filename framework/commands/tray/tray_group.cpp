/*
 * Builds the tray command group. Most commands read their arguments, find the tray icon by "rid"
 * in the application's resource table, call a TrayIcon setter and turn the returned Status into
 * null or an error. new_command collects the options into a TrayIconBuilder: it resolves menu and
 * icon arguments in the calling web view's resource table and wires clicks to a page channel,
 * which receives tray_event_message objects. It answers with the new icon's resource id and its
 * id. get_by_id and remove_by_id go through the application's tray registry, and a few commands
 * only check an argument and look the icon up.
 */
#include "framework/commands/tray/tray_group.h"

#include <optional>
#include <string_view>

#include "framework/app/tray.h"
#include "framework/commands/command_group.h"
#include "framework/commands/image/image_argument.h"
#include "framework/commands/menu/item_forms.h"
#include "framework/commands/menu/menu_group.h"

namespace tarnwell::commands::tray {

namespace {

using nlohmann::json;

Error invalid_resource(ResourceId rid) {
  return Error("The resource id " + std::to_string(rid) + " is invalid.");
}

// The tray icon named by "rid" in the application's resource table.
Result<std::shared_ptr<TrayIcon>> tray_icon(const CommandCall& c) {
  Result<ResourceId> rid = c.args.required<ResourceId>("rid");
  if (!rid) return rid.error();
  std::shared_ptr<TrayIcon> icon = c.app.state().resources().get<TrayIcon>(*rid);
  if (!icon) return invalid_resource(*rid);
  return icon;
}

// A [resource id, item kind] pair of the calling web view's table that must be a menu or a
// submenu.
Result<std::shared_ptr<MenuNode>> menu_argument(const CommandCall& c, std::string_view key,
                                                const json& value) {
  // A malformed pair is an argument error under key; a failed lookup, or a node that holds no
  // items, is reported as its own error.
  Result<menu::ExistingItem> pair = menu::read_existing_item(value);
  if (!pair) return c.args.invalid(key, pair.error().message);
  // Menus are looked up in the calling web view's table, unlike tray icons, which live in the
  // application's table.
  Result<ResourceTable*> table = calling_webview_resources(c);
  if (!table) return table.error();
  Result<std::shared_ptr<MenuNode>> node = menu::lookup_menu_node(**table, pair->rid, pair->kind);
  if (!node) return node.error();
  if (!(*node)->holds_items()) return fail(menu::kUnexpectedKind);
  return node;
}

// An image argument; null or absent is no image.
Result<std::optional<Image>> icon_argument(const CommandCall& c, std::string_view key,
                                           const json* value) {
  // Null and absent both mean no icon, so set_icon with null passes no image on.
  if (value == nullptr || value->is_null()) return std::optional<Image>();
  Result<image::ImageArgument> argument = image::parse_image_argument(*value);
  if (!argument) return c.args.invalid(key, argument.error().message);
  Result<ResourceTable*> table = calling_webview_resources(c);
  if (!table) return table.error();
  Result<Image> image = image::load_image(*argument, **table);
  if (!image) return image.error();
  return std::optional<Image>(std::move(image).value());
}

// The members of the tray options object; a wrong type is an argument error naming "options".
class TrayOptions {
 public:
  // The object holds references only, so it must not outlive the call and the options object it
  // reads.
  TrayOptions(const CommandCall& c, const json& options) : c_(c), options_(options) {}

  const json* find(std::string_view key) const {
    auto it = options_.find(key);
    // A member set to null counts as absent, for get as well.
    return it == options_.end() || it->is_null() ? nullptr : &*it;
  }

  template <class T>
  Result<std::optional<T>> get(std::string_view key) const {
    const json* value = find(key);
    if (value == nullptr) return std::optional<T>();
    Result<T> decoded = detail::decode<T>(*value);
    // The error names "options" and puts the member first, for example "tooltip: …" for a tooltip
    // that is not a string.
    if (!decoded)
      return c_.args.invalid("options", std::string(key) + ": " + decoded.error().message);
    return std::optional<T>(std::move(decoded).value());
  }

 private:
  const CommandCall& c_;
  const json& options_;
};

Result<json> new_command(const CommandCall& c) {
  Result<std::optional<json>> given = c.args.optional<json>("options");
  if (!given) return given.error();
  // An absent options argument acts as an empty object; a present one of any other type is
  // rejected.
  const json options_object = given->value_or(json::object());
  if (!options_object.is_object())
    return c.args.invalid("options", "expected a tray options object");
  Result<json> handler = c.args.required<json>("handler");
  if (!handler) return handler.error();
  // The page channel is built from the handler before any option is read; every click is later
  // sent to it.
  Result<std::shared_ptr<bridge::PageChannel>> channel =
      c.app.state().page_bridge().page_channel(c.call, *handler);
  if (!channel) return channel.error();

  TrayOptions options(c, options_object);
  Result<std::optional<std::string>> id = options.get<std::string>("id");
  if (!id) return id.error();
  // Without an "id" option the default-constructed builder supplies the id, which is read back
  // through builder.id().
  TrayIconBuilder builder = *id ? TrayIconBuilder(**id) : TrayIconBuilder();

  // The id is read from the builder once, when the handler is set, and copied into the lambda with
  // the channel, so every click message carries it.
  builder.on_click([channel = *channel, id = builder.id()](const platform::TrayClick& click) {
    channel->send(tray_event_message(id, click));
  });
  // find treats a null menu as absent, so no menu is set.
  if (const json* menu = options.find("menu")) {
    Result<std::shared_ptr<MenuNode>> found = menu_argument(c, "options", *menu);
    if (!found) return found.error();
    builder.menu(*found);
  }
  Result<std::optional<Image>> icon = icon_argument(c, "options", options.find("icon"));
  if (!icon) return icon.error();
  if (*icon) builder.icon(**icon);

  Result<std::optional<std::string>> tooltip = options.get<std::string>("tooltip");
  if (!tooltip) return tooltip.error();
  if (*tooltip) builder.tooltip(**tooltip);
  Result<std::optional<std::string>> title = options.get<std::string>("title");
  if (!title) return title.error();
  if (*title) builder.title(**title);
  // Read for their types only: nothing on this system uses them.
  if (auto temp_dir = options.get<std::string>("tempDirPath"); !temp_dir) return temp_dir.error();
  if (auto as_template = options.get<bool>("iconAsTemplate"); !as_template) {
    return as_template.error();
  }
  // "showMenuOnLeftClick" decides when both are given.
  for (std::string_view key : {"menuOnLeftClick", "showMenuOnLeftClick"}) {
    Result<std::optional<bool>> on_left = options.get<bool>(key);
    if (!on_left) return on_left.error();
    if (*on_left) builder.show_menu_on_left_click(**on_left);
  }

  Result<std::shared_ptr<TrayIcon>> built = builder.build(c.app);
  if (!built) return built.error();
  // Answers with a two-element array: the resource id, then the tray id.
  return json::array({(*built)->rid(), (*built)->id()});
}

Result<json> get_by_id_command(const CommandCall& c) {
  Result<std::string> id = c.args.required<std::string>("id");
  if (!id) return id.error();
  std::optional<ResourceId> rid = c.app.state().trays().find(*id);
  // An unknown id answers null rather than an error.
  return rid ? json(*rid) : json(nullptr);
}

Result<json> remove_by_id_command(const CommandCall& c) {
  Result<std::string> id = c.args.required<std::string>("id");
  if (!id) return id.error();
  std::optional<ResourceId> rid = c.app.state().trays().remove(*id);
  // Unlike get_by_id, an unknown id is an error here.
  if (!rid) return fail("Can't find a tray associated with this id: " + *id);
  // Released here, after the table's lock: the icon leaves the notification area.
  std::shared_ptr<Resource> icon = c.app.state().resources().take(*rid);
  return json(nullptr);
}

Result<json> answer(const Status& status) {
  if (!status) return status.error();
  return json(nullptr);
}

Result<json> set_icon_command(const CommandCall& c) {
  Result<std::shared_ptr<TrayIcon>> icon = tray_icon(c);
  if (!icon) return icon.error();
  Result<std::optional<json>> value = c.args.optional<json>("icon");
  if (!value) return value.error();
  Result<std::optional<Image>> image = icon_argument(c, "icon", *value ? &**value : nullptr);
  if (!image) return image.error();
  std::optional<platform::TrayImage> pixels;
  // The image's RGBA pixels and size go into the platform form; with no image, pixels stays empty.
  if (*image) pixels = platform::TrayImage{(*image)->rgba(), (*image)->width(), (*image)->height()};
  return answer((*icon)->set_icon(std::move(pixels)));
}

Result<json> set_icon_with_as_template_command(const CommandCall& c) {
  Result<bool> as_template = c.args.required<bool>("asTemplate");
  if (!as_template) return as_template.error();
  // asTemplate is only checked for being a bool; the icon is then set exactly as set_icon does.
  return set_icon_command(c);
}

Result<json> set_menu_command(const CommandCall& c) {
  Result<std::shared_ptr<TrayIcon>> icon = tray_icon(c);
  if (!icon) return icon.error();
  Result<std::optional<json>> value = c.args.optional<json>("menu");
  if (!value) return value.error();
  // Stays null when the menu argument is null or absent, and that null is passed to set_menu.
  std::shared_ptr<MenuNode> menu;
  if (*value) {
    Result<std::shared_ptr<MenuNode>> found = menu_argument(c, "menu", **value);
    if (!found) return found.error();
    menu = *found;
  }
  return answer((*icon)->set_menu(std::move(menu)));
}

// A setter of an optional text: null or absent removes it.
template <Status (TrayIcon::*Set)(std::optional<std::string>)>
Result<json> set_text_command(const CommandCall& c, std::string_view key) {
  Result<std::shared_ptr<TrayIcon>> icon = tray_icon(c);
  if (!icon) return icon.error();
  Result<std::optional<std::string>> text = c.args.optional<std::string>(key);
  if (!text) return text.error();
  // The optional text is passed on as read, so null or absent hands the setter an empty value.
  return answer(((**icon).*Set)(std::move(text).value()));
}

template <Status (TrayIcon::*Set)(bool)>
Result<json> set_flag_command(const CommandCall& c, std::string_view key) {
  Result<std::shared_ptr<TrayIcon>> icon = tray_icon(c);
  if (!icon) return icon.error();
  Result<bool> flag = c.args.required<bool>(key);
  // Unlike the text setters, the flag is required.
  if (!flag) return flag.error();
  return answer(((**icon).*Set)(*flag));
}

// Commands that only look the icon up on this system.
Result<json> lookup_only(const CommandCall& c, const Result<bool>& argument_read) {
  // An argument error is reported before the rid is checked.
  if (!argument_read) return argument_read.error();
  Result<std::shared_ptr<TrayIcon>> icon = tray_icon(c);
  if (!icon) return icon.error();
  return json(nullptr);
}

}  // namespace

json tray_event_message(const std::string& id, const platform::TrayClick& click) {
  // Any button other than Left or Right is reported as "Middle".
  const char* button = click.button == platform::TrayMouseButton::Left    ? "Left"
                       : click.button == platform::TrayMouseButton::Right ? "Right"
                                                                          : "Middle";
  // The click position appears twice: on its own and as the physical position of a zero-sized
  // rect. buttonState is always "Up".
  return json{
      {"type", "Click"},
      {"id", id},
      {"position", {{"x", click.x}, {"y", click.y}}},
      {"rect",
       {{"position", {{"Physical", {{"x", click.x}, {"y", click.y}}}}},
        {"size", {{"Physical", {{"width", 0}, {"height", 0}}}}}}},
      {"button", button},
      {"buttonState", "Up"},
  };
}

std::unique_ptr<Plugin> make_group() {
  CommandTable commands{
      {"new", new_command},
      {"get_by_id", get_by_id_command},
      {"remove_by_id", remove_by_id_command},
      {"set_icon", set_icon_command},
      {"set_menu", set_menu_command},
      {"set_tooltip",
       [](const CommandCall& c) { return set_text_command<&TrayIcon::set_tooltip>(c, "tooltip"); }},
      {"set_title",
       [](const CommandCall& c) { return set_text_command<&TrayIcon::set_title>(c, "title"); }},
      {"set_visible",
       [](const CommandCall& c) { return set_flag_command<&TrayIcon::set_visible>(c, "visible"); }},
      {"set_show_menu_on_left_click",
       [](const CommandCall& c) {
         // This command reads its flag from "onLeft", while new_command reads the option names.
         return set_flag_command<&TrayIcon::set_show_menu_on_left_click>(c, "onLeft");
       }},
      {"set_temp_dir_path",
       [](const CommandCall& c) {
         Result<std::optional<std::string>> path = c.args.optional<std::string>("path");
         // The optional path is read only for its type; turning the result into a Result<bool>
         // discards its value.
         return lookup_only(c, path ? Result<bool>(true) : Result<bool>(path.error()));
       }},
      {"set_icon_as_template",
       [](const CommandCall& c) { return lookup_only(c, c.args.required<bool>("asTemplate")); }},
      {"set_icon_with_as_template", set_icon_with_as_template_command},
  };
  return std::make_unique<CommandGroup>("tray", std::move(commands));
}

}  // namespace tarnwell::commands::tray
