#include "framework/bridge/json_nesting.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <simdjson.h>

namespace tarnwell::bridge {
namespace {

using Json = nlohmann::json;
namespace dom = simdjson::dom;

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

// The careful reader, for texts the fast one refuses: it reads what the fast one leaves out
// (integers beyond 64 bits, a byte order mark) and its messages say where the text went wrong.
Result<Json> read_carefully(std::string_view text) {
  if (!text_within_nesting_limit(text)) {
    return fail(nesting_error_text());
  }
  try {
    return Json::parse(text);
  } catch (const Json::exception& error) {
    return fail(error.what());
  }
}

// Bodies up to this size reuse one parser per thread; larger ones get a parser of their own, so
// that a thread does not keep the index of its largest call for the rest of its life.
constexpr std::size_t kReusedParserCapacity = 256 * 1024;

Json scalar_of(dom::element element) {
  switch (element.type()) {
    case dom::element_type::INT64: {
      // Non-negative integers are unsigned numbers, as the call's id fields expect.
      const std::int64_t value = element.get_int64().value_unsafe();
      return value >= 0 ? Json(static_cast<std::uint64_t>(value)) : Json(value);
    }
    case dom::element_type::UINT64:
      return Json(element.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE:
      return Json(element.get_double().value_unsafe());
    case dom::element_type::STRING:
      return Json(std::string(element.get_string().value_unsafe()));
    case dom::element_type::BOOL:
      return Json(element.get_bool().value_unsafe());
    case dom::element_type::NULL_VALUE:
    case dom::element_type::ARRAY:
    case dom::element_type::OBJECT:
      break;
  }
  return Json(nullptr);
}

// One open array or object of the document and the value it is copied into.
struct OpenContainer {
  Json* target;
  bool is_object;
  dom::array::iterator next_item;
  dom::array::iterator end_item;
  dom::object::iterator next_member;
  dom::object::iterator end_member;
};

// Copies the parsed document into a JSON value with an explicit stack (its depth is bounded by
// the reader, but the copy does not lean on that). Of repeated keys the last one counts.
Json to_json(dom::element root) {
  Json result;
  std::vector<OpenContainer> open;
  auto enter = [&open](dom::element element, Json& target) {
    if (element.is_array()) {
      const dom::array items = element.get_array().value_unsafe();
      target = Json::array();
      target.get_ref<Json::array_t&>().reserve(items.size());
      open.push_back({&target, false, items.begin(), items.end(), {}, {}});
    } else if (element.is_object()) {
      const dom::object members = element.get_object().value_unsafe();
      target = Json::object();
      open.push_back({&target, true, {}, {}, members.begin(), members.end()});
    } else {
      target = scalar_of(element);
    }
  };
  enter(root, result);
  while (!open.empty()) {
    OpenContainer& top = open.back();
    if (top.is_object) {
      if (!(top.next_member != top.end_member)) {
        open.pop_back();
        continue;
      }
      const dom::key_value_pair member = *top.next_member;
      ++top.next_member;
      Json& slot = (*top.target)[std::string(member.key)];
      enter(member.value, slot);  // may grow `open`: `top` is not used after this
    } else {
      if (!(top.next_item != top.end_item)) {
        open.pop_back();
        continue;
      }
      const dom::element item = *top.next_item;
      ++top.next_item;
      auto& items = top.target->get_ref<Json::array_t&>();
      items.emplace_back();
      enter(item, items.back());
    }
  }
  return result;
}

// Whether the text may hold the integer -0, which the JSON library reads as a signed number and
// the fast reader cannot tell from 0. "-0." and "-0e" begin floating-point numbers, read alike;
// "-0" and a digit is no number (text such as a date in a string).
bool may_hold_negative_zero(std::string_view text) {
  for (std::size_t at = text.find("-0"); at != std::string_view::npos;
       at = text.find("-0", at + 2)) {
    const char next = at + 2 < text.size() ? text[at + 2] : ' ';
    if (next != '.' && next != 'e' && next != 'E' && (next < '0' || next > '9')) return true;
  }
  return false;
}

// The thread's parser, set to the nesting limit; none when it could not get its first buffers.
dom::parser* reused_parser() {
  thread_local dom::parser parser;
  thread_local const bool ready = parser.allocate(4096, kMaxJsonNesting) == simdjson::SUCCESS;
  return ready ? &parser : nullptr;
}

}  // namespace

std::string nesting_error_text() {
  return "nesting deeper than " + std::to_string(kMaxJsonNesting) + " levels";
}

Result<nlohmann::json> read_bounded_json(std::string_view text) {
  if (may_hold_negative_zero(text)) {
    return read_carefully(text);
  }
  std::optional<dom::parser> own;
  dom::parser* parser = text.size() > kReusedParserCapacity ? nullptr : reused_parser();
  if (parser == nullptr) {
    own.emplace();
    if (own->allocate(text.size(), kMaxJsonNesting) != simdjson::SUCCESS) {
      return read_carefully(text);
    }
    parser = &*own;
  }
  dom::element root;
  const simdjson::error_code code = parser->parse(text.data(), text.size()).get(root);
  if (code == simdjson::DEPTH_ERROR) {
    return fail(nesting_error_text());
  }
  if (code != simdjson::SUCCESS) {
    return read_carefully(text);
  }
  return to_json(root);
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
