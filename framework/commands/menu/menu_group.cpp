/*
 * Serves the "menu" command group, mapping each command name to a handler that receives a MenuCall
 * built from the call and the group's shared channel map. Most handlers read "rid" and "kind" to
 * find a menu or item in the calling web view's resource table, act on it, and reply with null, a
 * plain value, or arrays such as [rid, id] for nodes they store in that table. Item descriptions
 * are resolved recursively: new items are built with their icons, handler channels and submenu
 * items, and existing items are taken from the table. Handlers fill the channel map, and a menu
 * event hook installed by MenuGroup::initialize reads it to send a chosen item's id to its
 * channel.
 */
#include "framework/commands/menu/menu_group.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/image.h"
#include "framework/app/menu.h"
#include "framework/bridge/channels.h"
#include "framework/commands/command_group.h"
#include "framework/commands/menu/item_forms.h"

namespace tarnwell::commands::menu {
namespace {

using nlohmann::json;

// The application's map from menu id to the page channel that hears of that item, under one lock.
class MenuChannels {
 public:
  // A second set for the same id replaces the earlier channel, so only the latest handler hears of
  // that item.
  void set(const std::string& id, std::shared_ptr<bridge::PageChannel> channel) {
    std::lock_guard lock(mutex_);
    channels_[id] = std::move(channel);
  }
  // Held while sending, so that a replaced channel is not used afterwards.
  void send(const std::string& id) const {
    std::lock_guard lock(mutex_);
    auto it = channels_.find(id);
    // An id with no channel is ignored; the page is sent the id itself as a JSON string.
    if (it != channels_.end()) it->second->send(json(id));
  }

 private:
  // Mutable so that the const send can still lock it.
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<bridge::PageChannel>> channels_;
};

// The kinds each command takes as its target.
constexpr std::array kContainers{MenuItemKind::Menu, MenuItemKind::Submenu};
// Menu is in none of these lists except kContainers, which lets target_item cast its result to
// MenuItem.
constexpr std::array kLabelled{MenuItemKind::MenuItem, MenuItemKind::Predefined,
                               MenuItemKind::Submenu, MenuItemKind::Check, MenuItemKind::Icon};
constexpr std::array kSwitchable{MenuItemKind::MenuItem, MenuItemKind::Submenu, MenuItemKind::Check,
                                 MenuItemKind::Icon};
constexpr std::array kAccelerated{MenuItemKind::MenuItem, MenuItemKind::Check, MenuItemKind::Icon};
constexpr std::array kIconic{MenuItemKind::Submenu, MenuItemKind::Icon};

// Gives one message both for a missing resource and for a resource of the wrong kind.
Error invalid_rid(ResourceId rid) {
  return Error("The resource id " + std::to_string(rid) + " is invalid.");
}

// The menu group's words for an icon that gave no image.
Error menu_words(const ImageArgument& argument, const image::LoadFault& fault) {
  // Each case reads the alternative of `argument` that goes with its fault: a path for an
  // unreadable file, a resource id for an invalid resource.
  switch (fault.kind) {
    case image::LoadFault::Unreadable:
      return fail("menu error: " + std::get<ImagePath>(argument).path + ": " + fault.reason);
    case image::LoadFault::Undecodable:
      return fail("menu error: failed to decode the PNG image: " + fault.reason);
    case image::LoadFault::InvalidResource:
      return invalid_rid(std::get<ImageResource>(argument).rid);
    case image::LoadFault::PixelsDoNotFill:
      // Falls through to the return after the switch, which also covers any value outside the
      // listed cases.
      break;
  }
  return fail("menu error: the icon's pixels do not fill its width and height");
}

// One call: its table, its channel map and how it reads its arguments.
class MenuCall {
 public:
  // Both members are references, so a MenuCall must not outlive the call and channel map it was
  // built from; make_group builds a new one for each call.
  MenuCall(const CommandCall& call, MenuChannels& channels) : c_(call), channels_(channels) {}

  const CommandArgs& args() const { return c_.args; }
  const CommandCall& call() const { return c_; }

  // Each call looks the table up again rather than caching it.
  Result<ResourceTable*> table() const { return calling_webview_resources(c_); }

  // The "kind" argument.
  Result<MenuItemKind> kind(std::string_view key = "kind") const {
    Result<std::string> name = c_.args.required<std::string>(key);
    if (!name) return name.error();
    auto kind = menu_item_kind_named(*name);
    // An unknown name such as "radio" is reported against the same key with the text "unknown
    // variant `radio`".
    if (!kind) return c_.args.invalid(key, "unknown variant `" + *name + "`");
    return *kind;
  }

