// The core groups answering calls in an application on the fake platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "framework/app/app.h"
#include "framework/app/image.h"
#include "framework/commands/core_groups.h"
#include "framework/commands/tray/tray_group.h"
#include "plugins/updater/bundle_kind.h"
#include "tests/support/app_calls.h"
#include "tests/support/fake_platform.h"
#include "tests/support/test_context.h"

namespace tarnwell::commands {
namespace {

using testing::FakePlatform;
using testing::FakeTrayRecord;

// A 2 x 1 PNG: one red, one half-transparent blue pixel.
const std::vector<std::uint8_t> kTwoPixelPng = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4,
    0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xcf, 0xc0, 0x00, 0x42, 0x0d, 0x00, 0x0f, 0x7a, 0x03, 0x7e, 0x77, 0xe9, 0x7f, 0x97, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// A well-formed PNG whose header claims 70000 x 70000 pixels: more than 32 bits of RGBA bytes.
const std::vector<std::uint8_t> kHugePng = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x01, 0x11, 0x70, 0x00, 0x01, 0x11, 0x70, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x3f, 0x3e, 0x34, 0xcb, 0x00, 0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0x60, 0x40, 0x05, 0x00, 0x00, 0x10, 0x00, 0x01, 0x39, 0xbd, 0x8f, 0x65,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Builds an app with the core groups on the fake platform and opens its first configured window;
// call and answer then deliver one command to a group as if it came from the main window's page.
class Groups : public ::testing::Test {
 protected:
  // May run more than once in a test: each call replaces app_ and window_, and bundle_type becomes
  // the reader the app group answers `bundle_type` from.
  void build(app::BundleTypeReader bundle_type = {}) {
    ApplicationContext context = testing::context_with_main_window();
    // The name and version set here are what `app name` and `app version` answer below.
    context.package_details = make_package_details("Tarnwell", *parse_semver("0.1.0"));
    // An authority, however empty, connects the web views to the page bridge (page channels).
    context.access_authority = std::make_shared<const acl::AccessAuthority>(
        std::map<std::string, acl::PermissionManifest>{}, acl::ResolvedCapability{});
    Result<App> built =
        testing::build_with_core_groups(platform_, std::move(context), {std::move(bundle_type)});
    ASSERT_TRUE(built.ok()) << built.error().message;
    app_.emplace(std::move(built).value());
    // Needs at least one configured window, which context_with_main_window provides; the new
    // window's webview table is where images and menus are held.
    auto window =
        app_->handle().create_window(app_->handle().context().configuration.app.windows.front());
    ASSERT_TRUE(window.ok());
    window_ = *window;
  }

  // The reply's value (written JSON read back), or {"error": <the error>}; {"unhandled": true}
  // when the group has no such command.
  nlohmann::json call(const std::string& group, const std::string& command,
                      InvokeBody body = nlohmann::json::object()) {
    std::optional<InvokeReply> reply = answer(group, command, std::move(body));
    // A missing group or command yields the `unhandled` marker rather than an error, so tests can
    // tell a command that is not handled from a refusal.
    if (!reply) return {{"unhandled", true}};
    return testing::reply_value(*reply);
  }

  // The reply itself; none when the group has no such command.
  std::optional<InvokeReply> answer(const std::string& group, const std::string& command,
                                    InvokeBody body = nlohmann::json::object()) {
    Invoke invoke = testing::call_from_main(group, command, std::move(body));
    std::optional<InvokeReply> reply;
    // The reply is captured by reference, so this helper only serves groups that respond before
    // handle_call returns; the EXPECT below checks that they did.
    invoke.respond = [&reply](InvokeReply r) { reply = std::move(r); };
    Plugin* plugin = app_->handle().state().plugins().find(group);
    // handle_call returns false when the group has no such command, and the call is then not
    // answered at all.
    if (plugin == nullptr || !plugin->handle_call(invoke)) return std::nullopt;
    EXPECT_TRUE(reply.has_value());
    return reply;
  }

  // Counts only the webview's table, the one `image` commands add to, so 0 shows that no image was
  // left after a refusal or a close.
  std::size_t images_held() const { return window_->webview_resources().size(); }

