#include "framework/core/panic.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/core/thread_name.h"

namespace tarnwell {

void panic(std::string_view message) {
  std::string line = "thread '" + current_thread_name() + "' panicked: ";
  line.append(message);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  throw Panic(std::string(message));
}

void run_main_thread(void (*body)()) {
  try {
    body();
  } catch (const Panic&) {
    // Already reported where it was raised.
  } catch (const std::exception& e) {
    std::fprintf(stderr, "thread 'main' panicked: %s\n", e.what());
  }
  // Other threads may still run, so no static destructor may run under them.
  std::fflush(stderr);
  std::_Exit(kPanicExitCode);
}

}  // namespace tarnwell
