// Desktop notifications: the one call the framework needs from the desktop's notification server.
#pragma once

#include <optional>
#include <string>

#include "framework/core/result.h"

namespace tarnwell::platform {

struct DesktopNotification {
  std::string app_name;
  std::string summary;
  std::string body;
  // The desktop file that names the sender (the application identifier).
  std::string desktop_entry;
  // A sound-theme name to play, or none for the server's default sound.
  std::optional<std::string> sound_name;
  // Play nothing; wins over `sound_name`.
  bool suppress_sound = false;
};

class NotificationBackend {
 public:
  virtual ~NotificationBackend() = default;
  // Hands `notification` to the notification server and returns once it answered. Any thread;
  // blocks. Text that is not valid UTF-8 is repaired, not refused.
  virtual Status show(const DesktopNotification& notification) = 0;
};

}  // namespace tarnwell::platform
