/*
 * Builds menu trees, turns them into the platform's menu entries, and delivers menu events. A
 * MenuNode holds its items as shared pointers and each item records its parents as plain pointers,
 * so one item can sit in several submenus; insertion keeps the tree free of cycles and within
 * kMaxSubmenuDepth. Every edit calls changed(), which walks up through the parents and calls the
 * watchers of the node and of each ancestor. Menu events go to the application-wide listeners
 * first and then to the hooks, either at once or posted to the main thread.
 */
#include "framework/app/menu.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <set>
#include <utility>

#include "framework/app/accelerator.h"
#include "framework/app/app.h"

namespace tarnwell {

// Ids run "menu-1", "menu-2", … for the life of the process; the atomic counter lets any thread
// make them.
std::string generate_menu_id() {
  static std::atomic<std::uint64_t> counter{0};
  return "menu-" + std::to_string(++counter);
}

namespace {

// Lookups scan this table in either direction, so a kind absent from it has an empty name and an
// unknown name has no kind.
constexpr std::array<std::pair<MenuItemKind, std::string_view>, 6> kKindNames{{
    {MenuItemKind::Menu, "Menu"},
    {MenuItemKind::MenuItem, "MenuItem"},
    {MenuItemKind::Predefined, "Predefined"},
    {MenuItemKind::Submenu, "Submenu"},
    {MenuItemKind::Check, "Check"},
    {MenuItemKind::Icon, "Icon"},
}};

struct PredefinedName {
  PredefinedItem item;
  std::string_view name;
  std::string_view label;
};

// Separator's label is empty; an item missing from this table also gets an empty label from
// predefined_item_label.
constexpr std::array<PredefinedName, 18> kPredefinedNames{{
    {PredefinedItem::Separator, "Separator", ""},
    {PredefinedItem::Copy, "Copy", "Copy"},
    {PredefinedItem::Cut, "Cut", "Cut"},
    {PredefinedItem::Paste, "Paste", "Paste"},
    {PredefinedItem::SelectAll, "SelectAll", "Select All"},
    {PredefinedItem::Undo, "Undo", "Undo"},
    {PredefinedItem::Redo, "Redo", "Redo"},
    {PredefinedItem::Minimize, "Minimize", "Minimize"},
    {PredefinedItem::Maximize, "Maximize", "Maximize"},
    {PredefinedItem::Fullscreen, "Fullscreen", "Fullscreen"},
    {PredefinedItem::Hide, "Hide", "Hide"},
    {PredefinedItem::HideOthers, "HideOthers", "Hide Others"},
    {PredefinedItem::ShowAll, "ShowAll", "Show All"},
    {PredefinedItem::CloseWindow, "CloseWindow", "Close Window"},
    {PredefinedItem::Quit, "Quit", "Quit"},
    {PredefinedItem::About, "About", "About"},
    {PredefinedItem::Services, "Services", "Services"},
    {PredefinedItem::BringAllToFront, "BringAllToFront", "Bring All to Front"},
}};

}  // namespace

std::string_view menu_item_kind_name(MenuItemKind kind) {
  for (const auto& [k, name] : kKindNames) {
    if (k == kind) return name;
  }
  return {};
}

std::optional<MenuItemKind> menu_item_kind_named(std::string_view name) {
  for (const auto& [kind, n] : kKindNames) {
    if (n == name) return kind;
  }
  return std::nullopt;
}

std::optional<PredefinedItem> predefined_item_named(std::string_view name) {
  for (const PredefinedName& entry : kPredefinedNames) {
    if (entry.name == name) return entry.item;
  }
  return std::nullopt;
}

std::string predefined_item_label(PredefinedItem item) {
  for (const PredefinedName& entry : kPredefinedNames) {
    if (entry.item == item) return std::string(entry.label);
  }
  return {};
}

// With no name the title is "About " followed by nothing.
std::string about_title(const AboutMetadata& about) { return "About " + about.name.value_or(""); }

// Only the fields present are written, one per line. For example, name "Notes" and authors {"A",
// "B"} give "Name: Notes\nAuthors: A, B".
std::string about_text(const AboutMetadata& about) {
  std::string text;
  auto line = [&text](std::string_view head, const std::string& value) {
    if (!text.empty()) text += '\n';
    text += head;
    text += value;
  };
  if (about.name) line("Name: ", *about.name);
  if (about.version) line("Version: ", *about.version);
  if (!about.authors.empty()) {
    std::string joined;
    for (const std::string& author : about.authors) {
      if (!joined.empty()) joined += ", ";
      joined += author;
    }
    line("Authors: ", joined);
  }
  if (about.license) line("License: ", *about.license);
  if (about.website) line("Website: ", *about.website);
  return text;
}

// ---------------------------------------------------------------------------------------------

MenuNode::~MenuNode() {
  // Children can outlive this node through other owners, so each one drops its pointer back to it.
  for (const auto& item : items_) unlink(*item, this);
}

// Removes a single entry: an item inserted twice under the same parent lists that parent twice and
// loses one entry per removal.
void MenuNode::unlink(MenuNode& item, const MenuNode* parent) {
  auto it = std::find(item.parents_.begin(), item.parents_.end(), parent);
  if (it != item.parents_.end()) item.parents_.erase(it);
}

// The tree below a menu is kept shallow (kMaxSubmenuDepth), so walking it by recursion is bounded;
// the memo keeps items shared by many submenus from being walked once per path.
int MenuNode::level() const {
  // A node's level is the longest path up to a Menu. An item directly in a Menu is 1, an item
  // inside a submenu of that Menu is 2, and an item with no parents is 1.
  std::map<const MenuNode*, int> memo;
  std::function<int(const MenuNode*)> walk = [&](const MenuNode* node) -> int {
    if (node->kind_ == MenuItemKind::Menu) return 0;
    auto known = memo.find(node);
    if (known != memo.end()) return known->second;
    int deepest = 0;
    for (const MenuNode* parent : node->parents_) deepest = std::max(deepest, walk(parent));
    return memo[node] = deepest + 1;
  };
  return walk(this);
}

// Height counts nested submenus below and including this one: a plain item is 0, a submenu of
// plain items 1, a submenu holding such a submenu 2.
int MenuNode::height() const {
  std::map<const MenuNode*, int> memo;
  std::function<int(const MenuNode*)> walk = [&](const MenuNode* node) -> int {
    if (node->kind_ != MenuItemKind::Submenu) return 0;
    auto known = memo.find(node);
    if (known != memo.end()) return known->second;
    int tallest = 0;
    for (const auto& item : node->items_) tallest = std::max(tallest, walk(item.get()));
    return memo[node] = tallest + 1;
  };
  return walk(this);
}

// A node contains itself. Shared items are expanded once, thanks to the seen set.
bool MenuNode::contains(const MenuNode* node) const {
  std::vector<const MenuNode*> pending{this};
  std::set<const MenuNode*> seen;
  while (!pending.empty()) {
    const MenuNode* next = pending.back();
    pending.pop_back();
    if (next == node) return true;
    if (!seen.insert(next).second) continue;
    for (const auto& item : next->items_) pending.push_back(item.get());
  }
  return false;
}

Status MenuNode::insert(std::shared_ptr<MenuItem> item, std::size_t position) {
  if (!holds_items()) return fail("menu error: this item holds no items");
  // Rejects a cycle: inserting X into this node fails when this node is X or lies anywhere below
  // X.
  if (item->contains(this)) return fail("menu error: a submenu cannot contain itself");
  // For example, a submenu of height 2 put into a submenu at level 1 reaches 3; the insert fails
  // only when that sum passes kMaxSubmenuDepth.
  if (level() + item->height() > kMaxSubmenuDepth) {
    return fail("menu error: submenus nest deeper than " + std::to_string(kMaxSubmenuDepth) +
                " levels");
  }
  item->parents_.push_back(this);
  // A position past the end, such as SIZE_MAX, appends.
  position = std::min(position, items_.size());
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
  // Watchers run after the item is in place, so they see the new tree.
  changed();
  return {};
}

// Only the first occurrence of the item is removed.
bool MenuNode::remove(const MenuItem& item) {
  auto it = std::find_if(items_.begin(), items_.end(),
                         [&item](const auto& held) { return held.get() == &item; });
  if (it == items_.end()) return false;
  (void)remove_at(static_cast<std::size_t>(it - items_.begin()));
  return true;
}

// Out of range returns null and changes nothing. The removed item is returned so the caller can
// keep it alive after the node lets go.
std::shared_ptr<MenuItem> MenuNode::remove_at(std::size_t position) {
  if (position >= items_.size()) return nullptr;
  std::shared_ptr<MenuItem> item = items_[position];
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
  unlink(*item, this);
  changed();
  return item;
}

// Only descendants are searched, not this node itself; the first match in pre-order wins, and a
// submenu shared by several parents is searched once.
std::shared_ptr<MenuItem> MenuNode::find(std::string_view id) const {
  // Depth first, in order: the stack holds the remaining items of each open level.
  std::vector<std::pair<const MenuNode*, std::size_t>> stack{{this, 0}};
  std::set<const MenuNode*> seen{this};
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next == node->items_.size()) {
      stack.pop_back();
      continue;
    }
    const std::shared_ptr<MenuItem>& item = node->items_[next++];
    if (item->id() == id) return item;
    if (item->holds_items() && seen.insert(item.get()).second) stack.emplace_back(item.get(), 0);
  }
  return nullptr;
}

