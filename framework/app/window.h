// A window of the application: a label, its native window and the one web view inside it (which
// bears the window's label). Operations go through `run_on_main_thread`: at once on the main
// thread, posted from any other.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/app/resources.h"
#include "framework/core/result.h"
#include "framework/platform/platform.h"

namespace tarnwell {

class AppState;

// What window-event listeners receive.
class WindowEvent {
 public:
  explicit WindowEvent(platform::WindowEventKind kind, bool* prevent_close = nullptr)
      : kind_(kind), prevent_close_(prevent_close) {}

  platform::WindowEventKind kind() const { return kind_; }
  bool is_close_requested() const { return kind_ == platform::WindowEventKind::CloseRequested; }
  // Keeps the window open after a close request.
  void prevent_close() const {
    if (prevent_close_) *prevent_close_ = true;
  }

 private:
  platform::WindowEventKind kind_;
  bool* prevent_close_;
};

class Window : public std::enable_shared_from_this<Window> {
 public:
  Window(std::string label, std::weak_ptr<AppState> app)
      : label_(std::move(label)), app_(std::move(app)) {}

  const std::string& label() const { return label_; }
  // The application the window belongs to; null once it is gone.
  std::shared_ptr<AppState> app_state() const { return app_.lock(); }
  // The labels of this window's web views: one, the window's own.
  std::vector<std::string> webview_labels() const { return {label_}; }

  // The objects held for this window's pages: the window's own table and its web view's.
  ResourceTable& resources() { return resources_; }
  ResourceTable& webview_resources() { return webview_resources_; }

  Status show();
  Status hide();
  Status unminimize();
  Status minimize();
  Status set_focus();
  Status set_title(std::string title);
  Result<bool> is_visible();
  Result<bool> is_minimized();
  Result<std::string> title();
  Result<std::string> url();
  // The web view's allocation within the window, in physical pixels.
  Result<platform::PhysicalRect> webview_bounds();
  Status load_url(std::string url);
  // Evaluates `script` in the web view's main frame; posted when called off the main thread.
  Status eval(std::string script);

  // The native window; main thread only. Null once destroyed.
  platform::NativeWindow* native() const { return native_.get(); }
  void attach(std::unique_ptr<platform::NativeWindow> native) { native_ = std::move(native); }
  std::unique_ptr<platform::NativeWindow> detach() { return std::move(native_); }

 private:
  template <class R, class F>
  R on_main(F&& op);

  std::string label_;
  std::weak_ptr<AppState> app_;
  std::unique_ptr<platform::NativeWindow> native_;
  ResourceTable resources_;
  ResourceTable webview_resources_;
};

}  // namespace tarnwell