  std::shared_ptr<FakePlatform::State> platform_ = std::make_shared<FakePlatform::State>();
  std::optional<App> app_;
  std::shared_ptr<Window> window_;
};

nlohmann::json error(const std::string& text) { return {{"error", text}}; }

TEST_F(Groups, AppAnswersTheApplicationsFacts) {
  build();
  EXPECT_EQ(call("app", "name"), "Tarnwell");
  EXPECT_EQ(call("app", "version"), "0.1.0");
  EXPECT_EQ(call("app", "toolkit_version"), "0.1.0");
  EXPECT_EQ(call("app", "identifier"), "io.tarnwell.app");
  EXPECT_EQ(call("app", "supports_multiple_windows"), true);
  // No handler: admission answers "Command <name> not found".
  EXPECT_EQ(call("app", "register_listener"), nlohmann::json({{"unhandled", true}}));
  EXPECT_EQ(call("app", "remove_listener"), nlohmann::json({{"unhandled", true}}));
}

TEST_F(Groups, BundleTypeNamesTheMarkersKindAndNullWhenUnknown) {
  const std::string prefix = std::string("__TARNWELL_") + "BUNDLE_TYPE__";
  const std::pair<std::string, nlohmann::json> cases[] = {
      {"DEB", "deb"},  {"RPM", "rpm"},   {"APP", "appimage"}, {"MSI", "msi"},
      {"NSS", "nsis"}, {"UNK", nullptr}, {"nss", nullptr},
  };
  // The app is rebuilt for each marker, so each answer comes from a fresh reader; the lowercase
  // `nss` gives null, so codes are compared with their case.
  for (const auto& [code, expected] : cases) {
    const std::string marker = prefix + code;
    build([marker] {
      return updater::installer_kind_name(updater::bundle_kind_from_marker(marker));
    });
    EXPECT_EQ(call("app", "bundle_type"), expected) << code;
  }
}

TEST_F(Groups, ImagesLiveInTheWebviewsTableUntilClosed) {
  build();
  nlohmann::json rid =
      call("image", "new", nlohmann::json{{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}});
  ASSERT_TRUE(rid.is_number_unsigned()) << rid;
  EXPECT_EQ(call("image", "rgba", nlohmann::json{{"rid", rid}}), nlohmann::json({1, 2, 3, 4}));
  EXPECT_EQ(call("image", "size", nlohmann::json{{"rid", rid}}),
            nlohmann::json({{"width", 1}, {"height", 1}}));
  // Closing removes the id from the table, so a second close and a read both fail with the same
  // message built from the id.
  EXPECT_EQ(call("resources", "close", nlohmann::json{{"rid", rid}}), nullptr);
  const std::string invalid = "The resource id " + rid.dump() + " is invalid.";
  EXPECT_EQ(call("resources", "close", nlohmann::json{{"rid", rid}}), error(invalid));
  EXPECT_EQ(call("image", "rgba", nlohmann::json{{"rid", rid}}), error(invalid));
  EXPECT_EQ(images_held(), 0u);
}

TEST_F(Groups, NewHoldsTheBytesAsGivenWhateverTheSize) {
  build();
  // 65536 x 65536 overflows 32 bits; the image is held as given, and nothing reads past it.
  for (const auto& [width, height] : {std::pair{10u, 10u}, std::pair{65536u, 65536u}}) {
    // The rgba array is empty for both sizes and is still accepted: `new` stores the bytes as
    // given and answers rgba and size from what it stored, without checking that width × height ×
    // 4 bytes are present.
    nlohmann::json rid = call(
        "image", "new",
        nlohmann::json{{"rgba", nlohmann::json::array()}, {"width", width}, {"height", height}});
    ASSERT_TRUE(rid.is_number_unsigned()) << rid;
    EXPECT_EQ(call("image", "rgba", nlohmann::json{{"rid", rid}}), nlohmann::json::array());
    EXPECT_EQ(call("image", "size", nlohmann::json{{"rid", rid}}),
              nlohmann::json({{"width", width}, {"height", height}}));
  }
}

TEST_F(Groups, DecodesPngBytesAndFiles) {
  build();
  // Two RGBA pixels make eight values, and they are the same whether read from bytes or from a
  // file.
  const nlohmann::json pixels = {255, 0, 0, 255, 0, 0, 255, 128};
  nlohmann::json rid = call("image", "from_bytes", nlohmann::json{{"bytes", kTwoPixelPng}});
  ASSERT_TRUE(rid.is_number_unsigned()) << rid;
  EXPECT_EQ(call("image", "rgba", nlohmann::json{{"rid", rid}}), pixels);

  // The file lives in the test temp folder and is removed at the end; from_path reads the same
  // bytes, so its size matches from_bytes.
  const auto file = std::filesystem::path(::testing::TempDir()) / "two_pixels.png";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(kTwoPixelPng.data()),
             static_cast<std::streamsize>(kTwoPixelPng.size()));
  rid = call("image", "from_path", nlohmann::json{{"path", file.string()}});
  ASSERT_TRUE(rid.is_number_unsigned()) << rid;
  EXPECT_EQ(call("image", "size", nlohmann::json{{"rid", rid}}),
            nlohmann::json({{"width", 2}, {"height", 1}}));
  std::filesystem::remove(file);
}

TEST_F(Groups, BadImagesAreRefusedAndLeaveNothingBehind) {
  build();
  // A path under the temp folder that is never written, so reading it fails.
  const std::string unreadable = std::filesystem::path(::testing::TempDir()) / "missing.png";

  struct Case {
    std::string command;
    nlohmann::json args;
    std::string error_start;
  };
  // Only the start of each error is compared, since the rest is decoder or system text; file
  // errors begin with the system's own message, not with an argument prefix. kHugePng's claimed
  // 70000 × 70000 pixels at 4 bytes each come to about 19.6 billion bytes, above 2^32, hence
  // `image too large`.
  const Case cases[] = {
      {"from_bytes", {{"bytes", {1, 2, 3}}}, "failed to process image: "},
      {"from_bytes", {{"bytes", kHugePng}}, "failed to process image: image too large"},
      {"from_bytes",
       {{"bytes", "PNG"}},
       "invalid args `bytes` for command `from_bytes`: [json.exception.type_error.302]"},
      {"from_path", {{"path", unreadable}}, "No such file or directory"},
      {"from_path", {{"path", ::testing::TempDir()}}, "Is a directory"},
      {"from_path", {{"path", 5}}, "invalid args `path` for command `from_path`: "},
      {"new",
       {{"rgba", {1}}, {"width", -1}, {"height", 1}},
       "invalid args `width` for command `new`: invalid value: -1"},
      {"new",
       {{"rgba", {1}}, {"width", 1}},
       "invalid args `height` for command `new`: command new "
       "missing required key height"},
      {"size", {{"rid", "0"}}, "invalid args `rid` for command `size`: "},
      {"size", {{"rid", 123456}}, "The resource id 123456 is invalid."},
  };
  for (const Case& c : cases) {
    nlohmann::json reply = call("image", c.command, c.args);
    ASSERT_TRUE(reply.contains("error")) << c.command << " " << reply;
    EXPECT_TRUE(reply["error"].get<std::string>().starts_with(c.error_start))
        << c.command << ": " << reply["error"];
  }
  // No refused case leaves an image in the webview's table.
  EXPECT_EQ(images_held(), 0u);
}

TEST_F(Groups, ARgbaArrayOf20MegabytesWithOneBadByteIsRefused) {
  build();
  // 20 × 1024 × 1024 = 20971520 bytes is exactly 2048 × 2560 × 4, so the size fits and only the
  // byte value can be refused.
  nlohmann::json rgba(std::vector<std::uint8_t>(20 * 1024 * 1024, 7));
  // 300 is the last element, so every element must be checked, not just a sample at the start.
  rgba.back() = 300;
  nlohmann::json reply = call(
      "image", "new", nlohmann::json{{"rgba", std::move(rgba)}, {"width", 2048}, {"height", 2560}});
  EXPECT_EQ(reply, error("invalid args `rgba` for command `new`: invalid value: 300, expected an "
                         "integer from 0 to 255"));
  EXPECT_EQ(images_held(), 0u);
}

// Resource ids are unique across tables, so one id never names two objects.
TEST_F(Groups, CloseTriesTheWebviewTheWindowAndThenTheApplication) {
  build();
  // A resource with no behaviour of its own, enough to occupy an id.
  struct Held final : Resource {};
  ResourceId in_window = window_->resources().add(std::make_shared<Held>());
  ResourceId in_app = app_->handle().state().resources().add(std::make_shared<Held>());
  // The close calls below find each id in whichever table holds it.
  EXPECT_NE(in_window, in_app);
  EXPECT_EQ(call("resources", "close", nlohmann::json{{"rid", in_app}}), nullptr);
  EXPECT_EQ(call("resources", "close", nlohmann::json{{"rid", in_window}}), nullptr);
  EXPECT_EQ(window_->resources().size(), 0u);
  EXPECT_EQ(app_->handle().state().resources().size(), 0u);
  // A string id is refused as an argument error, not as an unknown id.
  EXPECT_EQ(call("resources", "close", nlohmann::json{{"rid", "x"}}),
            error("invalid args `rid` for command `close`: [json.exception.type_error.302] type "
                  "must be number, but is string"));
}

TEST_F(Groups, PathAnswersByThisSystemsRules) {
  build();
  // The trailing slash survives normalization, and join drops empty parts.
  EXPECT_EQ(call("path", "normalize", nlohmann::json{{"path", "a/./b/../c/"}}), "a/c/");
  EXPECT_EQ(call("path", "join", nlohmann::json{{"paths", {"a", "", "b"}}}), "a/b");
  EXPECT_EQ(call("path", "basename", nlohmann::json{{"path", "/x/f.txt"}, {"ext", ".txt"}}), "f");
  // `.bashrc` counts as having no extension, and `/` has no parent; both are errors rather than
  // empty strings.
  EXPECT_EQ(call("path", "extname", nlohmann::json{{"path", ".bashrc"}}),
            error("path does not have an extension"));
  EXPECT_EQ(call("path", "dirname", nlohmann::json{{"path", "/"}}),
            error("path does not have a parent"));
  EXPECT_EQ(call("path", "is_absolute", nlohmann::json{{"path", "/x"}}), true);
  // resolve goes left to right, and `..` steps back from /a/b to /a.
  EXPECT_EQ(call("path", "resolve", nlohmann::json{{"paths", {"/a", "b", ".."}}}), "/a");
  // The fake platform answers every known folder with one folder.
  EXPECT_EQ(call("path", "resolve_directory", nlohmann::json{{"directory", 17}}),
            "/home/test/.local/share/io.tarnwell.app/logs");
  // In the POSIX table of base_directory_test, code 17 is the logs folder under the app's
  // local-data folder and code 11 is the executable folder (`/opt/tarnwell` there). Here both
  // resolve from the fake's single folder, and `../x` is kept as `_up_/x`.
  EXPECT_EQ(call("path", "resolve_directory", nlohmann::json{{"directory", 11}, {"path", "../x"}}),
            "/home/test/.local/share/_up_/x");
}

TEST_F(Groups, PathRefusesUnreadableArguments) {
  build();
  // Directory codes run from 1 to 23, so 0 and 24 fall outside, and the message lists every valid
  // code.
  const std::string codes =
      "expected one of: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, "
      "21, 22, 23";
  struct Case {
    std::string command;
    InvokeBody args;
    std::string error;
  };
  const Case cases[] = {
      {"resolve_directory", nlohmann::json{{"directory", 24}},
       "invalid args `directory` for command `resolve_directory`: invalid value: 24, " + codes},
      {"resolve_directory", nlohmann::json{{"directory", 0}},
       "invalid args `directory` for command `resolve_directory`: invalid value: 0, " + codes},
      {"resolve_directory", nlohmann::json{{"directory", "17"}},
       "invalid args `directory` for command `resolve_directory`: [json.exception.type_error.302] "
       "type must be number, but is string"},
      {"resolve_directory", nlohmann::json{{"directory", 17}, {"path", 1}},
       "invalid args `path` for command `resolve_directory`: [json.exception.type_error.302] type "
       "must be string, but is number"},
      {"join", nlohmann::json{{"paths", {"a", 1}}},
       "invalid args `paths` for command `join`: [json.exception.type_error.302] type must be "
       "string, but is number"},
      {"normalize", nlohmann::json::object(),
       "invalid args `path` for command `normalize`: command normalize missing required key path"},
      {"basename", std::vector<std::uint8_t>{1},
       "invalid args `path` for command `basename`: command basename expected a value for key "
       "path but the IPC call used a bytes payload"},
      {"is_absolute", nlohmann::json{{"path", true}},
       "invalid args `path` for command `is_absolute`: [json.exception.type_error.302] type must "
       "be string, but is boolean"},
  };
  // Each failure names the argument that could not be read, whatever the command, with the JSON
  // library's type text or the missing-key or bytes reason.
  for (const Case& c : cases)
    EXPECT_EQ(call("path", c.command, c.args), error(c.error)) << c.command;
}

// ---------------------------------------------------------------------------------------------
// Tray and web view

nlohmann::json tray_options(nlohmann::json options) {
  // Wraps tray options with the handler channel string that `tray new` requires (see the
  // missing-handler case below).
  return nlohmann::json{{"options", std::move(options)}, {"handler", "__CHANNEL__:7"}};
}

TEST_F(Groups, TrayNewBuildsAnIconInTheApplicationsTableWhoseClicksReachThePage) {
  build();
  // The menu lives in the window's webview table, where the tray group looks up a page's menu id.
  auto item = std::make_shared<MenuItem>("hello", "Hello", true, std::nullopt);
  ResourceId menu = window_->webview_resources().add(
      std::make_shared<Menu>("page-menu", std::vector<std::shared_ptr<MenuItem>>{item}));
  nlohmann::json reply =
      call("tray", "new",
           tray_options({{"id", "page"},
                         {"tooltip", "Page icon"},
                         {"menu", {menu, "Menu"}},
                         {"icon", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}}},
                         {"menuOnLeftClick", true},
                         {"showMenuOnLeftClick", false}}));
  // The reply is an array: the icon's resource id, then its id.
  ASSERT_TRUE(reply.is_array()) << reply;
  EXPECT_EQ(reply[1], "page");
  EXPECT_EQ(call("tray", "get_by_id", nlohmann::json{{"id", "page"}}), reply[0]);
  // There is one platform tray record per created icon, and its spec holds what was given to the
  // notification area.
  ASSERT_EQ(platform_->trays.size(), 1u);
  const platform::TrayIconSpec& spec = platform_->trays[0]->spec;
  EXPECT_EQ(spec.tooltip, "Page icon");
  ASSERT_TRUE(spec.icon.has_value());
  EXPECT_EQ(spec.icon->rgba, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  ASSERT_TRUE(spec.menu.has_value());
  EXPECT_EQ(spec.menu->entries.at(0).label, "Hello");
  EXPECT_FALSE(spec.menu_on_left_click);  // showMenuOnLeftClick decides

  // Calling the spec's click callback directly sends a click event, which reaches the page as a
  // script call on the main window.
  spec.on_click(platform::TrayClick{platform::TrayMouseButton::Left, 30, 40});
  const std::vector<std::string>& calls = platform_->windows.at(0)->calls;
  ASSERT_FALSE(calls.empty());
  // The event reports buttonState Up, as in the message format checked below.
  EXPECT_NE(calls.back().find(R"("buttonState":"Up")"), std::string::npos) << calls.back();
  EXPECT_NE(calls.back().find(R"("id":"page")"), std::string::npos) << calls.back();
}

