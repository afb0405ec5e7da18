// The notification plugin answering calls in an application on the fake platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/app.h"
#include "plugins/notification/notification_plugin.h"
#include "tests/support/app_calls.h"
#include "tests/support/fake_platform.h"

namespace tarnwell::notification {
namespace {

using namespace std::chrono_literals;

// A notification server that records what it was shown, and whether the page had its answer by
// then.
class RecordingBackend final : public platform::NotificationBackend {
 public:
  Status show(const platform::DesktopNotification& notification) override {
    std::lock_guard lock(mutex_);
    shown_.push_back(notification);
    answered_first_.push_back(replies_ > 0);
    // Wakes wait_for so it can check the new count again.
    changed_.notify_all();
    return {};
  }

  void count_reply() { ++replies_; }

  // Waits at most 20 seconds and then returns whatever has been shown, so callers must check the
  // size. A count of 0 returns at once.
  std::vector<platform::DesktopNotification> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 20s, [&] { return shown_.size() >= count; });
    return shown_;
  }
  std::vector<bool> answered_first() {
    std::lock_guard lock(mutex_);
    return answered_first_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<platform::DesktopNotification> shown_;
  std::vector<bool> answered_first_;
  // Atomic because count_reply runs from the reply callback without taking mutex_.
  std::atomic<int> replies_{0};
};

class NotificationPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake platform hands this recording backend to the plugin as its notification server.
    platform_->notifications = &backend_;
    Result<App> built = testing::build_with_plugin(platform_, make_plugin());
    ASSERT_TRUE(built.ok()) << built.error().message;
    app_.emplace(std::move(built).value());
  }

  Plugin& plugin() { return *app_->handle().state().plugins().find("notification"); }

  // Starts the call; the future holds the reply's value or {"error": <text>}.
  std::optional<std::future<nlohmann::json>> start(const std::string& command,
                                                   nlohmann::json body) {
    // The promise is held by a shared pointer so it stays alive as long as the respond callback,
    // which may run after start has returned.
    auto promise = std::make_shared<std::promise<nlohmann::json>>();
    std::future<nlohmann::json> future = promise->get_future();
    Invoke invoke = testing::call_from_main("notification", command, std::move(body));
    invoke.respond = [this, promise](const InvokeReply& reply) {
      // The reply is counted before the promise is fulfilled, so a show that runs after the answer
      // sees replies_ above zero.
      backend_.count_reply();
      promise->set_value(testing::reply_value(reply));
    };
    // A false result means the plugin did not take the command, so no reply will come and no
    // future is returned.
    if (!plugin().handle_call(invoke)) return std::nullopt;
    return future;
  }

  nlohmann::json call(const std::string& command, nlohmann::json body = nlohmann::json::object()) {
    auto future = start(command, std::move(body));
    // These sentinel objects tell "not handled" and "timed out" apart from the real reply values,
    // which include null.
    if (!future) return {{"unhandled", true}};
    if (future->wait_for(20s) != std::future_status::ready) return {{"pending", true}};
    return future->get();
  }

  // Declared first so it is destroyed last, after app_ and platform_, which hold pointers to it.
  RecordingBackend backend_;
  std::shared_ptr<testing::FakePlatform::State> platform_ =
      std::make_shared<testing::FakePlatform::State>();
  std::optional<App> app_;
};

TEST_F(NotificationPluginTest, OnlyNotifyAndThePermissionQueriesAreHandled) {
  // The list includes near-misses that differ only in case or in a trailing space, so only exact
  // command names are accepted.
  for (const char* command :
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
        "get_pending", "list_channels", "permission_state", "register_action_types",
        "register_listener", "remove_active", "show", "listChannels", "Notify", "notify "}) {
    EXPECT_EQ(call(command), nlohmann::json({{"unhandled", true}})) << command;
  }
  EXPECT_EQ(call("is_permission_granted"), true);
  EXPECT_EQ(call("request_permission"), "granted");
}

