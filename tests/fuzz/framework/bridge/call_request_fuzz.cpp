// Feeds arbitrary requests to the call endpoint's reader. The input is split at NUL bytes into the
// method, the URL, header lines ("name:value") and, after an empty piece, the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/bridge/post_route.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto next = [&input]() {
    const auto end = input.find('\0');
    std::string_view piece = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    return piece;
  };
  tarnwell::platform::SchemeRequest request;
  request.method = std::string(next());
  request.url = std::string(next());
  while (!input.empty()) {
    std::string_view line = next();
    if (line.empty()) break;
    const auto colon = line.find(':');
    request.headers.emplace_back(
        std::string(line.substr(0, colon)),
        colon == std::string_view::npos ? std::string() : std::string(line.substr(colon + 1)));
  }
  request.body.assign(input.begin(), input.end());
  auto outcome = tarnwell::bridge::accept_post(request, true);
  if (auto* call = std::get_if<tarnwell::bridge::PostCall>(&outcome)) {
    // The command key is always valid UTF-8 after decoding.
    tarnwell::InvokeReply reply = tarnwell::InvokeReply::success(nlohmann::json(call->command));
    (void)tarnwell::bridge::post_reply_response(reply);
  }
  return 0;
}
