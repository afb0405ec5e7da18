/*
 * Wraps one libcurl easy handle as a blocking GET client. build configures the handle once:
 * redirects, certificates, stall limits, timeout and proxy. get runs one transfer, feeding
 * libcurl's header and body callbacks into a Transfer that parses the response head and hands the
 * final head and each body chunk to the caller. It then sorts the result into complete, stopped,
 * failed body or failed request. The handle keeps its options between calls, so get clears the
 * per-call pointers it set once the transfer ends.
 */
#include "plugins/updater/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <string>

#include "plugins/updater/response_head.h"

#include "framework/core/text.h"

namespace tarnwell::updater {

namespace {

void init_curl_once() {
  static std::once_flag once;
  // curl_global_init must run before the first easy handle and must not run concurrently;
  // call_once runs it once even when clients are built on several threads.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl takes these schemes for a proxy; anything else is refused when the client is built.
bool is_proxy_scheme(std::string_view url) {
  for (std::string_view scheme :
       {"http://", "https://", "socks4://", "socks4a://", "socks5://", "socks5h://"}) {
    if (url.size() > scheme.size() &&
        equals_ignoring_ascii_case(url.substr(0, scheme.size()), scheme))
      return true;
  }
  return false;
}

// What one transfer collects while libcurl runs it.
struct Transfer {
  // Pointers to the caller's callbacks, which stay valid because get holds them for the whole
  // transfer.
  const std::function<HeadAction(const HttpResponseHead&)>* on_head = nullptr;
  const std::function<bool(std::span<const std::byte>)>* on_chunk = nullptr;
  ResponseHeadReader reader;  // the latest response head seen (earlier ones belong to redirects)
  bool head_delivered = false;
  bool stopped = false;
  std::optional<std::string> failure;  // this side's reason for failing the request

  // The head is marked delivered before on_head runs, so it goes out at most once. A kStop answer
  // is kept in stopped, which get reports as the stopped outcome.
  bool deliver_head() {
    head_delivered = true;
    if ((*on_head)(reader.head()) == HeadAction::kStop) stopped = true;
    return !stopped;
  }
};

std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t length = size * count;
  // libcurl passes every header line here, redirect responses' heads included.
  t->reader.read_line(std::string_view(data, length));
  if (t->reader.complete() && t->reader.has_unreadable_length()) {
    // libcurl reads "1x2" as 1 and would cut the body short.
    t->failure = "the response's Content-Length is not a number";
    return 0;  // anything but `length` makes libcurl abort the transfer
  }
  return length;
}

std::size_t on_body_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t length = size * count;
  // The head goes to the caller with the first body bytes, after every redirect has passed, so
  // on_head sees only the final response.
  if (!t->head_delivered && !t->deliver_head()) return 0;  // 0 makes libcurl abort the transfer
  // Empty chunks are not passed on, and a refused chunk marks the transfer stopped.
  if (length > 0 && !(*t->on_chunk)(std::span(reinterpret_cast<const std::byte*>(data), length))) {
    t->stopped = true;
    return 0;
  }
  return length;
}

}  // namespace

// Owns the easy handle. When build fails after creating it, the unique_ptr frees it on return.
struct HttpClient::Handle {
  CURL* curl = nullptr;
  ~Handle() {
    if (curl != nullptr) curl_easy_cleanup(curl);
  }
};

HttpClient::HttpClient(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
// The moves and the destructor are defined here, where Handle is complete, as a unique_ptr to it
// requires.
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

Result<HttpClient> HttpClient::build(const HttpClientSettings& settings) {
  init_curl_once();
  auto handle = std::make_unique<Handle>();
  handle->curl = curl_easy_init();
  if (handle->curl == nullptr) return fail("failed to create the HTTP client");
  CURL* c = handle->curl;
  bool ok = true;
  // Each option's result is folded into ok, so one failing option fails the build once all of them
  // have been tried.
  auto set = [&ok](CURLcode rc) { ok = ok && rc == CURLE_OK; };
  set(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(c, CURLOPT_USERAGENT, settings.user_agent.c_str()));
  set(curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
  // Follow up to ten redirects; which schemes they may lead to depends on the request (see get).
  set(curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L));
  set(curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L));
  set(curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, settings.accept_invalid_certs ? 0L : 1L));
  set(curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, settings.accept_invalid_hostnames ? 0L : 2L));
  if (settings.ca_bundle) {
    set(curl_easy_setopt(c, CURLOPT_CAINFO, settings.ca_bundle->c_str()));
  }
  set(curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT,
                       static_cast<long>(settings.stall_window.count())));
  set(curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, kStallBytesPerSecond));
  set(curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                       static_cast<long>(settings.stall_window.count())));
  // The overall timeout is in milliseconds and is set only when given. Without it, a transfer is
  // bounded only by the connect timeout and the low-speed rule above, both of which take
  // stall_window's count as seconds.
  if (settings.timeout) {
    set(curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeout->count())));
  }
  // no_proxy wins when both no_proxy and proxy are set.
  if (settings.no_proxy) {
    // An empty proxy turns off every proxy, the environment's included.
    set(curl_easy_setopt(c, CURLOPT_PROXY, ""));
  } else if (settings.proxy) {
    // A bad proxy scheme fails the build. A proxy that is accepted is used for every host, because
    // NOPROXY is set to an empty list, which overrides the environment's no_proxy.
    if (!is_proxy_scheme(*settings.proxy)) return fail("invalid proxy URL: " + *settings.proxy);
    set(curl_easy_setopt(c, CURLOPT_PROXY, settings.proxy->c_str()));
    set(curl_easy_setopt(c, CURLOPT_NOPROXY, ""));
  }
  // Otherwise libcurl takes http_proxy, https_proxy, all_proxy and no_proxy from the environment.
  if (!ok) return fail("failed to configure the HTTP client");
  return HttpClient(std::move(handle));
}

