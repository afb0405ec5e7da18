// Build step: resolves a capability document against the program's permission manifests and
// writes the resulting command keys as a C++ source. Exits non-zero, failing the build, on a
// permission that no manifest has or on a pattern that does not compile.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "config/access/built_in.h"
#include "framework/acl/capability_resolver.h"

namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

std::string array(const char* name, const std::vector<std::string>& items) {
  std::string out = "constexpr std::string_view " + std::string(name) + "[] = {";
  if (items.empty()) out += "\"\"";  // a zero-length array is not C++; the span below excludes it
  for (std::size_t i = 0; i < items.size(); ++i) {
    out += (i == 0 ? "\n    " : ",\n    ") + quoted(items[i]);
  }
  return out + "};\n";
}

std::string span(const char* name, const std::vector<std::string>& items) {
  return "std::span<const std::string_view>(" + std::string(name) + ", " +
         std::to_string(items.size()) + ")";
}

int fail(const std::string& input, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", input.c_str(), message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <capability.json> <output.cpp>\n", argv[0]);
    return 2;
  }
  const std::string input = argv[1];
  std::ifstream in(input);
  if (!in) return fail(input, "cannot be read");
  nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
  if (document.is_discarded()) return fail(input, "is not valid JSON");

  tarnwell::Result<tarnwell::acl::CapabilityDocument> capability =
      tarnwell::acl::read_capability_document(document);
  if (!capability) return fail(input, capability.error().message);
  tarnwell::Result<tarnwell::acl::ResolvedGrants> grants = tarnwell::acl::resolve_capability(
      capability.value(), tarnwell::config::build_permission_manifests());
  if (!grants) return fail(input, grants.error().message);
  // Compiles every pattern once here, so that a bad one stops the build rather than the program.
  tarnwell::Result<tarnwell::acl::ResolvedCapability> compiled =
      tarnwell::acl::build_capability(grants.value());
  if (!compiled) return fail(input, compiled.error().message);

  const tarnwell::acl::ResolvedGrants& g = grants.value();
  std::ostringstream out;
  out << "// Generated from " << input << " by resolve_capability; do not edit.\n"
      << "#include \"config/access/built_in.h\"\n\n"
      << "namespace tarnwell::config {\n\nnamespace {\n\n"
      << array("kAllowed", g.allowed_keys) << array("kDenied", g.denied_keys)
      << array("kWindows", g.windows) << array("kWebviews", g.webviews)
      << array("kRemoteUrls", g.remote_urls) << "\n}  // namespace\n\n"
      << "const ResolvedCapabilityData kMainCapability{\n    " << span("kAllowed", g.allowed_keys)
      << ",\n    " << span("kDenied", g.denied_keys) << ",\n    " << span("kWindows", g.windows)
      << ",\n    " << span("kWebviews", g.webviews) << ",\n    "
      << span("kRemoteUrls", g.remote_urls) << ",\n    " << (g.local ? "true" : "false")
      << "};\n\n}  // namespace tarnwell::config\n";

  const std::string output = argv[2];
  std::ofstream file(output, std::ios::trunc);
  file << out.str();
  if (!file) return fail(output, "cannot be written");
  std::printf("%s: %zu command keys granted, %zu denied\n", input.c_str(), g.allowed_keys.size(),
              g.denied_keys.size());
  return 0;
}
