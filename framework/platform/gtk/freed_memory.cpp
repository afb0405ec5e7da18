#include "framework/platform/gtk/freed_memory.h"

#include <glib.h>

#include "framework/platform/os.h"

namespace tarnwell::platform::gtk {

namespace {

constexpr gint64 kQuietMicroseconds = G_USEC_PER_SEC;

// Main thread only. One timer per burst: a call only records its time, and the timer, when it
// fires before the burst is over, waits out the rest of the quiet second.
guint pending_release = 0;
gint64 last_call = 0;

gboolean release_if_quiet(gpointer /*unused*/) {
  const gint64 quiet_for = g_get_monotonic_time() - last_call;
  if (quiet_for < kQuietMicroseconds) {
    const auto wait_ms = static_cast<guint>((kQuietMicroseconds - quiet_for) / 1000 + 1);
    pending_release = g_timeout_add(wait_ms, release_if_quiet, nullptr);
    return G_SOURCE_REMOVE;
  }
  pending_release = 0;
  release_freed_memory();
  return G_SOURCE_REMOVE;
}

}  // namespace

void release_freed_memory_when_quiet() {
  last_call = g_get_monotonic_time();
  if (pending_release == 0) {
    pending_release =
        g_timeout_add(static_cast<guint>(kQuietMicroseconds / 1000), release_if_quiet, nullptr);
  }
}

}  // namespace tarnwell::platform::gtk
