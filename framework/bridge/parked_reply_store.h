// Reply bodies too large to write into a script, parked until the page fetches them through the
// call endpoint. One store per application. Each body belongs to the document it was parked for;
// when that document goes, its bodies go too, so a page that never fetches cannot grow the store
// past its own lifetime.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "framework/core/invoke.h"

namespace tarnwell::bridge {

class ParkedReplyStore {
 public:
  // Parks `body` for document `owner` under the next data id (a counter from 0 that wraps) and
  // returns the id.
  std::uint32_t park(ReplyPayload body, std::uint64_t owner = 0);
  // Drops every body parked for `owner`.
  void drop_owner(std::uint64_t owner);
  // Removes and returns the body parked under `id`, if any.
  std::optional<ReplyPayload> take(std::uint32_t id);
  std::size_t size() const;

 private:
  std::atomic<std::uint32_t> next_id_{0};
  mutable std::mutex mutex_;
  struct Entry {
    std::uint64_t owner;
    ReplyPayload body;
  };
  std::unordered_map<std::uint32_t, Entry> bodies_;
};

}  // namespace tarnwell::bridge