  // The object under `rid` when it is of `kind`.
  Result<std::shared_ptr<MenuNode>> lookup(ResourceId rid, MenuItemKind kind) const {
    auto held = table();
    if (!held) return held.error();
    return lookup_menu_node(**held, rid, kind);
  }

  Result<std::shared_ptr<MenuItem>> lookup_item(ResourceId rid, MenuItemKind kind) const {
    // A Menu is not a MenuItem, so it is refused here before the cast below could be applied to
    // it.
    if (kind == MenuItemKind::Menu) return fail(kUnexpectedKind);
    auto node = lookup(rid, kind);
    if (!node) return node.error();
    // The cast holds because the lookup matched `kind`, which is an item kind.
    return std::static_pointer_cast<MenuItem>(std::move(node).value());
  }

  // "rid" and "kind", the kind one of `accepted`.
  Result<std::shared_ptr<MenuNode>> target(std::span<const MenuItemKind> accepted) const {
    Result<ResourceId> rid = c_.args.required<ResourceId>("rid");
    if (!rid) return rid.error();
    Result<MenuItemKind> named = kind();
    if (!named) return named.error();
    // The kind is checked against the command's list before the table is read, so a wrong kind
    // fails with kUnexpectedKind even when the rid is unknown.
    if (std::find(accepted.begin(), accepted.end(), *named) == accepted.end()) {
      return fail(kUnexpectedKind);
    }
    return lookup(*rid, *named);
  }

  Result<std::shared_ptr<MenuItem>> target_item(std::span<const MenuItemKind> accepted) const {
    auto node = target(accepted);
    if (!node) return node.error();
    // Safe to cast only because no list passed here contains Menu.
    return std::static_pointer_cast<MenuItem>(std::move(node).value());
  }

  // Stores `node` in the calling web view's table: [rid, id] or [rid, id, kind].
  Result<json> hand_out(const std::shared_ptr<MenuNode>& node, bool with_kind) const {
    auto held = table();
    if (!held) return held.error();
    // The reply is [rid, id]; when `with_kind` is set the kind name is appended, for example [5,
    // "file", "Submenu"].
    json reply = json::array({(*held)->add(node), node->id()});
    if (with_kind) reply.push_back(menu_item_kind_name(node->kind()));
    return reply;
  }

  // The bridge turns the page's `handler` value into a channel for this call; the channel is
  // recorded under the item's id so the event hook can find it.
  Status enter_handler(const std::string& id, const json& handler) const {
    auto channel = c_.app.state().page_bridge().page_channel(c_.call, handler);
    if (!channel) return channel.error();
    channels_.set(id, std::move(channel).value());
    return {};
  }

  Result<MenuIcon> icon(const IconValue& value) const {
    // A named icon is passed on by name without loading any image.
    if (const auto* named = std::get_if<NamedIcon>(&value)) return MenuIcon(named->name);
    const auto& argument = std::get<ImageArgument>(value);
    // Only a resource id needs the calling web view's table.
    static const ResourceTable kNoTable;
    const ResourceTable* lookup = &kNoTable;
    if (std::holds_alternative<ImageResource>(argument)) {
      auto held = table();
      if (!held) return held.error();
      lookup = *held;
    }
    auto loaded = image::load_image(argument, *lookup, menu_words);
    if (!loaded) return loaded.error();
    // The loaded image's RGBA bytes and size become the platform's tray image.
    return MenuIcon(platform::TrayImage{loaded->rgba(), loaded->width(), loaded->height()});
  }

  // Makes the item `made` describes, its submenu's items depth first; `level` is how deep it sits.
  Result<std::shared_ptr<MenuItem>> make(NewItem made, int level) const {
    // `level` counts from 1 for items directly in a menu and rises by one for each submenu, so an
    // item deeper than kMaxSubmenuDepth fails before anything is made for it.
    if (level > kMaxSubmenuDepth) {
      return fail("menu error: submenus nest deeper than " + std::to_string(kMaxSubmenuDepth) +
                  " levels");
    }
    // The icon is loaded before the item is made, so an icon failure leaves no item and no channel
    // behind.
    if (made.icon) {
      auto image = icon(*made.icon);
      if (!image) return image.error();
      made.spec.icon = std::move(image).value();
    }
    auto item = MenuItem::make(std::move(made.spec));
    if (!item) return item.error();
    if (made.handler) {
      // The handler is registered before the submenu items are added, so a later failure among
      // those items leaves this channel in the map.
      Status entered = enter_handler((*item)->id(), *made.handler);
      if (!entered) return entered.error();
    }
    // Children always go at the end, in the order given, one level deeper.
    Status added = add_items(**item, made.items, 0, /*at_end=*/true, level + 1);
    if (!added) return added.error();
    return item;
  }

