// The bridge wired to a web view's hooks, end to end on the native side: both routes into the
// key-check admission and back out through their responders.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "framework/bridge/page_bridge.h"
#include "framework/bridge/webview_link.h"
#include "framework/bridge/window_events.h"
#include "tests/support/key_check_admission.h"
#include "tests/unit/framework/bridge/fake_platform.h"

namespace tarnwell::bridge {
namespace {

using platform::PageMessage;
using platform::SchemeRequest;
using platform::SchemeResponse;

// Each test gets a bridge attached as web view "main" in window "main", with the attached hooks
// kept in `hooks` and evaluated scripts recorded by the fake `window`, so a test plays the page by
// calling those hooks directly.
class PageBridgeTest : public ::testing::Test {
 protected:
  // The key bytes are fixed so every test shares one key; `bridge` is built from `platform`, so
  // `platform` must stay declared before `bridge`.
  PageBridgeTest() : bridge(platform, CallKey::from_bytes({1, 2, 3}), platform::linux_traits()) {
    // The admission compares each call's key with the bridge's own. Calls for the internal channel
    // plugin go to `channel_group` so parked replies can be fetched, and every other admitted call
    // is stored in `calls` unanswered, leaving each test to call `respond` itself.
    bridge.set_admission(testing::key_check_admission(bridge.call_key(), [this](Invoke call) {
      if (call.plugin == "__bridge_channel__") {
        ASSERT_TRUE(channel_group->handle_call(call));
        return;
      }
      calls.push_back(std::move(call));
    }));
    // Attaching fills `hooks` with the scheme handler, the message handler and the document-start
    // scripts that the tests below read and call.
    link = bridge.attach("main", "main", hooks);
    // Binding gives the link a window to run reply scripts in, and those land in `window.scripts`.
    link->bind(&window);
  }

  // Builds a POST that passes every endpoint check. The path is the command percent-encoded, the
  // Origin header names the site of `page_url` so the call is credited to that document, and
  // X-Extra is there to show that unknown headers pass through.
  SchemeRequest post(const std::string& key) {
    SchemeRequest request;
    request.method = "POST";
    request.url = "ipc://localhost/plugin%3Awindow%7Ctitle";
    request.headers = {{"Content-Type", "application/json"},
                       {"Bridge-Call-Key", key},
                       {"Origin", "https://tarnwell.io"},
                       {"Bridge-Callback-Id", "1"},
                       {"Bridge-Error-Id", "2"},
                       {"X-Extra", "yes"}};
    request.body = {'{', '}'};
    request.page_url = "https://tarnwell.io/deep/path?q#f";
    return request;
  }

  // Builds a page message as JSON text with callback id 7 and error id 8; `options` is pasted in
  // raw after the payload, so it must begin with a comma, and the key always goes last.
  std::string message(const std::string& key, const std::string& options = "",
                      const std::string& cmd = "plugin:window|title") {
    return R"({"cmd":")" + cmd + R"(","callback":7,"error":8,"payload":{})" + options +
           R"(,"__bridgeKey":")" + key + R"("})";
  }

