/*
 * Turns a toast request into the freedesktop notification the platform backend shows, taking the
 * sound-theme name from the class classify_sound gives, so the Windows and freedesktop paths share
 * one sound table.
 */
#include "plugins/notification/desktop_notification.h"

namespace tarnwell::notification {

std::optional<std::string> freedesktop_sound_name(const std::optional<std::string>& sound) {
  switch (classify_sound(sound)) {
    case ToastSound::Event:
      // Event and Looping are only returned for a present sound, so dereferencing is defined; IM
      // and SMS both fall through to the instant-message sound.
      if (*sound == "Mail") return "message-new-email";
      if (*sound == "Reminder") return "alarm-clock-elapsed";
      return "message-new-instant";  // IM, SMS
    case ToastSound::Looping:
      // Looping names are Alarm or Call with an optional 2..10 suffix, so a prefix test separates
      // them: Call7 gives phone-incoming-call, Alarm gives alarm-clock-elapsed.
      return sound->starts_with("Call") ? "phone-incoming-call" : "alarm-clock-elapsed";
    case ToastSound::Silent:
    case ToastSound::Default:
      break;
  }
  return std::nullopt;
}

platform::DesktopNotification desktop_notification_from(const ToastRequest& toast,
                                                        std::string_view app_name,
                                                        std::string_view identifier) {
  platform::DesktopNotification notification;
  notification.app_name = app_name;
  notification.summary = toast.title_line;
  notification.body = toast.body;
  notification.desktop_entry = identifier;
  // Silent covers both an absent sound and an unknown name, so either one turns the server's sound
  // off, while Default neither suppresses nor names a sound.
  notification.suppress_sound = classify_sound(toast.sound) == ToastSound::Silent;
  notification.sound_name = freedesktop_sound_name(toast.sound);
  return notification;
}

}  // namespace tarnwell::notification