  Result<std::shared_ptr<MenuItem>> resolve(const json& description, int level) const {
    auto read = read_item_description(description);
    // A malformed description is reported against the "items" argument.
    if (!read) return c_.args.invalid("items", read.error().message);
    if (const auto* existing = std::get_if<ExistingItem>(&*read)) {
      // An existing item is fetched from the table by rid and kind instead of being made; the
      // depth limit is not applied to it.
      return lookup_item(existing->rid, existing->kind);
    }
    return make(std::get<NewItem>(std::move(*read)), level);
  }

  // Resolves and adds `descriptions` one at a time: item i at `position` + i, or at the end. What
  // was added before a failure stays.
  Status add_items(MenuNode& target, const std::vector<json>& descriptions, std::size_t position,
                   bool at_end, int level) const {
    // For example, with `position` 3 and three descriptions, the items go to 3, 4 and 5; with
    // `at_end` each goes after the ones already present.
    for (std::size_t i = 0; i < descriptions.size(); ++i) {
      auto item = resolve(descriptions[i], level);
      if (!item) return item.error();
      Status added =
          target.insert(std::move(item).value(), at_end ? target.items().size() : position + i);
      // Stops at the first failed insert; items inserted earlier stay in `target`.
      if (!added) return added;
    }
    return {};
  }