  testing::FakePlatform platform;
  testing::FakeWindow window;
  PageBridge bridge;
  // Declared after `bridge` because members are initialized in declaration order and this
  // initializer calls into the bridge.
  std::unique_ptr<Plugin> channel_group = bridge.make_channel_group();
  platform::WebViewHooks hooks;
  std::shared_ptr<WebViewLink> link;
  std::vector<Invoke> calls;
};

TEST_F(PageBridgeTest, RegistersTheCallEndpointTheMessageHandlerAndTheSetUpScripts) {
  EXPECT_EQ(hooks.schemes.count("ipc"), 1u);
  EXPECT_TRUE(hooks.on_message);
  ASSERT_EQ(hooks.document_start_scripts.size(), 5u);  // message channel, then scripts 1 to 4
  EXPECT_NE(hooks.document_start_scripts[0].find("messageHandlers"), std::string::npos);
  EXPECT_NE(hooks.document_start_scripts[1].find("isTarnwell"), std::string::npos);
  // Script 3 carries the web view's label, which is why it differs per web view in the next test.
  EXPECT_NE(hooks.document_start_scripts[3].find(R"(label: "main")"), std::string::npos);
  EXPECT_NE(hooks.document_start_scripts[4].find(R"({"pattern":"brownfield"})"), std::string::npos);
  // No template placeholder may be left unfilled in any script.
  for (const std::string& script : hooks.document_start_scripts) {
    EXPECT_EQ(script.find("__TEMPLATE_"), std::string::npos);
    EXPECT_EQ(script.find("__RAW_"), std::string::npos);
  }
  // The key is in the sender alone, once, as a string literal.
  const std::string literal = "\"" + bridge.call_key().text() + "\"";
  for (std::size_t i = 0; i < hooks.document_start_scripts.size(); ++i) {
    const std::string& script = hooks.document_start_scripts[i];
    const auto first = script.find(bridge.call_key().text());
    // Index 2 is the sender: it must hold the quoted key, and a search starting one past the first
    // hit must find no second copy. Every other script must not contain the key at all.
    if (i == 2) {
      ASSERT_NE(script.find(literal), std::string::npos);
      EXPECT_EQ(script.find(bridge.call_key().text(), first + 1), std::string::npos);
    } else {
      EXPECT_EQ(first, std::string::npos);
    }
  }
}

TEST_F(PageBridgeTest, SenderIsTheSameTextForEveryWebView) {
  platform::WebViewHooks other;
  // The second attachment records its scripts in its own hooks and leaves the fixture's untouched.
  bridge.attach("second", "second", other);
  // The sender embeds only the bridge-wide key, so one text serves every web view, while script 3
  // differs because it carries the label.
  EXPECT_EQ(other.document_start_scripts[2], hooks.document_start_scripts[2]);
  EXPECT_NE(other.document_start_scripts[3], hooks.document_start_scripts[3]);
}

TEST_F(PageBridgeTest, PostCallReachesDispatchWithTheWebViewsOwnUrlAndIsAnswered) {
  std::vector<SchemeResponse> responses;
  // The fixture's admission stores the call without answering, so no response may exist yet; only
  // the later `respond` sends the single 200 reply.
  hooks.schemes["ipc"](post(bridge.call_key().text()),
                       [&](SchemeResponse response) { responses.push_back(std::move(response)); });
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].plugin, "window");
  EXPECT_EQ(calls[0].command, "title");
  EXPECT_EQ(calls[0].window_label, "main");
  EXPECT_EQ(calls[0].webview_label, "main");
  EXPECT_EQ(calls[0].page_url, "https://tarnwell.io/deep/path?q#f");
  EXPECT_EQ(std::get<nlohmann::json>(calls[0].body), nlohmann::json::object());
  bool saw_extra = false;
  // Headers beyond the ones the endpoint consumes are passed on to the call.
  for (const auto& [name, value] : calls[0].headers) saw_extra |= name == "X-Extra";
  EXPECT_TRUE(saw_extra);
  EXPECT_TRUE(responses.empty());

  // A JSON success comes back as the JSON text of the value, with status 200.
  calls[0].respond(InvokeReply::success(nlohmann::json("Tarnwell")));
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].status, 200);
  EXPECT_EQ(std::string(responses[0].body.begin(), responses[0].body.end()), "\"Tarnwell\"");
}

TEST_F(PageBridgeTest, PostFromAnotherOriginThanTheCommittedDocumentHasNoOrigin) {
  // Two ways a call loses its document: the Origin header names another host, or no document has
  // committed yet. In both the call still reaches dispatch, only with an empty `page_url`.
  for (const auto& [origin, document] :
       {std::pair{"https://eviltarnwell.io", "https://tarnwell.io/"},
        std::pair{"https://tarnwell.io", ""}}) {
    SchemeRequest request = post(bridge.call_key().text());
    for (auto& [name, value] : request.headers) {
      // Only the Origin value changes, so the rest of the request stays valid and the origin is
      // the one thing under test.
      if (name == "Origin") value = origin;
    }
    request.page_url = document;
    calls.clear();
    hooks.schemes["ipc"](std::move(request), [](SchemeResponse) {});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].page_url, "") << origin << " " << document;
  }
}

