// The application shell: the program's start function and the handlers it registers with the
// framework.
#pragma once

#include "framework/app/app.h"

namespace tarnwell::shell {

// The program's start function. Never returns: the process ends by an explicit exit.
[[noreturn]] void run();

// Registers the program's plugins and the core groups, in their order, with the window-event
// handler and the setup step.
void register_program(Builder& builder);

// The setup step: builds the tray and starts the update task.
Status setup_app(AppHandle& app);

// Turns a close request of the window "main" into hiding it, or into minimising it while no
// notification area holds the tray icon.
void on_main_window_event(Window& window, const WindowEvent& event);

// The application-wide menu listener: "open" brings the window "main" back, "quit" ends the
// program.
void on_tray_menu_event(const AppHandle& app, const MenuEvent& event);

// The one update attempt of this process: check, download, verify, install, restart. Every failure
// ends the task silently, except a refused install, which says why on standard error.
void startup_update_task(const AppHandle& app);

}  // namespace tarnwell::shell
