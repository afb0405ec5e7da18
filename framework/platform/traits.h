// Platform traits: the page- and peer-visible facts of a target operating system. The Windows
// traits are the Windows values and are tested as data on every host; the Linux traits are what
// this build runs with.
#pragma once

#include <string_view>
#include <vector>

namespace tarnwell::platform {

enum class TargetOs { Windows, Linux };

struct PlatformTraits {
  TargetOs os;
  std::string_view os_name;         // "windows", "linux"
  char path_separator;              // '\\', '/'
  char path_delimiter;              // ';', ':'
  std::string_view updater_target;  // "windows", "linux"
  std::string_view updater_arch;    // "x86_64"
  // The release-manifest platform keys tried in order.
  std::vector<std::string_view> updater_platform_keys;
  // How custom protocols are reached: "http://<name>.localhost/" or "<name>://localhost/".
  bool protocol_as_localhost_subdomain;
};

const PlatformTraits& windows_traits();
const PlatformTraits& linux_traits();
// The traits of the system this program was built for.
const PlatformTraits& host_traits();

}  // namespace tarnwell::platform
