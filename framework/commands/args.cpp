/*
 * Out-of-line parts of CommandArgs: the range check for unsigned arguments, the error text every
 * argument fault is wrapped in, and the lookup of a member in the call's JSON body.
 */
#include "framework/commands/args.h"

namespace tarnwell::commands {

namespace detail {

std::optional<std::string> unsigned_number_fault(const nlohmann::json& value, std::uint64_t max) {
  // Floats and negatives fail here. For 1.5, both checks are false; for -1, the integer is below
  // zero. With max 2^32 - 1, 2^32 passes this check but fails the bound below.
  const bool in_range =
      value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
  if (in_range && value.get<std::uint64_t>() <= max) return std::nullopt;
  return "invalid value: " + value.dump() + ", expected an integer from 0 to " +
         std::to_string(max);
}

}  // namespace detail

Error CommandArgs::invalid(std::string_view key, std::string_view reason) const {
  std::string text = "invalid args `";
  text.append(key);
  text.append("` for command `");
  text.append(command_);
  text.append("`: ");
  text.append(reason);
  return Error(std::move(text));
}

Result<const nlohmann::json*> CommandArgs::find(std::string_view key) const {
  const nlohmann::json* json = json_of(body_);
  // A null JSON body is the bytes case, so no key can be read at all and every argument lookup
  // fails the same way.
  if (json == nullptr) {
    return invalid(key, "command " + command_ + " expected a value for key " + std::string(key) +
                            " but the IPC call used a bytes payload");
  }
  // A non-object body reads as having no members, so required reports the key missing and optional
  // gives nothing.
  if (!json->is_object()) return static_cast<const nlohmann::json*>(nullptr);
  auto it = json->find(key);
  return it == json->end() ? nullptr : &*it;
}

// The reason ends up inside invalid, giving for example "invalid args `rid` for command `close`:
// command close missing required key rid".
std::string CommandArgs::missing_reason(std::string_view key) const {
  return "command " + command_ + " missing required key " + std::string(key);
}

}  // namespace tarnwell::commands
