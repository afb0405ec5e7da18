// The app asset protocol: how a request from a web view to the app asset protocol ("tarnwell",
// reached in the platform's custom-protocol form) is answered from the asset provider.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/assets/asset_provider.h"
#include "framework/platform/platform.h"

namespace tarnwell::assets {

inline constexpr std::string_view kAppAssetProtocol = "tarnwell";

// The keys asked for, in order, to answer a request for `request_path` (the URL's path, without
// query or fragment): the path, the path + ".html", the path + "/index.html", then "/index.html".
// Empty when the path does not decode to UTF-8 text; such a request is not found.
std::vector<std::string> asset_candidate_keys(std::string_view request_path);

// The path of a request URL: what follows the authority, up to the query or fragment.
std::string_view request_path_of(std::string_view url);

// The Content-Type sent for an asset, from its key's extension.
std::string_view asset_content_type(std::string_view key);

// Answers a request URL: 200 with the first candidate asset that exists, or 404.
platform::SchemeResponse answer_asset_request(const AssetProvider& provider, std::string_view url);

// A handler for the app asset protocol. `provider` must outlive every web view that uses the
// handler (the application context keeps it until the process ends).
platform::SchemeHandler make_asset_protocol_handler(const AssetProvider& provider);

}  // namespace tarnwell::assets
