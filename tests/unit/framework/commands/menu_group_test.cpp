// The menu group answering calls in an application on the fake platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "framework/app/app.h"
#include "tests/support/app_calls.h"
#include "tests/support/fake_platform.h"
#include "tests/support/test_context.h"

namespace tarnwell::commands {
namespace {

using nlohmann::json;
using testing::FakePlatform;

// Builds an application on the fake platform with the core groups and one main window, and offers
// helpers that call the menu and resources groups as the main page would. platform_ is shared with
// the built application, so tests read and drive the same window records and task queue that the
// application writes to.
class MenuGroup : public ::testing::Test {
 protected:
  // A fatal ASSERT here returns from SetUp, and Google Test then skips the test body, so no test
  // runs against a half-built application.
  void SetUp() override {
    ApplicationContext context = testing::context_with_main_window();
    // The package details are set before the build so that the application already has a name and
    // version when it is built.
    context.package_details = make_package_details("Tarnwell", *parse_semver("0.1.0"));
    Result<App> built = testing::build_with_core_groups(platform_, std::move(context));
    ASSERT_TRUE(built.ok()) << built.error().message;
    // App sits in an optional because it only exists once the build result is known; emplace moves
    // the built value in.
    app_.emplace(std::move(built).value());
    // The first window in the configuration is created, and window_ keeps it so that its webview
    // resources and native window stay reachable from tests.
    auto window =
        app_->handle().create_window(app_->handle().context().configuration.app.windows.front());
    ASSERT_TRUE(window.ok());
    window_ = *window;
  }

  // The reply's value, or {"error": <the error>}.
  json call(const std::string& command, json body = json::object()) {
    // The main page is the caller. Any reply arrives through respond, which this helper sets on
    // the next line.
    Invoke invoke = testing::call_from_main("menu", command, std::move(body));
    std::optional<InvokeReply> reply;
    // Captures the local by reference. That works only because the test expects the menu group to
    // answer before handle_call returns, which the EXPECT below checks.
    invoke.respond = [&reply](InvokeReply r) { reply = std::move(r); };
    Plugin* plugin = app_->handle().state().plugins().find("menu");
    // A missing menu plugin, or a command it does not handle, yields {"unhandled": true} instead
    // of a reply.
    if (plugin == nullptr || !plugin->handle_call(invoke)) return {{"unhandled", true}};
    EXPECT_TRUE(reply.has_value());
    return testing::reply_value(*reply);
  }

  // [rid, id] of a new object of `kind`.
  json make(const std::string& kind, json options = json::object()) {
    json made = call("new", {{"kind", kind}, {"options", std::move(options)}});
    // On failure, the error object is printed and still returned, so the caller's own checks
    // report against it.
    EXPECT_TRUE(made.is_array()) << made;
    return made;
  }

  // Each entry of an items reply is [rid, id, kind]. Only the id at index 1 is kept, in menu
  // order. Every call registers fresh resource entries for the items it returns.
  std::vector<std::string> item_ids(const json& target, const std::string& kind) {
    std::vector<std::string> ids;
    for (const json& item : call("items", {{"rid", target[0]}, {"kind", kind}})) {
      ids.push_back(item[1].get<std::string>());
    }
    return ids;
  }

  // Closes `rid` as the page does, through the resources group.
  void close(const json& rid) {
    // The reply is dropped. The helper only asserts that the resources group takes the call.
    Invoke invoke = testing::call_from_main("resources", "close", json{{"rid", rid}});
    invoke.respond = [](InvokeReply) {};
    ASSERT_TRUE(app_->handle().state().plugins().find("resources")->handle_call(invoke));
  }

  // Tasks may post further tasks, so the loop drains until the queue is empty rather than running
  // a fixed count. Tests call this after changes that reach the fake platform through the queue,
  // such as relabels and channel messages.
  void run_queue() {
    while (!platform_->queue.empty()) {
      auto task = std::move(platform_->queue.front());
      platform_->queue.pop_front();
      task();
    }
  }

  // The first record the fake platform holds, which is the main window created in SetUp.
  testing::FakeWindowRecord& record() { return *platform_->windows.front(); }