// Children are filled only for Submenu items, one entry per item in order.
std::vector<platform::MenuEntry> MenuNode::entries() const {
  std::vector<platform::MenuEntry> out;
  out.reserve(items_.size());
  for (const auto& item : items_) {
    platform::MenuEntry entry = item->entry();
    // Bounded by kMaxSubmenuDepth.
    if (item->kind() == MenuItemKind::Submenu) entry.children = item->entries();
    out.push_back(std::move(entry));
  }
  return out;
}

// The node keeps only a weak pointer. The watcher stays live while the caller holds the returned
// handle, and dropping the handle stops the calls. Expired watchers are pruned on each new watch.
std::shared_ptr<void> MenuNode::watch(std::function<void()> on_change) {
  auto watcher = std::make_shared<std::function<void()>>(std::move(on_change));
  std::erase_if(watchers_, [](const auto& weak) { return weak.expired(); });
  watchers_.push_back(watcher);
  return watcher;
}

// Watchers are gathered first and called afterwards, each ancestor visited once. A watcher that
// edits the tree therefore cannot disturb the walk, and the strong pointers keep each watcher
// alive through its call.
void MenuNode::changed() const {
  std::vector<const MenuNode*> pending{this};
  std::set<const MenuNode*> seen;
  std::vector<std::shared_ptr<std::function<void()>>> calls;
  while (!pending.empty()) {
    const MenuNode* node = pending.back();
    pending.pop_back();
    if (!seen.insert(node).second) continue;
    for (const auto& weak : node->watchers_) {
      if (auto watcher = weak.lock()) calls.push_back(std::move(watcher));
    }
    pending.insert(pending.end(), node->parents_.begin(), node->parents_.end());
  }
  for (const auto& call : calls) (*call)();
}

