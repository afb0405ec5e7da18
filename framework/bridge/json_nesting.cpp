#include "framework/bridge/json_nesting.h"

#include <utility>
#include <vector>

namespace tarnwell::bridge {
namespace {

// The deepest nesting of brackets in a JSON text, outside strings; stops counting past the limit.
bool text_within_nesting_limit(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > kMaxJsonNesting) return false;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

std::string nesting_error_text() {
  return "nesting deeper than " + std::to_string(kMaxJsonNesting) + " levels";
}

Result<nlohmann::json> read_bounded_json(std::string_view text) {
  if (!text_within_nesting_limit(text)) {
    return fail(nesting_error_text());
  }
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    return fail(error.what());
  }
}

bool within_nesting_limit(const nlohmann::json& value) {
  std::vector<std::pair<const nlohmann::json*, std::size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    if (!node->is_structured()) continue;
    if (depth + 1 > kMaxJsonNesting) return false;
    for (const nlohmann::json& child : *node) {
      pending.emplace_back(&child, depth + 1);
    }
  }
  return true;
}

std::optional<InvokeReply> too_deep_reply_failure(const InvokeReply& reply) {
  const auto* json = std::get_if<nlohmann::json>(&reply.payload);
  if (json == nullptr || within_nesting_limit(*json)) {
    return std::nullopt;
  }
  return InvokeReply::failure(nlohmann::json(nesting_error_text()));
}

}  // namespace tarnwell::bridge
