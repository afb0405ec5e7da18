// Handing freed memory back to the system after a burst of page calls. glibc keeps the pages of
// freed blocks in its heaps for reuse and gives back only what lies at a heap's top, so the
// requests, replies and bodies of a busy stretch of calls (answered or dropped) would leave the UI
// process megabytes larger for good.
#pragma once

namespace tarnwell::platform::gtk {

// Main thread; called at each page call. Hands the free memory of every heap back to the system
// once no call has arrived for a second (a busy stream of calls reuses that memory instead).
void release_freed_memory_when_quiet();

}  // namespace tarnwell::platform::gtk
