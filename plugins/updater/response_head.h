// Reads the response heads of one transfer from the header lines libcurl hands over; a new status
// line (after a redirect or an interim response) starts the head afresh.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "plugins/updater/http_client.h"

namespace tarnwell::updater {

// An unsigned 64-bit decimal number with an optional leading "+" and nothing else; none otherwise.
std::optional<std::uint64_t> parse_content_length(std::string_view value);

class ResponseHeadReader {
 public:
  // One header line as libcurl passes it, line ending included.
  void read_line(std::string_view line);

  const HttpResponseHead& head() const { return head_; }
  // The blank line that ends the latest head has been read.
  bool complete() const { return complete_; }
  // The latest head names a "Content-Length" that is not a number, so its body has no known end.
  bool has_unreadable_length() const;

 private:
  HttpResponseHead head_;
  bool complete_ = false;
};

}  // namespace tarnwell::updater
