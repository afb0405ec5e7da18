// The shipped program's command groups and the set-up scripts of its web view, in their order, on
// the fake platform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/context.h"
#include "framework/app/app.h"
#include "framework/bridge/wire_names.h"
#include "framework/page/global_api_scripts.h"
#include "framework/page/page_scripts.h"
#include "framework/platform/traits.h"
#include "plugins/notification/notification_plugin.h"
#include "src/shell.h"
#include "tests/support/fake_platform.h"

namespace tarnwell {
namespace {

using ::testing::ElementsAre;
using testing::FakePlatform;

// Builds the shipped program with its own registrations and embedded configuration on the fake
// platform; the shared platform state lets tests read what the fake recorded.
struct Program {
  std::shared_ptr<FakePlatform::State> platform = std::make_shared<FakePlatform::State>();
  std::optional<App> app;

  Program() {
    Builder builder(std::make_unique<FakePlatform>(platform));
    shell::register_program(builder);
    Result<App> built =
        builder.build(config::build_application_context(config::embedded_asset_table()));
    EXPECT_TRUE(built.ok()) << built.error().message;
    // On a failed build app stays empty, so each test asserts it before use.
    if (built) app.emplace(std::move(built).value());
  }
};

TEST(Program, RegistersThePluginsThenTheCoreGroupsThenTheChannelGroup) {
  Program program;
  ASSERT_TRUE(program.app);
  std::vector<std::string> names;
  // Plugins are read back in the order the application holds them, which is registration order.
  for (const auto& plugin : program.app->handle().state().plugins()) {
    names.emplace_back(plugin->name());
  }
  // ElementsAre needs the exact sequence: the program's plugins first, then the framework's
  // groups, with the channel group last.
  EXPECT_THAT(names, ElementsAre("autostart", "shell", "updater", "process", "notification", "path",
                                 "event", "window", "webview", "app", "resources", "image", "menu",
                                 "tray", std::string(bridge::kChannelGroup)));
}

TEST(Program, TheMainWebViewRunsEverySetUpScriptInItsOrder) {
  Program program;
  ASSERT_TRUE(program.app);
  AppHandle app = program.app->handle();
  // Opens the first configured window; the fake keeps one record per window, and its hooks collect
  // the document-start scripts.
  ASSERT_TRUE(app.create_window(app.context().configuration.app.windows.front()).ok());
  ASSERT_EQ(program.platform->windows.size(), 1u);

  const platform::PlatformTraits& traits = platform::host_traits();
  // Default values except the custom protocol's URL parts, taken from the host traits for the
  // "http" scheme.
  page::InitialisationValues init;  // no prototype freeze, "brownfield"
  platform::CustomProtocolUrlForm protocol = platform::custom_protocol_url_form(traits, "http");
  init.core.protocol_url_before_name = protocol.before_name;
  init.core.protocol_url_after_name = protocol.after_name;

  struct Piece {
    std::string name;
    std::string text;
  };
  // Each piece is rendered with the inputs the application uses, such as the page bridge's call
  // key and the label "main" given as both arguments of the metadata script.
  std::vector<Piece> expected{
      // The page's message channel, which WebKitGTK needs ahead of everything else.
      {"message channel", std::string(page::webkit_message_channel_script())},
      // 1 to 4.
      {"bootstrap", std::string(page::bootstrap_script())},
      {"sender", page::render_sender_script(app.state().page_bridge().call_key().text())},
      {"metadata", page::render_metadata_script("main", "main")},
      {"initialisation", page::render_initialisation_script(init)},
      // 5: the groups' page scripts in registration order; the other groups have none.
      {"shell: link opening", std::string(page::link_opening_script())},
      {"notification", notification::notification_page_script()},
      {"path", page::render_path_script('/', ':')},
      {"event internals", std::string(page::event_internals_script())},
      {"window: drag regions", page::render_drag_region_script("linux")},
  };
  // 6: the six global scripts in table order; 7: none of the web view's own.
  int global = 0;
  // The global scripts come after the group scripts and are named by their position from 0.
  for (const auto& script : page::global_api_scripts()) {
    expected.push_back({"global script " + std::to_string(global++), std::string(script.text)});
  }
  const std::vector<std::string>& scripts =
      program.platform->windows[0]->hooks.document_start_scripts;
  // The sizes must match first so the indexed loop below stays in range.
  ASSERT_EQ(scripts.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Comparing with == keeps a mismatch report to the piece's name instead of printing both
    // script texts.
    EXPECT_TRUE(scripts[i] == expected[i].text) << "script " << i << " is not " << expected[i].name;
  }
}

}  // namespace
}  // namespace tarnwell