TEST_F(Groups, TrayMenusMayBeSubmenusNamedAsSuch) {
  build();
  MenuItemSpec submenu;
  submenu.kind = MenuItemKind::Submenu;
  submenu.text = "More";
  // A submenu is a MenuItem of kind Submenu, made through MenuItem::make so that it can hold
  // children.
  std::shared_ptr<MenuItem> more = MenuItem::make(std::move(submenu)).value();
  ASSERT_TRUE(more->append(std::make_shared<MenuItem>("deep", "Deep", true, std::nullopt)));
  ResourceId rid = window_->webview_resources().add(more);
  // Referenced with kind `Menu`, the submenu's id is looked up as a Menu and not found, so the
  // kind in the reference must match the object.
  EXPECT_EQ(call("tray", "new", tray_options({{"menu", {rid, "Menu"}}})),
            error("The resource id " + std::to_string(rid) + " is invalid."));
  nlohmann::json reply = call("tray", "new", tray_options({{"menu", {rid, "Submenu"}}}));
  ASSERT_TRUE(reply.is_array()) << reply;
  ASSERT_EQ(platform_->trays.size(), 1u);
  ASSERT_TRUE(platform_->trays[0]->spec.menu.has_value());
  // The icon's menu shows the submenu's children, not the submenu itself.
  EXPECT_EQ(platform_->trays[0]->spec.menu->entries.at(0).label, "Deep");
}

