/*
 * Keeps parked reply bodies in a mutex-guarded map keyed by a 32-bit id. Ids come from an atomic
 * counter taken outside the lock, and take removes each body as it returns it, so a body is handed
 * out at most once.
 */
#include "framework/bridge/parked_reply_store.h"

namespace tarnwell::bridge {

std::uint32_t ParkedReplyStore::park(ReplyPayload body, std::uint64_t owner) {
  // The counter wraps after 2^32 ids; insert_or_assign then replaces any body still parked under
  // the reused id.
  const std::uint32_t id = next_id_.fetch_add(1);
  std::lock_guard lock(mutex_);
  bodies_.insert_or_assign(id, Entry{owner, std::move(body)});
  return id;
}

void ParkedReplyStore::drop_owner(std::uint64_t owner) {
  std::lock_guard lock(mutex_);
  std::erase_if(bodies_, [owner](const auto& entry) { return entry.second.owner == owner; });
}

std::optional<ReplyPayload> ParkedReplyStore::take(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  auto found = bodies_.find(id);
  if (found == bodies_.end()) {
    return std::nullopt;
  }
  ReplyPayload body = std::move(found->second.body);
  bodies_.erase(found);
  return body;
}

std::size_t ParkedReplyStore::size() const {
  std::lock_guard lock(mutex_);
  return bodies_.size();
}

}  // namespace tarnwell::bridge
