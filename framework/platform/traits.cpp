/*
 * Builds the Windows and Linux trait tables once each as function-local statics, picks one of them
 * by build target, and converts between a custom protocol name and its URL in either of the two
 * forms that `protocol_as_localhost_subdomain` selects.
 */
#include "framework/platform/traits.h"

namespace tarnwell::platform {
namespace {

constexpr std::string_view kLocalhost = "localhost";
constexpr std::string_view kLocalhostSuffix = ".localhost";

}  // namespace

const PlatformTraits& windows_traits() {
  // Built on the first call only; the returned reference stays valid for the rest of the process.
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

CustomProtocolUrlForm custom_protocol_url_form(const PlatformTraits& traits,
                                               std::string_view scheme) {
  if (traits.protocol_as_localhost_subdomain) {
    return {std::string(scheme) + "://", std::string(kLocalhostSuffix) + "/"};
  }
  return {"", "://" + std::string(kLocalhost) + "/"};
}

std::string custom_protocol_url(const PlatformTraits& traits, std::string_view name,
                                std::string_view path, std::string_view scheme) {
  CustomProtocolUrlForm form = custom_protocol_url_form(traits, scheme);
  std::string url = std::move(form.before_name);
  url.append(name);
  url.append(form.after_name);
  url.append(path);
  return url;
}

std::optional<std::string_view> custom_protocol_of(const PlatformTraits& traits, const Url& url) {
  const std::string_view host = url.host ? std::string_view(*url.host) : std::string_view();
  if (!traits.protocol_as_localhost_subdomain) {
    // Here the host must be exactly "localhost", and the URL's scheme is the protocol name.
    if (host != kLocalhost) return std::nullopt;
    return std::string_view(url.scheme);
  }
  if (url.scheme != "http" && url.scheme != "https") return std::nullopt;
  // The whole part before the suffix is the name, dots and all.
  if (host.size() <= kLocalhostSuffix.size() || !host.ends_with(kLocalhostSuffix)) {
    return std::nullopt;
  }
  // The view points into `url.host`, so `url` must outlive it.
  return host.substr(0, host.size() - kLocalhostSuffix.size());
}

}  // namespace tarnwell::platform
