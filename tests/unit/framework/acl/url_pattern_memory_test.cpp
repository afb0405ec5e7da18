// Allocations that fail, as they do under a memory limit: compiling and matching a URL pattern
// then ends in an error, a refused match or std::bad_alloc, never in a crash. The test binary puts
// its own malloc in front of the C library's so that the n-th allocation, the regular expression
// library's included, can be made to fail.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>

#include "framework/acl/url_pattern.h"

extern "C" void* __libc_malloc(std::size_t size);  // NOLINT: glibc's own entry point

namespace {

// Allocations on this thread until the one that fails; 0 is off.
thread_local long allocations_until_failure = 0;
thread_local bool failure_made = false;

}  // namespace

extern "C" void* malloc(std::size_t size) {  // NOLINT: replaces the C library's malloc
  if (allocations_until_failure > 0 && --allocations_until_failure == 0) {
    failure_made = true;
    return nullptr;
  }
  return __libc_malloc(size);
}

namespace tarnwell::acl {
namespace {

TEST(UrlPatternOutOfMemory, EveryFailedAllocationEndsInAnErrorNotACrash) {
  long failures = 0;
  for (long n = 1;; ++n) {
    failure_made = false;
    allocations_until_failure = n;
    try {
      auto pattern = UrlPattern::create("https://*.tarnwell.io/docs/:page(\\d+)");
      if (pattern) (void)pattern->test("https://www.tarnwell.io/docs/12");
    } catch (const std::bad_alloc&) {
    }
    allocations_until_failure = 0;
    if (!failure_made) break;  // the whole run needed fewer than n allocations
    ++failures;
  }
  EXPECT_GT(failures, 10);
  // With memory back, the pattern works.
  auto pattern = UrlPattern::create("https://*.tarnwell.io/docs/:page(\\d+)");
  ASSERT_TRUE(pattern.ok());
  EXPECT_TRUE(pattern->test("https://www.tarnwell.io/docs/12"));
  EXPECT_FALSE(pattern->test("https://www.tarnwell.io/docs/x"));
}

}  // namespace
}  // namespace tarnwell::acl
