// URL patterns as the URL Pattern standard defines them: a constructor string such as
// "https://*.tarnwell.io/:path*" is split into eight components, each compiled to a regular
// expression (PCRE2), and a URL matches when every component matches.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/result.h"
#include "framework/core/url.h"

namespace tarnwell::acl {

// The components of a pattern before compilation; an absent component matches everything.
struct UrlPatternInit {
  std::optional<std::string> protocol;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> hostname;
  std::optional<std::string> port;
  std::optional<std::string> pathname;
  std::optional<std::string> search;
  std::optional<std::string> hash;
  bool operator==(const UrlPatternInit&) const = default;
};

struct UrlPatternOptions {
  bool ignore_case = false;
};

// Splits a constructor string into its components. Fails on a malformed text.
Result<UrlPatternInit> parse_constructor_string(std::string_view text);

class UrlPattern {
 public:
  // A pattern from a constructor string; the string must name a protocol (there is no base URL).
  static Result<UrlPattern> create(std::string_view constructor_string,
                                   UrlPatternOptions options = {});
  // A pattern from components; absent ones become "*".
  static Result<UrlPattern> compile(UrlPatternInit init, UrlPatternOptions options = {});

  // The standard's test: whether the URL matches every component.
  bool test(const Url& url) const;
  // Parses the text as a URL first; a text that is no URL matches nothing.
  bool test(std::string_view url) const;

  // The component pattern texts as processed (for diagnostics and tests).
  const UrlPatternInit& components() const { return processed_; }

  class Component;

 private:
  UrlPattern() = default;
  UrlPatternInit processed_;
  std::shared_ptr<const Component> protocol_, username_, password_, hostname_, port_, pathname_,
      search_, hash_;
};

}  // namespace tarnwell::acl
