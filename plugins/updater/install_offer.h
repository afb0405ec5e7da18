// The install step driven by an update offer, as the start-up update task calls it.
#pragma once

#include <cstdint>
#include <span>

#include "plugins/updater/install.h"
#include "plugins/updater/update.h"

namespace tarnwell::updater {

// Copies each field the install step uses from the offer; `before_exit` is copied as a function
// object.
inline InstallRequest install_request_from_offer(const UpdateOffer& offer) {
  InstallRequest request;
  request.app_name = offer.app_name;
  request.version = offer.version;
  request.install_mode = offer.install_mode;
  request.installer_args = offer.installer_args;
  request.own_arguments = offer.own_arguments;
  request.before_exit = offer.before_exit;
  request.installer_kind = offer.installer_kind;
  return request;
}

// Forwards to the span overload, where the Linux step reads the package's leading bytes from the
// span.
inline Status install_update(const platform::PlatformTraits& traits, const UpdateOffer& offer,
                             std::span<const std::uint8_t> package,
                             const InstallServices& services) {
  return install_update(traits, install_request_from_offer(offer), package, services);
}

// Forwards to the file overload, which never loads the whole package on Linux.
inline Status install_update(const platform::PlatformTraits& traits, const UpdateOffer& offer,
                             PackageFile& package, const InstallServices& services) {
  return install_update(traits, install_request_from_offer(offer), package, services);
}

}  // namespace tarnwell::updater
