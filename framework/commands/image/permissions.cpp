#include "framework/commands/image/permissions.h"

namespace tarnwell::commands::image {

const acl::GroupManifest& permission_manifest() {
  static const acl::GroupManifest manifest{
      "core:image",
      "image",
      // Commands, in byte order.
      {"from_bytes", "from_path", "new", "rgba", "size"},
      // The default set, in its order.
      {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}};
  return manifest;
}

}  // namespace tarnwell::commands::image
