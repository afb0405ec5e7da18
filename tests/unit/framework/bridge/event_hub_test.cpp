/*
 * Tests EventHub's listener bookkeeping and delivery against fake web views. Each test binds
 * CheckedWindow instances to WebViewLinks held in a label map. The hub resolves labels through
 * that map, and tests read back the scripts each window recorded. The listen and emit helpers
 * store the callback's result in a local and return it at once, so they rely on the callback
 * having run before the hub call returns. If it has not, they report the "no answer" failure. The
 * tests cover id numbering, refused scripts, batching many listeners into one script, target
 * filtering, released or vanished web views, and event-name checking.
 */
#include "framework/bridge/event_hub.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/bridge/webview_link.h"
#include "tests/unit/framework/bridge/fake_platform.h"

namespace tarnwell::bridge {
namespace {

using testing::FakePlatform;
using testing::FakeWindow;

// A web view that refuses scripts on request.
class CheckedWindow : public FakeWindow {
 public:
  // When refuse is set, the script is not recorded and done gets false, so tests can act out a
  // page rejecting a script; otherwise it is recorded and done gets true, synchronously.
  void evaluate_script_checked(const std::string& script,
                               const std::function<void(bool)>& done) override {
    if (!refuse) scripts.push_back(script);
    done(!refuse);
  }
  // Tests flip this between calls to refuse some scripts and accept others.
  bool refuse = false;
};

class EventHubTest : public ::testing::Test {
 protected:
  EventHubTest() {
    // The hub finds web views only through this lookup, which returns nullptr for a label missing
    // from links_. Erasing an entry therefore makes that web view vanish for the hub.
    hub_ = std::make_shared<EventHub>(
        [this](const std::string& label) -> std::shared_ptr<WebViewLink> {
          auto found = links_.find(label);
          return found == links_.end() ? nullptr : found->second;
        });
  }

  std::shared_ptr<WebViewLink> add_webview(const std::string& label, CheckedWindow& window) {
    auto link = std::make_shared<WebViewLink>(platform_, label, label);
    // Binding the fake window sends scripts evaluated through the link into that window's scripts
    // vector.
    link->bind(&window);
    links_[label] = link;
    return link;
  }

  Result<std::uint64_t> listen(const std::string& label, const std::string& event,
                               const EventTarget& target, std::uint32_t handler = 7) {
    // Stays this failure if the hub never calls back.
    Result<std::uint64_t> outcome = fail("no answer");
    // links_.at throws for a label that was not added, so add_webview must come first.
    hub_->listen(links_.at(label), event, target, handler,
                 [&outcome](Result<std::uint64_t> id) { outcome = std::move(id); });
    return outcome;
  }

  Status emit(const std::string& event, const nlohmann::json& payload) {
    Status outcome = fail("no answer");
    // The filter accepts every listener target, so only event name and listener state decide
    // delivery.
    hub_->emit(
        event, payload, [](const EventTarget&) { return true; },
        [&outcome](Status status) { outcome = std::move(status); });
    return outcome;
  }

