/*
 * Reads a notify call's options into a NotificationRequest through a static table of twenty
 * fields, each pairing a JSON key with a member pointer and a typed reader. The object form looks
 * each key up by name; the array form maps position i to table entry i, so the table's order is
 * the wire order. Reading stops at the first bad member and returns its message, which names the
 * key.
 */
#include "plugins/notification/notification_request.h"

#include <array>
#include <functional>
#include <limits>
#include <string_view>

namespace tarnwell::notification {

namespace {

using nlohmann::json;

Result<std::string> read_as_text(const json& value) {
  if (!value.is_string()) return fail("expected a string");
  return value.get<std::string>();
}

Result<bool> read_as_bool(const json& value) {
  if (!value.is_boolean()) return fail("expected a boolean");
  return value.get<bool>();
}

// The range is checked on the wider type before narrowing: 3000000000 arrives unsigned and exceeds
// 2147483647, -5 passes the signed check, and 1.5 or "7" is neither integer kind and fails.
Result<std::int32_t> read_as_int32(const json& value) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(kMax)) {
      return fail("expected a 32-bit integer");
    }
  } else if (value.is_number_integer()) {
    auto number = value.get<std::int64_t>();
    if (number < kMin || number > kMax) return fail("expected a 32-bit integer");
  } else {
    return fail("expected a 32-bit integer");
  }
  return value.get<std::int32_t>();
}

// Members whose form has no effect here take any JSON value.
Result<json> read_as_any(const json& value) { return value; }

struct Field {
  std::string_view key;
  std::function<Status(NotificationRequest&, const json&)> read;
};

// Binds a key, a member pointer and a reader into one type-erased read step; T is deduced from
// both the member and the reader, so pairing a member with a reader of another type does not
// compile.
template <class T>
Field field(std::string_view key, std::optional<T> NotificationRequest::*member,
            Result<T> (*reader)(const json&)) {
  return {key, [key, member, reader](NotificationRequest& request, const json& value) -> Status {
            Result<T> read = reader(value);
            if (!read) {
              // The reader's reason is prefixed with the key and suffixed with the JSON type name,
              // e.g. member "title": expected a string, found number.
              return fail("member \"" + std::string(key) + "\": " + read.error().message +
                          ", found " + value.type_name());
            }
            // Assigning engages the optional, so a member is present only when its value was read.
            request.*member = std::move(read).value();
            return {};
          }};
}

// The members in the order of the array form.
const std::array<Field, 20>& fields() {
  using R = NotificationRequest;
  // Built once on first use; a function-local static is initialised once even when first calls
  // race.
  static const std::array<Field, 20> table{
      field("id", &R::id, read_as_int32),
      field("channelId", &R::channel_id, read_as_text),
      field("title", &R::title, read_as_text),
      field("body", &R::body, read_as_text),
      field("schedule", &R::schedule, read_as_any),
      field("largeBody", &R::large_body, read_as_text),
      field("summary", &R::summary, read_as_text),
      field("actionTypeId", &R::action_type_id, read_as_text),
      field("group", &R::group, read_as_text),
      field("groupSummary", &R::group_summary, read_as_bool),
      field("sound", &R::sound, read_as_text),
      field("inboxLines", &R::inbox_lines, read_as_any),
      field("icon", &R::icon, read_as_text),
      field("largeIcon", &R::large_icon, read_as_text),
      field("iconColor", &R::icon_color, read_as_text),
      field("attachments", &R::attachments, read_as_any),
      field("extra", &R::extra, read_as_any),
      field("ongoing", &R::ongoing, read_as_bool),
      field("autoCancel", &R::auto_cancel, read_as_bool),
      field("silent", &R::silent, read_as_bool),
  };
  return table;
}

}  // namespace

Result<NotificationRequest> read_notification_request(const json& value) {
  NotificationRequest request;
  if (value.is_object()) {
    for (const Field& field : fields()) {
      auto member = value.find(field.key);
      // A missing key and an explicit null are treated alike, leaving the member absent.
      if (member == value.end() || member->is_null()) continue;
      if (Status read = field.read(request, *member); !read) return read.error();
    }
    return request;
  }
  if (value.is_array()) {
    // More than twenty values fails, e.g. 21 values gives "expected at most 20 values, found 21";
    // fewer leaves the trailing members absent.
    if (value.size() > fields().size()) {
      return fail("expected at most " + std::to_string(fields().size()) + " values, found " +
                  std::to_string(value.size()));
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i].is_null()) continue;
      // Position decides the member: [null, null, "Hi"] skips id and channelId and sets title to
      // "Hi".
      if (Status read = fields()[i].read(request, value[i]); !read) return read.error();
    }
    return request;
  }
  // Any other JSON, such as a bare string, is rejected with its type name, e.g. "found string".
  return fail(std::string("expected an object or an array, found ") + value.type_name());
}

}  // namespace tarnwell::notification
