/*
 * Table-driven tests of the event-target rules: which emitted target reaches which listener
 * target, which listeners receive window-level and web-view-level events for the label "main", and
 * how targets convert to and from JSON. They also check which event names pass the character rule.
 * Small factory helpers build each target kind so the tables read as plain pairs.
 */
#include "framework/bridge/event_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwell::bridge {
namespace {

using Kind = EventTarget::Kind;

// Any and App carry an empty label; parsing App drops any given label, so it compares equal to
// app().
EventTarget any() { return {Kind::Any, ""}; }
EventTarget app() { return {Kind::App, ""}; }
EventTarget any_label(std::string label) { return {Kind::AnyLabel, std::move(label)}; }
EventTarget window(std::string label) { return {Kind::Window, std::move(label)}; }
EventTarget webview(std::string label) { return {Kind::Webview, std::move(label)}; }
EventTarget webview_window(std::string label) { return {Kind::WebviewWindow, std::move(label)}; }

// One row: the target an emit names, a listener's target, and whether the emit reaches it.
struct MatchCase {
  EventTarget emitted;
  EventTarget listener;
  bool reaches;
};

TEST(EventTargets, EmitToReachesTheListenersOfTheMatchingTable) {
  // Labels match case-sensitively, so "main" does not reach "Main".
  const std::vector<MatchCase> cases{
      // Any on either side reaches everything.
      {any(), window("main"), true},
      {any(), app(), true},
      {window("main"), any(), true},
      {app(), any(), true},
      // A bare label reaches every labelled kind with that label.
      {any_label("main"), any_label("main"), true},
      {any_label("main"), window("main"), true},
      {any_label("main"), webview("main"), true},
      {any_label("main"), webview_window("main"), true},
      {any_label("main"), window("other"), false},
      {any_label("main"), app(), false},
      // A kind reaches its own kind and the bare label, with the same label.
      {window("main"), window("main"), true},
      {window("main"), any_label("main"), true},
      {window("main"), webview("main"), false},
      {window("main"), webview_window("main"), false},
      {window("main"), window("Main"), false},
      {webview("main"), webview("main"), true},
      {webview("main"), any_label("main"), true},
      {webview("main"), window("main"), false},
      {webview_window("main"), webview_window("main"), true},
      {webview_window("main"), any_label("main"), true},
      {webview_window("main"), webview("main"), false},
      // App reaches App only.
      {app(), app(), true},
      {app(), any_label("main"), false},
      {app(), window("main"), false},
  };
  for (const MatchCase& c : cases) {
    // Streaming both targets as JSON into the failure message identifies the failing row.
    EXPECT_EQ(emitted_target_reaches(c.emitted, c.listener), c.reaches)
        << to_json(c.emitted) << " -> " << to_json(c.listener);
  }
}

TEST(EventTargets, WindowEventsReachTheWindowAndFileDragsTheWebView) {
  struct Case {
    EventTarget listener;
    bool window_event;
    bool webview_event;
  };
  // A WebviewWindow listener receives both kinds of event, while an AnyLabel or App listener
  // receives neither, unlike the emit table where AnyLabel matches labelled kinds.
  const std::vector<Case> cases{
      {any(), true, true},
      {window("main"), true, false},
      {webview("main"), false, true},
      {webview_window("main"), true, true},
      {any_label("main"), false, false},
      {app(), false, false},
      {window("other"), false, false},
      {webview("other"), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(window_event_reaches("main", c.listener), c.window_event) << to_json(c.listener);
    EXPECT_EQ(webview_event_reaches("main", c.listener), c.webview_event) << to_json(c.listener);
  }
}

TEST(EventTargets, ParsesTheKindsAndTheirLabels) {
  // Any needs no label, but Window without one is refused, as are the unknown kind "Tab" and a
  // bare string.
  EXPECT_EQ(*parse_event_target(nlohmann::json{{"kind", "Any"}}), any());
  EXPECT_EQ(*parse_event_target(nlohmann::json{{"kind", "App"}, {"label", "x"}}), app());
  EXPECT_EQ(*parse_event_target(nlohmann::json{{"kind", "WebviewWindow"}, {"label", "main"}}),
            webview_window("main"));
  EXPECT_FALSE(parse_event_target(nlohmann::json{{"kind", "Window"}}));
  EXPECT_FALSE(parse_event_target(nlohmann::json{{"kind", "Tab"}, {"label", "main"}}));
  EXPECT_FALSE(parse_event_target(nlohmann::json("Any")));
  EXPECT_EQ(to_json(window("main")), (nlohmann::json{{"kind", "Window"}, {"label", "main"}}));
  // Any serializes with no label member; labelled kinds write both members.
  EXPECT_EQ(to_json(any()), (nlohmann::json{{"kind", "Any"}}));
}

TEST(EventNames, LettersDigitsAndFourMarksPass) {
  struct Case {
    std::string name;
    bool valid;
  };
  // The empty name passes. Letters and digits from any script pass along with '-', '/', ':' and
  // '_'. Spaces, quotes, separators, dots, symbols, emoji, NUL and bytes that are not UTF-8 fail.
  const std::vector<Case> cases{
      {"", true},
      {"tarnwell://close-requested", true},
      {"a-b/c:d_e09", true},
      {"\u00aa", true},              // the first letter above U+00A9
      {"\u00e9t\u00e9", true},       // Latin letters
      {"\u0436\u4e2d\u0905", true},  // Cyrillic, Han, Devanagari
      {"\u0663\u0967", true},        // Arabic-Indic and Devanagari digits
      {"\u00b2\u2167", true},        // other and letter numbers
      {"has space", false},
      {"quote'", false},
      {"double\"", false},
      {"back\\slash", false},
      {"line\u2028separator", false},
      {"new\nline", false},
      {"dot.", false},
      {"\u00a9", false},  // a symbol
      {"emoji\U0001F600", false},
      {std::string("nul\0", 4), false},
      {"\xff\xfe", false},  // not UTF-8
  };
  for (const Case& c : cases) {
    // The name is streamed so a failing row shows which input it was.
    EXPECT_EQ(is_valid_event_name(c.name), c.valid) << c.name;
  }
}

}  // namespace
}  // namespace tarnwell::bridge
