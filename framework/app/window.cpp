/*
 * Carries out each Window operation on the native window from any thread by passing it to on_main.
 * on_main keeps the Window alive with shared_from_this, looks the native window up only on the
 * main thread, and hands the operation's Status or Result back to the caller. The getters and
 * setters differ only in the native call they wrap. eval alone uses run_on_main_thread directly
 * and carries no result of the script back.
 */
#include "framework/app/window.h"

#include "framework/app/app.h"
#include "framework/app/main_thread.h"

namespace tarnwell {

// Runs `op(native)` on the main thread: at once when called there, otherwise posted and awaited.
// `R` is what the operation gives: a Status or a Result.
template <class R, class F>
R Window::on_main(F&& op) {
  // The application is held weakly, so a window that outlives it fails with text instead of
  // reaching a destroyed AppState.
  auto app = app_.lock();
  if (!app) return fail("the application is gone");
  auto self = shared_from_this();
  // The explicit -> R lets both the failure text and op's value convert to R. Capturing self keeps
  // the Window alive until the posted call has run.
  std::function<R()> call = [self, op = std::forward<F>(op)]() -> R {
    // The native window is looked up inside the call, on the main thread, because it may have been
    // detached between posting and running.
    platform::NativeWindow* native = self->native();
    if (!native) return fail("window not found");
    return op(*native);
  };
  return wait_on_main_thread<R>(main_thread_of(app->platform()), std::move(call), kEventLoopGone);
}

Status Window::show() {
  return on_main<Status>([](platform::NativeWindow& w) { return w.show(); });
}
Status Window::hide() {
  return on_main<Status>([](platform::NativeWindow& w) { return w.hide(); });
}
Status Window::unminimize() {
  return on_main<Status>([](platform::NativeWindow& w) { return w.unminimize(); });
}
Status Window::minimize() {
  return on_main<Status>([](platform::NativeWindow& w) { return w.minimize(); });
}
Status Window::set_focus() {
  return on_main<Status>([](platform::NativeWindow& w) { return w.set_focus(); });
}
Status Window::set_title(std::string title) {
  return on_main<Status>(
      [title = std::move(title)](platform::NativeWindow& w) { return w.set_title(title); });
}
Status Window::load_url(std::string url) {
  return on_main<Status>(
      [url = std::move(url)](platform::NativeWindow& w) { return w.load_url(url); });
}
Result<bool> Window::is_visible() {
  return on_main<Result<bool>>(
      [](platform::NativeWindow& w) -> Result<bool> { return w.is_visible(); });
}
Result<bool> Window::is_minimized() {
  return on_main<Result<bool>>(
      [](platform::NativeWindow& w) -> Result<bool> { return w.is_minimized(); });
}
Result<std::string> Window::title() {
  return on_main<Result<std::string>>(
      [](platform::NativeWindow& w) -> Result<std::string> { return w.title(); });
}
Result<std::string> Window::url() {
  return on_main<Result<std::string>>(
      [](platform::NativeWindow& w) -> Result<std::string> { return w.url(); });
}

Result<platform::PhysicalRect> Window::webview_bounds() {
  return on_main<Result<platform::PhysicalRect>>(
      [](platform::NativeWindow& w) { return w.webview_bounds(); });
}

Status Window::eval(std::string script) {
  auto app = app_.lock();
  if (!app) return fail("the application is gone");
  // The returned Status comes from run_on_main_thread, not from the script. A missing native
  // window is skipped silently instead of failing as in on_main.
  return AppHandle(app).run_on_main_thread([self = shared_from_this(), script = std::move(script)] {
    if (auto* native = self->native()) native->evaluate_script(script);
  });
}

}  // namespace tarnwell
