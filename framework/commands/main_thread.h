// Asks the main thread a question from a worker and waits for the answer: how the groups that run
// their commands on the AsyncRuntime read the state of windows and of the screen.
//
//   Result<bool> visible = ask_main_thread<bool>(main_thread_of(app.platform()),
//                                                [&] { return Result<bool>(native.is_visible());
//                                                });
#pragma once

#include <functional>
#include <future>
#include <memory>

#include "framework/core/result.h"
#include "framework/platform/platform.h"

namespace tarnwell::commands {

inline constexpr const char* kMainThreadUnreachable =
    "runtime error: failed to send message to the webview";
inline constexpr const char* kMainThreadDropped =
    "runtime error: failed to receive message from webview";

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

template <class T>
Result<T> ask_main_thread(const MainThreadPost& post, std::function<Result<T>()> question) {
  // Only the posted task holds the promise: a task dropped unrun breaks it, which ends the wait.
  auto answer = std::make_shared<std::promise<Result<T>>>();
  std::future<Result<T>> future = answer->get_future();
  const bool posted = post([answer = std::move(answer), question = std::move(question)] {
    answer->set_value(question());
  });
  if (!posted) return fail(kMainThreadUnreachable);
  try {
    return future.get();
  } catch (const std::future_error&) {
    return fail(kMainThreadDropped);
  }
}

}  // namespace tarnwell::commands
