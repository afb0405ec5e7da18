#include "framework/bridge/json_nesting.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <simdjson.h>

namespace tarnwell::bridge {

std::string nesting_error_text() {
  return "nesting deeper than " + std::to_string(kMaxJsonNesting) + " levels";
}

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

// A parser for `text`: the thread's own for small texts, else `own`, made for it. Null when no
// buffers could be had.
dom::parser* parser_for(std::string_view text, std::optional<dom::parser>& own) {
  if (text.size() <= kReusedParserCapacity) return reused_parser();
  own.emplace();
  return own->allocate(text.size(), kMaxJsonNesting) == simdjson::SUCCESS ? &*own : nullptr;
}

// Reads `text` with the fast reader and hands the document's root to `use`; texts the fast
// reader cannot take as the JSON library would go to the careful reader instead.
template <class Use>
Result<nlohmann::json> read_fast(std::string_view text, Use use) {
  if (may_hold_negative_zero(text)) {
    return read_carefully(text);
  }
  std::optional<dom::parser> own;
  dom::parser* parser = parser_for(text, own);
  if (parser == nullptr) {
    return read_carefully(text);
  }
  dom::element root;
  const simdjson::error_code code = parser->parse(text.data(), text.size()).get(root);
  if (code == simdjson::DEPTH_ERROR) {
    return fail(nesting_error_text());
  }
  if (code != simdjson::SUCCESS) {
    return read_carefully(text);
  }
  return use(root);
}

// Scanning a text the fast reader accepted, so every bracket and quote is where JSON has it.
bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skip_space(std::string_view text, std::size_t at) {
  while (at < text.size() && is_json_space(text[at])) ++at;
  return at;
}

// From the opening quote of a string to just past its closing one. A quote closes the string
// unless an odd number of backslashes stands before it.
std::size_t skip_string(std::string_view text, std::size_t at) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* from = begin + at + 1; from < end;) {
    const auto* quote = static_cast<const char*>(std::memchr(from, '"', end - from));
    if (quote == nullptr) break;
    const char* escapes = quote;
    while (escapes > from && escapes[-1] == '\\') --escapes;
    if ((quote - escapes) % 2 == 0) return static_cast<std::size_t>(quote + 1 - begin);
    from = quote + 1;
  }
  return text.size();
}

// The bytes that end or open something while skipping a value outside its strings.
constexpr std::array<bool, 256> kValueStops = [] {
  std::array<bool, 256> stops{};
  for (const char c : {'"', '[', ']', '{', '}', ',', ' ', '\t', '\n', '\r'}) {
    stops[static_cast<unsigned char>(c)] = true;
  }
  return stops;
}();

// From the first byte of a value to just past it.
std::size_t skip_value(std::string_view text, std::size_t at) {
  std::size_t depth = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (!kValueStops[static_cast<unsigned char>(c)]) {  // digits, letters, colons
      ++at;
      continue;
    }
    if (c == '"') {
      at = skip_string(text, at);
      if (depth == 0) return at;
      continue;
    }
    if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (depth == 0) return at;  // the end of a number or literal that closes its container
      if (--depth == 0) return at + 1;
    } else if (depth == 0) {  // a comma or a space ends a number or literal
      return at;
    }
    ++at;
  }
  return at;
}

// Steps `end` back over JSON space and then over the byte `c`; false when `c` is not there.
bool step_back_over(std::string_view text, std::size_t& end, char c) {
  while (end > 0 && is_json_space(text[end - 1])) --end;
  if (end == 0 || text[end - 1] != c) return false;
  --end;
  return true;
}

// Steps `end` back over JSON space and then over the string `value` written without escapes;
// false when it is not written so there. Such a match is the string's own text: a string written
// with escapes is longer than its value, and an unescaped quote cannot stand inside one.
bool step_back_over_string(std::string_view text, std::size_t& end, std::string_view value) {
  if (value.find_first_of("\"\\") != std::string_view::npos) return false;
  if (!step_back_over(text, end, '"') || end < value.size() + 1) return false;
  if (text.substr(end - value.size(), value.size()) != value) return false;
  end -= value.size();
  return step_back_over(text, end, '"');
}