HttpExchange HttpClient::get(const std::string& url, const HeaderList& headers,
                             const std::function<HeadAction(const HttpResponseHead&)>& on_head,
                             const std::function<bool(std::span<const std::byte>)>& on_chunk) {
  // The handle still carries build's settings and the options of any earlier get, so each call
  // sets its URL, redirect schemes, headers and callbacks again.
  CURL* c = handle_->curl;
  Transfer transfer;
  transfer.on_head = &on_head;
  transfer.on_chunk = &on_chunk;

  curl_slist* list = nullptr;
  for (const auto& [name, value] : headers) {
    std::string line = name + ": " + value;
    curl_slist* grown = curl_slist_append(list, line.c_str());
    // A failed append leaves the existing list intact, so it is freed and the request fails before
    // the handle is touched.
    if (grown == nullptr) {
      curl_slist_free_all(list);
      return {HttpExchange::Outcome::kRequestFailed, "out of memory building the request"};
    }
    list = grown;
  }
  // libcurl writes its detail text here. The buffer starts zero-filled, so an empty first byte
  // means libcurl wrote none.
  std::array<char, CURL_ERROR_SIZE> error_buffer{};
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // An https request never continues over plain http: whoever sat on that leg would control the
  // answer. Plain http is used only where the request itself names it.
  const bool https =
      url.size() >= 6 && equals_ignoring_ascii_case(std::string_view(url).substr(0, 6), "https:");
  if (curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https") !=
      CURLE_OK) {
    curl_slist_free_all(list);
    return {HttpExchange::Outcome::kRequestFailed, "failed to configure the HTTP client"};
  }
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer.data());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &on_header_line);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);

  CURLcode rc = curl_easy_perform(c);
  // The header list and error buffer die with this call, so the handle's pointers to them are
  // cleared first.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
  curl_slist_free_all(list);

  // The reason is this side's own failure first, then libcurl's detail text, then the generic text
  // for the code.
  std::string error = transfer.failure          ? *transfer.failure
                      : error_buffer[0] != '\0' ? std::string(error_buffer.data())
                                                : std::string(curl_easy_strerror(rc));
  // A stop by either callback is reported as stopped, even though libcurl returns a write error
  // for it.
  if (transfer.stopped) return {HttpExchange::Outcome::kStopped, {}};
  if (rc == CURLE_OK) {
    // A response without a body never reached the body callback.
    if (!transfer.head_delivered && !transfer.deliver_head())
      return {HttpExchange::Outcome::kStopped, {}};
    return {HttpExchange::Outcome::kComplete, {}};
  }
  // Once the final head has been delivered, any error is a failed body.
  if (transfer.head_delivered) return {HttpExchange::Outcome::kBodyFailed, std::move(error)};
  // A complete final head followed by a failure is a failed body; a failure during a redirect, or
  // before any head, is a failed request.
  const HttpResponseHead& head = transfer.reader.head();
  bool redirect = head.status >= 300 && head.status < 400;
  if (!transfer.failure && transfer.reader.complete() && head.status != 0 && !redirect) {
    // The head is delivered here so the caller sees the status before the body failure. If the
    // caller asks to stop, stopped wins.
    if (!transfer.deliver_head()) return {HttpExchange::Outcome::kStopped, {}};
    return {HttpExchange::Outcome::kBodyFailed, std::move(error)};
  }
  return {HttpExchange::Outcome::kRequestFailed, std::move(error)};
}

// Reason phrases for registered status codes. Codes outside the table, such as 299 or 306, give
// none, which download_update reports as "<unknown status code>".
std::optional<std::string_view> standard_reason_phrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 102:
      return "Processing";
    case 103:
      return "Early Hints";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 207:
      return "Multi-Status";
    case 208:
      return "Already Reported";
    case 226:
      return "IM Used";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 418:
      return "I'm a teapot";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 506:
      return "Variant Also Negotiates";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 510:
      return "Not Extended";
    case 511:
      return "Network Authentication Required";
    default:
      return std::nullopt;
  }
}

}  // namespace tarnwell::updater
