// Runs a task on the main thread for a worker and waits for what it gives: how windows, tray icons
// and the groups that run their commands on the AsyncRuntime reach the native side.
//
//   Result<bool> visible = wait_on_main_thread<Result<bool>>(
//       main_thread_of(platform), [&] { return Result<bool>(native.is_visible()); }, texts);
#pragma once

#include <functional>
#include <future>
#include <memory>

#include "framework/core/result.h"
#include "framework/platform/platform.h"

namespace tarnwell {

// Queues a task for the main thread; false when it cannot be queued.
using MainThreadPost = std::function<bool(std::function<void()>)>;

// The platform's main thread; a task posted from the main thread itself runs at once.
inline MainThreadPost main_thread_of(platform::Platform& platform) {
  return [&platform](std::function<void()> task) {
    if (!platform.is_main_thread()) return platform.post_to_main_thread(std::move(task));
    task();
    return true;
  };
}

// What the wait fails with: the task could not be queued, or the loop dropped it unrun.
struct MainThreadMisses {
  const char* unreachable;
  const char* dropped;
};

// The application's words for both: either way the event loop is gone.
inline constexpr MainThreadMisses kEventLoopGone{
    "failed to run on the main thread: the event loop is gone",
    "failed to run on the main thread: the event loop is gone"};

// `R` is a Status or a Result.
template <class R>
R wait_on_main_thread(const MainThreadPost& post, std::function<R()> task,
                      const MainThreadMisses& misses) {
  // Only the posted task holds the promise: a task dropped unrun breaks it, which ends the wait.
  auto answer = std::make_shared<std::promise<R>>();
  std::future<R> future = answer->get_future();
  const bool posted =
      post([answer = std::move(answer), task = std::move(task)] { answer->set_value(task()); });
  if (!posted) return fail(misses.unreachable);
  try {
    return future.get();
  } catch (const std::future_error&) {
    return fail(misses.dropped);
  }
}

}  // namespace tarnwell