  FakePlatform platform_;
  std::map<std::string, std::shared_ptr<WebViewLink>> links_;
  std::shared_ptr<EventHub> hub_;
};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(EventHubTest, EventIdsCountFromZeroAcrossWebViews) {
  CheckedWindow a, b;
  add_webview("a", a);
  add_webview("b", b);
  // One counter serves all web views and events: "a" gets 0, "b" gets 1, then "a" again gets 2.
  EXPECT_EQ(*listen("a", "e", {}), 0u);
  EXPECT_EQ(*listen("b", "e", {}), 1u);
  EXPECT_EQ(*listen("a", "f", {}), 2u);
  // Each listen sends one script to its own web view only, so "a" holds two and "b" none here.
  ASSERT_EQ(a.scripts.size(), 2u);
  EXPECT_TRUE(contains(a.scripts[0], "const event = 'e'"));
  // An empty EventTarget serializes as kind Any, and the helper's default handler id 7 appears in
  // the script.
  EXPECT_TRUE(contains(a.scripts[0], R"(value: { target: {"kind":"Any"}, handlerId: 7 })"));
}

TEST_F(EventHubTest, AListenScriptThePageRefusesRecordsNothing) {
  CheckedWindow window;
  add_webview("main", window);
  window.refuse = true;
  // The refused listen fails and leaves no record: has_listener is false and emit sends nothing.
  EXPECT_FALSE(listen("main", "e", {}));
  window.refuse = false;
  EXPECT_FALSE(hub_->has_listener("e", [](const EventTarget&) { return true; }));
  EXPECT_TRUE(emit("e", nullptr));
  EXPECT_TRUE(window.scripts.empty());
}

TEST_F(EventHubTest, ManyListenersGetOneScriptPerWebViewWithThePayloadOnce) {
  CheckedWindow a, b;
  add_webview("a", a);
  add_webview("b", b);
  // The 10000 listeners on "a" take ids 0 to 9999 and the one on "b" takes 10000. The emit then
  // sends each web view a single deliver script listing all of its ids.
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(listen("a", "tick", {}));
  ASSERT_TRUE(listen("b", "tick", {}));
  a.scripts.clear();
  b.scripts.clear();
  ASSERT_TRUE(emit("tick", nlohmann::json{{"n", 1}}));
  ASSERT_EQ(a.scripts.size(), 1u);
  ASSERT_EQ(b.scripts.size(), 1u);
  EXPECT_TRUE(contains(a.scripts[0], R"(deliver({ event: 'tick', payload: {"n":1} }, [0,1,2,)"));
  EXPECT_TRUE(contains(a.scripts[0], ",9999])"));
  EXPECT_TRUE(contains(b.scripts[0], "[10000])"));
}

TEST_F(EventHubTest, UnlistenedAndUnmatchedListenersGetNothing) {
  CheckedWindow window;
  add_webview("main", window);
  // kept listens for a Window target labelled "main"; removed listens for Any.
  const std::uint64_t kept = *listen("main", "e", {EventTarget::Kind::Window, "main"});
  const std::uint64_t removed = *listen("main", "e", {});
  hub_->unlisten("main", "e", removed);
  window.scripts.clear();
  // This filter passes only Any targets. kept is a Window target and removed is gone, so no script
  // is sent.
  hub_->emit("e", nullptr,
             [](const EventTarget& target) { return target.kind == EventTarget::Kind::Any; });
  EXPECT_TRUE(window.scripts.empty());
  ASSERT_TRUE(emit("e", nullptr));
  ASSERT_EQ(window.scripts.size(), 1u);
  // The accept-all emit reaches kept alone, as a one-id list.
  EXPECT_TRUE(contains(window.scripts[0], "[" + std::to_string(kept) + "]"));
}

TEST_F(EventHubTest, AWebViewThatIsGoneIsPassedOverAndTheOthersStillGetTheEvent) {
  CheckedWindow a, b, c;
  std::shared_ptr<WebViewLink> released = add_webview("a", a);
  add_webview("b", b);
  add_webview("c", c);
  for (const char* label : {"a", "b", "c"}) ASSERT_TRUE(listen(label, "e", {}));
  a.scripts.clear();
  b.scripts.clear();
  c.scripts.clear();
  // The link stays in links_ but has no window bound.
  released->release();  // still held (here by the lookup), but its web view is gone
  EXPECT_TRUE(emit("e", nullptr));
  EXPECT_TRUE(a.scripts.empty());
  EXPECT_EQ(b.scripts.size(), 1u);
  EXPECT_EQ(c.scripts.size(), 1u);
  links_.erase("a");  // not found any more: nothing to deliver to either
  EXPECT_TRUE(emit("e", nullptr));
  EXPECT_EQ(c.scripts.size(), 2u);
}

TEST_F(EventHubTest, ARefusedDeliveryFailsTheEmitAndEndsIt) {
  CheckedWindow a, b;
  add_webview("a", a);
  add_webview("b", b);
  ASSERT_TRUE(listen("a", "e", {}));
  ASSERT_TRUE(listen("b", "e", {}));
  b.scripts.clear();
  // With "a" refusing, the emit fails, and "b", which listened after "a", gets no script either.
  a.refuse = true;
  EXPECT_FALSE(emit("e", nullptr));
  EXPECT_TRUE(b.scripts.empty());
}

TEST_F(EventHubTest, ANativeNameThatBreaksTheRuleIsRefused) {
  // The space breaks the name rule, and the error text lists the allowed marks.
  Status status = emit("bad name", nullptr);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message,
            "only alphanumeric, '-', '/', ':', '_' permitted for event names: bad name");
}

}  // namespace
}  // namespace tarnwell::bridge
