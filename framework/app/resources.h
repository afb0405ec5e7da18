// Resource tables: maps from unsigned 32-bit resource ids to the native objects that pages and the
// framework create (menus, items, images, tray icons). Pages name those objects by resource id.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace tarnwell {

using ResourceId = std::uint32_t;

// Anything a resource table can hold.
class Resource {
 public:
  virtual ~Resource() = default;
};

class ResourceTable {
 public:
  ResourceTable() = default;
  ResourceTable(const ResourceTable&) = delete;
  ResourceTable& operator=(const ResourceTable&) = delete;
  ~ResourceTable() { clear(); }

  // Stores `resource` under a new id. Ids are unique across all tables of the process, so that an
  // id looked up in several tables names one object.
  ResourceId add(std::shared_ptr<Resource> resource);

  // The object under `id` if it is a `T`; null when the id is unknown, closed or of another type.
  template <class T>
  std::shared_ptr<T> get(ResourceId id) const {
    return std::dynamic_pointer_cast<T>(get_any(id));
  }
  std::shared_ptr<Resource> get_any(ResourceId id) const;

  // Takes the entry out of the table; the object lives on while something else holds it.
  std::shared_ptr<Resource> take(ResourceId id);

  // Drops every entry. The objects are released after the lock is let go, so that a destructor
  // may use the table again.
  void clear();

  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::map<ResourceId, std::shared_ptr<Resource>> entries_;
};

}  // namespace tarnwell
