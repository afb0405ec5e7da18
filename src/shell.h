// The application shell: the program's start function and the handlers it registers with the
// framework.
#pragma once

#include "framework/app/app.h"

namespace tarnwell::shell {

// The program's start function. Never returns: the process ends by an explicit exit.
[[noreturn]] void run();

// The setup step: builds the tray and starts the update task.
Status setup_app(AppHandle& app);

// Turns a close request of the window "main" into hiding it.
void on_main_window_event(Window& window, const WindowEvent& event);

}  // namespace tarnwell::shell
