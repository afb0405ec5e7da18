// The platform layer: exactly the operating-system services the framework calls for. The framework
// core and the command groups talk only to this interface; one backend per operating system
// implements it (framework/platform/gtk on Linux). Everything here is called on the main thread
// unless a comment says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/core/http_headers.h"
#include "framework/core/result.h"
#include "framework/platform/desktop_opener.h"
#include "framework/platform/notifications.h"
#include "framework/platform/tray.h"

namespace tarnwell::platform {

// ---------------------------------------------------------------------------------------------
// Windows and web views

// What a native window and its web view are built from: the framework maps its WindowSettings to
// this (the platform layer knows nothing of the configuration's format).
struct WindowSpec {
  std::string label;
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> x, y;
  std::optional<double> min_width, min_height, max_width, max_height;
  bool center = false;
  bool visible = true;
  bool resizable = true;
  bool decorations = true;
  bool maximized = false;
  bool fullscreen = false;
  bool focus = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  // Plain 8-bit RGBA pixels, rows from the top; empty when the window has no icon.
  std::vector<std::uint8_t> icon_rgba;
  std::uint32_t icon_width = 0;
  std::uint32_t icon_height = 0;
  // The web view's persistent profile (cookies, storage, cache).
  std::filesystem::path profile_folder;
  std::optional<std::string> user_agent;
  // The address the web view starts loading as soon as it exists.
  std::string start_url;
  bool devtools = false;

  bool operator==(const WindowSpec&) const = default;
};

// A request the web view made to one of the registered custom schemes.
struct SchemeRequest {
  std::string method;
  std::string url;
  HeaderList headers;  // in arrival order, names as sent
  std::vector<std::uint8_t> body;
  // The URL of the main-frame document the web view last committed (never taken from anything
  // the page sends); empty when that document is not known: from the start of a navigation to
  // its commit, and after the web process died.
  std::string page_url;
};

struct SchemeResponse {
  int status = 200;
  HeaderList headers;
  std::vector<std::uint8_t> body;
};

// Completes a custom-scheme request; may be called later and from any thread (it hops to the main
// thread itself). Calling it more than once has no effect. A responder destroyed without being
// called fails the request as a load error (no HTTP response), so the web view lets it go.
using SchemeResponder = std::function<void(SchemeResponse)>;
using SchemeHandler = std::function<void(SchemeRequest, SchemeResponder)>;

// Answers one page message: `text` becomes the value its postMessage promise resolves with. Main
// thread; the first call counts. Dropped unused, the page gets no value (the promise settles
// with nothing, or not at all).
using MessageReply = std::function<void(std::string text)>;

// A text message the page posted to the native side (messages that are not text never arrive),
// with `page_url` as in SchemeRequest: the page channel does not say which document sent it.
struct PageMessage {
  std::string body;
  std::string page_url;
  // Empty where the page's channel cannot be answered directly.
  MessageReply reply = {};
};
using MessageHandler = std::function<void(PageMessage)>;

enum class WindowEventKind {
  CloseRequested,  // the window manager asked to close; `prevent_close` keeps the window
  Destroyed,
  Focused,
  Unfocused,
  Moved,
  Resized,
  ScaleFactorChanged,
  ThemeChanged,
  // Files dragged over the web view (text/uri-list), dropped, or taken away again.
  DragEntered,
  DragOver,
  DragDropped,
  DragLeft,
};

struct WindowEvent {
  explicit WindowEvent(WindowEventKind event_kind, bool* prevent = nullptr)
      : kind(event_kind), prevent_close(prevent) {}

  WindowEventKind kind;
  // Only meaningful for CloseRequested: set to true to keep the window open.
  bool* prevent_close = nullptr;
  // Resized and ScaleFactorChanged: the new inner size, in physical pixels.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Moved: the new position; the drag events: the cursor in the web view. Physical pixels.
  std::int32_t x = 0;
  std::int32_t y = 0;
  double scale_factor = 1;  // ScaleFactorChanged
  bool dark_theme = false;  // ThemeChanged
  // DragEntered and DragDropped: the dragged files' paths.
  std::vector<std::string> paths;
};
using WindowEventHandler = std::function<void(const WindowEvent&)>;

// ---------------------------------------------------------------------------------------------
// Window state and monitors, in physical pixels of the virtual screen

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct MonitorInfo {
  std::optional<std::string> name;  // the device's model name, when the system knows one
  PhysicalPosition position;        // top-left corner
  PhysicalSize size;
  // The part not covered by panels and task bars.
  PhysicalPosition work_area_position;
  PhysicalSize work_area_size;
  double scale_factor = 1;
  bool operator==(const MonitorInfo&) const = default;
};

// The screen point where the pointer is, in physical pixels.
struct CursorPosition {
  double x = 0;
  double y = 0;
};

// A rectangle in physical pixels.
struct PhysicalRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const PhysicalRect&) const = default;
};

// What a built-in menu item does to the window that shows its menu.
enum class MenuAction { Copy, Cut, Paste, SelectAll, Undo, Redo, Minimize, Maximize, Hide, Close };

// Where a pop-up menu opens: physical pixels, relative to the window's client area.
struct MenuPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;

  bool operator==(const MenuPoint&) const = default;
};