TEST_F(Groups, TrayEventMessagesLeaveOutWhatTheNotificationAreaDoesNotReport) {
  // Needs no app, since the message is built from the id and the click alone. The rect is a
  // zero-sized physical rectangle at the click's position, and negative coordinates pass through.
  EXPECT_EQ(tray::tray_event_message("7-3", {platform::TrayMouseButton::Right, -5, 12}),
            nlohmann::json::parse(R"({
              "type": "Click", "id": "7-3", "position": {"x": -5, "y": 12},
              "rect": {"position": {"Physical": {"x": -5, "y": 12}},
                       "size": {"Physical": {"width": 0, "height": 0}}},
              "button": "Right", "buttonState": "Up"})"));
  EXPECT_EQ(tray::tray_event_message("a", {platform::TrayMouseButton::Middle, 0, 0})["button"],
            "Middle");
}

TEST_F(Groups, TrayNewRefusesWhatIsNotAMenuAndAddsNoIcon) {
  build();
  auto item = std::make_shared<MenuItem>("x", "X", true, std::nullopt);
  ResourceId item_rid = window_->webview_resources().add(item);
  struct Case {
    nlohmann::json options;
    std::string error;
  };
  // A menu item's id named as a MenuItem is refused by kind, named as a Menu it is not found, and
  // an unknown kind word fails to parse the options.
  const Case cases[] = {
      {{{"menu", {item_rid, "MenuItem"}}}, "unexpected menu item kind"},
      {{{"menu", {item_rid, "Menu"}}},
       "The resource id " + std::to_string(item_rid) + " is invalid."},
      {{{"menu", {424242, "Menu"}}}, "The resource id 424242 is invalid."},
      {{{"menu", {item_rid, "Kettle"}}},
       "invalid args `options` for command `new`: data did not match any form of item "
       "reference"},
      {{{"icon", {1, 2, 3}}}, "failed to process image: "},
      {{{"icon", {{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}}}},
       "failed to process image: 3 bytes of RGBA data do not fill 1 x 1 pixels"},
      {{{"icon", true}}, "invalid args `options` for command `new`: data matched no form"},
      {{{"tooltip", 3}}, "invalid args `options` for command `new`: tooltip: "},
  };
  for (const Case& c : cases) {
    nlohmann::json reply = call("tray", "new", tray_options(c.options));
    ASSERT_TRUE(reply.contains("error")) << c.options << " " << reply;
    EXPECT_TRUE(reply["error"].get<std::string>().starts_with(c.error))
        << c.options << ": " << reply["error"];
  }
  // None of the refusals leaves a platform tray or an entry in the application's tray table.
  EXPECT_TRUE(platform_->trays.empty());
  EXPECT_TRUE(app_->handle().state().trays().entries().empty());
  // Without a handler the call fails on that key, even with valid options.
  EXPECT_EQ(call("tray", "new", nlohmann::json{{"options", nlohmann::json::object()}}),
            error("invalid args `handler` for command `new`: command new missing required key "
                  "handler"));
}

