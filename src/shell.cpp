/*
 * Wires the program together. run() hands the plugins, the core groups, the window-event handler
 * and setup to a Builder. It then builds the generated application context on a separate thread
 * with an 8 MiB stack, builds the app from that context and runs it. A failure while building the
 * context ends the process with the panic exit code.
 */
#include "src/shell.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "config/context.h"
#include "framework/commands/core_groups.h"
#include "framework/core/panic.h"
#include "framework/platform/os.h"
#include "plugins/autostart/autostart_plugin.h"
#include "plugins/notification/notification_plugin.h"
#include "plugins/process/process_plugin.h"
#include "plugins/shell/shell_plugin.h"
#include "plugins/updater/bundle_kind.h"
#include "plugins/updater/updater_plugin.h"

namespace tarnwell::shell {

namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
constexpr const char* kContextThreadName = "tarnwell-ctx";
constexpr const char* kContextPanicLine =
    "the generated application context panicked during its creation\n";

// Shared by the caller and the context thread: the assets go in, and after the thread finishes,
// either context or panicked tells how it went.
struct ContextThread {
  assets::EmbeddedAssetTable assets;
  std::optional<ApplicationContext> context;
  bool panicked = false;
};

// Catches Panic and std::exception inside the thread; the caller reads the flag instead of seeing
// the exception.
void build_context(ContextThread& job) {
  try {
    job.context.emplace(config::build_application_context(job.assets));
  } catch (const Panic&) {
    job.panicked = true;  // its report is already on standard error
  } catch (const std::exception& e) {
    std::fprintf(stderr, "thread '%s' panicked: %s\n", kContextThreadName, e.what());
    job.panicked = true;
  }
}

// Builds the context on a thread of its own with an 8 MiB stack and waits for it.
ApplicationContext build_context_on_own_thread() {
  ContextThread job{config::embedded_asset_table(), std::nullopt, false};
  const int rc = platform::run_on_thread_with_stack(kContextThreadStack, kContextThreadName,
                                                    [&job] { build_context(job); });
  // A nonzero rc is read as an errno value, so with rc 11 the message ends in "(os error 11)".
  if (rc != 0) {
    panic(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc) +
          " (os error " + std::to_string(rc) + ")");
  }
  // An empty context without the panic flag counts as a panic too.
  if (job.panicked || !job.context) {
    std::fputs(kContextPanicLine, stderr);
    std::fflush(stderr);
    // _Exit flushes no streams and runs no exit handlers, hence the explicit flush before it.
    std::_Exit(kPanicExitCode);
  }
  return std::move(*job.context);
}

// Passes the installer name of the detected bundle kind to the core groups as the bundle type.
std::string_view bundle_type() { return updater::installer_kind_name(updater::read_bundle_kind()); }

}  // namespace

// A hidden window comes back only through the tray icon, so it is hidden only while a
// notification area holds the icon; otherwise minimising keeps it within the user's reach.
void on_main_window_event(Window& window, const WindowEvent& event) {
  // Events other than close requests, and windows other than "main", pass through untouched.
  if (!event.is_close_requested() || window.label() != "main") return;
  auto app = window.app_state();
  // If app_state yields nothing, the window is minimised.
  if (app && tray_icon_hosted(AppHandle(app))) {
    (void)window.hide();
  } else {
    (void)window.minimize();
  }
  // The close is cancelled in both branches, so this handler never lets "main" close.
  event.prevent_close();
}

void register_program(Builder& builder) {
  builder.plugin(autostart::make_plugin())
      .plugin(shell::make_plugin())
      .plugin(updater::make_plugin())
      .plugin(process::make_plugin())
      .plugin(notification::make_plugin())
      .core_groups(commands::make_core_groups({.bundle_type = bundle_type}))
      .on_window_event(on_main_window_event)
      .setup(setup_app);
}

void run() {
  Builder builder(platform::create_host_platform());
  register_program(builder);

  // The context is built after registration and is then moved into the app build.
  ApplicationContext context = build_context_on_own_thread();

  App app = expect(builder.build(std::move(context)), "error while building Tarnwell");
  // The run-event callback ignores every event.
  app.run([](AppHandle&, const RunEvent&) {});
}

}  // namespace tarnwell::shell
