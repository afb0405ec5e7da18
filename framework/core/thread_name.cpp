/*
 * Reads and sets the calling thread's name through the pthread name calls, reading into a 32-byte
 * buffer.
 */
#include "framework/core/thread_name.h"

#include <pthread.h>

namespace tarnwell {

std::string current_thread_name() {
  char name[32] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return "<unnamed>";
  return name;
}

void name_current_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace tarnwell
