// Handing freed memory back to the system after large request bodies. glibc keeps the pages of
// freed blocks in its heaps for reuse and gives back only what lies at a heap's top, so the bodies
// of many large calls (answered or dropped) would leave the UI process several megabytes larger
// for good.
#pragma once

#include <cstddef>

namespace tarnwell::platform::gtk {

// Request bodies from this size on ask for the hand-back.
inline constexpr std::size_t kLargeBodyBytes = 256 * 1024;

// Main thread. Hands the free memory of every heap back to the system once no large body has
// arrived for a second (a busy stream of them reuses that memory instead).
void release_freed_memory_when_quiet();

}  // namespace tarnwell::platform::gtk
