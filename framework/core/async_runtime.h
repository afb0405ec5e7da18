// The AsyncRuntime: one global pool of worker threads, created on first use, for the update task,
// the asynchronous commands and the notification jobs. Workers = logical processors unless
// TARNWELL_WORKER_THREADS gives another whole number; blocking work gets up to 512 more threads.
// A worker starts when a task finds none idle, so a program that runs one task at a time keeps
// one thread, not one per processor.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/core/result.h"

namespace tarnwell {

class AsyncRuntime {
 public:
  static constexpr std::size_t kMaxBlockingThreads = 512;
  static constexpr std::string_view kWorkerCountVariable = "TARNWELL_WORKER_THREADS";

  // The process-wide runtime; created on the first call. Panics when the worker-count variable is
  // 0 or not a whole number.
  static AsyncRuntime& global();

  explicit AsyncRuntime(std::size_t workers);
  ~AsyncRuntime();
  AsyncRuntime(const AsyncRuntime&) = delete;
  AsyncRuntime& operator=(const AsyncRuntime&) = delete;

  // Runs `task` on a worker. A panic or exception inside it ends that task alone.
  void spawn(std::function<void()> task);
  // Runs `task` on a thread of the blocking pool (grown on demand up to kMaxBlockingThreads; past
  // that, tasks wait for a free thread).
  void spawn_blocking(std::function<void()> task);

  // Runs task(0) .. task(count - 1), each once, on the calling thread and on as many workers as are
  // free, and returns when all have run. The caller takes indices too, so it never waits for a
  // worker that has not started: safe from a worker thread and when every worker is busy. The
  // first exception a task throws is rethrown here once all have run.
  void run_in_parallel(std::size_t count, const std::function<void(std::size_t)>& task);

  // The most workers that run at once.
  std::size_t worker_count() const { return worker_limit_; }

  // The worker count an environment value asks for: absent gives the number of logical
  // processors; otherwise a whole number > 0, or an error.
  static Result<std::size_t> worker_count_from(std::optional<std::string_view> value);

 private:
  struct Queue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
    std::size_t idle = 0;
  };
  static void serve(Queue& queue);

  const std::size_t worker_limit_;
  Queue worker_queue_;
  Queue blocking_queue_;
  std::vector<std::thread> workers_;  // grown under worker_queue_.mutex
  std::vector<std::thread> blocking_threads_;
};

}  // namespace tarnwell
