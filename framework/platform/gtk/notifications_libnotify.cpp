#include "framework/platform/gtk/notifications_libnotify.h"

#include <libnotify/notify.h>

#include <mutex>
#include <string>

namespace tarnwell::platform::gtk {

namespace {

// GLib refuses strings that are not UTF-8 (a critical, and a null variant); repair them instead.
std::string valid_utf8(const std::string& text) {
  gchar* repaired = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out(repaired);
  g_free(repaired);
  return out;
}

class LibnotifyBackend final : public NotificationBackend {
 public:
  LibnotifyBackend() : context_(g_main_context_new()) {}
  ~LibnotifyBackend() override { g_main_context_unref(context_); }
  LibnotifyBackend(const LibnotifyBackend&) = delete;
  LibnotifyBackend& operator=(const LibnotifyBackend&) = delete;

  Status show(const DesktopNotification& notification) override {
    // libnotify keeps process-wide state without locks, so one call at a time. Its bus proxy is
    // made under our own context, so the server's signals queue there instead of on the main
    // loop; they are dropped below, since nothing here waits for a notification's end.
    std::lock_guard lock(mutex_);
    g_main_context_push_thread_default(context_);
    Status shown = show_locked(notification);
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
    return shown;
  }

 private:
  static Status show_locked(const DesktopNotification& notification) {
    const std::string app_name = valid_utf8(notification.app_name);
    if (!notify_is_initted() && !notify_init(app_name.c_str())) {
      return fail("failed to initialise libnotify");
    }
    NotifyNotification* shown = notify_notification_new(
        valid_utf8(notification.summary).c_str(), valid_utf8(notification.body).c_str(), nullptr);
    notify_notification_set_app_name(shown, app_name.c_str());
    notify_notification_set_hint(
        shown, "desktop-entry",
        g_variant_new_string(valid_utf8(notification.desktop_entry).c_str()));
    if (notification.suppress_sound) {
      notify_notification_set_hint(shown, "suppress-sound", g_variant_new_boolean(TRUE));
    } else if (notification.sound_name) {
      notify_notification_set_hint(
          shown, "sound-name", g_variant_new_string(valid_utf8(*notification.sound_name).c_str()));
    }
    GError* error = nullptr;
    const bool ok = notify_notification_show(shown, &error);
    g_object_unref(shown);
    if (!ok) {
      std::string message = error ? error->message : "the notification server refused it";
      g_clear_error(&error);
      return fail("failed to show the notification: " + message);
    }
    return {};
  }

  std::mutex mutex_;
  GMainContext* context_;
};

}  // namespace

std::unique_ptr<NotificationBackend> create_libnotify_backend() {
  return std::make_unique<LibnotifyBackend>();
}

}  // namespace tarnwell::platform::gtk
