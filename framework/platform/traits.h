// Platform traits: the page- and peer-visible facts of a target operating system. The Windows
// traits are the Windows values and are tested as data on every host; the Linux traits are what
// this build runs with.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/url.h"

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
  // How custom protocols are reached: "http://<name>.localhost/" (WebView2) or
  // "<name>://localhost/" (WebKitGTK). custom_protocol_url and custom_protocol_of apply it.
  bool protocol_as_localhost_subdomain;
};

const PlatformTraits& windows_traits();
const PlatformTraits& linux_traits();
// The traits of the system this program was built for.
const PlatformTraits& host_traits();

// The root URL of a custom protocol as the text around its name: "<before><name><after>".
struct CustomProtocolUrlForm {
  std::string before_name;
  std::string after_name;
};

// `scheme` ("http" or "https") is the web view's scheme for protocols reached as a localhost
// subdomain; the other form ignores it.
CustomProtocolUrlForm custom_protocol_url_form(const PlatformTraits& traits,
                                               std::string_view scheme = "http");

// The URL of `path` (no leading '/') under custom protocol `name`.
std::string custom_protocol_url(const PlatformTraits& traits, std::string_view name,
                                std::string_view path, std::string_view scheme = "http");

// The custom protocol name that `url` addresses in either scheme, any port; nothing when the URL
// has not the form. The view points into `url`.
std::optional<std::string_view> custom_protocol_of(const PlatformTraits& traits, const Url& url);

}  // namespace tarnwell::platform
