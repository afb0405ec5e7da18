/*
 * Pairs ResponseHeaders' optional fields with their header names by position. The name table and
 * the pointer array in configured_headers must list the same fields in the same order.
 */
#include "framework/core/app_config.h"

#include <array>
#include <iterator>

namespace tarnwell {
namespace {

constexpr std::array<std::string_view, 13> kResponseHeaderNames = {
    "Access-Control-Allow-Credentials",
    "Access-Control-Allow-Headers",
    "Access-Control-Allow-Methods",
    "Access-Control-Expose-Headers",
    "Access-Control-Max-Age",
    "Cross-Origin-Embedder-Policy",
    "Cross-Origin-Opener-Policy",
    "Cross-Origin-Resource-Policy",
    "Permission-Policy",
    "Service-Worker-Allowed",
    "Timing-Allow-Origin",
    "X-Content-Type-Options",
    "Tarnwell-Custom-Header",
};

}  // namespace

// The span views the static array, so it stays valid for the whole program.
std::span<const std::string_view> response_header_names() { return kResponseHeaderNames; }

std::vector<std::pair<std::string_view, std::string>> configured_headers(
    const ResponseHeaders& headers) {
  const std::optional<std::string>* values[] = {
      &headers.access_control_allow_credentials,
      &headers.access_control_allow_headers,
      &headers.access_control_allow_methods,
      &headers.access_control_expose_headers,
      &headers.access_control_max_age,
      &headers.cross_origin_embedder_policy,
      &headers.cross_origin_opener_policy,
      &headers.cross_origin_resource_policy,
      &headers.permission_policy,
      &headers.service_worker_allowed,
      &headers.timing_allow_origin,
      &headers.x_content_type_options,
      &headers.custom_header,
  };
  // This checks only that the counts match. Reordering one list alone would silently mislabel
  // values.
  static_assert(std::size(values) == kResponseHeaderNames.size());
  std::vector<std::pair<std::string_view, std::string>> out;
  for (std::size_t i = 0; i < kResponseHeaderNames.size(); ++i) {
    // Unset fields are skipped, while a set but empty value is kept. Example: with only
    // custom_header set, the result is one pair, "Tarnwell-Custom-Header" with its value.
    if (*values[i]) out.emplace_back(kResponseHeaderNames[i], **values[i]);
  }
  return out;
}

}  // namespace tarnwell
