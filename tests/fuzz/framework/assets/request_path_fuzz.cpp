// Any request URL to the app asset host: the path mapping never crashes, every candidate is a key
// ("/" before each non-empty part), the last one is "/index.html", and with the embedded table the
// answer is the placeholder page unless the path has no candidate at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/assets/asset_protocol.h"
#include "framework/assets/embedded_dist.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwell::assets;
  static const AssetProvider provider(embedded_dist_assets());
  static const std::string page = [] {
    auto bytes = provider.get("/index.html");
    return std::string(bytes->begin(), bytes->end());
  }();

  std::string url = "tarnwell://localhost" + std::string(reinterpret_cast<const char*>(data), size);
  std::string_view path = request_path_of(url);
  check(path.find_first_of("?#") == std::string_view::npos);

  auto keys = asset_candidate_keys(path);
  check(keys.empty() || keys.back() == "/index.html");
  for (const std::string& key : keys) {
    check(key.starts_with('/') && !key.ends_with('/'));
    check(key.find("//") == std::string::npos && key.find("/./") == std::string::npos);
  }

  tarnwell::platform::SchemeResponse response = answer_asset_request(provider, url);
  if (keys.empty()) {
    check(response.status == 404 && response.body.empty());
  } else {
    check(response.status == 200);
    check(std::string_view(reinterpret_cast<const char*>(response.body.data()),
                           response.body.size()) == page);
  }
  return 0;
}
