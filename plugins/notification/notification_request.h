// What a page asks for when it raises a notification: the "options" member of a notify call. Only
// title, body, sound and icon reach the desktop; the other members are read so that a page sending
// them gets the same answer everywhere, and then left alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/core/result.h"

namespace tarnwell::notification {

struct NotificationRequest {
  std::optional<std::int32_t> id;
  std::optional<std::string> channel_id;
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::optional<nlohmann::json> schedule;
  std::optional<std::string> large_body;
  std::optional<std::string> summary;
  std::optional<std::string> action_type_id;
  std::optional<std::string> group;
  std::optional<bool> group_summary;
  std::optional<std::string> sound;
  std::optional<nlohmann::json> inbox_lines;
  std::optional<std::string> icon;
  std::optional<std::string> large_icon;
  std::optional<std::string> icon_color;
  std::optional<nlohmann::json> attachments;
  std::optional<nlohmann::json> extra;
  std::optional<bool> ongoing;
  std::optional<bool> auto_cancel;
  std::optional<bool> silent;
};

// Reads a request from its object form (members by name, unknown ones ignored) or its array form
// (the twenty values in the order of the members above, missing trailing ones absent). A null
// value counts as absent. The error is the reason the value is unreadable.
Result<NotificationRequest> read_notification_request(const nlohmann::json& value);

}  // namespace tarnwell::notification
