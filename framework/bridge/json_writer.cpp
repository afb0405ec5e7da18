#include "framework/bridge/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include <simdjson.h>

namespace tarnwell::bridge {
namespace {

using Json = nlohmann::json;

void write_number(std::string& out, auto number) {
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, number);
  out.append(digits, written.ptr);
}

void write_float(std::string& out, double number) {
  if (!std::isfinite(number)) {
    out += "null";
    return;
  }
  // The JSON library's own shortest form ("1.5", "3.0", "1e+16"), so the text stays its text.
  char digits[64];
  char* end = nlohmann::detail::to_chars(digits, digits + sizeof digits, number);
  out.append(digits, static_cast<std::size_t>(end - digits));
}

void write_escaped(std::string& out, const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += kHex[(c >> 4) & 0xf];
          out += kHex[c & 0xf];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void write_string(std::string& out, const std::string& text) {
  bool needs_escape = false;
  bool ascii = true;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    needs_escape |= byte < 0x20 || c == '"' || c == '\\';
    ascii &= byte < 0x80;
  }
  if (!ascii && !simdjson::validate_utf8(text.data(), text.size())) {
    // The library's own replacement of ill-formed sequences, for the rare string that has them.
    out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    return;
  }
  if (needs_escape) {
    write_escaped(out, text);
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

// Writes a value that is not an array or an object.
void write_scalar(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      out += "null";
      break;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      break;
    case Json::value_t::string:
      write_string(out, value.get_ref<const std::string&>());
      break;
    case Json::value_t::number_integer:
      write_number(out, value.get<std::int64_t>());
      break;
    case Json::value_t::number_unsigned:
      write_number(out, value.get<std::uint64_t>());
      break;
    case Json::value_t::number_float:
      write_float(out, value.get<double>());
      break;
    default:  // binary and discarded values, which calls never carry: the library writes them
      out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
      break;
  }
}

// One open array or object: where its walk stands.
struct OpenContainer {
  bool is_object;
  bool first = true;
  Json::object_t::const_iterator next_member;
  Json::object_t::const_iterator end_member;
  Json::array_t::const_iterator next_item;
  Json::array_t::const_iterator end_item;
};

}  // namespace

std::optional<std::string> write_json(const nlohmann::json& value, std::size_t max_depth) {
  std::string out;
  std::vector<OpenContainer> open;
  // Writes `item`, or opens it; false when that would nest too deep.
  auto enter = [&out, &open, max_depth](const Json& item) {
    if (item.is_object()) {
      if (open.size() + 1 > max_depth) return false;
      const auto& members = item.get_ref<const Json::object_t&>();
      out += '{';
      open.push_back({true, true, members.begin(), members.end(), {}, {}});
    } else if (item.is_array()) {
      if (open.size() + 1 > max_depth) return false;
      const auto& items = item.get_ref<const Json::array_t&>();
      out += '[';
      open.push_back({false, true, {}, {}, items.begin(), items.end()});
    } else {
      write_scalar(out, item);
    }
    return true;
  };
  if (!enter(value)) return std::nullopt;
  while (!open.empty()) {
    OpenContainer& top = open.back();
    const bool done =
        top.is_object ? top.next_member == top.end_member : top.next_item == top.end_item;
    if (done) {
      out += top.is_object ? '}' : ']';
      open.pop_back();
      continue;
    }
    if (!top.first) out += ',';
    top.first = false;
    const Json* item = nullptr;
    if (top.is_object) {
      write_string(out, top.next_member->first);
      out += ':';
      item = &top.next_member->second;
      ++top.next_member;
    } else {
      item = &*top.next_item;
      ++top.next_item;
    }
    if (!enter(*item)) return std::nullopt;  // may grow `open`: `top` is not used after this
  }
  return out;
}

}  // namespace tarnwell::bridge
