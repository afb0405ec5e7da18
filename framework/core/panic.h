// A panic is a fatal error raised by the code. Its message goes to standard error at the point
// where it is raised, then the thread unwinds. Who catches it decides what it ends: the main
// thread's entry point ends the process with exit code 101, the context-creation thread reports it
// at the join, an AsyncRuntime task ends that task alone.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "framework/core/result.h"

namespace tarnwell {

// The exit code of a process that ends by a panic.
inline constexpr int kPanicExitCode = 101;

class Panic : public std::exception {
 public:
  explicit Panic(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Writes `message` to standard error and throws Panic.
[[noreturn]] void panic(std::string_view message);

// Panics with "<message>: <error>" when `result` failed; otherwise gives its value.
template <class T>
T expect(Result<T> result, std::string_view message) {
  if (!result.ok()) {
    panic(std::string(message) + ": " + result.error().message);
  }
  return std::move(result).value();
}

inline void expect(const Status& status, std::string_view message) {
  if (!status.ok()) {
    panic(std::string(message) + ": " + status.error().message);
  }
}

// The message a failed unwrap of a result carries.
inline constexpr std::string_view kUnwrapMessage = "called `Result::unwrap()` on an `Err` value";

template <class T>
T unwrap(Result<T> result) {
  return expect(std::move(result), kUnwrapMessage);
}

// Runs `body` as a process's main thread does: a panic or an uncaught exception escaping it ends
// the process with exit code 101. `body` itself never returns normally.
[[noreturn]] void run_main_thread(void (*body)());

}  // namespace tarnwell
