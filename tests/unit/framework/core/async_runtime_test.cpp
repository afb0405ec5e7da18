#include "framework/core/async_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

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
