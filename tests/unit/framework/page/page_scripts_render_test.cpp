/*
 * Tests the page script renderer: token replacement, the sender script carrying a call key as a
 * string literal, the metadata script writing labels as JSON strings, and the initialisation
 * script placing its pieces in a fixed order inside one function scope. Options switch prototype
 * freezing on and fill in the protocol URL parts; no placeholder token may remain in the output.
 */
#include <gtest/gtest.h>

#include "framework/page/page_scripts.h"

namespace tarnwell::page {
namespace {

// Substring test used by every check below.
bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

TEST(PageScripts, ReplaceAllReplacesEveryTokenAndOnlyThem) {
  EXPECT_EQ(replace_all("a_X_b_X_", "_X_", "yy"), "ayybyy");
  EXPECT_EQ(replace_all("none", "_X_", "yy"), "none");
  // A replacement that itself contains the token is not scanned again, so replacing once gives
  // "_X__X_".
  EXPECT_EQ(replace_all("_X_", "_X_", "_X__X_"), "_X__X_");
}

TEST(PageScripts, SenderHoldsTheKeyAsALiteralAndTheEncoder) {
  const std::string sender = render_sender_script("0123456789abcdefghij");
  EXPECT_TRUE(contains(sender, "const callKey = \"0123456789abcdefghij\""));
  EXPECT_TRUE(contains(sender, "const encodeBody = function encodeBody(value)"));
  // No template or raw placeholder may survive rendering.
  EXPECT_FALSE(contains(sender, "__TEMPLATE_"));
  EXPECT_FALSE(contains(sender, "__RAW_"));
}

TEST(PageScripts, MetadataWritesLabelsAsJsonStrings) {
  // The second label holds a quote, a closing script tag and a U+2028 line separator.
  const std::string metadata = render_metadata_script("main", "a\"b</script>\u2028");
  EXPECT_TRUE(contains(metadata, R"(currentWindow: { label: "main" })"));
  EXPECT_TRUE(contains(metadata, R"(currentWebview: { label: "a\"b</script>\u2028" })"));
}

TEST(PageScripts, InitialisationRunsItsPiecesInOneScope) {
  InitialisationValues values;
  // Default values leave prototype freezing off.
  const std::string off = render_initialisation_script(values);
  EXPECT_FALSE(contains(off, "Object.freeze(Object.prototype)"));
  const auto pattern = off.find("bridgePattern");
  const auto dispatcher = off.find("'ipc'");
  const auto core = off.find("class CallbackRegistry");
  const auto events = off.find("__internal_unstable_listeners_function_id__");
  // The pieces must appear in this order: bridge pattern, dispatcher, callback core, then event
  // listeners.
  EXPECT_LT(pattern, dispatcher);
  EXPECT_LT(dispatcher, core);
  EXPECT_LT(core, events);
  // rfind at position 0 tests that the script begins with the opening of a function wrapper.
  EXPECT_EQ(off.rfind(";(function () {\n", 0), 0u);

  values.freeze_object_prototype = true;
  values.core.protocol_url_before_name = "http://";
  values.core.protocol_url_after_name = ".localhost/";
  const std::string on = render_initialisation_script(values);
  EXPECT_TRUE(contains(on, "Object.freeze(Object.prototype)"));
  EXPECT_TRUE(contains(on, "const protocolUrlBeforeName = \"http://\""));
  EXPECT_TRUE(contains(on, "const protocolUrlAfterName = \".localhost/\""));
  EXPECT_FALSE(contains(on, "__TEMPLATE_"));
}

}  // namespace
}  // namespace tarnwell::page