// The text of member `index` of `members`, the root object of `text`, which the fast reader
// accepted: a span of `text` itself. Its start is found by skipping the members before it (the
// call's few small fields); its end, when every member after it is a string written without
// escapes (the call key), from the end of the text, so that a large payload is not scanned.
// Empty when the text is not laid out as expected.
std::string_view raw_member_text(std::string_view text, const dom::object& members,
                                 std::size_t index) {
  std::size_t at = skip_space(text, 0);
  if (at >= text.size() || text[at] != '{') return {};
  at = skip_space(text, at + 1);
  for (std::size_t skipped = 0; skipped < index; ++skipped) {
    at = skip_space(text, skip_string(text, at)) + 1;  // the key and the colon
    at = skip_space(text, skip_value(text, skip_space(text, at)));
    if (at >= text.size() || text[at] != ',') return {};
    at = skip_space(text, at + 1);
  }
  at = skip_space(text, skip_string(text, at)) + 1;
  const std::size_t start = skip_space(text, at);

  std::size_t end = text.size();
  bool from_the_end = step_back_over(text, end, '}');
  std::vector<dom::key_value_pair> after;
  std::size_t position = 0;
  for (const dom::key_value_pair member : members) {
    if (position++ > index) after.push_back(member);
  }
  for (auto member = after.rbegin(); from_the_end && member != after.rend(); ++member) {
    std::string_view value;
    from_the_end = member->value.get_string().get(value) == simdjson::SUCCESS &&
                   step_back_over_string(text, end, value) && step_back_over(text, end, ':') &&
                   step_back_over_string(text, end, member->key) && step_back_over(text, end, ',');
  }
  if (from_the_end) {
    while (end > start && is_json_space(text[end - 1])) --end;
  } else {
    end = skip_value(text, start);
  }
  return end > start ? text.substr(start, end - start) : std::string_view();
}

// The value of a body that was accepted when it arrived.
nlohmann::json read_accepted_body(std::string_view text) {
  Result<nlohmann::json> value = read_bounded_json(text);
  return value ? std::move(*value) : nlohmann::json();
}

}  // namespace

Result<nlohmann::json> read_bounded_json(std::string_view text) {
  // What every call without arguments sends, read without waking the parser for two bytes.
  if (text == "{}") return Json::object();
  return read_fast(text, [](dom::element root) { return to_json(root); });
}

Result<InvokeBody> read_call_body(std::vector<std::uint8_t> text) {
  const std::string_view view(reinterpret_cast<const char*>(text.data()), text.size());
  if (text.size() < kDeferredBodySize) {
    Result<nlohmann::json> value = read_bounded_json(view);
    if (!value) return value.error();
    return InvokeBody(std::move(*value));
  }
  bool accepted = false;
  Result<nlohmann::json> careful = read_fast(view, [&accepted](dom::element) {
    accepted = true;
    return nlohmann::json();
  });
  if (!careful) return careful.error();
  if (!accepted) return InvokeBody(std::move(*careful));
  return InvokeBody(std::make_shared<const DeferredJson>(std::move(text), &read_accepted_body));
}

Result<ObjectMembers> read_object_members(std::string_view text,
                                          std::span<const std::string_view> names,
                                          std::size_t deferrable) {
  ObjectMembers out;
  out.values.resize(names.size());
  bool read_fast_here = false;
  Result<Json> careful = read_fast(text, [&](dom::element root) {
    read_fast_here = true;
    if (!root.is_object()) return Json();
    out.is_object = true;
    // One walk over the members; of a name that comes again, the last counts.
    struct Found {
      dom::element value;
      std::size_t index = 0;
      bool seen = false;
    };
    std::vector<Found> found(names.size());
    const dom::object members = root.get_object().value_unsafe();
    std::size_t index = 0;
    for (const dom::key_value_pair member : members) {
      for (std::size_t name = 0; name < names.size(); ++name) {
        if (member.key == names[name]) found[name] = {member.value, index, true};
      }
      ++index;
    }
    for (std::size_t name = 0; name < names.size(); ++name) {
      if (!found[name].seen) continue;
      const dom::element value = found[name].value;
      // A scalar or a small text costs no more to build than to keep.
      if (name == deferrable && text.size() >= kDeferredBodySize &&
          (value.is_array() || value.is_object())) {
        std::string_view written = raw_member_text(text, members, found[name].index);
        std::string minified;
        if (written.empty()) {
          minified = simdjson::minify(value);
          written = minified;
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(written.data());
        out.deferred = std::make_shared<const DeferredJson>(
            std::vector<std::uint8_t>(bytes, bytes + written.size()), &read_accepted_body);
      } else {
        out.values[name] = to_json(value);
      }
    }
    return Json();
  });
  if (!careful) return careful.error();
  if (!read_fast_here && careful->is_object()) {
    out.is_object = true;
    for (std::size_t name = 0; name < names.size(); ++name) {
      auto member = careful->find(names[name]);
      if (member != careful->end()) out.values[name] = std::move(*member);
    }
  }
  return out;
}

}  // namespace tarnwell::bridge
