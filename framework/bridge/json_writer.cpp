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

#include "framework/core/async_runtime.h"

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

// One open array or object: where its walk stands. A piece of a container that is written in
// pieces has no brackets of its own.
struct OpenContainer {
  bool is_object = false;
  bool bracketed = true;
  bool first = true;
  Json::object_t::const_iterator next_member;
  Json::object_t::const_iterator end_member;
  Json::array_t::const_iterator next_item;
  Json::array_t::const_iterator end_item;
};

// A large container is written in pieces side by side on several threads: writing a reply of a
// megabyte is mostly waiting for memory at every node, which the pieces do at once. Its size is
// estimated as its count of items times the nodes of its first. Below about 100 kB of text, waking
// the workers costs the writing thread about what the pieces save it.
constexpr std::size_t kPiecesFromNodes = 16384;
constexpr std::size_t kNodesPerPiece = 2048;
constexpr std::size_t kMostPieces = 64;
constexpr std::size_t kSampledNodes = 256;
constexpr std::size_t kRoomAroundPieces = 256;
// Sampling stops after this many nodes in all, so that no shape of value has the writer count
// much more than it writes.
constexpr std::size_t kMostSampledNodes = 4 * kPiecesFromNodes;

// The nodes of `value`, counted up to about `limit`.
std::size_t nodes_up_to(const Json& value, std::size_t limit) {
  std::size_t nodes = 1;
  auto count = [&nodes, limit](const Json& item) {
    if (nodes < limit) nodes += nodes_up_to(item, limit - nodes);
  };
  if (value.is_object()) {
    for (const auto& member : value.get_ref<const Json::object_t&>()) count(member.second);
  } else if (value.is_array()) {
    for (const Json& item : value.get_ref<const Json::array_t&>()) count(item);
  }
  return nodes;
}

// The walk of one value, or of one piece of a container, into its own text.
class Writer {
 public:
  // `depth`: how many containers the text written here stands in; `may_split`: whether large
  // containers are written in pieces (not within a piece: one level of pieces keeps every thread
  // busy).
  Writer(std::size_t max_depth, std::size_t depth, bool may_split)
      : max_depth_(max_depth), depth_(depth), may_split_(may_split) {}

  bool write(const Json& value) { return enter(value) && walk(); }

  // Writes the items of `piece`, a range of an open container, without its brackets.
  bool write_piece(const OpenContainer& piece) {
    open_.push_back(piece);
    return walk();
  }

  std::string finish() && { return std::move(out_).finish(); }

 private:
  // Writes `item`, or opens it; false when that would nest too deep.
  bool enter(const Json& item) {
    if (!item.is_object() && !item.is_array()) {
      write_scalar(out_, item);
      return true;
    }
    const std::size_t depth = depth_ + open_.size() + 1;
    if (depth > max_depth_) return false;
    if (may_split_ && sampled_ < kMostSampledNodes && !item.empty()) {
      const std::size_t sample = nodes_up_to(*item.cbegin(), kSampledNodes);
      sampled_ += sample;
      const std::size_t nodes = 1 + item.size() * sample;
      if (nodes >= kPiecesFromNodes && item.size() > 1) return write_in_pieces(item, depth, nodes);
    }
    open_.push_back(whole(item));
    out_.put(item.is_object() ? '{' : '[');
    return true;
  }

  static OpenContainer whole(const Json& container) {
    OpenContainer open;
    open.is_object = container.is_object();
    if (open.is_object) {
      const auto& members = container.get_ref<const Json::object_t&>();
      open.next_member = members.begin();
      open.end_member = members.end();
    } else {
      const auto& items = container.get_ref<const Json::array_t&>();
      open.next_item = items.begin();
      open.end_item = items.end();
    }
    return open;
  }

  bool walk() {
    while (!open_.empty()) {
      OpenContainer& top = open_.back();
      const bool done =
          top.is_object ? top.next_member == top.end_member : top.next_item == top.end_item;
      if (done) {
        if (top.bracketed) out_.put(top.is_object ? '}' : ']');
        open_.pop_back();
        continue;
      }
      if (!top.first) out_.put(',');
      top.first = false;
      const Json* item = nullptr;
      if (top.is_object) {
        write_string(out_, top.next_member->first);
        out_.put(':');
        item = &top.next_member->second;
        ++top.next_member;
      } else {
        item = &*top.next_item;
        ++top.next_item;
      }
      if (!enter(*item)) return false;  // may grow `open_`: `top` is not used after this
    }
    return true;
  }

  // Writes `container`, which stands `depth` containers deep, as pieces written on several threads
  // and then joined.
  bool write_in_pieces(const Json& container, std::size_t depth, std::size_t nodes) {
    const std::size_t size = container.size();
    const std::size_t count =
        std::min({std::max<std::size_t>(nodes / kNodesPerPiece, 2), kMostPieces, size});
    std::vector<OpenContainer> pieces(count, whole(container));
    for (std::size_t i = 0; i < count; ++i) {
      OpenContainer& piece = pieces[i];
      piece.bracketed = false;
      const auto from = static_cast<std::ptrdiff_t>(size * i / count);
      const auto to = static_cast<std::ptrdiff_t>(size * (i + 1) / count);
      if (piece.is_object) {
        // Members are a tree: each piece starts where the one before it ends.
        if (i > 0) piece.next_member = pieces[i - 1].end_member;
        piece.end_member = std::next(piece.next_member, to - from);
      } else {
        piece.end_item = piece.next_item + to;
        piece.next_item += from;
      }
    }
    std::vector<std::optional<std::string>> texts(count);
    AsyncRuntime::global().run_in_parallel(count, [&](std::size_t i) {
      Writer writer(max_depth_, depth - 1, false);
      if (writer.write_piece(pieces[i])) texts[i] = std::move(writer).finish();
    });
    std::size_t length = count + 1;  // the brackets and the commas between pieces
    for (const auto& text : texts) {
      if (!text) return false;
      length += text->size();
    }
    // With room to spare for the brackets that close around it and a prefix a route puts in
    // front, which would otherwise each copy the whole text once more.
    char* at = out_.room(length + kRoomAroundPieces);
    *at++ = container.is_object() ? '{' : '[';
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) *at++ = ',';
      at = std::copy(texts[i]->begin(), texts[i]->end(), at);
    }
    *at++ = container.is_object() ? '}' : ']';
    out_.commit(at);
    return true;
  }

  Output out_;
  std::vector<OpenContainer> open_;
  const std::size_t max_depth_;
  const std::size_t depth_;
  const bool may_split_;
  std::size_t sampled_ = 0;  // nodes counted for estimates so far
};

}  // namespace

std::optional<std::string> write_json(const nlohmann::json& value, std::size_t max_depth) {
  Writer writer(max_depth, 0, true);
  if (!writer.write(value)) return std::nullopt;
  return std::move(writer).finish();
}

}  // namespace tarnwell::bridge
