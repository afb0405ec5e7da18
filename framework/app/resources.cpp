/*
 * Stores shared objects under ids taken from one process-wide counter, each table behind its own
 * mutex. Lookups hand out shared owners. take and clear remove entries, while any other holder
 * keeps the object alive.
 */
#include "framework/app/resources.h"

#include <atomic>

namespace tarnwell {

ResourceId ResourceTable::add(std::shared_ptr<Resource> resource) {
  static std::atomic<ResourceId> next_id{0};
  // Relaxed ordering is enough here: only the uniqueness of each value matters, not its order
  // relative to other memory.
  const ResourceId id = next_id.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard lock(mutex_);
  entries_[id] = std::move(resource);
  return id;
}

std::shared_ptr<Resource> ResourceTable::get_any(ResourceId id) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : it->second;
}

std::shared_ptr<Resource> ResourceTable::take(ResourceId id) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return nullptr;
  auto resource = std::move(it->second);
  entries_.erase(it);
  return resource;
}

void ResourceTable::clear() {
  std::map<ResourceId, std::shared_ptr<Resource>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(entries_);
  }
  // `dropped` releases the objects here, outside the lock.
}

std::size_t ResourceTable::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace tarnwell
