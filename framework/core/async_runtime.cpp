/*
 * Runs tasks on two thread pools that grow on demand and share one serving loop: spawn feeds the
 * worker queue, capped at the configured worker count, and spawn_blocking feeds a separate queue
 * capped at kMaxBlockingThreads. Each queue's mutex guards its task deque, its idle count and its
 * stopping flag, and the spawning side reads the idle count under that mutex to decide whether to
 * start a thread. run_in_parallel hands out indices through atomics and also takes indices on the
 * calling thread. Destruction stops both queues and joins every thread once the queued tasks have
 * drained.
 */
#include "framework/core/async_runtime.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "framework/core/panic.h"

namespace tarnwell {

// Example: "+8" gives 8; "-2", "8x", "" and a value too large for size_t fail as not a positive
// integer; "0" and "+0" parse but fail as 0.
Result<std::size_t> AsyncRuntime::worker_count_from(std::optional<std::string_view> value) {
  if (!value) {
    unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may report 0 when it cannot tell, so the count falls back to 1.
    return n == 0 ? 1 : std::size_t{n};
  }
  // A whole decimal number, optionally signed "+".
  std::string_view digits = *value;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::size_t count = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  if (digits.empty() || digits.front() == '-' || ec != std::errc() ||
      end != digits.data() + digits.size()) {
    return fail(std::string(kWorkerCountVariable) + " must be a positive integer");
  }
  if (count == 0) {
    return fail(std::string(kWorkerCountVariable) + " cannot be set to 0");
  }
  return count;
}

AsyncRuntime& AsyncRuntime::global() {
  // A function-local static is initialised once, even under concurrent first calls; a panic here
  // leaves it uninitialised, so the next call reads the environment again.
  static AsyncRuntime* runtime = [] {
    const char* env = std::getenv(std::string(kWorkerCountVariable).c_str());
    auto count = worker_count_from(env ? std::optional<std::string_view>(env) : std::nullopt);
    if (!count) panic(count.error().message);
    // Never destroyed: workers may still run while the process exits.
    return new AsyncRuntime(*count);
  }();
  return *runtime;
}

AsyncRuntime::AsyncRuntime(std::size_t workers) : worker_limit_(workers) {
  workers_.reserve(workers);
}

AsyncRuntime::~AsyncRuntime() {
  // Setting stopping under each queue's lock and then notifying all wakes every idle thread; serve
  // returns only once its queue is empty, so queued tasks still run before the joins below finish.
  for (Queue* q : {&worker_queue_, &blocking_queue_}) {
    std::lock_guard lock(q->mutex);
    q->stopping = true;
    q->ready.notify_all();
  }
  for (auto& t : workers_) t.join();
  for (auto& t : blocking_threads_) t.join();
}

void AsyncRuntime::serve(Queue& queue) {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(queue.mutex);
      // idle counts threads parked in the wait; spawn compares it with the queue length under this
      // same mutex to decide whether to start a thread.
      ++queue.idle;
      queue.ready.wait(lock, [&] { return queue.stopping || !queue.tasks.empty(); });
      --queue.idle;
      // The queue is empty here only when stopping is set, because the wait predicate has just
      // held.
      if (queue.tasks.empty()) return;  // stopping
      task = std::move(queue.tasks.front());
      queue.tasks.pop_front();
    }
    // The task boundary: a panic ends the task, never the worker.
    try {
      task();
    } catch (const Panic&) {
      // Reported where it was raised.
    } catch (const std::exception&) {
    } catch (...) {
    }
  }
}

void AsyncRuntime::spawn(std::function<void()> task) {
  std::lock_guard lock(worker_queue_.mutex);
  worker_queue_.tasks.push_back(std::move(task));
  // Example: one idle worker and one queued task gives 1 < 1, which is false, so no thread starts;
  // with none idle and the pool below its limit, one starts for the new task.
  if (worker_queue_.idle < worker_queue_.tasks.size() && workers_.size() < worker_limit_) {
    workers_.emplace_back([this] { serve(worker_queue_); });
  }
  worker_queue_.ready.notify_one();
}

void AsyncRuntime::spawn_blocking(std::function<void()> task) {
  std::lock_guard lock(blocking_queue_.mutex);
  blocking_queue_.tasks.push_back(std::move(task));
  if (blocking_queue_.idle < blocking_queue_.tasks.size() &&
      blocking_threads_.size() < kMaxBlockingThreads) {
    blocking_threads_.emplace_back([this] { serve(blocking_queue_); });
  }
  blocking_queue_.ready.notify_one();
}

void AsyncRuntime::run_in_parallel(std::size_t count,
                                   const std::function<void(std::size_t)>& task) {
  // Held by every helper: one that starts after the last index was taken finds none left and
  // touches nothing else, so it may outlive this call.
  struct Indices {
    explicit Indices(std::size_t total) : count(total) {}
    const std::size_t count;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex mutex;
    std::condition_variable all_done;
    std::exception_ptr failure;                              // under mutex
    const std::function<void(std::size_t)>* task = nullptr;  // valid while an index is left
  };
  auto indices = std::make_shared<Indices>(count);
  indices->task = &task;
  auto take_indices = [](Indices& shared) {
    // next++ is an atomic fetch-and-add, so each index below count goes to exactly one taker; a
    // taker keeps going until it draws an index at or past count.
    for (std::size_t index = shared.next++; index < shared.count; index = shared.next++) {
      try {
        (*shared.task)(index);
      } catch (...) {
        std::lock_guard lock(shared.mutex);
        if (!shared.failure) shared.failure = std::current_exception();
      }
      // Only the taker whose increment reaches count notifies, and it does so under the mutex so
      // that the caller's predicate check cannot miss the wake-up.
      if (++shared.done == shared.count) {
        std::lock_guard lock(shared.mutex);
        shared.all_done.notify_all();
      }
    }
  };
  // The caller is itself a taker, so one fewer helper is spawned: count 10 with 4 workers gives 3
  // helpers; count 0 gives 0, and the wait below then returns at once.
  const std::size_t helpers = std::min(count, worker_limit_) - (count > 0 ? 1 : 0);
  for (std::size_t i = 0; i < helpers; ++i) {
    spawn([indices, take_indices] { take_indices(*indices); });
  }
  take_indices(*indices);
  std::unique_lock lock(indices->mutex);
  indices->all_done.wait(lock, [&] { return indices->done == count; });
  // Only the first exception stored is rethrown; any later ones are dropped.
  if (indices->failure) std::rethrow_exception(indices->failure);
}

}  // namespace tarnwell
