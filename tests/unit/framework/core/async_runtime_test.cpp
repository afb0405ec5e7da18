#include "framework/core/async_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <iterator>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "framework/core/panic.h"

namespace tarnwell {
namespace {

TEST(AsyncRuntimeWorkerCount, ReadsTheEnvironmentValue) {
  unsigned cores = std::thread::hardware_concurrency();
  EXPECT_EQ(*AsyncRuntime::worker_count_from(std::nullopt), cores == 0 ? 1u : cores);
  EXPECT_EQ(*AsyncRuntime::worker_count_from("3"), 3u);
  EXPECT_EQ(*AsyncRuntime::worker_count_from("64"), 64u);
  EXPECT_EQ(*AsyncRuntime::worker_count_from("+2"), 2u);
  for (const char* bad :
       {"0", "+0", "", "+", "-1", "2x", " 2", "1.5", "four", "99999999999999999999999"}) {
    EXPECT_FALSE(AsyncRuntime::worker_count_from(bad).ok()) << "'" << bad << "'";
  }
}

TEST(AsyncRuntime, APanicEndsOnlyItsTask) {
  AsyncRuntime runtime(1);
  std::promise<void> done;
  runtime.spawn([] { panic("boom"); });
  runtime.spawn([&done] { done.set_value(); });
  EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

std::size_t threads_of_this_process() {
  std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// Workers start with the tasks, and as many run at once as the runtime was given.
TEST(AsyncRuntime, StartsWorkersOnDemandUpToItsCount) {
  const std::size_t before = threads_of_this_process();
  AsyncRuntime runtime(4);
  EXPECT_EQ(threads_of_this_process(), before);
  std::atomic<int> running{0};
  std::vector<std::promise<void>> all_ran(4);
  for (auto& ran : all_ran) {
    runtime.spawn([&running, &ran] {
      running.fetch_add(1);
      // Each task waits until all four run: fewer workers than four would never get there.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (running.load() < 4 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (running.load() == 4) ran.set_value();
    });
  }
  for (auto& ran : all_ran) {
    EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }
  EXPECT_EQ(threads_of_this_process(), before + 4);
}

// The caller takes indices itself: it finishes while every worker is busy, and each index runs
// once. The helpers it queued start later and find nothing left.
TEST(AsyncRuntime, RunsEveryIndexOnceWhileEveryWorkerIsBusy) {
  AsyncRuntime runtime(2);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  for (int i = 0; i < 2; ++i) runtime.spawn([released] { released.wait(); });
  std::vector<std::atomic<int>> runs(100);
  runtime.run_in_parallel(runs.size(), [&runs](std::size_t index) { runs[index].fetch_add(1); });
  for (const auto& ran : runs) EXPECT_EQ(ran.load(), 1);
  release.set_value();
}

TEST(AsyncRuntime, RunsIndicesOnWorkersAndRethrowsAFailureOnceAllRan) {
  AsyncRuntime runtime(4);
  std::mutex mutex;
  std::set<std::thread::id> threads;
  std::atomic<int> runs{0};
  auto task = [&](std::size_t index) {
    {
      std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    runs.fetch_add(1);
    if (index == 10) throw std::runtime_error("ten");
  };
  EXPECT_THROW(runtime.run_in_parallel(64, task), std::runtime_error);
  EXPECT_EQ(runs.load(), 64);
  EXPECT_GT(threads.size(), 1u);
}

TEST(AsyncRuntime, BlockingTasksDoNotWaitForEachOther) {
  AsyncRuntime runtime(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> second_ran;
  runtime.spawn_blocking([released] { released.wait(); });
  runtime.spawn_blocking([&second_ran] { second_ran.set_value(); });
  EXPECT_EQ(second_ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  release.set_value();
}

}  // namespace
}  // namespace tarnwell
