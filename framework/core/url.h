// URLs as the WHATWG URL Standard parses and serialises them (special schemes such as http, https,
// ws, wss, ftp and file, and non-special schemes with hierarchical or opaque paths).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/result.h"

namespace tarnwell {

struct Url {
  std::string scheme;    // lower case, without ":"
  std::string username;  // percent-encoded
  std::string password;  // percent-encoded
  std::optional<std::string>
      host;  // serialised host (lower case for special schemes); absent for "mailto:x"
  std::optional<std::uint16_t> port;    // absent when missing or the scheme's default
  std::string path;                     // serialised path ("/" for "https://a")
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  // The whole URL, serialised ("https://tarnwell.io/").
  std::string href() const;
  // The ASCII serialisation of the origin ("https://tarnwell.io"), or "null" for opaque origins.
  std::string origin() const;
  bool operator==(const Url&) const = default;
};

// Parses an absolute URL. Fails with a short text naming the problem ("relative URL without a
// base", "invalid port number", "empty host", ...).
Result<Url> parse_url(std::string_view text);

// The last text parsed as a URL and its parse: a web view's calls carry the same document URL and
// Origin call after call, so each is parsed once. One thread only.
class UrlMemo {
 public:
  // The parse of `text`; null when it is no absolute URL.
  std::shared_ptr<const Url> parsed(std::string_view text);

 private:
  std::string text_;  // "" at first, which parses to nothing
  std::shared_ptr<const Url> url_;
};

// The building blocks of the parser, for code that canonicalises single URL components the way the
// parser would (the URL Pattern matcher does so for the fixed text of its patterns).
namespace url {

// http 80, https 443, ws 80, wss 443, ftp 21; none for every other scheme.
std::optional<std::uint16_t> default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

enum class EncodeSet { kC0Control, kFragment, kQuery, kSpecialQuery, kPath, kUserinfo, kComponent };

// UTF-8 percent-encodes every byte of `text` that is in `set` (bytes above 0x7E always are).
std::string percent_encode(std::string_view text, EncodeSet set);

// The host parser: a domain, an IPv4 or an IPv6 address for special schemes (`opaque` false), an
// opaque host otherwise. Gives the serialised host.
Result<std::string> parse_host(std::string_view input, bool opaque);

// The path of a URL with a hierarchical path, given the text that follows the host (dot segments
// removed, each segment percent-encoded), serialised. '?' and '#' are taken as part of the path.
std::string canonical_path(std::string_view input, bool special);

}  // namespace url

}  // namespace tarnwell
