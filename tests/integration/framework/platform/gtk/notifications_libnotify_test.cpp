// The libnotify back end against a notification server on a private session bus (the e2e tests'
// recording server): texts that are not UTF-8 arrive repaired, and the call still succeeds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/platform/gtk/notifications_libnotify.h"
#include "framework/platform/os.h"
#include "tests/support/session_bus.h"

namespace tarnwell::platform::gtk {
namespace {

namespace fs = std::filesystem;

std::vector<nlohmann::json> read_events(const fs::path& log, const std::string& event) {
  std::vector<nlohmann::json> found;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    nlohmann::json entry = nlohmann::json::parse(line);
    if (entry["event"] == event) found.push_back(std::move(entry));
  }
  return found;
}

// Waits up to 20 s for `count` entries of `event` in `log`.
std::vector<nlohmann::json> wait_for_events(const fs::path& log, const std::string& event,
                                            std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto found = read_events(log, event);
  while (found.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    found = read_events(log, event);
  }
  return found;
}

// A private session bus with the recording notification server on it, set up before libnotify
// first reads the environment.
class NotificationDesktop : public ::testing::Environment {
 public:
  static inline fs::path root;
  static fs::path log() { return root / "notifications.jsonl"; }

  void SetUp() override {
    root = fs::temp_directory_path() / ("tarnwell-libnotify-" + std::to_string(getpid()));
    fs::create_directories(root);
    bus_.start();
    if (::testing::Test::HasFatalFailure()) return;

    const std::string server = std::string(std::getenv("TARNWELL_SOURCE_DIR")) +
                               "/tests/e2e/harness/notification_server.py";
    ASSERT_EQ(platform::start_program("/usr/bin/python3", {server, log().string()}), 0);
    ASSERT_EQ(wait_for_events(log(), "ready", 1).size(), 1u)
        << "the notification server did not start";
  }

  void TearDown() override {
    // The server ends with the bus.
    bus_.stop();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

 private:
  testing::PrivateSessionBus bus_;
};

const ::testing::Environment* const kDesktop =
    ::testing::AddGlobalTestEnvironment(new NotificationDesktop);

TEST(LibnotifyBackend, TextsThatAreNotUtf8ArriveRepaired) {
  struct Case {
    std::string sent;
    std::string arrived;  // each byte where reading stopped becomes U+FFFD
  };
  const std::vector<Case> cases = {
      {"a\xff!", "a\uFFFD!"},
      {"cut \xc3", "cut \uFFFD"},
      {"\xc3(x", "\uFFFD(x"},
      {"lone \xed\xa0\x80 surrogate", "lone \uFFFD\uFFFD\uFFFD surrogate"},
      {"\xf4\x90\x80\x80 past U+10FFFF", "\uFFFD\uFFFD\uFFFD\uFFFD past U+10FFFF"},
      {"already fine: \u00e9\u6f22", "already fine: \u00e9\u6f22"},
  };
  std::unique_ptr<NotificationBackend> backend = create_libnotify_backend();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    DesktopNotification notification;
    notification.app_name = "Tarnwell";
    notification.summary = "title " + std::to_string(i) + " \xfe";
    notification.body = cases[i].sent;
    notification.desktop_entry = "io.tarnwell.app";
    notification.sound_name = "message-new-\xff";
    const Status shown = backend->show(notification);
    EXPECT_TRUE(shown.ok()) << shown.error().message;
  }
  const auto shown = wait_for_events(NotificationDesktop::log(), "notify", cases.size());
  ASSERT_EQ(shown.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(shown[i]["summary"], "title " + std::to_string(i) + " \uFFFD");
    EXPECT_EQ(shown[i]["body"], cases[i].arrived) << i;
    EXPECT_EQ(shown[i]["app_name"], "Tarnwell");
    EXPECT_EQ(shown[i]["hints"]["sound-name"], "message-new-\uFFFD");
  }
}

}  // namespace
}  // namespace tarnwell::platform::gtk
