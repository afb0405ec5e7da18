#include "framework/platform/gtk/freed_memory.h"

#include <glib.h>
#include <malloc.h>

namespace tarnwell::platform::gtk {

namespace {

constexpr guint kQuietMilliseconds = 1000;

guint pending_release = 0;  // main thread only

gboolean release_now(gpointer /*unused*/) {
  pending_release = 0;
  malloc_trim(0);
  return G_SOURCE_REMOVE;
}

}  // namespace

void release_freed_memory_when_quiet() {
  if (pending_release != 0) g_source_remove(pending_release);
  pending_release = g_timeout_add(kQuietMilliseconds, release_now, nullptr);
}

}  // namespace tarnwell::platform::gtk
