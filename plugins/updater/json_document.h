// JSON as the updater reads it from outside: parsed in full, with every object key that appears
// twice in one object remembered, because the parsed value alone keeps only one of them and the
// readers must refuse such documents instead of silently picking a copy.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/result.h"

namespace tarnwell::updater {

struct DuplicateKey {
  // Where the object sits: the keys (and array indices, as decimal text) leading to it from the
  // document's root; empty for the root object.
  std::vector<std::string> path;
  std::string key;
  bool operator==(const DuplicateKey&) const = default;
};

struct JsonDocument {
  nlohmann::json value;
  std::vector<DuplicateKey> duplicates;

  // True when the object at `path` holds `key` more than once.
  bool has_duplicate(const std::vector<std::string>& path, std::string_view key) const;
};

// A document with no duplicate keys (for values that were already parsed elsewhere).
JsonDocument json_document(nlohmann::json value);

// Parses `text` strictly (one JSON value, nothing but white space after it). Fails with the JSON
// parser's text.
Result<JsonDocument> parse_json_document(std::string_view text);

}  // namespace tarnwell::updater
