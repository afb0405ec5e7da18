#include "framework/platform/traits.h"

namespace tarnwell::platform {

const PlatformTraits& windows_traits() {
  static const PlatformTraits traits{
      .os = TargetOs::Windows,
      .os_name = "windows",
      .path_separator = '\\',
      .path_delimiter = ';',
      .updater_target = "windows",
      .updater_arch = "x86_64",
      .updater_platform_keys = {"windows-x86_64-nsis", "windows-x86_64"},
      .protocol_as_localhost_subdomain = true,
  };
  return traits;
}

const PlatformTraits& linux_traits() {
  static const PlatformTraits traits{
      .os = TargetOs::Linux,
      .os_name = "linux",
      .path_separator = '/',
      .path_delimiter = ':',
      .updater_target = "linux",
      .updater_arch = "x86_64",
      .updater_platform_keys = {"linux-x86_64-appimage", "linux-x86_64"},
      .protocol_as_localhost_subdomain = false,
  };
  return traits;
}

const PlatformTraits& host_traits() {
#ifdef _WIN32
  return windows_traits();
#else
  return linux_traits();
#endif
}

}  // namespace tarnwell::platform
