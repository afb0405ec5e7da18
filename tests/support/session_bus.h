// A private D-Bus session bus for integration tests that talk to the desktop's services.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tarnwell::testing {

// Starts a session bus of its own and points DBUS_SESSION_BUS_ADDRESS at it, before any library
// reads the environment; the bus ends with the object.
class PrivateSessionBus {
 public:
  PrivateSessionBus() = default;
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
  ~PrivateSessionBus() { stop(); }

  // Fails the calling test (ASSERT-style) when the daemon cannot be started.
  void start() {
    FILE* daemon = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    ASSERT_NE(daemon, nullptr);
    char address[512] = {};
    char pid[32] = {};
    const bool read = std::fgets(address, sizeof address, daemon) != nullptr &&
                      std::fgets(pid, sizeof pid, daemon) != nullptr;
    pclose(daemon);
    ASSERT_TRUE(read) << "dbus-daemon printed no address and pid";
    std::string bus(address);
    bus.erase(bus.find_last_not_of('\n') + 1);
    pid_ = std::atoi(pid);
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
  }

  void stop() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    pid_ = 0;
  }

 private:
  int pid_ = 0;
};

}  // namespace tarnwell::testing