  // The page channel's way into the main web view, as the application attaches it when admission
  // is on.
  auto attach_page(platform::WebViewHooks& hooks) {
    // Callers keep the returned link in a local for the whole test.
    return app_->handle().state().page_bridge().attach(
        "main", "main", hooks, {},
        [weak = std::weak_ptr<Window>(window_)]() -> platform::NativeWindow* {
          auto window = weak.lock();
          return window ? window->native() : nullptr;
        });
  }

  // Shared with the application built in SetUp, so both sides see the same windows and queue.
  std::shared_ptr<FakePlatform::State> platform_ = std::make_shared<FakePlatform::State>();
  std::optional<App> app_;
  std::shared_ptr<Window> window_;
};

// The shape that call returns for a failed reply, used on the right-hand side of comparisons.
json error(const std::string& text) { return {{"error", text}}; }

// Prepend adds each given item to the front in turn, so a then b before x gives b, a, x. Insert at
// position 1 keeps the given order after the first item: x, a, b, y.
TEST_F(MenuGroup, PrependAndInsertOrders) {
  json menu = make("Menu", {{"items", {{{"id", "x"}}}}});
  EXPECT_EQ(call("prepend",
                 {{"rid", menu[0]}, {"kind", "Menu"}, {"items", {{{"id", "a"}}, {{"id", "b"}}}}}),
            nullptr);
  EXPECT_EQ(item_ids(menu, "Menu"), (std::vector<std::string>{"b", "a", "x"}));

  json sub = make("Submenu", {{"items", {{{"id", "x"}}, {{"id", "y"}}}}});
  EXPECT_EQ(call("insert", {{"rid", sub[0]},
                            {"kind", "Submenu"},
                            {"position", 1},
                            {"items", {{{"id", "a"}}, {{"id", "b"}}}}}),
            nullptr);
  EXPECT_EQ(item_ids(sub, "Submenu"), (std::vector<std::string>{"x", "a", "b", "y"}));
}

// Two items calls for the same item hand out two different rids and grow the window's webview
// resources by two. An unknown id for get, and remove_at on an emptied menu, both answer null
// instead of an error. remove_at answers the removed item.
TEST_F(MenuGroup, EveryHandedOutObjectGetsAFreshEntry) {
  json menu = make("Menu", {{"items", {{{"id", "x"}}}}});
  std::size_t before = window_->webview_resources().size();
  json first = call("items", {{"rid", menu[0]}, {"kind", "Menu"}});
  json second = call("items", {{"rid", menu[0]}, {"kind", "Menu"}});
  EXPECT_NE(first[0][0], second[0][0]);
  EXPECT_EQ(first[0][2], "MenuItem");
  EXPECT_EQ(window_->webview_resources().size(), before + 2);
  json got = call("get", {{"rid", menu[0]}, {"kind", "Menu"}, {"id", "x"}});
  EXPECT_EQ(got[1], "x");
  EXPECT_EQ(call("get", {{"rid", menu[0]}, {"kind", "Menu"}, {"id", "none"}}), nullptr);
  json removed = call("remove_at", {{"rid", menu[0]}, {"kind", "Menu"}, {"position", 0}});
  EXPECT_EQ(removed[1], "x");
  EXPECT_EQ(call("remove_at", {{"rid", menu[0]}, {"kind", "Menu"}, {"position", 0}}), nullptr);
}

TEST_F(MenuGroup, ErrorTexts) {
  json item = make("MenuItem", {{"text", "Open"}});
  EXPECT_EQ(call("text", {{"rid", item[0]}, {"kind", "MenuItem"}}), "Open");
  // A rid asked for under a kind it was not made as reads as an invalid resource id, with the same
  // text as a closed one.
  EXPECT_EQ(call("text", {{"rid", item[0]}, {"kind", "Check"}}),
            error("The resource id " + item[0].dump() + " is invalid."));
  EXPECT_EQ(call("items", {{"rid", item[0]}, {"kind", "MenuItem"}}),
            error("unexpected menu item kind"));
  ASSERT_EQ(app_->handle().plugin<Plugin>("resources")->name(), "resources");
  // Closes the item's rid through the resources group. Every later use of that rid must then
  // report it invalid.
  Invoke close;
  close.plugin = "resources";
  close.command = "close";
  close.body = json{{"rid", item[0]}};
  close.webview_label = "main";
  close.respond = [](InvokeReply) {};
  ASSERT_TRUE(app_->handle().state().plugins().find("resources")->handle_call(close));
  EXPECT_EQ(call("text", {{"rid", item[0]}, {"kind", "MenuItem"}}),
            error("The resource id " + item[0].dump() + " is invalid."));

  // Option errors name the field that failed. An accelerator error also names the unknown key and
  // the whole accelerator.
  EXPECT_EQ(call("new", {{"kind", "MenuItem"}, {"options", {{"accelerator", "Ctrl+Nope"}}}}),
            error("menu error: unknown key `Nope` in accelerator `Ctrl+Nope`"));
  EXPECT_EQ(call("new", {{"kind", "Predefined"}}),
            error("invalid args `options` for command `new`: a predefined item needs `item`"));
  EXPECT_EQ(call("new", {{"kind", "Menu"}, {"options", {{"items", {{{"text", 5}}}}}}}),
            error("invalid args `items` for command `new`: data did not match any form of item "
                  "description"));
  EXPECT_EQ(call("new", {{"kind", "Shelf"}}),
            error("invalid args `kind` for command `new`: unknown variant `Shelf`"));
  json menu = make("Menu");
  // An item reference is [rid, kind]. A Menu given as an item is refused by kind.
  json as_item = {menu[0], "Menu"};
  EXPECT_EQ(call("append", {{"rid", menu[0]}, {"kind", "Menu"}, {"items", {as_item}}}),
            error("unexpected menu item kind"));
  // The reply is null even though 12345 was never handed out as a rid.
  EXPECT_EQ(call("set_as_help_menu_for_nsapp", {{"rid", 12345}}), nullptr);
}

TEST_F(MenuGroup, ItemsAddedBeforeAFailureStay) {
  json menu = make("Menu");
  // Append adds items one at a time. The first item stays when the second item's accelerator
  // fails, so a failed append can leave the menu partly extended.
  json reply = call("append", {{"rid", menu[0]},
                               {"kind", "Menu"},
                               {"items", {{{"id", "ok"}}, {{"accelerator", "Bad+Key"}}}}});
  EXPECT_TRUE(reply.contains("error"));
  EXPECT_EQ(item_ids(menu, "Menu"), (std::vector<std::string>{"ok"}));
}

TEST_F(MenuGroup, BadIcons) {
  auto folder = std::filesystem::temp_directory_path() / "tarnwell-menu-icon-test";
  std::filesystem::create_directories(folder);
  auto text = folder / "not-an-image.png";
  std::ofstream(text) << "plain text";
  json reply = call("new", {{"kind", "Icon"}, {"options", {{"icon", text.string()}}}});
  // rfind with position 0 only matches at the start, so this checks that the error begins with the
  // prefix, whatever decoder detail follows.
  EXPECT_EQ(reply["error"].get<std::string>().rfind("menu error: failed to decode the PNG", 0), 0u)
      << reply;
  // 20 MB of zeros.
  auto big = folder / "big.png";
  { std::ofstream(big, std::ios::binary) << std::string(20 * 1024 * 1024, '\0'); }
  // Only some error is required for the 20 MB file; its text is not fixed.
  EXPECT_TRUE(
      call("new", {{"kind", "Icon"}, {"options", {{"icon", big.string()}}}}).contains("error"));
  // One pixel at width 1 and height 1 needs 4 rgba bytes, and only 3 are given.
  json short_pixels = {{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}};
  EXPECT_EQ(call("new", {{"kind", "Icon"}, {"options", {{"icon", short_pixels}}}}),
            error("menu error: the icon's pixels do not fill its width and height"));
  EXPECT_TRUE(call("new", {{"kind", "Icon"}, {"options", {{"icon", "/no/such/file.png"}}}})
                  .contains("error"));
  // A plain text that is not a file path is accepted here as an icon name.
  json named = make("Icon", {{"icon", "edit-copy"}});
  // set_icon accepts null and answers null.
  EXPECT_EQ(call("set_icon", {{"rid", named[0]}, {"kind", "Icon"}, {"icon", nullptr}}), nullptr);
  std::filesystem::remove_all(folder);
}

// All 10000 items go through one new call and come back from one items call.
TEST_F(MenuGroup, TenThousandItemsInOneCall) {
  json items = json::array();
  for (int i = 0; i < 10000; ++i) items.push_back({{"id", "i" + std::to_string(i)}});
  json menu = make("Menu", {{"items", items}});
  EXPECT_EQ(call("items", {{"rid", menu[0]}, {"kind", "Menu"}}).size(), 10000u);
}

TEST_F(MenuGroup, DeepSubmenusStopWithAClearError) {
  json parent = make("Menu");
  std::string kind = "Menu";
  json reply;
  // Each round makes a fresh submenu and appends it to the one made the round before, so the depth
  // grows by one per round. The first append past 16 levels fails and ends the loop. If no append
  // ever fails, reply stays null and the final EXPECT fails.
  for (int level = 0; level < 1000; ++level) {
    json sub = make("Submenu", {{"text", "s"}});
    reply = call("append", {{"rid", parent[0]}, {"kind", kind}, {"items", {{sub[0], "Submenu"}}}});
    if (reply.contains("error")) break;
    parent = sub;
    kind = "Submenu";
  }
  EXPECT_EQ(reply, error("menu error: submenus nest deeper than 16 levels"));
}

TEST_F(MenuGroup, WindowMenuFollowsChangesAndItsItemsAct) {
  platform::WebViewHooks hooks;
  // Attaching the page gives the handler item a channel to send on. link lives until the end of
  // the test.
  auto link = attach_page(hooks);
  // There are three entries: a plain item with a handler, the predefined CloseWindow, and a
  // predefined About that carries the application name.
  json menu = make("Menu", {{"items",
                             {{{"id", "open"}, {"text", "Open"}, {"handler", "__CHANNEL__:9"}},
                              {{"item", "CloseWindow"}},
                              {{"item", {{"About", {{"name", "Tarnwell"}}}}}}}}});
  EXPECT_EQ(call("set_as_window_menu", {{"rid", menu[0]}}), nullptr);
  ASSERT_TRUE(record().menu_bar.has_value());
  ASSERT_EQ(record().menu_bar->entries.size(), 3u);
  // The predefined item shows its own label, "Close Window".
  EXPECT_EQ(record().menu_bar->entries[1].label, "Close Window");

  json open = call("get", {{"rid", menu[0]}, {"kind", "Menu"}, {"id", "open"}});
  EXPECT_EQ(call("set_text", {{"rid", open[0]}, {"kind", "MenuItem"}, {"text", "Show"}}), nullptr);
  // The bar is read only after the queue runs, because the relabel reaches the fake platform
  // through it.
  run_queue();
  EXPECT_EQ(record().menu_bar->entries[0].label, "Show");

  record().calls.clear();
  // Choosing "open" on the platform side must produce a recorded call that contains the quoted id.
  record().menu_chosen("open");
  run_queue();
  bool sent = false;
  for (const std::string& c : record().calls)
    sent = sent || c.find("\"open\"") != std::string::npos;
  EXPECT_TRUE(sent) << "the channel got no message";

  // Entry 1 is CloseWindow: choosing it records a Close action. Entry 2 is About: choosing it
  // opens an about box titled from the given name.
  record().menu_chosen(record().menu_bar->entries[1].id);
  ASSERT_EQ(record().menu_actions.size(), 1u);
  EXPECT_EQ(record().menu_actions[0], platform::MenuAction::Close);
  record().menu_chosen(record().menu_bar->entries[2].id);
  EXPECT_EQ(record().about_title, "About Tarnwell");

  json again = make("Menu");
  // Replacing the window menu answers the menu it replaced, with the same id. A window label that
  // does not exist is an error.
  json previous = call("set_as_window_menu", {{"rid", again[0]}, {"window", "main"}});
  EXPECT_EQ(previous[1], menu[1]);
  EXPECT_EQ(call("set_as_window_menu", {{"rid", again[0]}, {"window", "other"}}),
            error("window not found"));
}

// Replaces each text "$name" in `args` by the resource id `rids` holds under that name.
json with_rids(json args, const std::map<std::string, json>& rids) {
  if (args.is_string() && args.get<std::string>().starts_with("$")) {
    // rids.at throws for a name missing from the map, so every $name a row uses must be filled in
    // before the loop.
    return rids.at(args.get<std::string>().substr(1));
  }
  if (args.is_structured()) {
    // Recurses through array elements and object values. Object keys are never replaced.
    for (auto& value : args) value = with_rids(value, rids);
  }
  return args;
}

// The commands that read or change one item, pop a menu up or swap the menus shown, each with
// what the page and the views see afterwards. The rows run in order on one menu, shown as the
// window's menu bar: [plain "p", check "c", submenu "s" holding "deep"].
TEST_F(MenuGroup, CommandsOnItemsPopupsAndMenusShown) {
  platform::WebViewHooks hooks;
  auto link = attach_page(hooks);
  json menu = make("Menu", {{"id", "bar"},
                            {"items",
                             {{{"id", "p"}, {"text", "Plain"}, {"handler", "__CHANNEL__:5"}},
                              {{"id", "c"}, {"text", "Check"}, {"checked", false}},
                              {{"id", "s"}, {"text", "Sub"}, {"items", {{{"id", "deep"}}}}}}}});
  ASSERT_EQ(call("set_as_window_menu", {{"rid", menu[0]}}), nullptr);
  // Keyed by item id: "p", "c" and "s" come from the items reply, next to "menu" here and "other"
  // below.
  std::map<std::string, json> rids{{"menu", menu[0]}};
  for (const json& item : call("items", {{"rid", menu[0]}, {"kind", "Menu"}})) {
    rids[item[1].get<std::string>()] = item[0];
  }
  // A second Menu with id "other". It serves later as the application menu, and as a Menu wrongly
  // given as an item.
  rids["other"] = make("Menu", {{"id", "other"}})[0];
  // Used by the Logical pop-up row below.
  record().scale_factor = 1.5;

  // Both lambdas read the record afresh on each call, so a check sees the state after its own row.
  auto bar = [this] { return record().menu_bar->entries; };
  auto popup_at = [this] { return record().popup_at; };
  using platform::KeyChord;
  using platform::MenuPoint;
  // reply holds the expected reply or one of three markers the loop interprets: a text starting
  // "error starting " means only that error prefix is checked, "invalid $p" means p's invalid-id
  // error, and "previous other" means the replaced application menu. A null check means the row
  // has nothing to inspect afterwards.
  struct Row {
    const char* command;
    json args;
    json reply;
    std::function<void()> check;
  };
  const Row rows[] = {
      {"is_enabled", {{"rid", "$p"}, {"kind", "MenuItem"}}, true, nullptr},
      {"set_enabled",
       {{"rid", "$p"}, {"kind", "MenuItem"}, {"enabled", false}},
       nullptr,
       [&] { EXPECT_FALSE(bar()[0].enabled); }},
      {"is_enabled", {{"rid", "$p"}, {"kind", "MenuItem"}}, false, nullptr},
      {"set_enabled",
       {{"rid", "$s"}, {"kind", "Submenu"}, {"enabled", false}},
       nullptr,
       [&] { EXPECT_FALSE(bar()[2].enabled); }},
      {"is_enabled",
       {{"rid", "$menu"}, {"kind", "Menu"}},
       error("unexpected menu item kind"),
       nullptr},
      {"set_enabled",
       {{"rid", "$p"}, {"kind", "MenuItem"}, {"enabled", "no"}},
       "error starting invalid args `enabled` for command `set_enabled`: ",
       nullptr},
      {"set_accelerator",
       {{"rid", "$p"}, {"kind", "MenuItem"}, {"accelerator", "CmdOrCtrl+Shift+K"}},
       nullptr,
       [&] {
         // The accelerator text is kept as given, while the parsed chord holds the key lowercased
         // to "k".
         EXPECT_EQ(bar()[0].accelerator, "CmdOrCtrl+Shift+K");
         EXPECT_EQ(bar()[0].shortcut, (KeyChord{true, true, false, false, "k"}));
       }},
      {"set_accelerator",
       {{"rid", "$c"}, {"kind", "Check"}, {"accelerator", "Alt+F4"}},
       nullptr,
       [&] {
         // A named key such as F4 keeps its case in the chord.
         EXPECT_EQ(bar()[1].shortcut, (KeyChord{false, false, true, false, "F4"}));
       }},
      {"set_accelerator",
       {{"rid", "$p"}, {"kind", "MenuItem"}, {"accelerator", nullptr}},
       nullptr,
       [&] { EXPECT_EQ(bar()[0].shortcut, std::nullopt); }},
      {"set_accelerator",
       {{"rid", "$p"}, {"kind", "MenuItem"}, {"accelerator", "Ctrl+Nope"}},
       error("menu error: unknown key `Nope` in accelerator `Ctrl+Nope`"),
       nullptr},
      {"set_accelerator",
       {{"rid", "$s"}, {"kind", "Submenu"}, {"accelerator", "Ctrl+A"}},
       error("unexpected menu item kind"),
       nullptr},
      {"is_checked", {{"rid", "$c"}}, false, nullptr},
      {"set_checked",
       {{"rid", "$c"}, {"checked", true}},
       nullptr,
       [&] { EXPECT_TRUE(bar()[1].checked); }},
      {"is_checked", {{"rid", "$c"}}, true, nullptr},
      {"is_checked", {{"rid", "$p"}}, "invalid $p", nullptr},
      {"set_checked",
       {{"rid", "$c"}},
       error("invalid args `checked` for command `set_checked`: command set_checked missing "
             "required key checked"),
       nullptr},
      // A pop-up opens in physical pixels: logical ones times the scale factor (1.5 here).
      {"popup",
       {{"rid", "$menu"}, {"kind", "Menu"}, {"at", {{"Logical", {{"x", 10}, {"y", 3}}}}}},
       nullptr,
       [&] {
         // 10 × 1.5 = 15, and 3 × 1.5 = 4.5 comes out as 5.
         EXPECT_EQ(popup_at(), (MenuPoint{15, 5}));
         EXPECT_EQ(record().popup->entries.size(), 3u);
       }},
      {"popup",
       {{"rid", "$menu"}, {"kind", "Menu"}, {"at", {{"Physical", {{"x", 10}, {"y", 3}}}}}},
       nullptr,
       [&] {
         EXPECT_EQ(popup_at(), (MenuPoint{10, 3}));
       }},
      {"popup",
       {{"rid", "$s"}, {"kind", "Submenu"}, {"window", "main"}},
       nullptr,
       [&] {
         EXPECT_EQ(popup_at(), std::nullopt);  // at the pointer
         // A submenu pops up with only its own items, here "deep".
         ASSERT_EQ(record().popup->entries.size(), 1u);
         EXPECT_EQ(record().popup->entries[0].id, "deep");
       }},
      {"popup", {{"rid", "$p"}, {"kind", "MenuItem"}}, error("unexpected menu item kind"), nullptr},
      {"popup",
       {{"rid", "$menu"}, {"kind", "Menu"}, {"window", "nowhere"}},
       error("window not found"),
       nullptr},
      {"popup",
       {{"rid", "$menu"}, {"kind", "Menu"}, {"at", {{"Screen", {{"x", 1}}}}}},
       error("invalid args `at` for command `popup`: data did not match any form of position"),
       nullptr},
      {"remove",
       {{"rid", "$menu"}, {"kind", "Menu"}, {"item", {"$c", "Check"}}},
       nullptr,
       [&] {
         // With c removed, the bar holds p and s.
         ASSERT_EQ(bar().size(), 2u);
         EXPECT_EQ(bar()[1].id, "s");
       }},
      // Not in the menu (any more): nothing to take out.
      {"remove",
       {{"rid", "$menu"}, {"kind", "Menu"}, {"item", {"$c", "Check"}}},
       nullptr,
       [&] { EXPECT_EQ(bar().size(), 2u); }},
      {"remove",
       {{"rid", "$menu"}, {"kind", "Menu"}, {"item", {"$other", "Menu"}}},
       error("unexpected menu item kind"),
       nullptr},
      {"remove",
       {{"rid", "$p"}, {"kind", "MenuItem"}, {"item", {"$c", "Check"}}},
       error("unexpected menu item kind"),
       nullptr},
      {"remove",
       {{"rid", "$menu"}, {"kind", "Menu"}, {"item", "$c"}},
       error("invalid args `item` for command `remove`: data did not match any form of item "
             "reference"),
       nullptr},
      // The application's menu: the window "main" shows a menu of its own and keeps it.
      {"set_as_app_menu", {{"rid", "$other"}}, nullptr, [&] { EXPECT_EQ(bar().size(), 2u); }},
      {"set_as_app_menu",
       {{"rid", "$menu"}},
       "previous other",
       [&] { EXPECT_EQ(bar().size(), 2u); }},
      {"set_as_app_menu", {{"rid", "$p"}}, "invalid $p", nullptr},
      {"set_as_windows_menu_for_nsapp", {{"rid", 4000000000U}}, nullptr, nullptr},
      {"set_as_windows_menu_for_nsapp", json::object(),
       error("invalid args `rid` for command `set_as_windows_menu_for_nsapp`: command "
             "set_as_windows_menu_for_nsapp missing required key rid"),
       nullptr},
  };
  // The rows share one menu and run in order, so each row sees the changes made by every row
  // before it.
  for (const Row& row : rows) {
    // Each failure is labelled with the row's command and its arguments before substitution.
    SCOPED_TRACE(std::string(row.command) + " " + row.args.dump());
    json reply = call(row.command, with_rids(row.args, rids));
    const std::string starting = "error starting ";
    // Only the prefix is compared. The rest of such an error is the JSON library's conversion
    // message.
    if (row.reply.is_string() && row.reply.get<std::string>().starts_with(starting)) {
      ASSERT_TRUE(reply.contains("error")) << reply;
      EXPECT_TRUE(reply["error"].get<std::string>().starts_with(
          row.reply.get<std::string>().substr(starting.size())))
          << reply;
    } else if (row.reply == "invalid $p") {
      EXPECT_EQ(reply, error("The resource id " + rids.at("p").dump() + " is invalid."));
    } else if (row.reply == "previous other") {
      ASSERT_TRUE(reply.is_array()) << reply;
      EXPECT_EQ(reply[1], "other");
      EXPECT_NE(reply[0], rids.at("other"));  // handed out again, under a new id
    } else {
      EXPECT_EQ(reply, row.reply);
    }
    // Queued platform tasks run before the row's check, so changes that reach the fake platform
    // later are visible to it.
    run_queue();
    if (row.check) row.check();
  }

  // A pop-up's chosen item is an ordinary menu event, heard by its channel, also once the page
  // closed the ids of the pop-up's menu.
  json popup = make("Menu", {{"items", {{{"id", "q"}, {"handler", "__CHANNEL__:6"}}}}});
  ASSERT_EQ(call("popup", {{"rid", popup[0]}, {"kind", "Menu"}}), nullptr);
  // The pop-up's rid is closed before its item is chosen, and the message must still arrive.
  close(popup[0]);
  record().calls.clear();
  record().popup_chosen("q");
  run_queue();
  ASSERT_FALSE(record().calls.empty());
  EXPECT_NE(record().calls.back().find("\"q\""), std::string::npos) << record().calls.back();
}

TEST_F(MenuGroup, DefaultMenuHasFileEditWindowHelp) {
  // Each top-level entry is a Submenu, and its text gives the label.
  json menu = call("create_default");
  std::vector<std::string> labels;
  for (const json& item : call("items", {{"rid", menu[0]}, {"kind", "Menu"}})) {
    labels.push_back(call("text", {{"rid", item[0]}, {"kind", "Submenu"}}).get<std::string>());
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"File", "Edit", "Window", "Help"}));
}

}  // namespace
}  // namespace tarnwell::commands