TEST_F(Groups, TrayRemoveByIdTakesTheIconOutOnceAndThenNamesTheId) {
  build();
  nlohmann::json made = call("tray", "new", tray_options({{"id", "gone"}}));
  ASSERT_TRUE(made.is_array()) << made;
  // Removing takes the platform icon out and frees its resource id, so later lookups, removals and
  // setters by that id fail.
  EXPECT_EQ(call("tray", "remove_by_id", nlohmann::json{{"id", "gone"}}), nullptr);
  EXPECT_TRUE(platform_->trays.at(0)->removed);
  EXPECT_EQ(call("tray", "remove_by_id", nlohmann::json{{"id", "gone"}}),
            error("Can't find a tray associated with this id: gone"));
  EXPECT_EQ(call("tray", "get_by_id", nlohmann::json{{"id", "gone"}}), nullptr);
  EXPECT_EQ(call("tray", "set_tooltip", nlohmann::json{{"rid", made[0]}, {"tooltip", "x"}}),
            error("The resource id " + made[0].dump() + " is invalid."));
}

TEST_F(Groups, TraySettersReachTheIconAndLookupOnlyCommandsCheckTheId) {
  build();
  nlohmann::json made = call("tray", "new", tray_options({{"tooltip", "a"}, {"title", "t"}}));
  ASSERT_TRUE(made.is_array()) << made;
  const nlohmann::json rid = made[0];
  FakeTrayRecord& record = *platform_->trays.at(0);
  // A null tooltip clears the tooltip rather than setting an empty one.
  EXPECT_EQ(call("tray", "set_tooltip", nlohmann::json{{"rid", rid}, {"tooltip", nullptr}}),
            nullptr);
  EXPECT_EQ(record.spec.tooltip, std::nullopt);
  EXPECT_EQ(call("tray", "set_visible", nlohmann::json{{"rid", rid}, {"visible", false}}), nullptr);
  EXPECT_FALSE(record.spec.visible);
  EXPECT_EQ(
      call("tray", "set_show_menu_on_left_click", nlohmann::json{{"rid", rid}, {"onLeft", false}}),
      nullptr);
  EXPECT_FALSE(record.spec.menu_on_left_click);
  EXPECT_EQ(call("tray", "set_icon_with_as_template",
                 nlohmann::json{{"rid", rid}, {"icon", kTwoPixelPng}, {"asTemplate", true}}),
            nullptr);
  ASSERT_TRUE(record.spec.icon.has_value());
  EXPECT_EQ(record.spec.icon->width, 2u);
  EXPECT_EQ(call("tray", "set_icon", nlohmann::json{{"rid", rid}, {"icon", nullptr}}), nullptr);
  EXPECT_EQ(record.spec.icon, std::nullopt);

  // set_temp_dir_path and set_icon_as_template are accepted but reach no platform call here, as
  // the unchanged call list shows; they still check the resource id.
  const std::vector<std::string> before = record.calls;
  EXPECT_EQ(call("tray", "set_temp_dir_path", nlohmann::json{{"rid", rid}, {"path", "/tmp"}}),
            nullptr);
  EXPECT_EQ(
      call("tray", "set_icon_as_template", nlohmann::json{{"rid", rid}, {"asTemplate", true}}),
      nullptr);
  EXPECT_EQ(record.calls, before);
  EXPECT_EQ(call("tray", "set_temp_dir_path", nlohmann::json{{"rid", 99999}, {"path", nullptr}}),
            error("The resource id 99999 is invalid."));
}

