// A platform that records what the bridge asks of it: posted tasks run when the test says so, and
// evaluated scripts are kept in order.
#pragma once

#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/platform/platform.h"

namespace tarnwell::bridge::testing {

// Each window query returns a fixed value and each action succeeds with no effect; only
// evaluate_script keeps anything.
class FakeWindow : public platform::NativeWindow {
 public:
  Status show() override { return {}; }
  Status hide() override { return {}; }
  Status unminimize() override { return {}; }
  Status minimize() override { return {}; }
  Status set_focus() override { return {}; }
  bool is_visible() const override { return true; }
  bool is_minimized() const override { return false; }
  Status set_title(const std::string&) override { return {}; }
  std::string title() const override { return {}; }
  double scale_factor() const override { return 1; }
  platform::PhysicalPosition inner_position() const override { return {}; }
  platform::PhysicalPosition outer_position() const override { return {}; }
  platform::PhysicalSize inner_size() const override { return {}; }
  platform::PhysicalSize outer_size() const override { return {}; }
  bool is_fullscreen() const override { return false; }
  bool is_maximized() const override { return false; }
  bool is_focused() const override { return false; }
  bool is_decorated() const override { return true; }
  bool is_resizable() const override { return true; }
  bool is_maximizable() const override { return true; }
  bool is_minimizable() const override { return true; }
  bool is_closable() const override { return true; }
  bool is_enabled() const override { return true; }
  bool is_always_on_top() const override { return false; }
  bool is_dark_theme() const override { return false; }
  std::optional<platform::MonitorInfo> current_monitor() const override { return std::nullopt; }
  Status maximize() override { return {}; }
  Status unmaximize() override { return {}; }
  Status load_url(const std::string&) override { return {}; }
  std::string url() const override { return {}; }
  // Appending keeps scripts in call order for tests to count and inspect.
  void evaluate_script(const std::string& script) override { scripts.push_back(script); }

  // Tests read and clear this directly between steps.
  std::vector<std::string> scripts;
};

class FakePlatform : public platform::Platform {
 public:
  Status init() override { return {}; }
  int run_loop() override { return 0; }
  void quit_loop(int) override {}
  // The main thread is whichever thread constructed the fake, usually the test's own.
  bool is_main_thread() const override { return std::this_thread::get_id() == main_thread; }
  // Tasks are queued, not run, until the test calls run_posted; posting never fails.
  bool post_to_main_thread(std::function<void()> task) override {
    posted.push_back(std::move(task));
    return true;
  }
  Result<std::unique_ptr<platform::NativeWindow>> create_window(const platform::WindowSpec&,
                                                                platform::WebViewHooks) override {
    // Windows are never created here; tests bind FakeWindow objects to links directly.
    return fail("not in tests");
  }
  std::optional<std::filesystem::path> known_folder(platform::KnownFolder) const override {
    return std::nullopt;
  }
  Status random_bytes(std::span<std::uint8_t> out) const override {
    if (random_fails) return fail("no entropy");
    // Fixed bytes: byte i is i*7+1 cut to 8 bits, so the output begins 1, 8, 15, and i=37 gives
    // 260, stored as 4.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return {};
  }
  std::filesystem::path current_executable() const override { return {}; }
  std::vector<std::string> process_arguments() const override { return {}; }
  Status spawn_detached(const std::filesystem::path&, const std::vector<std::string>&,
                        const std::map<std::string, std::string>&) const override {
    return {};
  }
  // Aborting satisfies noreturn and stops the test process at once.
  [[noreturn]] void exit_process(int) override { std::abort(); }

  void run_posted() {
    while (!posted.empty()) {
      // The task is moved out and popped before it runs. Any task it posts lands in the deque and
      // is drained by the same loop.
      auto task = std::move(posted.front());
      posted.pop_front();
      task();
    }
  }

  // Set once, at construction, from the constructing thread.
  std::thread::id main_thread = std::this_thread::get_id();
  // Tasks are kept in post order and run first-in first-out.
  std::deque<std::function<void()>> posted;
  // Set true to make random_bytes fail with "no entropy".
  bool random_fails = false;
};

}  // namespace tarnwell::bridge::testing
