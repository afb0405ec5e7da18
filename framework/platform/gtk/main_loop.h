// The GTK main loop as the event loop, and the trap every callback from GTK runs in: a panic may
// not unwind through C frames, so it is held, the loop is told to stop, and the panic is raised
// again when the loop returns.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

namespace tarnwell::platform::gtk {

class MainLoop {
 public:
  static MainLoop& instance();

  void set_main_thread() { main_thread_ = std::this_thread::get_id(); }
  bool is_main_thread() const { return std::this_thread::get_id() == main_thread_; }

  // Runs gtk_main until quit; rethrows a panic held by `trap`.
  int run();
  void quit(int exit_code);
  bool post(std::function<void()> task);

  // Runs `body`; an exception escaping it is held and ends the loop.
  void trap(const std::function<void()>& body) noexcept;

 private:
  std::thread::id main_thread_;
  std::atomic<bool> accepting_posts_{true};
  std::atomic<bool> running_{false};
  int exit_code_ = 0;
  std::exception_ptr held_;
};

}  // namespace tarnwell::platform::gtk