TEST_F(NotificationPluginTest, NotifyAnswersBeforeTheServerIsAsked) {
  EXPECT_EQ(call("notify", {{"options", {{"title", "Hi"}}}}), nullptr);
  EXPECT_EQ(call("notify", {{"options", {{"sound", "Mail"}, {"body", "b"}}}}), nullptr);
  // Notifications are shown after the answer, so the test waits for both of them. They are sorted
  // by summary because their order is not fixed.
  auto shown = backend_.wait_for(2);
  ASSERT_EQ(shown.size(), 2U);
  std::sort(shown.begin(), shown.end(),
            [](const auto& a, const auto& b) { return a.summary < b.summary; });
  EXPECT_EQ(shown[0].summary, "Hi");
  EXPECT_EQ(shown[0].body, "");
  EXPECT_EQ(shown[0].app_name, "Tarnwell");
  EXPECT_EQ(shown[0].desktop_entry, "io.tarnwell.app");
  EXPECT_TRUE(shown[0].suppress_sound);
  // The second call had no title, so its summary falls back to "Tarnwell". Its sound "Mail"
  // becomes the "message-new-email" hint, while the first call, with no sound, is suppressed.
  EXPECT_EQ(shown[1].summary, "Tarnwell");
  EXPECT_EQ(shown[1].body, "b");
  EXPECT_EQ(shown[1].sound_name, "message-new-email");
  EXPECT_FALSE(shown[1].suppress_sound);
  for (bool answered : backend_.answered_first()) EXPECT_TRUE(answered);
}

TEST_F(NotificationPluginTest, UnreadableOptionsFailWithoutANotification) {
  EXPECT_EQ(call("notify"), nlohmann::json({{"error",
                                             "invalid args `options` for command `notify`: "
                                             "command notify missing required key options"}}));
  EXPECT_EQ(call("notify", {{"options", "text"}}),
            nlohmann::json({{"error",
                             "invalid args `options` for command `notify`: expected an object or "
                             "an array, found string"}}));
  EXPECT_EQ(call("notify", {{"options", {{"title", 5}}}}),
            nlohmann::json({{"error",
                             "invalid args `options` for command `notify`: member \"title\": "
                             "expected a string, found number"}}));
  // A body that is an array has no "options" key, so it fails the same way as a missing body.
  EXPECT_EQ(call("notify", nlohmann::json::array()),
            nlohmann::json({{"error",
                             "invalid args `options` for command `notify`: command notify missing "
                             "required key options"}}));
  // The pause gives any stray show time to arrive; wait_for(0) then returns at once with what was
  // recorded.
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(backend_.wait_for(0).empty());
}

TEST_F(NotificationPluginTest, ABurstIsAnsweredAndShownInFull) {
  constexpr std::size_t kBurst = 1000;
  std::vector<std::future<nlohmann::json>> replies;
  for (std::size_t i = 0; i < kBurst; ++i) {
    // All 1000 calls are started before any reply is awaited, so their handling overlaps.
    replies.push_back(*start("notify", {{"options", {{"title", std::to_string(i)}}}}));
  }
  for (auto& reply : replies) {
    ASSERT_EQ(reply.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(reply.get(), nullptr);
  }
  EXPECT_EQ(backend_.wait_for(kBurst).size(), kBurst);
}

TEST_F(NotificationPluginTest, WithoutANotificationServerTheCallStillAnswersNull) {
  // The backend is removed after the app is built, and the call must still answer null.
  platform_->notifications = nullptr;
  EXPECT_EQ(call("notify", {{"options", {{"title", "Hi"}}}}), nullptr);
}

// The script must have its placeholder filled with the literal true and keep no "__TEMPLATE_"
// marker.
TEST(NotificationPageScript, PlaceholderIsTheLiteralTrue) {
  const std::string script = notification_page_script();
  EXPECT_NE(script.find("const windowsPlaceholder = true\n"), std::string::npos);
  EXPECT_EQ(script.find("__TEMPLATE_"), std::string::npos);
}

}  // namespace
}  // namespace tarnwell::notification