// ---------------------------------------------------------------------------------------------

MenuItem::MenuItem(std::string id, std::string text, bool enabled,
                   std::optional<std::string> accelerator)
    : MenuNode(MenuItemKind::MenuItem, std::move(id)),
      text_(std::move(text)),
      enabled_(enabled),
      accelerator_(std::move(accelerator)) {
  // An accelerator that fails to parse is kept as text with no shortcut here, whereas
  // set_accelerator rejects it.
  if (accelerator_) {
    auto chord = parse_accelerator(*accelerator_);
    if (chord) shortcut_ = *chord;
  }
}

Result<std::shared_ptr<MenuItem>> MenuItem::make(MenuItemSpec spec) {
  if (spec.kind == MenuItemKind::Menu) return fail("menu error: a menu is not an item");
  // value_or evaluates generate_menu_id() even when an id is given, so the counter advances for
  // every item made.
  std::shared_ptr<MenuItem> item(new MenuItem(spec.kind, spec.id.value_or(generate_menu_id())));
  item->enabled_ = spec.enabled;
  // A predefined item takes its label from the table unless text is given. It gets no icon, check
  // state or accelerator.
  if (spec.kind == MenuItemKind::Predefined) {
    item->predefined_ = spec.predefined;
    item->about_ = std::move(spec.about);
    item->text_ = spec.text.value_or(predefined_item_label(spec.predefined));
    return item;
  }
  item->text_ = spec.text.value_or("");
  if (spec.kind == MenuItemKind::Check) item->checked_ = spec.checked;
  // Only Icon and Submenu items keep an icon.
  if (spec.kind == MenuItemKind::Icon || spec.kind == MenuItemKind::Submenu) {
    item->icon_ = std::move(spec.icon);
  }
  if (spec.kind != MenuItemKind::Submenu) {
    // An accelerator that does not parse makes the whole make fail.
    Status set = item->set_accelerator(std::move(spec.accelerator));
    if (!set) return set.error();
  }
  return item;
}

