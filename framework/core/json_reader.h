// JSON read from text in full, with every object key seen on the way. A parsed value keeps only
// one copy of a key given twice in one object, so only the reader can refuse such a text (or tell
// its caller where the copy was).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/result.h"

namespace tarnwell {

// One step from a container to a value inside it: an object key or an array index.
using JsonStep = std::variant<std::string, std::size_t>;

// The steps from the document's root to a value; empty for the root itself.
using JsonPath = std::vector<JsonStep>;

// An object key as the reader meets it, before its value is read.
struct JsonKey {
  const JsonPath& object;  // where the object that holds the key sits
  std::string_view name;
  bool repeated;       // the same object gave this name before
  std::size_t offset;  // bytes read up to the end of the key
};

struct JsonReadOptions {
  // The deepest nesting of arrays and objects accepted, the outermost one counting as 1; deeper
  // text fails the read. Unlimited when empty.
  std::optional<std::size_t> max_depth;
  // Sees every object key in document order; an error stops the read with that error. Without it
  // a repeated key fails the read.
  std::function<Status(const JsonKey&)> on_key;
};

// "line 2, column 7" for a byte offset into `text`, counted as the JSON parser's messages do.
std::string json_text_place(std::string_view text, std::size_t offset);

// Reads `text` as one JSON value with nothing but white space after it. A syntax error fails with
// the JSON parser's text, which says where. The reader keeps its own stack, so deep nesting costs
// heap, not call stack.
Result<nlohmann::json> read_json(std::string_view text, const JsonReadOptions& options = {});

// A key that one object gives more than once.
struct DuplicateKey {
  JsonPath object;
  std::string key;
  bool operator==(const DuplicateKey&) const = default;
};

// A value with every key given twice remembered, for readers that refuse a duplicate only among
// the keys they know and skip unknown keys together with their copies.
struct JsonDocument {
  nlohmann::json value;
  std::vector<DuplicateKey> duplicates;  // in document order, once per extra copy

  // True when the object at `object` holds `key` more than once.
  bool has_duplicate(const JsonPath& object, std::string_view key) const;
};

// Reads `text` like read_json, but records duplicate keys instead of refusing them.
Result<JsonDocument> read_json_document(std::string_view text);

}  // namespace tarnwell
