#include "framework/commands/event/permissions.h"

namespace tarnwell::commands::event {

const acl::GroupManifest& permission_manifest() {
  static const acl::GroupManifest manifest{
      "core:event",
      "event",
      // Commands, in byte order.
      {"emit", "emit_to", "listen", "unlisten"},
      // The default set, in its order.
      {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}};
  return manifest;
}

}  // namespace tarnwell::commands::event
