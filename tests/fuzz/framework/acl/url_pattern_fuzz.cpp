// Feeds arbitrary constructor strings to the URL Pattern parser and compiler, and tests whatever
// compiles against a few URLs. Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/acl/permissions.h"
#include "framework/acl/url_pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)tarnwell::acl::parse_constructor_string(text);
  tarnwell::Result<tarnwell::acl::UrlPattern> pattern = tarnwell::acl::UrlPattern::create(text);
  if (pattern.ok()) {
    for (std::string_view url : {"https://tarnwell.io/", "https://a.b.tarnwell.io:8443/x/y?q=1#h",
                                 "http://[::1]/", "data:text/plain,x", "foo://u:p@h/a/../b"}) {
      (void)pattern->test(url);
    }
  }
  (void)tarnwell::acl::RemoteOriginPattern::compile(text);
  // The same bytes as a URL, too.
  (void)tarnwell::parse_url(text);
  return 0;
}
