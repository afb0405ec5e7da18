// The values the window group answers with, and the screen arithmetic of its monitor commands.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/platform/platform.h"

namespace tarnwell::commands::window {

// Answers keep their keys in the order written here, so they are built as ordered JSON.
using Json = nlohmann::ordered_json;

Json position_json(platform::PhysicalPosition position);
Json size_json(platform::PhysicalSize size);
// {"name", "size", "position", "workArea", "scaleFactor"}, in this order.
Json monitor_json(const platform::MonitorInfo& monitor);
// A number when finite, else null.
Json finite_or_null(double value);

// A page's screen coordinate as a 32-bit one: the fraction dropped, values beyond the range held
// at its nearest bound.
std::int32_t screen_coordinate(double value);

// The first monitor whose area holds `point`, or nothing.
std::optional<platform::MonitorInfo> monitor_at(const std::vector<platform::MonitorInfo>& monitors,
                                                platform::PhysicalPosition point);

}  // namespace tarnwell::commands::window
