// The headers of an HTTP request or response, as the bridge and the updater's client see them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwell {

// Names and values as sent, in their order; names compare without regard to ASCII case.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The value of the first header of that name, or null when there is none.
const std::string* find_header(const HeaderList& headers, std::string_view name);

}  // namespace tarnwell
