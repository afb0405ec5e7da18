// The menu model: orders, limits, and the accelerator texts it reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/accelerator.h"
#include "framework/app/menu.h"

namespace tarnwell {
namespace {

// Builds an enabled leaf item with no accelerator whose id also serves as its label; the argument
// order is (id, label, enabled, accelerator), as the tray test's `two_item_menu` entries show.
std::shared_ptr<MenuItem> plain(const std::string& id) {
  return std::make_shared<MenuItem>(id, id, true, std::nullopt);
}

// Only kind and id are set, and the result of `make` is unwrapped with `value()`, so every caller
// relies on an empty submenu spec being accepted.
std::shared_ptr<MenuItem> submenu(const std::string& id) {
  MenuItemSpec spec;
  spec.kind = MenuItemKind::Submenu;
  spec.id = id;
  return std::move(MenuItem::make(std::move(spec))).value();
}

// Lists only the direct items of a menu, in order, and does not descend into submenus; it takes a
// `MenuNode` so it serves a `Menu` and a submenu item alike.
std::vector<std::string> ids(const MenuNode& menu) {
  std::vector<std::string> out;
  for (const auto& item : menu.items()) out.push_back(item->id());
  return out;
}

// Each prepend puts its item at the front, so "a" and then "b" ahead of "x" ends with the last one
// prepended first.
TEST(MenuOrder, PrependPutsEachAtTheFrontInTurn) {
  Menu menu("m", {plain("x")});
  for (const char* id : {"a", "b"}) ASSERT_TRUE(menu.prepend(plain(id)).ok());
  EXPECT_EQ(ids(menu), (std::vector<std::string>{"b", "a", "x"}));
}

// `position++` gives "a" index 1 and "b" index 2, so x, y becomes x, a, y and then x, a, b, y,
// keeping the inserted items in call order.
TEST(MenuOrder, InsertPutsItemIAtPositionPlusI) {
  Menu menu("m", {plain("x"), plain("y")});
  std::size_t position = 1;
  for (const char* id : {"a", "b"}) ASSERT_TRUE(menu.insert(plain(id), position++).ok());
  EXPECT_EQ(ids(menu), (std::vector<std::string>{"x", "a", "b", "y"}));
}

// With one item, index 1 is past the end and yields nullptr instead of failing; index 0 hands back
// the removed item itself.
TEST(MenuOrder, RemoveAtBeyondTheEndGivesNothing) {
  Menu menu("m", {plain("x")});
  EXPECT_EQ(menu.remove_at(1), nullptr);
  EXPECT_EQ(menu.remove_at(0)->id(), "x");
  EXPECT_TRUE(menu.items().empty());
}

// "deep" exists only inside submenu "s", which comes before "top", so it is found only if `find`
// enters submenus; an id found nowhere gives nullptr.
TEST(MenuFind, LooksIntoSubmenusDepthFirst) {
  auto sub = submenu("s");
  ASSERT_TRUE(sub->append(plain("deep")).ok());
  Menu menu("m", {sub, plain("top")});
  EXPECT_EQ(menu.find("deep")->id(), "deep");
  EXPECT_EQ(menu.find("none"), nullptr);
}

// "inner" already sits in "outer", so appending "outer" to "inner" would close a loop and is
// refused with this exact message; appending "outer" to itself is the one-step form of the same
// loop.
TEST(MenuLimits, ASubmenuCannotHoldItself) {
  auto outer = submenu("outer");
  auto inner = submenu("inner");
  ASSERT_TRUE(outer->append(inner).ok());
  EXPECT_EQ(inner->append(outer).error().message, "menu error: a submenu cannot contain itself");
  EXPECT_FALSE(outer->append(outer).ok());
}

// The limit is checked in both directions: a chain grown downward from a menu, and a chain
// assembled upward from its deepest submenu before any menu holds it.
TEST(MenuLimits, NestingStopsAtTheLimitBuiltEitherWay) {
  std::string deeper =
      "menu error: submenus nest deeper than " + std::to_string(kMaxSubmenuDepth) + " levels";
  // Top down, from a menu.
  Menu menu("m");
  // `parent` steps down the chain to each newly appended submenu, so every append lands one level
  // deeper than the one before.
  MenuNode* parent = &menu;
  // The chain holds a shared pointer to each submenu, so the raw `parent` pointer taken from it
  // stays valid for the whole loop.
  std::vector<std::shared_ptr<MenuItem>> chain;
  for (int level = 1; level <= kMaxSubmenuDepth; ++level) {
    chain.push_back(submenu("s" + std::to_string(level)));
    ASSERT_TRUE(parent->append(chain.back()).ok()) << level;
    parent = chain.back().get();
  }
  // `parent` is now at level kMaxSubmenuDepth, so one more submenu below it would exceed the
  // limit.
  EXPECT_EQ(parent->append(submenu("over")).error().message, deeper);

  // Bottom up: a submenu in no menu yet counts as the first level.
  auto top = submenu("b1");
  // The loop starts at 2 because "b1" is already level one; each pass wraps the current top in a
  // new submenu, so with a limit of 3 the result is b3 holding b2 holding b1.
  for (int level = 2; level <= kMaxSubmenuDepth; ++level) {
    auto next = submenu("b" + std::to_string(level));
    ASSERT_TRUE(next->append(top).ok()) << level;
    top = next;
  }
  // Wrapping the finished chain in one more submenu would make kMaxSubmenuDepth + 1 levels.
  EXPECT_EQ(submenu("over")->append(top).error().message, deeper);
  // A `Menu` does not count as a submenu level, so the same full-depth chain still fits under it.
  EXPECT_TRUE(Menu("m2").append(top).ok());
}

// The 10000 distinct ids all reach one snapshot in append order, so the last entry is "9999".
TEST(MenuLimits, TenThousandItemsMakeOneSnapshot) {
  Menu menu("m");
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(menu.append(plain(std::to_string(i))).ok());
  auto snapshot = menu.snapshot();
  ASSERT_EQ(snapshot.entries.size(), 10000u);
  EXPECT_EQ(snapshot.entries.back().id, "9999");
}

// The listener sits on the top menu while the change is made two levels down, on the leaf inside
// "s"; each `set_text` counts once.
TEST(MenuWatch, ChangesBelowReachTheMenusAbove) {
  auto sub = submenu("s");
  auto leaf = plain("leaf");
  ASSERT_TRUE(sub->append(leaf).ok());
  Menu menu("m", {sub});
  int seen = 0;
  auto watch = menu.watch([&seen] { ++seen; });
  leaf->set_text("new");
  EXPECT_EQ(seen, 1);
  // Resetting the handle returned by `watch` ends the subscription, so the second change leaves
  // `seen` at 1.
  watch.reset();
  leaf->set_text("again");
  EXPECT_EQ(seen, 1);
}

// The first menu holding the leaf is destroyed at the end of its block; a later change reaches
// only `other`, and reaches it exactly once.
TEST(MenuItems, ItemsOutliveTheMenusThatHeldThem) {
  auto leaf = plain("leaf");
  { Menu menu("m", {leaf}); }
  Menu other("o", {leaf});
  int seen = 0;
  auto watch = other.watch([&seen] { ++seen; });
  leaf->set_enabled(false);  // reaches only the menu that still holds it
  EXPECT_EQ(seen, 1);
}

// `entry()` copies the kind and checked state, keeps the accelerator text unchanged, and also
// parses it into a KeyChord whose fields are (ctrl, shift, alt, super, key); CmdOrCtrl sets ctrl
// and the key name is lowercased.
TEST(MenuItems, EntriesCarryKindStateAndShortcut) {
  MenuItemSpec spec;
  spec.kind = MenuItemKind::Check;
  spec.text = "Dark";
  spec.checked = true;
  spec.accelerator = "CmdOrCtrl+D";
  auto item = std::move(MenuItem::make(std::move(spec))).value();
  platform::MenuEntry entry = item->entry();
  EXPECT_EQ(entry.kind, platform::MenuEntryKind::Check);
  EXPECT_TRUE(entry.checked);
  EXPECT_EQ(entry.accelerator, "CmdOrCtrl+D");
  EXPECT_EQ(entry.shortcut, (platform::KeyChord{true, false, false, false, "d"}));

  // A predefined separator in the spec becomes an entry of kind Separator; here the spec is passed
  // to `make` by copy rather than by move.
  MenuItemSpec separator;
  separator.kind = MenuItemKind::Predefined;
  separator.predefined = PredefinedItem::Separator;
  EXPECT_EQ(std::move(MenuItem::make(separator)).value()->entry().kind,
            platform::MenuEntryKind::Separator);
}

// An accelerator that does not parse fails both `make` and `set_accelerator`, with the parser's
// message after a "menu error: " prefix; passing nullopt clears the accelerator and succeeds.
TEST(MenuItems, AnUnreadableAcceleratorIsAMenuError) {
  MenuItemSpec spec;
  spec.accelerator = "Ctrl+Banana";
  EXPECT_EQ(MenuItem::make(spec).error().message,
            "menu error: unknown key `Banana` in accelerator `Ctrl+Banana`");
  auto item = plain("p");
  EXPECT_FALSE(item->set_accelerator("Hyper+Q").ok());
  EXPECT_TRUE(item->set_accelerator(std::nullopt).ok());
}

// `about_text` writes one "Label: value" line for each field that was set, joins authors with ",
// ", and leaves no trailing newline; fields not set produce no line.
TEST(About, TitleAndOneLinePerFieldGiven) {
  AboutMetadata about;
  about.name = "Tarnwell";
  about.authors = {"Ann", "Bo"};
  about.website = "https://tarnwell.io";
  EXPECT_EQ(about_title(about), "About Tarnwell");
  EXPECT_EQ(about_text(about), "Name: Tarnwell\nAuthors: Ann, Bo\nWebsite: https://tarnwell.io");
}

// One readable accelerator text paired with the chord it must parse to.
struct AcceleratorCase {
  const char* text;
  platform::KeyChord chord;
};

// The cases cover case-insensitive and long-form modifier names, key aliases ("Enter" becomes
// "Return"), "+" as a key both as a bare sign and spelled "Plus", punctuation read by name,
// lowercased letters, digits, and a bare function key with no modifier.
TEST(Accelerator, ReadableTexts) {
  const AcceleratorCase cases[] = {
      {"Ctrl+Shift+Q", {true, true, false, false, "q"}},
      {"CmdOrCtrl+N", {true, false, false, false, "n"}},
      {"commandorcontrol+n", {true, false, false, false, "n"}},
      {"Alt+F4", {false, false, true, false, "F4"}},
      {"Super+Enter", {false, false, false, true, "Return"}},
      {"Ctrl++", {true, false, false, false, "plus"}},
      {"Ctrl+Plus", {true, false, false, false, "plus"}},
      {"Shift+PageDown", {false, true, false, false, "Page_Down"}},
      {"Ctrl+,", {true, false, false, false, "comma"}},
      {"F12", {false, false, false, false, "F12"}},
      {"Ctrl+1", {true, false, false, false, "1"}},
  };
  for (const auto& c : cases) {
    auto chord = parse_accelerator(c.text);
    // The assertion stops at the first unreadable text and prints the parser's own message.
    ASSERT_TRUE(chord.ok()) << c.text << ": " << chord.error().message;
    EXPECT_EQ(*chord, c.chord) << c.text;
  }
}

// Each failure has its own message: an empty text, an empty part from a trailing "+" or from "++"
// followed by another part (whereas "Ctrl++" alone is read as the plus key), an unknown modifier,
// a function key beyond those accepted, a multi-letter key, and a key placed where a modifier must
// stand.
TEST(Accelerator, UnreadableTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "empty accelerator"},
      {"Ctrl+", "empty part in accelerator `Ctrl+`"},
      {"Ctrl++Q", "empty part in accelerator `Ctrl++Q`"},
      {"Hyper+Q", "unknown modifier `Hyper` in accelerator `Hyper+Q`"},
      {"Ctrl+F25", "unknown key `F25` in accelerator `Ctrl+F25`"},
      {"Ctrl+QQ", "unknown key `QQ` in accelerator `Ctrl+QQ`"},
      {"Q+Ctrl", "unknown modifier `Q` in accelerator `Q+Ctrl`"},
  };
  for (const auto& [text, error] : cases) {
    auto chord = parse_accelerator(text);
    ASSERT_FALSE(chord.ok()) << text;
    EXPECT_EQ(chord.error().message, error) << text;
  }
}

}  // namespace
}  // namespace tarnwell
