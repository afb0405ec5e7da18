// Asks the main thread a question from a worker and waits for the answer: how the groups that run
// their commands on the AsyncRuntime read the state of windows and of the screen.
//
//   Result<bool> visible = ask_main_thread<bool>(main_thread_of(app.platform()),
//                                                [&] { return Result<bool>(native.is_visible());
//                                                });
#pragma once

#include <functional>

#include "framework/app/main_thread.h"
#include "framework/core/result.h"

namespace tarnwell::commands {

inline constexpr const char* kMainThreadUnreachable =
    "runtime error: failed to send message to the webview";
inline constexpr const char* kMainThreadDropped =
    "runtime error: failed to receive message from webview";

template <class T>
Result<T> ask_main_thread(const MainThreadPost& post, std::function<Result<T>()> question) {
  return wait_on_main_thread<Result<T>>(post, std::move(question),
                                        {kMainThreadUnreachable, kMainThreadDropped});
}

}  // namespace tarnwell::commands
