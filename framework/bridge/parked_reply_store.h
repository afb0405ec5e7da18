// Reply bodies too large to write into a script, parked until the page fetches them through the
// call endpoint. One store per application.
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
  // Parks `body` under the next data id (a counter from 0 that wraps) and returns the id.
  std::uint32_t park(ReplyPayload body);
  // Removes and returns the body parked under `id`, if any.
  std::optional<ReplyPayload> take(std::uint32_t id);
  std::size_t size() const;

 private:
  std::atomic<std::uint32_t> next_id_{0};
  mutable std::mutex mutex_;
  std::unordered_map<std::uint32_t, ReplyPayload> bodies_;
};

}  // namespace tarnwell::bridge
