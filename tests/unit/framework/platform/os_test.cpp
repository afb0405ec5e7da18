/*
 * Checks that run_on_thread_with_stack runs its body on a thread other than the caller's, gives
 * that thread the requested name and at least the requested stack size, and returns 0 only after
 * the body has finished, so the locals it wrote can be read straight afterwards.
 */
#include "framework/platform/os.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <thread>

#include "framework/core/thread_name.h"

namespace tarnwell::platform {
namespace {

TEST(ThreadWithStack, RunsTheBodyOnANamedThreadWithThatStackAndWaits) {
  constexpr std::size_t kStack = 8 * 1024 * 1024;
  std::string name;
  std::size_t stack = 0;
  std::thread::id id;
  ASSERT_EQ(run_on_thread_with_stack(kStack, "tarnwell-test",
                                     [&] {
                                       name = current_thread_name();
                                       id = std::this_thread::get_id();
                                       pthread_attr_t attr;
                                       // An ASSERT inside the lambda returns only from the lambda,
                                       // which leaves stack at 0 so the check below still fails.
                                       ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
                                       pthread_attr_getstacksize(&attr, &stack);
                                       pthread_attr_destroy(&attr);
                                     }),
            0);
  EXPECT_EQ(name, "tarnwell-test");
  EXPECT_NE(id, std::this_thread::get_id());
  // Only a lower bound is checked, since the size reported for the thread may be larger than the
  // size asked for.
  EXPECT_GE(stack, kStack);
}

}  // namespace
}  // namespace tarnwell::platform
