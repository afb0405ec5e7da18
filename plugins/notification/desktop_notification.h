// A toast as the freedesktop notification server takes it: the sender's names, the title line
// and body, and the toast's sound mapped onto the sound theme's names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/platform/notifications.h"
#include "plugins/notification/toast.h"

namespace tarnwell::notification {

// The sound-theme name for a toast sound that names one (IM, Mail, Reminder, SMS, Alarm*,
// Call*), else none.
std::optional<std::string> freedesktop_sound_name(const std::optional<std::string>& sound);

// Silent toasts suppress the server's sound, "Default" leaves it to the server, and named sounds
// ask for their theme sound.
platform::DesktopNotification desktop_notification_from(const ToastRequest& toast,
                                                        std::string_view app_name,
                                                        std::string_view identifier);

}  // namespace tarnwell::notification
