#include "plugins/notification/toast_queue.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "framework/core/async_runtime.h"
#include "plugins/notification/desktop_notification.h"

namespace tarnwell::notification {

namespace {

// Runs on a blocking thread of the AsyncRuntime. Every failure is dropped: the page has had its
// answer already, and a desktop without a notification server simply shows nothing.
void run_toast_job(const std::weak_ptr<AppState>& weak_app, const ToastRequest& toast) {
  auto state = weak_app.lock();
  if (!state) return;
  AppHandle app(state);
  platform::NotificationBackend* backend = app.platform().notifications();
  if (backend == nullptr) return;
  const ApplicationContext& context = app.context();
  (void)backend->show(desktop_notification_from(toast, context.package_details.name,
                                                context.configuration.identifier));
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

Status show_notification(const AppHandle& app, const NotificationRequest& request) {
  return queue_toast(app, toast_request_from(request, app.context().package_details.name));
}

Status queue_toast(const AppHandle& app, ToastRequest toast) {
  const std::filesystem::path executable = app.platform().current_executable();
  if (executable.empty()) return fail("failed to determine the running executable's path");
  toast.app_id =
      toast_app_id(executable.parent_path().string(), app.context().configuration.identifier);
  AsyncRuntime::global().spawn_blocking(
      [weak_app = app.weak_state(), toast = std::move(toast)] { run_toast_job(weak_app, toast); });
  return {};
}

}  // namespace tarnwell::notification
