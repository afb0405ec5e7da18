#include "framework/core/panic.h"
#include "src/shell.h"

int main() {
  tarnwell::run_main_thread([] { tarnwell::shell::run(); });
}
