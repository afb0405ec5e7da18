// The fixed names of the bridge's wire format, the same in the page scripts and on the native side.
#pragma once

#include <string_view>

namespace tarnwell::bridge {

inline constexpr std::string_view kCallbackIdHeader = "Bridge-Callback-Id";
inline constexpr std::string_view kErrorIdHeader = "Bridge-Error-Id";
inline constexpr std::string_view kCallKeyHeader = "Bridge-Call-Key";
inline constexpr std::string_view kReplyStatusHeader = "Bridge-Reply-Status";
inline constexpr std::string_view kChannelIdHeader = "Bridge-Channel-Id";

inline constexpr std::string_view kCallKeyField = "__bridgeKey";
inline constexpr std::string_view kPageInternals = "window.__TARNWELL_INTERNALS__";

// The custom scheme of the call endpoint.
inline constexpr std::string_view kCallEndpointProtocol = "ipc";

inline constexpr std::string_view kChannelGroup = "__bridge_channel__";
inline constexpr std::string_view kChannelFetchCommandName = "fetch";
inline constexpr std::string_view kChannelFetchCommand = "plugin:__bridge_channel__|fetch";
inline constexpr std::string_view kChannelArgumentPrefix = "__CHANNEL__:";

}  // namespace tarnwell::bridge
