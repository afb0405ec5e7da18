// From a page's notify call to the desktop: the toast request is built and queued, and the toast
// job shows it later on the AsyncRuntime, so the page's answer never waits for the desktop.
#pragma once

#include "framework/app/app.h"
#include "framework/core/result.h"
#include "plugins/notification/notification_request.h"
#include "plugins/notification/toast.h"

namespace tarnwell::notification {

// Builds the toast request from `request` and the application's identifier and product name,
// and queues it.
Status show_notification(const AppHandle& app, const NotificationRequest& request);

// Sets the toast's app id from the running executable's folder and starts the toast job without
// waiting for it. Fails only when the executable's path is unknown.
Status queue_toast(const AppHandle& app, ToastRequest toast);

}  // namespace tarnwell::notification
