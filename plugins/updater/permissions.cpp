#include "plugins/updater/permissions.h"

namespace tarnwell::updater {

const acl::GroupManifest& permission_manifest() {
  static const acl::GroupManifest manifest{
      "updater",
      "updater",
      // Commands, in byte order.
      {"check", "download", "download_and_install", "install"},
      // The default set, in its order.
      {"allow-check", "allow-download", "allow-install", "allow-download-and-install"}};
  return manifest;
}

}  // namespace tarnwell::updater
