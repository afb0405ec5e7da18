// The call endpoint's acceptance steps, one row per case, and the reply it sends for each outcome.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "framework/bridge/post_route.h"
#include "framework/core/url.h"

namespace tarnwell::bridge {
namespace {

using platform::SchemeRequest;
using platform::SchemeResponse;

// Turns a body back into text for comparison with the expected messages.
std::string text_of(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Returns the first header whose name matches exactly, case included, or nullopt when none does,
// so tests can assert that a header is absent.
std::optional<std::string> header(const SchemeResponse& response, const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// Every field here passes the endpoint's checks, so each refusal row can change one thing and only
// that step fails; callback id 12 and error id 34 are what ReadsAValidCall expects back.
SchemeRequest valid_request() {
  SchemeRequest request;
  request.method = "POST";
  request.url = "ipc://localhost/plugin%3Awindow%7Ctitle";
  request.headers = {{"Content-Type", "application/json"},
                     {"Bridge-Call-Key", "KEY"},
                     {"Origin", "https://tarnwell.io"},
                     {"Bridge-Callback-Id", "12"},
                     {"Bridge-Error-Id", "34"}};
  const std::string body = R"({"a":1})";
  request.body.assign(body.begin(), body.end());
  request.page_url = "https://tarnwell.io/app";
  return request;
}

// Replaces a header's value, or removes it when `value` is empty.
SchemeRequest with_header(std::string name, std::optional<std::string> value) {
  // Starts from the valid request and drops every header of that name; only an engaged value is
  // added back, so an empty string stays as a present header with an empty value, as the "callback
  // id empty" row needs.
  SchemeRequest request = valid_request();
  std::erase_if(request.headers, [&](const auto& h) { return h.first == name; });
  if (value) request.headers.emplace_back(name, *value);
  return request;
}

// One refusal row: a label for the trace, the request, and the status and body text the endpoint
// must answer with.
struct RefusalCase {
  const char* what;
  SchemeRequest request;
  int status;
  std::string text;
};

TEST(CallEndpoint, RefusesEachBadRequestWithItsStatusAndText) {
  // Copies the valid request with only the method changed.
  auto method = [](std::string m) {
    SchemeRequest r = valid_request();
    r.method = std::move(m);
    return r;
  };
  // Header bytes that are not printable ASCII: a DEL control byte here, and bytes above 0x7f on
  // the next line.
  const std::string bad_bytes = std::string("ab") + '\x7f';
  const std::string high_byte = std::string("ab") + '\xc3' + '\xa9';
  // The method is compared exactly, so lower-case "post" is refused. A header with unreadable
  // bytes gives "must be a string", while readable text that is not a plain unsigned 32-bit number
  // (-1, 2^32, empty, a lone plus, a leading space, hex) gives "must be a numeric string".
  const std::vector<RefusalCase> cases = {
      {"GET", method("GET"), 405, "only POST and OPTIONS are allowed"},
      {"PUT", method("PUT"), 405, "only POST and OPTIONS are allowed"},
      {"lower-case post", method("post"), 405, "only POST and OPTIONS are allowed"},
      {"unparsable content type", with_header("Content-Type", "json"), 500, "unknown content type"},
      {"content type without subtype", with_header("Content-Type", "text/"), 500,
       "unknown content type"},
      {"text/html", with_header("Content-Type", "text/html"), 500,
       "content type text/html is not implemented"},
      {"missing key", with_header("Bridge-Call-Key", std::nullopt), 500,
       "missing Bridge-Call-Key header"},
      {"key with DEL", with_header("Bridge-Call-Key", bad_bytes), 500,
       "Bridge-Call-Key header value must be a string"},
      {"key with non-ASCII", with_header("Bridge-Call-Key", high_byte), 500,
       "Bridge-Call-Key header value must be a string"},
      {"missing Origin", with_header("Origin", std::nullopt), 500, "missing Origin header"},
      {"Origin with bad bytes", with_header("Origin", "https://a\x01"), 500,
       "Origin header value must be a string"},
      {"Origin not a URL", with_header("Origin", "null"), 500, "Origin header is not a valid URL"},
      {"relative Origin", with_header("Origin", "/tarnwell.io"), 500,
       "Origin header is not a valid URL"},
      {"missing callback id", with_header("Bridge-Callback-Id", std::nullopt), 500,
       "missing Bridge-Callback-Id header"},
      {"callback id bad bytes", with_header("Bridge-Callback-Id", "1\x80"), 500,
       "Bridge-Callback-Id header value must be a string"},
      {"callback id -1", with_header("Bridge-Callback-Id", "-1"), 500,
       "Bridge-Callback-Id header value must be a numeric string"},
      {"callback id 2^32", with_header("Bridge-Callback-Id", "4294967296"), 500,
       "Bridge-Callback-Id header value must be a numeric string"},
      {"callback id empty", with_header("Bridge-Callback-Id", ""), 500,
       "Bridge-Callback-Id header value must be a numeric string"},
      {"callback id plus alone", with_header("Bridge-Callback-Id", "+"), 500,
       "Bridge-Callback-Id header value must be a numeric string"},
      {"callback id with space", with_header("Bridge-Callback-Id", " 1"), 500,
       "Bridge-Callback-Id header value must be a numeric string"},
      {"callback id hex", with_header("Bridge-Callback-Id", "0x1"), 500,
       "Bridge-Callback-Id header value must be a numeric string"},
      {"missing error id", with_header("Bridge-Error-Id", std::nullopt), 500,
       "missing Bridge-Error-Id header"},
      {"error id with tab", with_header("Bridge-Error-Id", "1\t"), 500,
       "Bridge-Error-Id header value must be a numeric string"},
      {"error id bad bytes", with_header("Bridge-Error-Id", "\x1f"), 500,
       "Bridge-Error-Id header value must be a string"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    // The second argument says whether the web view can still be reached; the false case is tested
    // separately below.
    auto outcome = accept_post(row.request, true);
    ASSERT_TRUE(std::holds_alternative<SchemeResponse>(outcome));
    const auto& response = std::get<SchemeResponse>(outcome);
    EXPECT_EQ(response.status, row.status);
    EXPECT_EQ(text_of(response.body), row.text);
    // Every refusal is plain text without the reply status header, yet it keeps the CORS headers
    // so the page can still read it.
    EXPECT_EQ(header(response, "Content-Type"), "text/plain");
    EXPECT_EQ(header(response, "Bridge-Reply-Status"), std::nullopt);
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(header(response, "Access-Control-Expose-Headers"), "Bridge-Reply-Status");
  }
}

TEST(CallEndpoint, ChecksRunInTheirOrder) {
  // Every header is wrong: the earliest step answers.
  SchemeRequest request;
  request.method = "POST";
  request.url = "ipc://localhost/x";
  // The content type is bad, the key, Origin and error id are missing and the callback id is
  // negative; only the first failing step is reported.
  request.headers = {{"Content-Type", "nonsense"}, {"Bridge-Callback-Id", "-1"}};
  EXPECT_EQ(text_of(std::get<SchemeResponse>(accept_post(request, true)).body),
            "unknown content type");
  // With the web view gone, that check answers before the content type check, so it comes earlier
  // in the order.
  EXPECT_EQ(text_of(std::get<SchemeResponse>(accept_post(request, false)).body),
            "failed to acquire webview reference");
  request.method = "DELETE";
  // The method check comes before even the web view check.
  EXPECT_EQ(std::get<SchemeResponse>(accept_post(request, false)).status, 405);
}

TEST(CallEndpoint, AnswersThePreflight) {
  SchemeRequest request;
  request.method = "OPTIONS";
  // The preflight is answered even when the web view is gone, with an empty 200 that allows any
  // header.
  auto outcome = accept_post(request, false);
  const auto& response = std::get<SchemeResponse>(outcome);
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(response.body.empty());
  EXPECT_EQ(header(response, "Access-Control-Allow-Headers"), "*");
  EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(header(response, "Access-Control-Expose-Headers"), "Bridge-Reply-Status");
}

TEST(CallEndpoint, RefusesWhenTheWebViewIsGone) {
  // A request that would otherwise pass is refused once the web view cannot be reached.
  auto outcome = accept_post(valid_request(), false);
  const auto& response = std::get<SchemeResponse>(outcome);
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(text_of(response.body), "failed to acquire webview reference");
}

TEST(CallEndpoint, ReadsAValidCall) {
  auto outcome = accept_post(valid_request(), true);
  ASSERT_TRUE(std::holds_alternative<PostCall>(outcome));
  const auto& call = std::get<PostCall>(outcome);
  // The command is the decoded path of the encoded URL in `valid_request`.
  EXPECT_EQ(call.command, "plugin:window|title");
  EXPECT_EQ(call.callback, 12u);
  EXPECT_EQ(call.error, 34u);
  // `accept_post` is given no key to compare with, so it only carries the header's value forward.
  EXPECT_EQ(call.call_key, "KEY");
  EXPECT_EQ(std::get<nlohmann::json>(call.body), nlohmann::json({{"a", 1}}));
}

TEST(CallEndpoint, AcceptsIdsAtTheirLimits) {
  // A leading plus and leading zeros are accepted; 4294967295 is the largest 32-bit unsigned
  // value, and the value one above it is refused in the rows above.
  const std::vector<std::pair<std::string, std::uint32_t>> ids = {
      {"+17", 17}, {"0", 0}, {"4294967295", 4294967295u}, {"0004294967295", 4294967295u}};
  for (const auto& [text, value] : ids) {
    SCOPED_TRACE(text);
    auto outcome = accept_post(with_header("Bridge-Error-Id", text), true);
    ASSERT_TRUE(std::holds_alternative<PostCall>(outcome));
    EXPECT_EQ(std::get<PostCall>(outcome).error, value);
  }
}

TEST(CallEndpoint, ReadsBodiesByContentType) {
  struct Row {
    std::optional<std::string> type;
    bool bytes;
  };
  // A missing type and octet-stream give raw bytes; application/json is matched without regard to
  // case, parameters or surrounding spaces and gives parsed JSON. A type holding an unreadable
  // byte is also taken as bytes rather than refused, unlike text/html.
  const std::vector<Row> rows = {
      {std::nullopt, true},
      {"application/octet-stream", true},
      {"Application/JSON; charset=utf-8", false},
      {" application/json ", false},
      {std::string("application/json") + '\x80', true},  // unreadable: taken as bytes
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.type.value_or("(none)"));
    auto outcome = accept_post(with_header("Content-Type", row.type), true);
    ASSERT_TRUE(std::holds_alternative<PostCall>(outcome));
    const auto& body = std::get<PostCall>(outcome).body;
    if (row.bytes) {
      EXPECT_EQ(text_of(std::get<std::vector<std::uint8_t>>(body)), R"({"a":1})");
    } else {
      EXPECT_EQ(std::get<nlohmann::json>(body), nlohmann::json({{"a", 1}}));
    }
  }
}

TEST(CallEndpoint, RefusesABodyThatIsNotJsonWithTheReadersMessage) {
  SchemeRequest request = valid_request();
  // A body sent as JSON that fails to parse is refused with the JSON reader's own message, so only
  // its "parse error" part is checked.
  const std::string body = "{not json";
  request.body.assign(body.begin(), body.end());
  const auto outcome = accept_post(request, true);
  const auto& response = std::get<SchemeResponse>(outcome);
  EXPECT_EQ(response.status, 500);
  EXPECT_NE(text_of(response.body).find("parse error"), std::string::npos)
      << text_of(response.body);
}

TEST(CallEndpoint, DecodesTheCommandKeyFromThePath) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"ipc://localhost/plugin%3Awindow%7Ctitle", "plugin:window|title"},
      {"ipc://localhost/plugin:app|version?x=1#f", "plugin:app|version"},
      {"ipc://localhost/a%2Fb", "a/b"},
      {"ipc://localhost/100%", "100%"},
      {"ipc://localhost/%zz", "%zz"},
      {"ipc://localhost/%FF", "\xEF\xBF\xBD"},
      {"ipc://localhost/caf%C3%A9", "caf\xC3\xA9"},
      {"ipc://localhost/", ""},
      {"http://ipc.localhost/plugin%3Apath%7Cx", "plugin:path|x"},
  };
  for (const auto& [url, command] : rows) {
    SCOPED_TRACE(url);
    SchemeRequest request = valid_request();
    request.url = url;
    auto outcome = accept_post(request, true);
    ASSERT_TRUE(std::holds_alternative<PostCall>(outcome));
    EXPECT_EQ(std::get<PostCall>(outcome).command, command);
  }
}

TEST(PostReply, WritesEachReplyForm) {
  struct Row {
    const char* what;
    InvokeReply reply;
    std::string status;
    std::string type;
    std::string body;
  };
  // Every reply goes out with status 200, and success or failure is told only by the
  // Bridge-Reply-Status header. JsonText is written as given, so its key order survives. Bytes
  // succeed as raw octet-stream but fail as a JSON array of numbers.
  const std::vector<Row> rows = {
      {"json success", InvokeReply::success(nlohmann::json{{"k", "v"}}), "ok", "application/json",
       R"({"k":"v"})"},
      {"null success", InvokeReply::success(nlohmann::json(nullptr)), "ok", "application/json",
       "null"},
      {"written json keeps its key order", InvokeReply::success(JsonText{R"({"z":1,"a":2})"}), "ok",
       "application/json", R"({"z":1,"a":2})"},
      {"bytes success", InvokeReply::success(std::vector<std::uint8_t>{0, 255, 10}), "ok",
       "application/octet-stream", std::string("\0\xff\n", 3)},
      {"bytes failure, written as numbers", InvokeReply{false, std::vector<std::uint8_t>{1, 2}},
       "error", "application/json", "[1,2]"},
      {"refusal", InvokeReply::failure("Command plugin:window|set_title not allowed by ACL"),
       "error", "application/json", R"("Command plugin:window|set_title not allowed by ACL")"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    SchemeResponse response = post_reply_response(row.reply);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(header(response, "Bridge-Reply-Status"), row.status);
    EXPECT_EQ(header(response, "Content-Type"), row.type);
    EXPECT_EQ(text_of(response.body), row.body);
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(header(response, "Access-Control-Expose-Headers"), "Bridge-Reply-Status");
  }
}

TEST(CallEndpoint, CreditsTheCommittedDocumentOnlyWhenTheOriginHeaderNamesIt) {
  struct Case {
    const char* origin;
    const char* document;
    const char* credited;
  };
  // A document is credited when the Origin's scheme, host and port match it. Host case is ignored
  // and an explicit 443 equals no port on https, while a change of scheme, port or subdomain does
  // not match.
  const Case cases[] = {
      {"https://tarnwell.io", "https://tarnwell.io/app?x#y", "https://tarnwell.io/app?x#y"},
      {"https://tarnwell.io:443", "https://tarnwell.io/", "https://tarnwell.io/"},
      {"https://TARNWELL.io", "https://tarnwell.io/", "https://tarnwell.io/"},
      {"tarnwell://localhost", "tarnwell://localhost/index.html",
       "tarnwell://localhost/index.html"},
      // The old document still runs while the web view loads the next one.
      {"https://eviltarnwell.io", "https://tarnwell.io/", ""},
      {"https://tarnwell.io", "https://eviltarnwell.io/", ""},
      {"http://tarnwell.io", "https://tarnwell.io/", ""},
      {"https://tarnwell.io:8443", "https://tarnwell.io/", ""},
      {"https://app.tarnwell.io", "https://tarnwell.io/", ""},
      // No committed document (a navigation under way), or an origin without a host.
      {"https://tarnwell.io", "", ""},
      {"null", "https://tarnwell.io/", ""},
      {"data:text/plain,x", "data:text/plain,x", ""},
  };
  // The document the call is credited to, as the call endpoint's handler decides it.
  auto credited = [](std::string_view origin, std::string_view document) -> std::string {
    auto sender = parse_url(origin);
    auto committed = parse_url(document);
    // If either side fails to parse, or the two do not match, the result is the empty string,
    // meaning no document.
    if (!sender || !committed || !origin_names_document(*sender, *committed)) return {};
    return std::string(document);
  };
  for (const Case& c : cases) {
    EXPECT_EQ(credited(c.origin, c.document), c.credited) << c.origin << " " << c.document;
  }
}

TEST(PostReply, ResponderAnswersOnce) {
  int answers = 0;
  // The responder wraps a sink for the scheme response; the second reply is dropped, so the page's
  // request is answered only once.
  InvokeResponder respond = make_post_responder([&](SchemeResponse) { ++answers; });
  respond(InvokeReply::success(nlohmann::json(1)));
  respond(InvokeReply::success(nlohmann::json(2)));
  EXPECT_EQ(answers, 1);
}

}  // namespace
}  // namespace tarnwell::bridge