TEST_F(PageBridgeTest, WrongKeyIsDroppedWithOneLineThatHoldsNeitherKey) {
  // Twenty characters that differ from the fixture's key.
  const std::string wrong = "WRONGKEYWRONGKEYWRON";
  int responses = 0;
  ::testing::internal::CaptureStderr();
  // The POST with the wrong key gets no response at all, not even a refusal, and the message route
  // that follows runs no script.
  hooks.schemes["ipc"](post(wrong), [&](SchemeResponse) { ++responses; });
  hooks.on_message(PageMessage{message(wrong), "https://tarnwell.io/"});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(responses, 0);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(window.scripts.empty());
  // Two lines, one per route, each saying the key was wrong without echoing the key that was sent
  // or the real one.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2);
  EXPECT_NE(err.find("wrong call key"), std::string::npos);
  EXPECT_EQ(err.find(wrong), std::string::npos);
  EXPECT_EQ(err.find(bridge.call_key().text()), std::string::npos);
}

TEST_F(PageBridgeTest, MessageCallIsAnsweredByScriptOnTheMainThread) {
  // The options headers become the call's headers, so exactly the one header "A" is expected.
  hooks.on_message(
      PageMessage{message(bridge.call_key().text(),
                          R"(,"options":{"headers":{"A":"b"},"customProtocolIpcBlocked":true})"),
                  "https://tarnwell.io/page"});
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].page_url, "https://tarnwell.io/page");
  ASSERT_EQ(calls[0].headers.size(), 1u);
  // Answered from a worker thread: the script waits for the main thread.
  std::thread worker([&] { calls[0].respond(InvokeReply::success(nlohmann::json{{"a", 1}})); });
  // Once the worker has finished, nothing has run yet: the script is posted and runs only when the
  // fake platform drains its posted tasks.
  worker.join();
  EXPECT_TRUE(window.scripts.empty());
  platform.run_posted();
  ASSERT_EQ(window.scripts.size(), 1u);
  // Callback id 7 from `message` receives the reply value.
  EXPECT_EQ(window.scripts[0], R"(window.__TARNWELL_INTERNALS__.runCallback(7, {"a":1}))");
}

TEST_F(PageBridgeTest, MessageThatIsNotACallGetsTheJsonErrorScript) {
  // Text that is not JSON never reaches admission; the page is told through a console error script
  // instead.
  hooks.on_message(PageMessage{"{oops", "https://tarnwell.io/"});
  EXPECT_TRUE(calls.empty());
  ASSERT_EQ(window.scripts.size(), 1u);
  EXPECT_EQ(window.scripts[0].rfind("console.error(\"JSON error: ", 0), 0u) << window.scripts[0];
}

TEST_F(PageBridgeTest, LargeReplyWithoutOptionsIsParkedAndFetchedInline) {
  // With no options the message route may use a channel, so a reply over the inline limit is
  // parked rather than written into the script.
  hooks.on_message(PageMessage{message(bridge.call_key().text()), "https://tarnwell.io/"});
  ASSERT_EQ(calls.size(), 1u);
  // About 9000 bytes of JSON text, which is above the 8192 bytes at which channel replies are
  // parked.
  const nlohmann::json big{{"k", std::string(9000, 'x')}};
  calls[0].respond(InvokeReply::success(big));
  ASSERT_EQ(window.scripts.size(), 1u);
  // The first body parked in this bridge gets data id 0, and the script asks for that id by
  // header.
  EXPECT_NE(window.scripts[0].find("'Bridge-Channel-Id': '0'"), std::string::npos);

  // The page fetches by the message route, as its own sender does once it has fallen back.
  hooks.on_message(PageMessage{
      message(
          bridge.call_key().text(),
          R"(,"options":{"headers":{"Bridge-Channel-Id":"0"},"customProtocolIpcBlocked":false})",
          "plugin:__bridge_channel__|fetch"),
      "https://tarnwell.io/"});
  // The fetch command reached `channel_group` through the admission, and its reply arrives as a
  // second script.
  ASSERT_EQ(window.scripts.size(), 2u);
  // The fetch is never answered through a channel, even with the flag false.
  EXPECT_EQ(window.scripts[1], "window.__TARNWELL_INTERNALS__.runCallback(7, " + big.dump() + ")");
  // Taking the body removed it, so fetching id 0 again would find nothing.
  EXPECT_EQ(bridge.parked_replies()->size(), 0u);
}