 private:
  const CommandCall& c_;
  MenuChannels& channels_;
};

using MenuHandler = Result<json> (*)(const MenuCall& m);

// Builds four submenus ("File", "Edit", "Window", "Help") of predefined items, with the
// application name in the About item's metadata.
std::shared_ptr<Menu> default_menu(const std::string& app_name) {
  auto submenu = [](std::string text, const std::vector<PredefinedItem>& items,
                    const AboutMetadata& about = {}) {
    MenuItemSpec spec;
    spec.kind = MenuItemKind::Submenu;
    spec.text = std::move(text);
    // The value is taken without checking the result, so this relies on a text-only submenu spec
    // always being made.
    auto made = std::move(MenuItem::make(std::move(spec))).value();
    for (PredefinedItem predefined : items) {
      MenuItemSpec item;
      item.kind = MenuItemKind::Predefined;
      item.predefined = predefined;
      // Only About items receive the metadata; other items keep the spec's default.
      if (predefined == PredefinedItem::About) item.about = about;
      (void)made->append(std::move(MenuItem::make(std::move(item))).value());
    }
    return made;
  };
  using P = PredefinedItem;
  AboutMetadata about;
  about.name = app_name;
  return std::make_shared<Menu>(std::vector<std::shared_ptr<MenuItem>>{
      submenu("File", {P::CloseWindow, P::Separator, P::Quit}),
      submenu("Edit", {P::Undo, P::Redo, P::Separator, P::Cut, P::Copy, P::Paste, P::SelectAll}),
      submenu("Window", {P::Minimize, P::Maximize, P::Separator, P::CloseWindow}),
      submenu("Help", {P::About}, about)});
}

// ---------------------------------------------------------------------------------------------

Result<json> new_command(const MenuCall& m) {
  // "kind" is required, while "options" and "handler" may be absent, and an absent "options"
  // counts as JSON null.
  Result<MenuItemKind> kind = m.kind();
  if (!kind) return kind.error();
  Result<std::optional<json>> options = m.args().optional<json>("options");
  if (!options) return options.error();
  Result<std::optional<json>> handler = m.args().optional<json>("handler");
  if (!handler) return handler.error();
  const json given = options->value_or(json(nullptr));

  std::shared_ptr<MenuNode> made;
  if (*kind == MenuItemKind::Menu) {
    std::optional<std::string> id;
    std::vector<json> items;
    // For a menu, an "id" that is not a string and "items" that are not an array are ignored
    // rather than rejected.
    if (given.is_object()) {
      if (given.contains("id") && given["id"].is_string()) id = given["id"].get<std::string>();
      if (given.contains("items") && given["items"].is_array()) {
        items.assign(given["items"].begin(), given["items"].end());
      }
    }
    // Without a given id, generate_menu_id supplies one.
    auto menu = std::make_shared<Menu>(id.value_or(generate_menu_id()));
    // Items of a new menu sit at level 1.
    Status added = m.add_items(*menu, items, 0, true, 1);
    if (!added) return added.error();
    made = std::move(menu);
  } else {
    // Other kinds have their options parsed into a NewItem, and make then applies the depth check,
    // icon, handler and items.
    auto read = read_item_options(*kind, given);
    if (!read) return m.args().invalid("options", read.error().message);
    auto item = m.make(std::move(read).value(), 1);
    if (!item) return item.error();
    made = std::move(item).value();
  }
  // The node is stored and its [rid, id] built before the "handler" argument is registered, so a
  // registration failure replies with an error after the node is already in the table.
  auto reply = m.hand_out(made, false);
  if (!reply) return reply;
  if (*handler) {
    Status entered = m.enter_handler(made->id(), **handler);
    if (!entered) return entered.error();
  }
  return reply;
}

enum class Placement { Append, Prepend, Insert };

template <Placement placement>
Result<json> add_command(const MenuCall& m) {
  // Only a menu or a submenu can receive items.
  auto target = m.target(kContainers);
  if (!target) return target.error();
  Result<std::vector<json>> items = m.args().required<std::vector<json>>("items");
  if (!items) return items.error();
  std::size_t position = 0;
  if constexpr (placement == Placement::Insert) {
    // "position" is read only for insert and must fit in an unsigned 32-bit value.
    Result<std::uint32_t> at = m.args().required<std::uint32_t>("position");
    if (!at) return at.error();
    position = *at;
  }
  // A submenu target is always taken as level 2, which sets the depth from which its new items are
  // checked.
  int level = (*target)->kind() == MenuItemKind::Menu ? 1 : 2;
  if constexpr (placement == Placement::Prepend) {
    // Each goes to the front in turn, so the last ends up first.
    for (const json& description : *items) {
      Status added = m.add_items(**target, {description}, 0, false, level);
      if (!added) return added.error();
    }
  } else {
    // Append puts every item at the end; insert places item i at position + i.
    Status added = m.add_items(**target, *items, position, placement == Placement::Append, level);
    if (!added) return added.error();
  }
  return json(nullptr);
}

Result<json> remove_command(const MenuCall& m) {
  auto target = m.target(kContainers);
  if (!target) return target.error();
  Result<json> value = m.args().required<json>("item");
  if (!value) return value.error();
  auto pair = read_existing_item(*value);
  if (!pair) return m.args().invalid("item", pair.error().message);
  auto item = m.lookup_item(pair->rid, pair->kind);
  if (!item) return item.error();
  (void)(*target)->remove(**item);
  return json(nullptr);
}

Result<json> remove_at_command(const MenuCall& m) {
  auto target = m.target(kContainers);
  if (!target) return target.error();
  Result<std::uint32_t> position = m.args().required<std::uint32_t>("position");
  if (!position) return position.error();
  auto removed = (*target)->remove_at(*position);
  // When nothing is removed, the reply is null instead of an array.
  if (!removed) return json(nullptr);
  // The removed item is stored in the table so the page can still reach it, and the reply carries
  // its kind.
  return m.hand_out(removed, true);
}

Result<json> items_command(const MenuCall& m) {
  auto target = m.target(kContainers);
  if (!target) return target.error();
  json reply = json::array();
  // Each child is stored and returned as [rid, id, kind]; the first failure ends the whole reply
  // with that error.
  for (const auto& item : (*target)->items()) {
    auto entry = m.hand_out(item, true);
    if (!entry) return entry;
    reply.push_back(std::move(entry).value());
  }
  return reply;
}

Result<json> get_command(const MenuCall& m) {
  auto target = m.target(kContainers);
  if (!target) return target.error();
  Result<std::string> id = m.args().required<std::string>("id");
  if (!id) return id.error();
  // An id found nowhere in the target replies null.
  auto found = (*target)->find(*id);
  if (!found) return json(nullptr);
  return m.hand_out(found, true);
}

Result<std::shared_ptr<Window>> named_window(const MenuCall& m) {
  Result<std::optional<std::string>> label = m.args().optional<std::string>("window");
  if (!label) return label.error();
  // Without a "window" argument, the window of the calling page is used; an unknown label fails
  // with "window not found".
  auto window = m.call().app.get_window(label->value_or(m.call().call.window_label));
  if (!window) return fail("window not found");
  return window;
}

Result<json> popup_command(const MenuCall& m) {
  auto target = m.target(kContainers);
  if (!target) return target.error();
  auto window = named_window(m);
  if (!window) return window.error();
  Result<std::optional<json>> at = m.args().optional<json>("at");
  if (!at) return at.error();
  std::optional<platform::MenuPoint> point;
  if (*at) {
    auto read = read_position(**at);
    if (!read) return m.args().invalid("at", read.error().message);
    platform::NativeWindow* native = (*window)->native();
    // A window without a native handle counts as scale 1, so the logical point is used unchanged.
    point = physical_point(*read, native ? native->scale_factor() : 1);
  }
  Status shown = popup_menu(m.call().app, *window, *target, point);
  if (!shown) return shown.error();
  return json(nullptr);
}

Result<json> create_default_command(const MenuCall& m) {
  // Each call builds a fresh default menu named after the package and stores it in the table.
  return m.hand_out(default_menu(m.call().app.context().package_details.name), false);
}

Result<std::shared_ptr<Menu>> menu_argument(const MenuCall& m) {
  Result<ResourceId> rid = m.args().required<ResourceId>("rid");
  if (!rid) return rid.error();
  auto node = m.lookup(*rid, MenuItemKind::Menu);
  if (!node) return node.error();
  // The kind check in lookup makes this cast to Menu valid.
  return std::static_pointer_cast<Menu>(std::move(node).value());
}

Result<json> previous_menu(const MenuCall& m, const std::shared_ptr<Menu>& previous) {
  // A null `previous` means no menu was set before, and the reply is then null.
  if (!previous) return json(nullptr);
  return m.hand_out(previous, false);
}

Result<json> set_as_app_menu_command(const MenuCall& m) {
  auto menu = menu_argument(m);
  if (!menu) return menu.error();
  // The new menu is set first, and the menu it replaced, if any, is then handed to the page.
  return previous_menu(m, m.call().app.state().menus().set_app_menu(m.call().app, *menu));
}

Result<json> set_as_window_menu_command(const MenuCall& m) {
  auto menu = menu_argument(m);
  if (!menu) return menu.error();
  auto window = named_window(m);
  if (!window) return window.error();
  // Unlike the application menu, setting a window's menu can fail, and that error is passed on.
  auto previous = m.call().app.state().menus().set_window_menu(m.call().app, *window, *menu);
  if (!previous) return previous.error();
  return previous_menu(m, *previous);
}

Result<json> text_command(const MenuCall& m) {
  auto item = m.target_item(kLabelled);
  if (!item) return item.error();
  return json((*item)->text());
}

Result<json> set_text_command(const MenuCall& m) {
  auto item = m.target_item(kLabelled);
  if (!item) return item.error();
  Result<std::string> text = m.args().required<std::string>("text");
  if (!text) return text.error();
  (*item)->set_text(std::move(text).value());
  return json(nullptr);
}

Result<json> is_enabled_command(const MenuCall& m) {
  auto item = m.target_item(kSwitchable);
  if (!item) return item.error();
  return json((*item)->enabled());
}

Result<json> set_enabled_command(const MenuCall& m) {
  auto item = m.target_item(kSwitchable);
  if (!item) return item.error();
  Result<bool> enabled = m.args().required<bool>("enabled");
  if (!enabled) return enabled.error();
  (*item)->set_enabled(*enabled);
  return json(nullptr);
}

Result<json> set_accelerator_command(const MenuCall& m) {
  auto item = m.target_item(kAccelerated);
  if (!item) return item.error();
  // An absent "accelerator" is passed on as no value.
  Result<std::optional<std::string>> accelerator = m.args().optional<std::string>("accelerator");
  if (!accelerator) return accelerator.error();
  Status set = (*item)->set_accelerator(std::move(accelerator).value());
  if (!set) return set.error();
  return json(nullptr);
}

Result<json> set_icon_command(const MenuCall& m) {
  auto item = m.target_item(kIconic);
  if (!item) return item.error();
  Result<std::optional<json>> value = m.args().optional<json>("icon");
  if (!value) return value.error();
  // With no "icon" argument, the icon is removed instead of loaded.
  if (!*value) {
    (*item)->set_icon(std::nullopt);
    return json(nullptr);
  }
  auto read = read_icon_value(**value);
  if (!read) return m.args().invalid("icon", read.error().message);
  // The same loader as new items is used, so a resource id here is read from the calling web
  // view's table.
  auto icon = m.icon(*read);
  if (!icon) return icon.error();
  (*item)->set_icon(std::move(icon).value());
  return json(nullptr);
}

Result<std::shared_ptr<MenuItem>> check_item(const MenuCall& m) {
  Result<ResourceId> rid = m.args().required<ResourceId>("rid");
  if (!rid) return rid.error();
  // Only "rid" is read; the kind is fixed to Check, so any other item under that rid is an invalid
  // resource.
  return m.lookup_item(*rid, MenuItemKind::Check);
}

Result<json> is_checked_command(const MenuCall& m) {
  auto item = check_item(m);
  if (!item) return item.error();
  return json((*item)->checked());
}

Result<json> set_checked_command(const MenuCall& m) {
  auto item = check_item(m);
  if (!item) return item.error();
  Result<bool> checked = m.args().required<bool>("checked");
  if (!checked) return checked.error();
  (*item)->set_checked(*checked);
  return json(nullptr);
}

// Menus of another system's application object: the argument is read, nothing more.
Result<json> nothing_here_command(const MenuCall& m) {
  // A missing or malformed "rid" is still reported; otherwise the reply is null.
  Result<ResourceId> rid = m.args().required<ResourceId>("rid");
  if (!rid) return rid.error();
  return json(nullptr);
}

// Names are bound to handlers here, and make_group turns each pair into an entry of the command
// table.
constexpr std::pair<const char*, MenuHandler> kCommands[] = {
    {"new", new_command},
    {"append", add_command<Placement::Append>},
    {"prepend", add_command<Placement::Prepend>},
    {"insert", add_command<Placement::Insert>},
    {"remove", remove_command},
    {"remove_at", remove_at_command},
    {"items", items_command},
    {"get", get_command},
    {"popup", popup_command},
    {"create_default", create_default_command},
    {"set_as_app_menu", set_as_app_menu_command},
    {"set_as_window_menu", set_as_window_menu_command},
    {"text", text_command},
    {"set_text", set_text_command},
    {"is_enabled", is_enabled_command},
    {"set_enabled", set_enabled_command},
    {"set_accelerator", set_accelerator_command},
    {"set_as_windows_menu_for_nsapp", nothing_here_command},
    {"set_as_help_menu_for_nsapp", nothing_here_command},
    {"is_checked", is_checked_command},
    {"set_checked", set_checked_command},
    {"set_icon", set_icon_command},
};

// The group, which also sends chosen items' ids to their channels once the application's own
// listeners had the event.
class MenuGroup final : public CommandGroup {
 public:
  // `channels` is the same map that every command closure in `table` holds.
  MenuGroup(CommandTable table, std::shared_ptr<MenuChannels> channels)
      : CommandGroup("menu", std::move(table)), channels_(std::move(channels)) {}

