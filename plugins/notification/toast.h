// The toast: what one notify call hands to the desktop, and the Windows forms of it (the app id
// rule, the audio element, the binding template and the toast XML). The Windows forms are plain
// text rules, so they are built and tested on every host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plugins/notification/notification_request.h"

namespace tarnwell::notification {

struct ToastRequest {
  std::string title_line;
  std::string second_line;  // always empty
  std::string body;
  std::optional<std::string> sound;
  std::optional<std::string> icon;  // carried, never shown
  std::optional<std::string> app_id;
};

// The title (the product name when absent, an empty title kept), body, sound and icon of a
// request; no app id yet.
ToastRequest toast_request_from(const NotificationRequest& request, std::string_view product_name);

// Windows PowerShell's application user model id, under which a toast without an app id shows.
inline constexpr std::string_view kPowerShellAppId =
    "{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\WindowsPowerShell\\v1.0\\powershell.exe";

// The app id for an executable in `executable_folder`: none for a development build (a folder
// ending, case-sensitively, in \target\debug or \target\release), else `identifier`.
std::optional<std::string> toast_app_id(std::string_view executable_folder,
                                        std::string_view identifier);

// How a sound name plays: the whole text, case-sensitive.
enum class ToastSound {
  Silent,   // no name, or a name the table lacks
  Default,  // the system's default sound
  Event,    // IM, Mail, Reminder, SMS
  Looping,  // Alarm, Alarm2..Alarm10, Call, Call2..Call10 (played once)
};
ToastSound classify_sound(const std::optional<std::string>& sound);

// The toast's audio element; empty for the default sound.
std::string audio_element(const std::optional<std::string>& sound);

// "ToastGeneric" from Windows 10 on (major version above 6), else "ToastText04".
std::string_view binding_template(std::uint32_t major_version);

// Replaces the five XML special characters with their entities; everything else stays.
std::string escape_xml(std::string_view text);

// The eleven-line toast document, lines joined by a line feed, none after the last.
std::string render_toast_xml(const ToastRequest& toast, std::string_view binding);

}  // namespace tarnwell::notification
