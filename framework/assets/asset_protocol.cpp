/*
 * Maps a web view's request URL to an embedded asset. request_path_of cuts the path out of the
 * URL, and asset_candidate_keys turns it into the ordered keys to try. answer_asset_request serves
 * the first key the provider can return, labelled by asset_content_type, and
 * make_asset_protocol_handler wraps that as a platform scheme handler. key_of_path normalises
 * every key, so repeated slashes and "." parts do not change which asset is found.
 */
#include "framework/assets/asset_protocol.h"

#include <optional>
#include <utility>

#include "framework/core/text.h"

namespace tarnwell::assets {
namespace {

// "/" before each path component; empty and "." parts are not components.
std::string key_of_path(std::string_view path) {
  // Example: "a//./b/" splits into "a", "", ".", "b", "" and gives "/a/b".
  std::string key;
  std::size_t start = 0;
  // The <= lets the part after the last slash be visited; an empty path makes one pass over an
  // empty part and yields an empty key.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      key += '/';
      key += part;
    }
    start = end + 1;
  }
  return key;
}

}  // namespace

std::vector<std::string> asset_candidate_keys(std::string_view request_path) {
  // Only one trailing slash is removed, and before decoding, so an encoded slash at the end stays.
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  // A path that is not text names no asset of its own; it still gets the fallback page.
  if (!is_valid_utf8(path)) return {key_of_path("index.html")};
  if (path.starts_with('/')) path.erase(0, 1);
  // The root request "/" becomes "index.html", giving "/index.html" first and again as the last
  // fallback.
  if (path.empty()) path = "index.html";

  std::vector<std::string> keys;
  // Example: "docs/" gives "/docs", "/docs.html", "/docs/index.html", then "/index.html".
  for (const std::string& candidate :
       {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    std::string key = key_of_path(candidate);
    if (!key.empty()) keys.push_back(std::move(key));  // a path of no components names nothing
  }
  return keys;
}

std::string_view request_path_of(std::string_view url) {
  // A URL without a colon has no path.
  std::size_t scheme_end = url.find(':');
  if (scheme_end == std::string_view::npos) return {};
  std::string_view rest = url.substr(scheme_end + 1);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    std::size_t path_start = rest.find_first_of("/?#");
    // An authority with no path after it gives an empty path, which later becomes "index.html".
    rest = path_start == std::string_view::npos ? std::string_view() : rest.substr(path_start);
  }
  return rest.substr(0, rest.find_first_of("?#"));
}

std::string_view asset_content_type(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html"},        {".htm", "text/html"},  {".js", "text/javascript"},
      {".mjs", "text/javascript"},   {".css", "text/css"},   {".json", "application/json"},
      {".svg", "image/svg+xml"},     {".png", "image/png"},  {".ico", "image/x-icon"},
      {".wasm", "application/wasm"}, {".txt", "text/plain"},
  };
  // The extension comes from the last component only, so "/v1.2/app" gets the default type. The
  // match is case-sensitive: ".HTML" also gets the default.
  std::size_t slash = key.rfind('/');
  std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string_view extension = name.substr(dot);
    for (const auto& [suffix, type] : kTypes) {
      if (extension == suffix) return type;
    }
  }
  return "application/octet-stream";
}

platform::SchemeResponse answer_asset_request(const AssetProvider& provider, std::string_view url) {
  for (const std::string& key : asset_candidate_keys(request_path_of(url))) {
    // A key whose stream fails to decompress counts as missing, and the next candidate is tried.
    if (std::optional<std::vector<std::uint8_t>> bytes = provider.get(key)) {
      platform::SchemeResponse response;
      response.status = 200;
      response.headers.emplace_back("Content-Type", std::string(asset_content_type(key)));
      response.body = std::move(*bytes);
      return response;
    }
  }
  platform::SchemeResponse not_found;
  not_found.status = 404;
  return not_found;
}

platform::SchemeHandler make_asset_protocol_handler(const AssetProvider& provider) {
  return [&provider](const platform::SchemeRequest& request,
                     const platform::SchemeResponder& respond) {
    // The responder is called before the handler returns; no response is deferred.
    respond(answer_asset_request(provider, request.url));
  };
}

}  // namespace tarnwell::assets
