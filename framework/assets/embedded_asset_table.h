// The web assets compiled into the program: each file of the local web-assets folder, stored as a
// Brotli stream under "/" + its path, beside the content-security-policy source hashes of the HTML
// assets. Everything here is constant data that lives for the whole process; the table only
// borrows it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

namespace tarnwell::assets {

struct EmbeddedAsset {
  std::string_view key;                 // "/" + the path relative to the assets folder
  std::span<const std::uint8_t> bytes;  // the Brotli stream
};

struct HtmlCspHashes {
  std::string_view key;  // an HTML asset's key
  std::span<const std::string_view> hashes;
};

// Both maps are arrays sorted by key in byte order, so a lookup is a binary search over constant
// data and the table needs no set-up when the program starts. The build's generator sorts them
// and checks the order at compile time with `sorted_by_key`.
struct EmbeddedAssetTable {
  std::span<const EmbeddedAsset> assets;
  std::span<const std::string_view> global_csp_hashes;  // apply to every HTML asset
  std::span<const HtmlCspHashes> html_csp_hashes;
};

// True when every key is greater than the one before it (sorted and without duplicates).
template <class Entry>
constexpr bool sorted_by_key(std::span<const Entry> entries) {
  return std::ranges::adjacent_find(entries, [](const Entry& a, const Entry& b) {
           return !(a.key < b.key);
         }) == entries.end();
}

// The entry whose key equals `key` byte for byte, or null.
template <class Entry>
constexpr const Entry* find_by_key(std::span<const Entry> entries, std::string_view key) {
  auto it = std::ranges::lower_bound(entries, key, {}, &Entry::key);
  return it != entries.end() && it->key == key ? &*it : nullptr;
}

}  // namespace tarnwell::assets
