/*
 * Tests the bridge's text helpers: mime_essence reduces a Content-Type value to its lower-cased
 * type/subtype, and split_command_key splits a command key into group and command.
 */
#include <gtest/gtest.h>

#include "framework/bridge/admission.h"
#include "framework/bridge/http_text.h"

namespace tarnwell::bridge {
namespace {

TEST(MimeEssence, ParsesTypeAndSubtype) {
  EXPECT_EQ(mime_essence("Application/JSON;charset=utf-8"), "application/json");
  // Whitespace before the ';' is dropped, while a missing type or subtype, or a space inside one,
  // gives nullopt.
  EXPECT_EQ(mime_essence("text/plain ; x"), "text/plain");
  EXPECT_EQ(mime_essence("text"), std::nullopt);
  EXPECT_EQ(mime_essence("/plain"), std::nullopt);
  EXPECT_EQ(mime_essence("te xt/plain"), std::nullopt);
  EXPECT_EQ(mime_essence(""), std::nullopt);
}

TEST(CommandKey, SplitsGroupCallsAtTheBars) {
  struct Row {
    std::string key;
    bool group_call;
    std::string group, command;
  };
  // Only the exact prefix "plugin:" makes a group call, and the command stops at a second bar.
  const std::vector<Row> rows = {
      {"plugin:window|title", true, "window", "title"},
      {"plugin:window|title|x", true, "window", "title"},
      {"plugin:", true, "", ""},
      {"plugin:window", true, "window", ""},
      {"plugin:|x", true, "", "x"},
      {"toolkit_version", false, "", "toolkit_version"},
      {"plugin", false, "", "plugin"},
      {"Plugin:window|title", false, "", "Plugin:window|title"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    CommandKeyParts parts = split_command_key(row.key);
    EXPECT_EQ(parts.group_call, row.group_call);
    EXPECT_EQ(parts.group, row.group);
    EXPECT_EQ(parts.command, row.command);
  }
}

}  // namespace
}  // namespace tarnwell::bridge