// Main thread. The id of the menu entry the user chose.
using MenuChosen = std::function<void(const std::string& id)>;

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status unminimize() = 0;
  virtual Status minimize() = 0;
  virtual Status set_focus() = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_minimized() const = 0;
  virtual Status set_title(const std::string& title) = 0;
  virtual std::string title() const = 0;

  // Window state (the window's own reading; "outer" includes the frame the window manager draws).
  virtual double scale_factor() const = 0;
  virtual PhysicalPosition inner_position() const = 0;
  virtual PhysicalPosition outer_position() const = 0;
  virtual PhysicalSize inner_size() const = 0;
  virtual PhysicalSize outer_size() const = 0;
  virtual bool is_fullscreen() const = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_focused() const = 0;
  virtual bool is_decorated() const = 0;
  virtual bool is_resizable() const = 0;
  virtual bool is_maximizable() const = 0;
  virtual bool is_minimizable() const = 0;
  virtual bool is_closable() const = 0;
  virtual bool is_enabled() const = 0;
  virtual bool is_always_on_top() const = 0;
  virtual bool is_dark_theme() const = 0;
  // The monitor that holds most of the window; nothing while the window is not on screen.
  virtual std::optional<MonitorInfo> current_monitor() const = 0;
  virtual Status maximize() = 0;
  virtual Status unmaximize() = 0;

  // Web view.
  virtual Status load_url(const std::string& url) = 0;
  virtual std::string url() const = 0;
  // Runs `script` in the main frame of the current document; fire and forget.
  virtual void evaluate_script(const std::string& script) = 0;
  // Runs `script` the same way and tells `done`, on the main thread, whether the web view ran it
  // to its end: false when it refused it, the script threw, or the web view went first.
  virtual void evaluate_script_checked(const std::string& script,
                                       const std::function<void(bool)>& done) {
    evaluate_script(script);
    done(true);
  }

  // Queries.
  // The web view's allocation, relative to the window's client area.
  virtual Result<PhysicalRect> webview_bounds() const {
    return fail("this window cannot report its web view's bounds");
  }

  // Menus. A window without them says so.
  // Shows `menu` as the menu bar above the web view, or removes the menu bar.
  virtual Status set_menu_bar(const std::optional<MenuSnapshot>& /*menu*/,
                              const MenuChosen& /*chosen*/) {
    return fail("this window shows no menus");
  }
  // Opens `menu` as a context menu at `at`, or at the pointer.
  virtual Status popup_menu(const MenuSnapshot& /*menu*/, std::optional<MenuPoint> /*at*/,
                            const MenuChosen& /*chosen*/) {
    return fail("this window shows no menus");
  }
  // Sends an editing command to the focused control, or steers the window (Close is a close
  // request, as from the window manager).
  virtual Status perform_menu_action(MenuAction /*action*/) {
    return fail("this window shows no menus");
  }
  // A modal box titled `title` showing `text`.
  virtual Status show_about(const std::string& /*title*/, const std::string& /*text*/) {
    return fail("this window shows no menus");
  }
};

struct WebViewHooks {
  // Scripts that run at document creation in the main frame of every page, in this order.
  std::vector<std::string> document_start_scripts;
  // Custom schemes ("ipc", "tarnwell") and their handlers.
  std::map<std::string, SchemeHandler> schemes;
  // Receives every message posted through the page-to-native channel.
  MessageHandler on_message;
  // The main-frame document the web view showed has gone: another one committed, or the web
  // process died.
  std::function<void()> on_document_ended;
  WindowEventHandler on_window_event;
};

// ---------------------------------------------------------------------------------------------
// Known folders and the process

enum class KnownFolder {
  Home,
  LocalData,  // the user's local application data (XDG_DATA_HOME on Linux)
  RoamingData,
  Config,
  Cache,
  Temp,
  Desktop,
  Documents,
  Downloads,
  Pictures,
  Music,
  Videos,
  Public,
  Templates,
  Runtime,
  Fonts,
  Executable,
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Event loop. `init` prepares the toolkit on the calling thread, which becomes the main thread.
  virtual Status init() = 0;
  // Runs the event loop until `quit_loop`; gives the code passed to it.
  virtual int run_loop() = 0;
  virtual void quit_loop(int exit_code) = 0;
  virtual bool is_main_thread() const = 0;
  // Queues `task` for the main thread. Any thread. False when the loop is gone.
  virtual bool post_to_main_thread(std::function<void()> task) = 0;

  // Windows with web views.
  virtual Result<std::unique_ptr<NativeWindow>> create_window(const WindowSpec& spec,
                                                              WebViewHooks hooks) = 0;

  virtual std::optional<std::filesystem::path> known_folder(KnownFolder folder) const = 0;

  // Fills `out` from the operating system's random source. Any thread.
  virtual Status random_bytes(std::span<std::uint8_t> out) const = 0;

  // The running executable and the arguments the process was given (its own path left out).
  virtual std::filesystem::path current_executable() const = 0;
  virtual std::vector<std::string> process_arguments() const = 0;
  // Starts `program` with `arguments`, not waiting for it. Any thread.
  virtual Status spawn_detached(
      const std::filesystem::path& program, const std::vector<std::string>& arguments,
      const std::map<std::string, std::string>& extra_environment) const = 0;
  // Ends the process at once. Any thread.
  [[noreturn]] virtual void exit_process(int code) = 0;

  // Tray icons; null when this backend has no notification area support.
  virtual TrayBackend* tray() { return nullptr; }

  // Monitors, in the order the system enumerates them; none when the backend cannot tell.
  virtual std::vector<MonitorInfo> monitors() const { return {}; }
  // The pointer on the whole screen; nothing when the system cannot tell.
  virtual std::optional<CursorPosition> cursor_position() const { return std::nullopt; }
  // Desktop notifications; null when this backend has none. Any thread.
  virtual NotificationBackend* notifications() { return nullptr; }
  // The desktop's default handlers and file manager; null when this backend has none.
  virtual DesktopOpener* desktop_opener() { return nullptr; }
};

}  // namespace tarnwell::platform

namespace tarnwell::platform {

// The backend of the system this program runs on (defined by the linked backend library).
std::unique_ptr<Platform> create_host_platform();

}  // namespace tarnwell::platform
