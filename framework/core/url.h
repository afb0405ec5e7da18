// URLs as the WHATWG URL Standard parses and serialises them (special schemes such as http, https,
// ws, wss, ftp and file, and non-special schemes with hierarchical or opaque paths).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/result.h"

namespace tarnwell {

struct Url {
  std::string scheme;    // lower case, without ":"
  std::string username;  // percent-encoded
  std::string password;  // percent-encoded
  std::optional<std::string> host;  // serialised host (lower case for special schemes); absent for "mailto:x"
  std::optional<std::uint16_t> port;  // absent when missing or the scheme's default
  std::string path;      // serialised path ("/" for "https://a")
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  // The whole URL, serialised ("https://tarnwell.io/").
  std::string href() const;
  // The ASCII serialisation of the origin ("https://tarnwell.io"), or "null" for opaque origins.
  std::string origin() const;
  bool operator==(const Url&) const = default;
};

// Parses an absolute URL. Fails with a short text naming the problem ("relative URL without a base",
// "invalid port number", "empty host", ...).
Result<Url> parse_url(std::string_view text);

}  // namespace tarnwell
