// What admission costs per page call: a granted key from the maker's site (second and third grant
// tested), a granted key from a subdomain, and a key that is not granted, each through the whole
// of steps 1 to 6 (origin parsed and classified, key looked up, grants matched).
#include <benchmark/benchmark.h>

#include <memory>

#include "config/access/built_in.h"
#include "framework/acl/access_authority.h"

namespace {

using namespace tarnwell::acl;

struct Fixture {
  Fixture()
      : authority(std::make_shared<AccessAuthority>(tarnwell::config::build_permission_manifests(),
                                                    tarnwell::config::build_resolved_capability())),
        protocols(std::make_shared<ProtocolRegistry>()),
        check(authority, protocols, LocalPageRules{}, dispatcher) {
    protocols->add("tarnwell");
    protocols->add("ipc");
  }
  struct NoGroups : CommandDispatcher {
    std::optional<bool> dispatch_group(std::string_view, tarnwell::Invoke&) override {
      return true;
    }
  } dispatcher;
  std::shared_ptr<AccessAuthority> authority;
  std::shared_ptr<ProtocolRegistry> protocols;
  AccessCheck check;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void admit(benchmark::State& state, std::string_view key, std::string_view origin,
           bool parsed = false) {
  Fixture& f = fixture();
  tarnwell::Url url = tarnwell::parse_url(origin).value();
  CallToAdmit call{key, origin, "main", "main", nullptr, nullptr, parsed ? &url : nullptr};
  bool expected = std::holds_alternative<Admitted>(f.check.admit(call));
  for (auto _ : state) {
    Admission a = f.check.admit(call);
    if (std::holds_alternative<Admitted>(a) != expected) state.SkipWithError("unstable");
    benchmark::DoNotOptimize(a);
  }
}

void BM_AdmitGrantedRootDomain(benchmark::State& state) {
  admit(state, "plugin:window|title", "https://tarnwell.io/account/settings?tab=2#top");
}
void BM_AdmitGrantedSubdomain(benchmark::State& state) {
  admit(state, "plugin:notification|notify", "https://app.tarnwell.io/inbox");
}
void BM_RefuseNotGrantedKey(benchmark::State& state) {
  admit(state, "plugin:process|exit", "https://tarnwell.io/account/settings?tab=2#top");
}
void BM_RefuseGrantedKeyFromPlainHttp(benchmark::State& state) {
  admit(state, "plugin:window|title", "http://tarnwell.io/");
}

// The same with the origin as the bridge has already parsed it (the Origin header check).
void BM_AdmitGrantedRootDomainParsedOrigin(benchmark::State& state) {
  admit(state, "plugin:window|title", "https://tarnwell.io/account/settings?tab=2#top", true);
}
void BM_AdmitGrantedSubdomainParsedOrigin(benchmark::State& state) {
  admit(state, "plugin:notification|notify", "https://app.tarnwell.io/inbox", true);
}
void BM_RefuseNotGrantedKeyParsedOrigin(benchmark::State& state) {
  admit(state, "plugin:process|exit", "https://tarnwell.io/account/settings?tab=2#top", true);
}

// Resolution alone, with the URL already parsed (as a caller holding a parsed origin would).
void BM_ResolveAccessParsedOrigin(benchmark::State& state) {
  Fixture& f = fixture();
  tarnwell::Url url = tarnwell::parse_url("https://app.tarnwell.io/inbox").value();
  for (auto _ : state) {
    auto grants = f.authority->resolve_access("plugin:notification|notify", "main", "main",
                                              CallOrigin::remote(url));
    benchmark::DoNotOptimize(grants);
  }
}

// Parsing the page URL, the part of step 1 that every call pays.
void BM_ParseOrigin(benchmark::State& state) {
  for (auto _ : state) {
    auto url = tarnwell::parse_url("https://tarnwell.io/account/settings?tab=2#top");
    benchmark::DoNotOptimize(url);
  }
}

}  // namespace

BENCHMARK(BM_AdmitGrantedRootDomain);
BENCHMARK(BM_AdmitGrantedSubdomain);
BENCHMARK(BM_RefuseNotGrantedKey);
BENCHMARK(BM_RefuseGrantedKeyFromPlainHttp);
BENCHMARK(BM_AdmitGrantedRootDomainParsedOrigin);
BENCHMARK(BM_AdmitGrantedSubdomainParsedOrigin);
BENCHMARK(BM_RefuseNotGrantedKeyParsedOrigin);
BENCHMARK(BM_ResolveAccessParsedOrigin);
BENCHMARK(BM_ParseOrigin);
