// The updater's HTTP client: one libcurl handle per request road, built from the update client's
// settings. TLS is verified against the system's trust store unless a relaxation flag says
// otherwise; proxies come from the environment unless the settings name one or forbid them.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/http_headers.h"
#include "framework/core/result.h"

namespace tarnwell::updater {

// "updater's user-agent string", the same for the check and the download.
inline constexpr std::string_view kUpdaterUserAgent = "tarnwell-updater/0.1.0";

inline constexpr long kStallBytesPerSecond = 16;

struct HttpClientSettings {
  std::string user_agent = std::string(kUpdaterUserAgent);
  bool accept_invalid_certs = false;
  bool accept_invalid_hostnames = false;
  std::optional<std::chrono::milliseconds> timeout;
  // A connection or transfer that moves fewer than `kStallBytesPerSecond` on average for this long
  // is given up, so a stalled server cannot hold a request for ever while a slow one that keeps
  // moving goes on.
  std::chrono::seconds stall_window{60};
  // A proxy for every scheme; ignored when `no_proxy` is set.
  std::optional<std::string> proxy;
  bool no_proxy = false;
  // Trust anchors to use instead of the system's store (tests point this at a throwaway CA).
  std::optional<std::filesystem::path> ca_bundle;
};

struct HttpResponseHead {
  int status = 0;
  HeaderList headers;  // names as sent, values without surrounding white space
};

// The standard reason phrase of a status code ("Not Found"), or none for a code without one.
std::optional<std::string_view> standard_reason_phrase(int status);

enum class HeadAction { kReadBody, kStop };

struct HttpExchange {
  enum class Outcome {
    kRequestFailed,  // no response head arrived (connection, TLS, redirect failure, ...)
    kBodyFailed,     // the head arrived, the body did not arrive whole
    kStopped,        // a callback asked to stop
    kComplete,
  };
  Outcome outcome = Outcome::kRequestFailed;
  std::string error;  // the HTTP client's text, for the two failures
};

class HttpClient {
 public:
  // Fails when the settings cannot be applied (a proxy URL the client does not take, ...).
  static Result<HttpClient> build(const HttpClientSettings& settings);

  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  // Sends "GET". `on_head` gets the final response head (after redirects) once; `on_chunk` then
  // gets the body piece by piece and returns false to stop. Blocking; runs the callbacks on the
  // calling thread. A head whose "Content-Length" is not a number fails the request: the body's
  // end would be unknown.
  HttpExchange get(const std::string& url, const HeaderList& headers,
                   const std::function<HeadAction(const HttpResponseHead&)>& on_head,
                   const std::function<bool(std::span<const std::byte>)>& on_chunk);

 private:
  struct Handle;
  explicit HttpClient(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace tarnwell::updater
