/*
 * Turns the generated constant grant data, kMainCapability, into the resolver's ResolvedGrants and
 * compiles it into a capability at startup; unwrap panics if any pattern fails to compile.
 */
#include "config/access/built_in.h"

#include "framework/acl/capability_resolver.h"
#include "framework/core/panic.h"

namespace tarnwell::config {

namespace {

// Copies each string_view into an owned string in the same order; an empty span gives an empty
// vector.
std::vector<std::string> texts(std::span<const std::string_view> in) {
  return std::vector<std::string>(in.begin(), in.end());
}

}  // namespace

acl::ResolvedCapability build_resolved_capability() {
  acl::ResolvedGrants grants;
  grants.allowed_keys = texts(kMainCapability.allowed_keys);
  grants.denied_keys = texts(kMainCapability.denied_keys);
  grants.windows = texts(kMainCapability.windows);
  grants.webviews = texts(kMainCapability.webviews);
  grants.remote_urls = texts(kMainCapability.remote_urls);
  grants.local = kMainCapability.local;
  return unwrap(acl::build_capability(grants));
}

}  // namespace tarnwell::config
