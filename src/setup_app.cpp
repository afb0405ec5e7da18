/*
 * Builds the tray icon with an "Open" and a "Quit" menu, then starts the update task on the global
 * async runtime. Menu events reach on_tray_menu_event: "open" brings back the window "main", and
 * "quit" asks the app to exit with code 0.
 */
#include <memory>
#include <optional>
#include <vector>

#include "framework/app/image.h"
#include "framework/app/menu.h"
#include "framework/app/tray.h"
#include "framework/core/async_runtime.h"
#include "src/shell.h"
#include "src/tray_icon_data.h"

namespace tarnwell::shell {

Status setup_app(AppHandle& app) {
  auto open = std::make_shared<MenuItem>("open", "Open Tarnwell", true, std::nullopt);
  auto quit = std::make_shared<MenuItem>("quit", "Quit Tarnwell", true, std::nullopt);
  auto menu = std::make_shared<Menu>(std::vector<std::shared_ptr<MenuItem>>{open, quit});

  auto icon = Image::from_png_bytes(tray_icon_png());
  // A PNG that fails to decode ends setup with its error, before any tray is built.
  if (!icon) return icon.error();

  auto tray = TrayIconBuilder()
                  .icon(*icon)
                  .tooltip("Tarnwell")
                  .menu(menu)
                  .show_menu_on_left_click(true)
                  .on_menu_event(on_tray_menu_event)
                  .build(app);
  // A failed build also ends setup, so the update task starts only once the tray exists.
  if (!tray) return tray.error();
  // The application keeps the icon (its resource table); this handle is not needed.
  tray->reset();

  // The lambda captures app by value, so the task holds its own handle after setup_app returns.
  AsyncRuntime::global().spawn([app] { startup_update_task(app); });
  return {};
}

void on_tray_menu_event(const AppHandle& app, const MenuEvent& event) {
  if (event.id == "open") {
    std::shared_ptr<Window> window = app.get_webview_window("main");
    if (!window) return;
    // A web view whose label differs from the window's own ends the handler without showing
    // anything.
    for (const std::string& label : window->webview_labels()) {
      if (label != window->label()) return;  // not a plain web-view window
    }
    (void)window->show();
    (void)window->unminimize();
    (void)window->set_focus();
  } else if (event.id == "quit") {
    app.request_exit(0);
  }
}

}  // namespace tarnwell::shell
