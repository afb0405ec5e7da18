#include "framework/platform/gtk/main_loop.h"

#include <gtk/gtk.h>

namespace tarnwell::platform::gtk {

MainLoop& MainLoop::instance() {
  static MainLoop loop;
  return loop;
}

int MainLoop::run() {
  running_ = true;
  gtk_main();
  running_ = false;
  accepting_posts_ = false;
  if (held_) {
    std::exception_ptr e = held_;
    held_ = nullptr;
    std::rethrow_exception(e);
  }
  return exit_code_;
}

void MainLoop::quit(int exit_code) {
  exit_code_ = exit_code;
  if (running_) gtk_main_quit();
}

bool MainLoop::post(std::function<void()> task) {
  if (!accepting_posts_) return false;
  auto* boxed = new std::function<void()>(std::move(task));
  // Always queued, also on the main thread (g_main_context_invoke would run it at once there): an
  // exit request or a menu event is handled on a later turn of the loop, and the first ready step
  // runs inside the loop, where a panic can end it.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        MainLoop::instance().trap(*static_cast<std::function<void()>*>(data));
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, nullptr);
  g_source_unref(source);
  return true;
}

void MainLoop::trap(const std::function<void()>& body) noexcept {
  if (held_) return;  // the loop is already ending because of a panic
  try {
    body();
  } catch (...) {
    held_ = std::current_exception();
    if (running_) gtk_main_quit();
  }
}

}  // namespace tarnwell::platform::gtk
