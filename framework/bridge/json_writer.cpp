#include "framework/bridge/json_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include <simdjson.h>

namespace tarnwell::bridge {
namespace {

using Json = nlohmann::json;

// The text being written. Each write asks for room first and then stores into it: one check of
// the capacity per scalar instead of one per byte, as appending to a std::string does.
class Output {
 public:
  // Room for `size` more bytes at the end; valid until the next call.
  char* room(std::size_t size) {
    if (size > buffer_.size() - used_) grow(size);
    return buffer_.data() + used_;
  }
  // The bytes written into room() up to `end` are part of the text.
  void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }

  void put(char c) {
    *room(1) = c;
    ++used_;
  }
  void put(std::string_view text) {
    std::memcpy(room(text.size()), text.data(), text.size());
    used_ += text.size();
  }

  std::string finish() && {
    buffer_.resize(used_);
    return std::move(buffer_);
  }

 private:
  void grow(std::size_t size) { buffer_.resize(std::max(buffer_.size() * 2, used_ + size)); }

  // Starts empty, so that a short reply ("null", a version text) stays within the string itself.
  std::string buffer_;
  std::size_t used_ = 0;
};

// More than the longest text of an integer or a double.
constexpr std::size_t kNumberRoom = 64;

void write_number(Output& out, auto number) {
  char* at = out.room(kNumberRoom);
  out.commit(std::to_chars(at, at + kNumberRoom, number).ptr);
}

void write_float(Output& out, double number) {
  if (!std::isfinite(number)) {
    out.put("null");
    return;
  }
  // The JSON library's own shortest form ("1.5", "3.0", "1e+16"), so the text stays its text.
  char* at = out.room(kNumberRoom);
  out.commit(nlohmann::detail::to_chars(at, at + kNumberRoom, number));
}

// The bytes a string holds as they are: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return plain;
}();

// Writes the escaped form of `text` without its quotes.
void write_escaped(Output& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // A piece at a time: a byte takes at most six ("\u001f"), so room for the whole of a long
  // string would be six times its size.
  constexpr std::size_t kPiece = 4096;
  for (std::size_t from = 0; from < text.size(); from += kPiece) {
    const std::string_view piece = text.substr(from, kPiece);
    char* at = out.room(piece.size() * 6);
    for (const char c : piece) {
      char named = 0;
      switch (c) {
        case '"':
          named = '"';
          break;
        case '\\':
          named = '\\';
          break;
        case '\b':
          named = 'b';
          break;
        case '\f':
          named = 'f';
          break;
        case '\n':
          named = 'n';
          break;
        case '\r':
          named = 'r';
          break;
        case '\t':
          named = 't';
          break;
        default:
          break;
      }
      if (named != 0) {
        *at++ = '\\';
        *at++ = named;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        at[0] = '\\';
        at[1] = 'u';
        at[2] = '0';
        at[3] = '0';
        at[4] = kHex[(c >> 4) & 0xf];
        at[5] = kHex[c & 0xf];
        at += 6;
      } else {
        *at++ = c;
      }
    }
    out.commit(at);
  }
}

// Writes `text`, which needs no escapes, in quotes.
void write_quoted(Output& out, std::string_view text) {
  char* at = out.room(text.size() + 2);
  *at++ = '"';
  std::memcpy(at, text.data(), text.size());
  at += text.size();
  *at++ = '"';
  out.commit(at);
}

void write_string(Output& out, std::string_view text) {
  std::size_t plain = 0;
  while (plain < text.size() && kPlainBytes[static_cast<unsigned char>(text[plain])]) ++plain;
  if (plain == text.size()) {  // most keys and strings
    write_quoted(out, text);
    return;
  }
  bool needs_escape = false;
  bool ascii = true;
  for (const char c : text.substr(plain)) {
    const auto byte = static_cast<unsigned char>(c);
    needs_escape |= byte < 0x20 || c == '"' || c == '\\';
    ascii &= byte < 0x80;
  }
  if (!ascii && !simdjson::validate_utf8(text.data(), text.size())) {
    // The library's own replacement of ill-formed sequences, for the rare string that has them.
    out.put(Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace));
    return;
  }
  if (!needs_escape) {
    write_quoted(out, text);
    return;
  }
  out.put('"');
  write_escaped(out, text);
  out.put('"');
}

// Writes a value that is not an array or an object.
void write_scalar(Output& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      out.put("null");
      break;
    case Json::value_t::boolean:
      out.put(*value.get_ptr<const Json::boolean_t*>() ? std::string_view("true")
                                                       : std::string_view("false"));
      break;
    case Json::value_t::string:
      write_string(out, *value.get_ptr<const Json::string_t*>());
      break;
    case Json::value_t::number_integer:
      write_number(out, *value.get_ptr<const Json::number_integer_t*>());
      break;
    case Json::value_t::number_unsigned:
      write_number(out, *value.get_ptr<const Json::number_unsigned_t*>());
      break;
    case Json::value_t::number_float:
      write_float(out, *value.get_ptr<const Json::number_float_t*>());
      break;
    default:  // binary and discarded values, which calls never carry: the library writes them
      out.put(value.dump(-1, ' ', false, Json::error_handler_t::replace));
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
  Output out;
  std::vector<OpenContainer> open;
  // Writes `item`, or opens it; false when that would nest too deep.
  auto enter = [&out, &open, max_depth](const Json& item) {
    if (item.is_object()) {
      if (open.size() + 1 > max_depth) return false;
      const auto& members = item.get_ref<const Json::object_t&>();
      out.put('{');
      open.push_back({true, true, members.begin(), members.end(), {}, {}});
    } else if (item.is_array()) {
      if (open.size() + 1 > max_depth) return false;
      const auto& items = item.get_ref<const Json::array_t&>();
      out.put('[');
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
      out.put(top.is_object ? '}' : ']');
      open.pop_back();
      continue;
    }
    if (!top.first) out.put(',');
    top.first = false;
    const Json* item = nullptr;
    if (top.is_object) {
      write_string(out, top.next_member->first);
      out.put(':');
      item = &top.next_member->second;
      ++top.next_member;
    } else {
      item = &*top.next_item;
      ++top.next_item;
    }
    if (!enter(*item)) return std::nullopt;  // may grow `open`: `top` is not used after this
  }
  return std::move(out).finish();
}

}  // namespace tarnwell::bridge
