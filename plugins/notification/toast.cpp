/*
 * Builds the Windows toast as plain text. A request's title, body, sound and icon are copied into
 * a ToastRequest; the sound name is classified once by classify_sound, and that class drives both
 * the audio element here and the freedesktop sound name. render_toast_xml escapes the three text
 * lines and lays them into a fixed eleven-line document with per-line indentation.
 */
#include "plugins/notification/toast.h"

#include <array>
#include <utility>

namespace tarnwell::notification {

ToastRequest toast_request_from(const NotificationRequest& request, std::string_view product_name) {
  ToastRequest toast;
  // Only an absent title falls back to the product name; an empty string is kept as given.
  toast.title_line = request.title.value_or(std::string(product_name));
  toast.body = request.body.value_or("");
  toast.sound = request.sound;
  toast.icon = request.icon;
  return toast;
}

std::optional<std::string> toast_app_id(std::string_view executable_folder,
                                        std::string_view identifier) {
  // The comparison is case-sensitive and uses backslashes, so C:\app\target\debug yields no app
  // id, while a forward-slash or upper-case path keeps the identifier.
  if (executable_folder.ends_with("\\target\\debug") ||
      executable_folder.ends_with("\\target\\release")) {
    return std::nullopt;
  }
  return std::string(identifier);
}

ToastSound classify_sound(const std::optional<std::string>& sound) {
  if (!sound) return ToastSound::Silent;
  if (*sound == "Default") return ToastSound::Default;
  // Only the whole string matches: "mail" or "Mail " is Silent.
  for (std::string_view name : {"IM", "Mail", "Reminder", "SMS"}) {
    if (*sound == name) return ToastSound::Event;
  }
  for (std::string_view stem : {"Alarm", "Call"}) {
    if (*sound == stem) return ToastSound::Looping;
    // The numbered forms run from 2 to 10, so Alarm1 and Call11 are not Looping and end up Silent.
    for (int n = 2; n <= 10; ++n) {
      if (*sound == std::string(stem) + std::to_string(n)) return ToastSound::Looping;
    }
  }
  return ToastSound::Silent;
}

std::string audio_element(const std::optional<std::string>& sound) {
  switch (classify_sound(sound)) {
    case ToastSound::Default:
      return "";
    case ToastSound::Event:
      // Event and Looping only arise for a present sound, so the dereference is defined; Mail
      // gives ms-winsoundevent:Notification.Mail and Alarm3 gives Notification.Looping.Alarm3.
      return "<audio src=\"ms-winsoundevent:Notification." + *sound + "\" />";
    case ToastSound::Looping:
      return "<audio src=\"ms-winsoundevent:Notification.Looping." + *sound + "\" />";
    case ToastSound::Silent:
      break;
  }
  return "<audio silent=\"true\" />";
}

std::string_view binding_template(std::uint32_t major_version) {
  return major_version > 6 ? "ToastGeneric" : "ToastText04";
}

std::string escape_xml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '"':
        out += "&quot;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string render_toast_xml(const ToastRequest& toast, std::string_view binding) {
  const std::string texts = "<text id=\"1\">" + escape_xml(toast.title_line) + "</text>" +
                            "<text id=\"2\">" + escape_xml(toast.second_line) + "</text>" +
                            "<text id=\"3\">" + escape_xml(toast.body) + "</text>";
  // The empty lines are the image, progress and actions slots; the space before ">" is the
  // empty scenario slot.
  const std::array<std::pair<std::size_t, std::string>, 11> lines{{
      {0, "<toast duration=\"short\" >"},
      {16, "<visual>"},
      {20, "<binding template=\"" + std::string(binding) + "\">"},
      {24, ""},
      {24, texts},
      {24, ""},
      {20, "</binding>"},
      {16, "</visual>"},
      {16, audio_element(toast.sound)},
      {16, ""},
      {12, "</toast>"},
  }};
  std::string xml;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) xml += '\n';
    // Each line is prefixed by its count of spaces; empty slot lines still get their indent, so
    // the image slot line is 24 spaces.
    xml.append(lines[i].first, ' ');
    xml += lines[i].second;
  }
  return xml;
}

}  // namespace tarnwell::notification