  Status initialize(AppHandle& app, const nlohmann::json* config) override {
    // The hook is added once for each group object, even if initialize runs more than once.
    if (!hooked_) {
      hooked_ = true;
      // The hook holds only a weak reference, so it does nothing once the group and its commands
      // have released the map.
      std::weak_ptr<MenuChannels> weak = channels_;
      app.state().add_menu_event_hook([weak](const AppHandle&, const MenuEvent& event) {
        if (auto channels = weak.lock()) channels->send(event.id);
      });
    }
    return CommandGroup::initialize(app, config);
  }

 private:
  std::shared_ptr<MenuChannels> channels_;
  bool hooked_ = false;
};

}  // namespace

Result<std::shared_ptr<MenuNode>> lookup_menu_node(const ResourceTable& table, ResourceId rid,
                                                   MenuItemKind kind) {
  // A rid that is missing, or that holds an object of another kind, gives the same
  // invalid-resource error.
  auto node = table.get<MenuNode>(rid);
  if (!node || node->kind() != kind) return invalid_rid(rid);
  return node;
}

std::unique_ptr<Plugin> make_group() {
  // One map is shared by all commands of this group and by its event hook.
  auto channels = std::make_shared<MenuChannels>();
  CommandTable table;
  for (const auto& [name, handler] : kCommands) {
    // The handler is copied into the closure by init-capture; each call wraps the incoming
    // CommandCall in a new MenuCall.
    table.emplace(name, [channels, handler = handler](const CommandCall& c) {
      return handler(MenuCall(c, *channels));
    });
  }
  return std::make_unique<MenuGroup>(std::move(table), std::move(channels));
}

}  // namespace tarnwell::commands::menu