// Both groups read an image argument by one rule: each value gives an image in both or in
// neither (a named icon is the menu's own icon value, so none is here).
TEST_F(Groups, MenuAndTrayTakeTheSameImageArguments) {
  build();
  // A folder of its own under the system temp path, removed at the end, holds a good PNG and a
  // text file with a .png name.
  auto folder = std::filesystem::temp_directory_path() / "tarnwell-image-forms-test";
  std::filesystem::create_directories(folder);
  auto png = folder / "two.png";
  {
    std::ofstream out(png, std::ios::binary);
    out.write(reinterpret_cast<const char*>(kTwoPixelPng.data()),
              static_cast<std::streamsize>(kTwoPixelPng.size()));
  }
  auto text = folder / "text.png";
  std::ofstream(text) << "not an image";
  // An image already in the webview's table can be given by id, while a Menu's id is refused as
  // not an image.
  ResourceId image_rid = window_->webview_resources().add(
      std::make_shared<Image>(std::vector<std::uint8_t>{1, 2, 3, 4}, 1, 1));
  ResourceId not_an_image =
      window_->webview_resources().add(std::make_shared<Menu>("not-an-image"));
  // One icon whose image each case replaces through set_icon.
  nlohmann::json tray = call("tray", "new", tray_options(nlohmann::json::object()));
  ASSERT_TRUE(tray.is_array()) << tray;

  const auto pixels = [](nlohmann::json rgba, int width, int height) {
    return nlohmann::json{{"rgba", std::move(rgba)}, {"width", width}, {"height", height}};
  };
  nlohmann::json with_extra = pixels({1, 2, 3, 4}, 1, 1);
  // An extra key beside rgba, width and height is ignored, as the case expecting width 1 shows.
  with_extra["scale"] = 2;
  struct Case {
    nlohmann::json icon;
    std::optional<std::uint32_t> width;  // of the image both take; none: both refuse
  };
  // Accepted forms are a file path, PNG bytes, an image id, and raw pixels whose bytes fill width
  // × height × 4. Refused forms are pixels that do not fill the size or have zero size, a missing
  // height, a file that is missing or not an image, a non-PNG byte array, a byte above 255, a
  // non-image or unknown id, negative, fractional and boolean values, and an object naming a path.
  const Case cases[] = {
      {png.string(), 2},
      {kTwoPixelPng, 2},
      {image_rid, 1},
      {pixels({1, 2, 3, 4, 5, 6, 7, 8}, 2, 1), 2},
      {with_extra, 1},
      {pixels({1, 2, 3}, 1, 1), std::nullopt},
      {pixels(nlohmann::json::array(), 0, 0), std::nullopt},
      {{{"rgba", {1, 2, 3, 4}}, {"width", 1}}, std::nullopt},
      {text.string(), std::nullopt},
      {(folder / "missing.png").string(), std::nullopt},
      {nlohmann::json::array({1, 2, 3}), std::nullopt},
      {nlohmann::json::array({1, 300}), std::nullopt},
      {not_an_image, std::nullopt},
      {424242, std::nullopt},
      {-1, std::nullopt},
      {1.5, std::nullopt},
      {true, std::nullopt},
      {{{"path", png.string()}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon.dump().substr(0, 120));
    nlohmann::json item =
        call("menu", "new", nlohmann::json{{"kind", "Icon"}, {"options", {{"icon", c.icon}}}});
    nlohmann::json set =
        call("tray", "set_icon", nlohmann::json{{"rid", tray[0]}, {"icon", c.icon}});
    // Read after set_icon, so on success it holds the image just given.
    const std::optional<platform::TrayImage>& shown = platform_->trays.at(0)->spec.icon;
    if (c.width) {
      EXPECT_TRUE(item.is_array()) << item;
      EXPECT_EQ(set, nullptr);
      ASSERT_TRUE(shown.has_value());
      EXPECT_EQ(shown->width, *c.width);
    } else {
      EXPECT_TRUE(item.contains("error")) << item;
      EXPECT_TRUE(set.contains("error")) << set;
    }
  }
  std::filesystem::remove_all(folder);
}

// Runs posted tasks until the queue is empty, popping each before it runs so that tasks which post
// more are also run.
void run_queue(FakePlatform::State& platform) {
  while (!platform.queue.empty()) {
    auto task = std::move(platform.queue.front());
    platform.queue.pop_front();
    task();
  }
}

// A tray icon's menu is a menu of the menu group: what the page changes after giving it to the
// icon shows in the notification area's copy, and set_menu swaps or removes it.
TEST_F(Groups, TrayMenusFollowTheirMenusChanges) {
  build();
  nlohmann::json menu = call(
      "menu", "new",
      nlohmann::json{{"kind", "Menu"}, {"options", {{"items", {{{"id", "a"}, {"text", "A"}}}}}}});
  ASSERT_TRUE(menu.is_array()) << menu;
  nlohmann::json tray = call("tray", "new", tray_options({{"menu", {menu[0], "Menu"}}}));
  ASSERT_TRUE(tray.is_array()) << tray;
  FakeTrayRecord& record = *platform_->trays.at(0);
  // Reads the icon's menu from the platform's copy; it dereferences spec.menu, so it is only
  // called while a menu is set.
  auto labels = [&record] {
    std::vector<std::pair<std::string, bool>> shown;
    for (const platform::MenuEntry& entry : record.spec.menu->entries)
      shown.emplace_back(entry.label, entry.enabled);
    return shown;
  };
  using Shown = std::vector<std::pair<std::string, bool>>;

  // The item with id `a`, whose own resource id lets later steps change it directly.
  nlohmann::json a =
      call("menu", "get", nlohmann::json{{"rid", menu[0]}, {"kind", "Menu"}, {"id", "a"}});
  struct Step {
    const char* command;
    nlohmann::json args;
    Shown shown;
  };
  // remove_at position 1 drops B, the second entry, leaving A2 and C.
  const Step steps[] = {
      {"append",
       {{"rid", menu[0]},
        {"kind", "Menu"},
        {"items", {{{"id", "b"}, {"text", "B"}}, {{"id", "c"}, {"text", "C"}}}}},
       {{"A", true}, {"B", true}, {"C", true}}},
      {"set_text",
       {{"rid", a[0]}, {"kind", "MenuItem"}, {"text", "A2"}},
       {{"A2", true}, {"B", true}, {"C", true}}},
      {"set_enabled",
       {{"rid", a[0]}, {"kind", "MenuItem"}, {"enabled", false}},
       {{"A2", false}, {"B", true}, {"C", true}}},
      {"remove_at",
       {{"rid", menu[0]}, {"kind", "Menu"}, {"position", 1}},
       {{"A2", false}, {"C", true}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.command);
    ASSERT_FALSE(call("menu", step.command, step.args).contains("error"));
    run_queue(*platform_);
    EXPECT_EQ(labels(), step.shown);
  }
  // Closing the page's ids leaves the icon's menu, and its updates, in place.
  std::size_t menu_sets = std::count(record.calls.begin(), record.calls.end(), "set_menu");
  // a[0] is a separate id from menu[0], so set_text through it still succeeds after menu[0] is
  // closed.
  EXPECT_EQ(call("resources", "close", nlohmann::json{{"rid", menu[0]}}), nullptr);
  EXPECT_EQ(
      call("menu", "set_text", nlohmann::json{{"rid", a[0]}, {"kind", "MenuItem"}, {"text", "A3"}}),
      nullptr);
  run_queue(*platform_);
  EXPECT_EQ(labels(), (Shown{{"A3", false}, {"C", true}}));
  EXPECT_EQ(std::count(record.calls.begin(), record.calls.end(), "set_menu"), menu_sets + 1);

  // set_menu: another menu, then none; the old menu's changes no longer reach the icon.
  nlohmann::json other = call(
      "menu", "new",
      nlohmann::json{{"kind", "Menu"}, {"options", {{"items", {{{"id", "o"}, {"text", "O"}}}}}}});
  // The new labels show at once, without running the queue, unlike edits to a menu already shown.
  EXPECT_EQ(
      call("tray", "set_menu", nlohmann::json{{"rid", tray[0]}, {"menu", {other[0], "Menu"}}}),
      nullptr);
  EXPECT_EQ(labels(), (Shown{{"O", true}}));
  EXPECT_EQ(
      call("menu", "set_text", nlohmann::json{{"rid", a[0]}, {"kind", "MenuItem"}, {"text", "A4"}}),
      nullptr);
  run_queue(*platform_);
  EXPECT_EQ(labels(), (Shown{{"O", true}}));
  // A MenuItem is refused as a menu with the same kind error as in tray new.
  EXPECT_EQ(
      call("tray", "set_menu", nlohmann::json{{"rid", tray[0]}, {"menu", {a[0], "MenuItem"}}}),
      error("unexpected menu item kind"));
  // A null menu removes the icon's menu, and a bad tray id is still refused even though there is
  // no menu to look up.
  EXPECT_EQ(call("tray", "set_menu", nlohmann::json{{"rid", tray[0]}, {"menu", nullptr}}), nullptr);
  EXPECT_EQ(record.spec.menu, std::nullopt);
  EXPECT_EQ(call("tray", "set_menu", nlohmann::json{{"rid", 99999}, {"menu", nullptr}}),
            error("The resource id 99999 is invalid."));

  EXPECT_EQ(call("tray", "set_title", nlohmann::json{{"rid", tray[0]}, {"title", "Shown"}}),
            nullptr);
  EXPECT_EQ(record.spec.title, "Shown");
  // An absent title clears the title, just as a null tooltip clears the tooltip.
  EXPECT_EQ(call("tray", "set_title", nlohmann::json{{"rid", tray[0]}}), nullptr);
  EXPECT_EQ(record.spec.title, std::nullopt);
  // rfind at position 0 tests that the message starts with the prefix.
  EXPECT_EQ(call("tray", "set_title", nlohmann::json{{"rid", tray[0]}, {"title", 3}})["error"]
                .get<std::string>()
                .rfind("invalid args `title` for command `set_title`: ", 0),
            0u);
}

TEST_F(Groups, WebviewListsItsWebviewsAndReadsTheirBounds) {
  build();
  // The bounds the fake window reports for its webview, read back below as size and position.
  platform_->windows.at(0)->webview_bounds = {0, 24, 1600, 1176};
  // Written out, so that the keys keep this order.
  std::optional<InvokeReply> webviews = answer("webview", "get_all_webviews");
  ASSERT_TRUE(webviews.has_value());
  EXPECT_TRUE(webviews->ok);
  // The payload is checked as written JSON text, because reading it into nlohmann::json would sort
  // the keys and hide their order.
  const auto* written = std::get_if<JsonText>(&webviews->payload);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->text, R"([{"windowLabel":"main","label":"main"}])");
  // An absent label, an empty one and `main` all name the main webview.
  for (const nlohmann::json& args : {nlohmann::json::object(), nlohmann::json{{"label", ""}},
                                     nlohmann::json{{"label", "main"}}}) {
    EXPECT_EQ(call("webview", "webview_size", args),
              nlohmann::json({{"width", 1600}, {"height", 1176}}));
    EXPECT_EQ(call("webview", "webview_position", args), nlohmann::json({{"x", 0}, {"y", 24}}));
  }
  EXPECT_EQ(call("webview", "webview_size", nlohmann::json{{"label", "other"}}),
            error("webview not found"));
  // These two commands have no handler and are not answered.
  EXPECT_EQ(call("webview", "internal_toggle_devtools"), nlohmann::json({{"unhandled", true}}));
  EXPECT_EQ(call("webview", "print"), nlohmann::json({{"unhandled", true}}));
}

}  // namespace
}  // namespace tarnwell::commands
