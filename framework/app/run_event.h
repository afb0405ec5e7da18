// Events of the application's life that plugins and the run callback receive.
#pragma once

namespace tarnwell {

struct RunEvent {
  enum class Kind {
    Ready,          // the first turn of the event loop, after the configured windows exist
    ExitRequested,  // an exit was asked for; `prevent_exit` keeps the loop running
    Exit,           // the loop has ended; the process ends next
  };

  Kind kind;
  int code = 0;                  // the requested code (ExitRequested only)
  bool* prevent_exit = nullptr;  // ExitRequested only

  void prevent() const {
    if (prevent_exit) *prevent_exit = true;
  }
};

}  // namespace tarnwell
