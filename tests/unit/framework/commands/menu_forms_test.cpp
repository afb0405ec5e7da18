// Which form each JSON value of the menu group's arguments takes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "framework/commands/menu/item_forms.h"

namespace tarnwell::commands::menu {
namespace {

using nlohmann::json;

// The form's name, or "none".
std::string description_form(const json& value) {
  // The result converts to false when no form matched, and otherwise holds either an ExistingItem
  // or a NewItem.
  auto read = read_item_description(value);
  if (!read) return "none";
  if (const auto* existing = std::get_if<ExistingItem>(&*read)) {
    return "existing " + std::string(menu_item_kind_name(existing->kind));
  }
  // Any success that is not an ExistingItem is a NewItem, named by its spec's kind.
  return std::string(menu_item_kind_name(std::get<NewItem>(*read).spec.kind));
}

// An array must be exactly an id and a known kind name, with an id that is not negative. An object
// goes to the first of Predefined, Check, Icon, Submenu and MenuItem that fits. A value of the
// wrong type under a key the plain form reads ("text", "enabled", "handler") fails every form.
TEST(ItemDescription, FormsTriedInOrder) {
  const std::pair<json, const char*> cases[] = {
      {json::array({3, "Check"}), "existing Check"},
      {json::array({3, "Bogus"}), "none"},
      {json::array({-1, "Check"}), "none"},
      {json::array({3, "Check", 1}), "none"},
      {{{"item", "Copy"}}, "Predefined"},
      {{{"item", {{"About", nullptr}}}}, "Predefined"},
      {{{"item", {{"About", {{"name", "T"}, {"authors", {"a"}}}}}}}, "Predefined"},
      // "About" carries its metadata; a bad predefined value falls through to a plain item.
      {{{"item", "About"}, {"text", "t"}}, "MenuItem"},
      {{{"item", "Copy"}, {"checked", true}}, "Predefined"},
      {{{"checked", false}, {"icon", "edit-copy"}}, "Check"},
      {{{"checked", "yes"}}, "MenuItem"},
      {{{"icon", "edit-copy"}, {"items", json::array()}}, "Icon"},
      {{{"icon", json::array({137, 80})}}, "Icon"},
      {{{"icon", {{"rgba", {0, 0, 0, 0}}, {"width", 1}, {"height", 1}}}}, "Icon"},
      // An icon of no form spoils the icon and submenu forms; the plain one ignores both keys.
      {{{"icon", true}, {"items", json::array()}}, "MenuItem"},
      {{{"items", json::array()}, {"text", "More"}}, "Submenu"},
      {{{"items", "none"}}, "MenuItem"},
      {json::object(), "MenuItem"},
      {{{"id", "quit"}, {"text", "Quit"}, {"handler", "__CHANNEL__:4"}}, "MenuItem"},
      {{{"text", 5}}, "none"},
      {{{"enabled", "no"}}, "none"},
      {{{"handler", 4}}, "none"},
      {"text", "none"},
      {5, "none"},
      {nullptr, "none"},
  };
  for (const auto& [value, form] : cases) EXPECT_EQ(description_form(value), form) << value;
}

TEST(ItemDescription, NoFormIsSaid) {
  // This checks the full message, not just its prefix.
  EXPECT_EQ(read_item_description({{"text", 5}}).error().message,
            "data did not match any form of item description");
}

std::string image_form(const json& value) {
  auto read = read_image_argument(value);
  if (!read) return "none";
  // The names follow the variant's index order, so reordering the variant's alternatives would
  // mislabel every case.
  constexpr const char* kNames[] = {"path", "bytes", "resource", "rgba"};
  return kNames[read->index()];
}

TEST(ImageArgument, FormsTriedInOrder) {
  const std::pair<json, const char*> cases[] = {
      {"/tmp/icon.png", "path"},
      {"", "path"},
      {json::array({137, 80, 78, 71}), "bytes"},
      {json::array(), "bytes"},
      {json::array({256}), "none"},
      {json::array({-1}), "none"},
      {json::array({"a"}), "none"},
      {7, "resource"},
      {4294967296LL, "none"},
      {-3, "none"},
      {1.5, "none"},
      {{{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}}, "rgba"},
      // Other keys are ignored, as in every form the groups read.
      {{{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}, {"extra", 0}}, "rgba"},
      {{{"rgba", {1, 2, 3, 4}}, {"width", 1}}, "none"},
      {{{"rgba", "x"}, {"width", 1}, {"height", 1}}, "none"},
      {true, "none"},
      {nullptr, "none"},
  };
  for (const auto& [value, form] : cases) EXPECT_EQ(image_form(value), form) << value;
}

TEST(IconValue, NamedIconsBeforePaths) {
  // "edit-copy" reads as a NamedIcon, while "edit-copy.png" falls through to an ImagePath inside
  // an ImageArgument.
  auto named = read_icon_value("edit-copy");
  ASSERT_TRUE(named.ok());
  EXPECT_EQ(std::get<NamedIcon>(*named).name, "edit-copy");
  auto path = read_icon_value("edit-copy.png");
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(std::get<ImagePath>(std::get<ImageArgument>(*path)).path, "edit-copy.png");
  EXPECT_EQ(read_icon_value(true).error().message, "data did not match any form of icon");
}

// Physical coordinates ignore the scale and are only rounded, so 10.6 at 1.5 gives 11. Logical
// coordinates are multiplied first, so 7 and 3 at 1.25 give 8.75 and 3.75, which round to 9 and 4.
// Results are clamped to the int range, and a missing or non-numeric coordinate becomes 0.
TEST(Position, LogicalTimesTheScaleFactorRoundedAndClamped) {
  struct Case {
    json at;
    double scale;
    platform::MenuPoint point;
  };
  const Case cases[] = {
      {{{"Physical", {{"x", 10}, {"y", -4}}}}, 2, {10, -4}},
      {{{"Physical", {{"x", 10.4}, {"y", 10.6}}}}, 1.5, {10, 11}},
      {{{"Logical", {{"x", 10}, {"y", -4}}}}, 2, {20, -8}},
      {{{"Logical", {{"x", 7}, {"y", 3}}}}, 1.25, {9, 4}},
      {{{"Logical", {{"x", 2.6}, {"y", 1e12}}}}, 1, {3, 2147483647}},
      {{{"Physical", {{"x", -1e12}, {"y", 1e300}}}}, 1, {-2147483647 - 1, 2147483647}},
      {{{"Physical", {{"x", "a"}}}}, 1, {0, 0}},
      {{{"Logical", json::object()}}, 3, {0, 0}},
  };
  for (const Case& c : cases) {
    auto read = read_position(c.at);
    ASSERT_TRUE(read.ok()) << c.at;
    EXPECT_EQ(physical_point(*read, c.scale), c.point) << c.at << " at scale " << c.scale;
  }
  // These are refused: both keys together, an unknown key, a body that is not an object, and a top
  // level that is not an object.
  for (const json& refused : {json{{"Physical", {{"x", 1}}}, {"Logical", {{"x", 1}}}},
                              json{{"Screen", {{"x", 1}}}}, json{{"Physical", 3}}, json(5)}) {
    EXPECT_FALSE(read_position(refused).ok()) << refused;
  }
}

}  // namespace
}  // namespace tarnwell::commands::menu