TEST_F(PageBridgeTest, ParkedRepliesGoWithTheirDocument) {
  const nlohmann::json big{{"k", std::string(9000, 'x')}};
  // Three calls are left open so replies can be written both before and after the document
  // changes.
  for (int i = 0; i < 3; ++i) {
    hooks.on_message(PageMessage{message(bridge.call_key().text()), "https://tarnwell.io/"});
  }
  ASSERT_EQ(calls.size(), 3u);
  calls[0].respond(InvokeReply::success(big));
  calls[1].respond(InvokeReply::success(big));
  // Both large replies were parked and neither has been fetched.
  EXPECT_EQ(bridge.parked_replies()->size(), 2u);

  // Another document committed: the old one's parked bodies go, never fetched.
  hooks.on_document_ended();
  EXPECT_EQ(bridge.parked_replies()->size(), 0u);
  // A reply written for the new document is kept.
  calls[2].respond(InvokeReply::success(big));
  EXPECT_EQ(bridge.parked_replies()->size(), 1u);
  // Releasing the link also drops the bodies parked for it.
  link->release();
  EXPECT_EQ(bridge.parked_replies()->size(), 0u);
}

TEST_F(PageBridgeTest, ReleasedWebViewRefusesPostsAndIgnoresMessages) {
  // After release the link can no longer reach its web view, so both routes must stop before
  // admission.
  link->release();
  std::vector<SchemeResponse> responses;
  hooks.schemes["ipc"](post(bridge.call_key().text()),
                       [&](SchemeResponse response) { responses.push_back(std::move(response)); });
  ASSERT_EQ(responses.size(), 1u);
  // The POST is still answered, with a 500 and fixed text, so the page's request does not hang;
  // the message route has no responder and simply drops the call.
  EXPECT_EQ(responses[0].status, 500);
  EXPECT_EQ(std::string(responses[0].body.begin(), responses[0].body.end()),
            "failed to acquire webview reference");
  hooks.on_message(PageMessage{message(bridge.call_key().text()), "https://tarnwell.io/"});
  EXPECT_TRUE(calls.empty());
}

TEST_F(PageBridgeTest, PageChannelSendsIndexedMessagesThenItsEndMarker) {
  Invoke call;
  call.webview_label = "main";
  {
    // The argument must take the `__CHANNEL__:ID` form, and 42 becomes the callback id that every
    // script calls.
    auto channel = bridge.page_channel(call, "__CHANNEL__:42");
    ASSERT_TRUE(channel.ok());
    (*channel)->send(nlohmann::json("first"));
    (*channel)->send(std::vector<std::uint8_t>{1});
  }
  // The two sends get indexes 0 and 1, and leaving the block destroys the channel, which sends the
  // end marker with the next index, 2.
  ASSERT_EQ(window.scripts.size(), 3u);
  EXPECT_EQ(window.scripts[0],
            R"(window.__TARNWELL_INTERNALS__.runCallback(42, { message: "first", index: 0 }))");
  EXPECT_EQ(window.scripts[2],
            "window.__TARNWELL_INTERNALS__.runCallback(42, { end: true, index: 2 })");
  // An argument outside the channel form is refused.
  EXPECT_FALSE(bridge.page_channel(call, "nope").ok());
}

TEST_F(PageBridgeTest, OnlyAListenerNamingTheWindowPreventsItsClose) {
  using Kind = EventTarget::Kind;
  // Each case pairs a listener target with whether it should hold back the closing of "main".
  const struct {
    EventTarget target;
    bool prevents;
  } cases[] = {
      {{Kind::Any, ""}, false},         {{Kind::AnyLabel, "main"}, false},
      {{Kind::App, ""}, false},         {{Kind::Webview, "main"}, false},
      {{Kind::Window, "other"}, false}, {{Kind::WebviewWindow, "other"}, false},
      {{Kind::Window, "main"}, true},   {{Kind::WebviewWindow, "main"}, true},
  };
  const std::string event = close_requested_event_name();
  for (const auto& c : cases) {
    std::optional<std::uint64_t> id;
    // Listening reports its id through the callback; on a failed Result `id` stays empty and the
    // assertion after the call stops the test.
    bridge.events().listen(link, event, c.target, 1, [&id](Result<std::uint64_t> listened) {
      if (listened) id = *listened;
    });
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(bridge.page_listens_for_close("main"), c.prevents) << to_json(c.target).dump();
    // Removing each listener before the next case keeps the cases independent, and the final check
    // confirms that none remain.
    bridge.events().unlisten("main", event, *id);
  }
  EXPECT_FALSE(bridge.page_listens_for_close("main"));
}

}  // namespace
}  // namespace tarnwell::bridge
