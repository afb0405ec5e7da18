/*
 * Selects one malloc arena, then runs the shell on the main thread.
 */
#include "framework/core/panic.h"
#include "framework/platform/os.h"
#include "src/shell.h"

int main() {
  tarnwell::platform::use_one_malloc_arena();
  tarnwell::run_main_thread([] { tarnwell::shell::run(); });
}
