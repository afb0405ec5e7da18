// The shell plugin answering calls in an application on the fake platform: "open" alone is its
// command, and it reaches the desktop only through the open rule.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/app.h"
#include "plugins/shell/shell_plugin.h"
#include "tests/support/app_calls.h"
#include "tests/support/fake_platform.h"

namespace tarnwell::shell {
namespace {

using namespace std::chrono_literals;

// Stands in for the desktop opener and keeps each text it is asked to open, in call order, so a
// test can see exactly what reached the desktop. Every access takes mutex_, so recording and
// reading never race.
class RecordingOpener final : public platform::DesktopOpener {
 public:
  Status open_with_default_handler(const std::string& target) override {
    std::lock_guard lock(mutex_);
    opened_.push_back(target);
    return {};
  }
  // A reveal is stored with a "folder " prefix, so it cannot be mistaken for an open of the same
  // text.
  Status reveal_folder(const std::filesystem::path& folder) override {
    std::lock_guard lock(mutex_);
    opened_.push_back("folder " + folder.string());
    return {};
  }
  // Returns a copy taken under the lock, so the caller can inspect it while later calls keep
  // recording.
  std::vector<std::string> opened() {
    std::lock_guard lock(mutex_);
    return opened_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> opened_;
};

class ShellPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The opener is placed in the shared platform state before the app is built from that state.
    platform_->desktop_opener = &opener_;
    Result<App> built = testing::build_with_plugin(platform_, make_plugin());
    ASSERT_TRUE(built.ok()) << built.error().message;
    app_.emplace(std::move(built).value());
  }

  // The reply's value or {"error": <text>}; {"unhandled": true} when the plugin leaves the call
  // to the caller (which answers "Command <name> not found"), having answered nothing itself.
  nlohmann::json call(const std::string& command, nlohmann::json body) {
    // The promise is shared so the respond callback keeps it alive even if it fires after call()
    // has returned.
    auto promise = std::make_shared<std::promise<nlohmann::json>>();
    std::future<nlohmann::json> future = promise->get_future();
    Invoke invoke = testing::call_from_main("shell", command, std::move(body));
    invoke.respond = [promise](const InvokeReply& reply) {
      promise->set_value(testing::reply_value(reply));
    };
    Plugin* plugin = app_->handle().state().plugins().find("shell");
    if (plugin == nullptr) return {{"no plugin", true}};
    // A false return means the plugin declined the call. The short wait still catches a reply sent
    // anyway and reports it as its own distinct answer.
    if (!plugin->handle_call(invoke)) {
      if (future.wait_for(50ms) == std::future_status::ready) return {{"answered anyway", true}};
      return {{"unhandled", true}};
    }
    // The 20 s bound turns a reply that never comes into a "pending" answer, so the test fails
    // instead of blocking.
    if (future.wait_for(20s) != std::future_status::ready) return {{"pending", true}};
    return future.get();
  }

  // Members are destroyed in reverse order, so app_ goes first and platform_'s pointer to opener_
  // stays valid as long as the app lives.
  RecordingOpener opener_;
  std::shared_ptr<testing::FakePlatform::State> platform_ =
      std::make_shared<testing::FakePlatform::State>();
  std::optional<App> app_;
};

TEST_F(ShellPluginTest, OnlyOpenIsACommandOfTheGroup) {
  const nlohmann::json args = {{"path", "https://tarnwell.io/"}};
  for (const char* command : {"execute", "spawn", "kill", "stdin_write", "open_url", "Open",
                              "open ", " open", "OPEN", ""}) {
    // Other command names, other letter case, surrounding spaces and the empty name all leave the
    // call unanswered.
    EXPECT_EQ(call(command, args), nlohmann::json({{"unhandled", true}})) << command;
  }
  // Checked before the one real call, this proves that none of the refused names reached the
  // desktop.
  EXPECT_TRUE(opener_.opened().empty());
  // A successful open answers with a null value.
  EXPECT_EQ(call("open", args), nullptr);
  EXPECT_EQ(opener_.opened(), std::vector<std::string>{"https://tarnwell.io/"});
}

TEST_F(ShellPluginTest, OpenAnswersWithTheRuleAndTheArgumentTexts) {
  struct Case {
    nlohmann::json args;
    nlohmann::json answer;
  };
  const std::vector<Case> cases = {
      {{{"path", "mailto:someone@tarnwell.io"}}, nullptr},
      {{{"path", "ftp://tarnwell.io/file"}},
       {{"error",
         "Scoped command argument at position 0 was found, but failed regex validation "
         "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+"}}},
      {nlohmann::json::object(),
       {{"error",
         "invalid args `path` for command `open`: command open missing required key path"}}},
      {{{"path", "https://tarnwell.io/"}, {"with", "netscape"}},
       {{"error", "invalid args `with` for command `open`: unknown program netscape"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(call("open", c.args), c.answer) << c.args.dump();
  // Of the four calls, only the mailto target reached the opener.
  EXPECT_EQ(opener_.opened(), std::vector<std::string>{"mailto:someone@tarnwell.io"});
}

}  // namespace
}  // namespace tarnwell::shell
