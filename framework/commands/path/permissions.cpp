#include "framework/commands/path/permissions.h"

namespace tarnwell::commands::path {

const acl::GroupManifest& permission_manifest() {
  static const acl::GroupManifest manifest{
      "core:path",
      "path",
      // Commands, in byte order.
      {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
       "resolve_directory"},
      // The default set, in its order.
      {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join", "allow-dirname",
       "allow-extname", "allow-basename", "allow-is-absolute"}};
  return manifest;
}

}  // namespace tarnwell::commands::path