void MenuItem::set_text(std::string text) {
  text_ = std::move(text);
  changed();
}

void MenuItem::set_enabled(bool enabled) {
  enabled_ = enabled;
  changed();
}

void MenuItem::set_checked(bool checked) {
  checked_ = checked;
  changed();
}

Status MenuItem::set_accelerator(std::optional<std::string> accelerator) {
  // Parsing happens before anything changes, so a failure leaves the old accelerator and notifies
  // no one.
  std::optional<platform::KeyChord> shortcut;
  if (accelerator) {
    auto chord = parse_accelerator(*accelerator);
    if (!chord) return fail("menu error: " + chord.error().message);
    shortcut = *chord;
  }
  accelerator_ = std::move(accelerator);
  shortcut_ = std::move(shortcut);
  changed();
  return {};
}

void MenuItem::set_icon(std::optional<MenuIcon> icon) {
  icon_ = std::move(icon);
  changed();
}

platform::MenuEntry MenuItem::entry() const {
  platform::MenuEntry entry;
  entry.id = id();
  entry.label = text_;
  entry.enabled = enabled_;
  entry.accelerator = accelerator_;
  entry.shortcut = shortcut_;
  // Plain, Icon and non-separator predefined items keep the entry's default kind.
  switch (kind()) {
    case MenuItemKind::Check:
      entry.kind = platform::MenuEntryKind::Check;
      entry.checked = checked_;
      break;
    case MenuItemKind::Submenu:
      entry.kind = platform::MenuEntryKind::Submenu;
      break;
    case MenuItemKind::Predefined:
      if (predefined_ == PredefinedItem::Separator) entry.kind = platform::MenuEntryKind::Separator;
      break;
    default:
      break;
  }
  if (icon_) {
    // A string icon is passed by name; the other alternative is passed as an image.
    if (const auto* name = std::get_if<std::string>(&*icon_)) {
      entry.icon_name = *name;
    } else {
      entry.icon = std::get<platform::TrayImage>(*icon_);
    }
  }
  return entry;
}

// ---------------------------------------------------------------------------------------------

Menu::Menu(std::string id, std::vector<std::shared_ptr<MenuItem>> items)
    : MenuNode(MenuItemKind::Menu, std::move(id)) {
  // An item that append rejects is left out without any error.
  for (auto& item : items) (void)append(std::move(item));
}

void add_menu_listener(const AppHandle& app, MenuEventListener listener) {
  app.state().add_menu_listener(std::move(listener));
}

// The lists are copies taken under the lock and called without it, so a listener may add another;
// an added listener first hears the next event.
void dispatch_menu_event(const AppHandle& app, const MenuEvent& event) {
  // Copies, called without the lock, so that a listener may add another.
  for (const auto& listener : app.state().menu_listeners()) listener(app, event);
  for (const auto& hook : app.state().menu_event_hooks()) hook(app, event);
}

bool post_menu_event(const AppHandle& app, MenuEvent event) {
  // The posted task holds the state weakly: a queued event neither keeps the application alive nor
  // runs once the state is gone.
  std::weak_ptr<AppState> weak = app.weak_state();
  return app.platform().post_to_main_thread([weak, event = std::move(event)] {
    if (auto state = weak.lock()) dispatch_menu_event(AppHandle(state), event);
  });
}

}  // namespace tarnwell
