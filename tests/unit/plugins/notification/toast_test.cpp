// The toast's text rules: the Windows XML, audio, template and app id, and the freedesktop form.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "plugins/notification/desktop_notification.h"
#include "plugins/notification/toast.h"

namespace tarnwell::notification {
namespace {

// Splits at every line feed and keeps empty pieces, so text with k line feeds gives k+1 lines;
// "a\n" gives {"a", ""}.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('\n', start);
    // When no line feed is left, end is npos, end - start wraps to a huge count, and substr clamps
    // it to the rest of the text.
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

// Builds a toast with only the title and sound set, leaving every other field default.
ToastRequest toast_titled(std::string title, std::optional<std::string> sound = std::nullopt) {
  ToastRequest toast;
  toast.title_line = std::move(title);
  toast.sound = std::move(sound);
  return toast;
}

// The exact whitespace is part of the expected output. With no sound, line nine is the silent
// audio element.
TEST(ToastXml, HiIsTheElevenLineDocument) {
  const std::string expected =
      "<toast duration=\"short\" >\n"
      "                <visual>\n"
      "                    <binding template=\"ToastGeneric\">\n"
      "                        \n"
      "                        <text id=\"1\">Hi</text><text id=\"2\"></text><text "
      "id=\"3\"></text>\n"
      "                        \n"
      "                    </binding>\n"
      "                </visual>\n"
      "                <audio silent=\"true\" />\n"
      "                \n"
      "            </toast>";
  EXPECT_EQ(render_toast_xml(toast_titled("Hi"), "ToastGeneric"), expected);
}

TEST(ToastXml, FifthLineEscapesTitleAndBody) {
  struct Case {
    std::string title, body, fifth;
  };
  // The characters <, >, &, ' and " are escaped, while line feeds, tabs, trailing spaces and
  // non-ASCII text pass through unchanged. The title goes into text 1, the body into text 3, and
  // text 2 stays empty here.
  const std::vector<Case> cases = {
      {"Tarnwell", "", R"(<text id="1">Tarnwell</text><text id="2"></text><text id="3"></text>)"},
      {"<b> & 'x'", "\"q\"",
       R"(<text id="1">&lt;b&gt; &amp; &apos;x&apos;</text><text id="2"></text><text id="3">&quot;q&quot;</text>)"},
      {"two\nlines", "tab\there  ",
       "<text id=\"1\">two\nlines</text><text id=\"2\"></text><text id=\"3\">tab\there  </text>"},
      {"Grüße ✓", "", R"(<text id="1">Grüße ✓</text><text id="2"></text><text id="3"></text>)"},
  };
  for (const Case& c : cases) {
    ToastRequest toast = toast_titled(c.title);
    toast.body = c.body;
    const std::string xml = render_toast_xml(toast, "ToastGeneric");
    // A line break inside the texts moves the fifth line's end; find it from the fourth line on.
    const std::string slot(24, ' ');
    const std::size_t start = xml.find(slot + "<text id=\"1\">");
    ASSERT_NE(start, std::string::npos) << c.title;
    EXPECT_EQ(xml.substr(start, slot.size() + c.fifth.size()), slot + c.fifth) << c.title;
  }
}

TEST(ToastXml, NinthLineIsTheAudioElementOfEverySound) {
  struct Case {
    std::optional<std::string> sound;
    std::string audio;
    std::optional<std::string> freedesktop;  // the sound-name hint on Linux
    bool suppressed;
  };
  // The sound names are matched by exact case, so "default" and "im" are treated as unknown. Every
  // unknown or empty name gives the silent element, no freedesktop hint and a suppressed sound.
  // "Default" leaves the audio line empty and is not suppressed.
  const std::string silent = R"(<audio silent="true" />)";
  std::vector<Case> cases = {
      {std::nullopt, silent, std::nullopt, true},
      {"Default", "", std::nullopt, false},
      {"default", silent, std::nullopt, true},
      {"Ping", silent, std::nullopt, true},
      {"", silent, std::nullopt, true},
      {"Call1", silent, std::nullopt, true},
      {"Alarm11", silent, std::nullopt, true},
      {"im", silent, std::nullopt, true},
      {"IM", R"(<audio src="ms-winsoundevent:Notification.IM" />)", "message-new-instant", false},
      {"SMS", R"(<audio src="ms-winsoundevent:Notification.SMS" />)", "message-new-instant", false},
      {"Mail", R"(<audio src="ms-winsoundevent:Notification.Mail" />)", "message-new-email", false},
      {"Reminder", R"(<audio src="ms-winsoundevent:Notification.Reminder" />)",
       "alarm-clock-elapsed", false},
  };
  // "Alarm" and "Call", bare or followed by 2 to 10, map to looping sounds; "Alarm11" and "Call1"
  // in the table above fall outside that range and stay silent.
  for (std::string stem : {"Alarm", "Call"}) {
    const std::string theme = stem == "Alarm" ? "alarm-clock-elapsed" : "phone-incoming-call";
    for (std::string suffix : {"", "2", "3", "4", "5", "6", "7", "8", "9", "10"}) {
      const std::string name = stem + suffix;
      cases.push_back({name, "<audio src=\"ms-winsoundevent:Notification.Looping." + name + "\" />",
                       theme, false});
    }
  }
  for (const Case& c : cases) {
    const std::string label = c.sound.value_or("(absent)");
    const auto lines = lines_of(render_toast_xml(toast_titled("t", c.sound), "ToastGeneric"));
    // Every toast has eleven lines whatever its sound, so the audio element is always lines[8].
    ASSERT_EQ(lines.size(), 11U) << label;
    EXPECT_EQ(lines[8], std::string(16, ' ') + c.audio) << label;

    ToastRequest toast = toast_titled("t", c.sound);
    platform::DesktopNotification desktop = desktop_notification_from(toast, "Tarnwell", "io.x");
    EXPECT_EQ(desktop.sound_name, c.freedesktop) << label;
    EXPECT_EQ(desktop.suppress_sound, c.suppressed) << label;
  }
}

// Versions 5 and 6 give the older ToastText04 template, while 7 and 10 give ToastGeneric, and the
// chosen name appears on line three of the XML.
TEST(ToastXml, BindingTemplateFollowsTheMajorVersion) {
  EXPECT_EQ(binding_template(6), "ToastText04");
  EXPECT_EQ(binding_template(5), "ToastText04");
  EXPECT_EQ(binding_template(7), "ToastGeneric");
  EXPECT_EQ(binding_template(10), "ToastGeneric");
  const auto lines = lines_of(render_toast_xml(toast_titled("t"), binding_template(6)));
  EXPECT_EQ(lines[2], std::string(20, ' ') + R"(<binding template="ToastText04">)");
}

TEST(ToastAppId, DevelopmentFoldersShowUnderPowerShell) {
  struct Case {
    std::string folder;
    bool has_id;
  };
  // The id is withheld only when the folder ends in lowercase "\target\release" or "\target\debug"
  // exactly. A different case, a trailing backslash, a missing separator before "target", or
  // forward slashes all keep the id.
  const std::vector<Case> cases = {
      {R"(C:\src\tarnwell\target\release)", false}, {R"(C:\src\tarnwell\target\debug)", false},
      {R"(C:\src\tarnwell\Target\Release)", true},  {R"(C:\src\tarnwell\TARGET\DEBUG)", true},
      {R"(C:\src\tarnwell\target\release\)", true}, {R"(C:\src\tarnwelltarget\release)", true},
      {R"(C:\Program Files\Tarnwell)", true},       {"/src/tarnwell/target/release", true},
  };
  for (const Case& c : cases) {
    const auto id = toast_app_id(c.folder, "io.tarnwell.app");
    EXPECT_EQ(id.has_value(), c.has_id) << c.folder;
    if (id) {
      EXPECT_EQ(*id, "io.tarnwell.app");
    }
  }
  EXPECT_EQ(kPowerShellAppId.size(), 76U);
}

// The product name is used only when title is absent; an empty title stays empty.
TEST(ToastRequestFrom, TitleFallsBackToTheProductNameOnlyWhenAbsent) {
  NotificationRequest request;
  EXPECT_EQ(toast_request_from(request, "Tarnwell").title_line, "Tarnwell");
  request.title = "";
  EXPECT_EQ(toast_request_from(request, "Tarnwell").title_line, "");
  request.title = "Hi";
  request.body = "text";
  request.sound = "IM";
  request.icon = "icon.png";
  const ToastRequest toast = toast_request_from(request, "Tarnwell");
  EXPECT_EQ(toast.title_line, "Hi");
  EXPECT_EQ(toast.second_line, "");
  EXPECT_EQ(toast.body, "text");
  EXPECT_EQ(toast.sound, "IM");
  EXPECT_EQ(toast.icon, "icon.png");
  // toast_request_from leaves second_line empty and sets no app id.
  EXPECT_FALSE(toast.app_id.has_value());
}

// The freedesktop form copies the texts raw, with no XML escaping of markup, quotes or line
// breaks.
TEST(DesktopNotificationFrom, CarriesTheSenderAndTheTexts) {
  ToastRequest toast = toast_titled("<b>Hi</b> & 'you'");
  toast.body = "line\nbreak";
  const platform::DesktopNotification desktop =
      desktop_notification_from(toast, "Tarnwell", "io.tarnwell.app");
  EXPECT_EQ(desktop.app_name, "Tarnwell");
  EXPECT_EQ(desktop.summary, "<b>Hi</b> & 'you'");
  EXPECT_EQ(desktop.body, "line\nbreak");
  EXPECT_EQ(desktop.desktop_entry, "io.tarnwell.app");
}

}  // namespace
}  // namespace tarnwell::notification
