// Reads a page call's arguments: the named members of the call's JSON object. Every command group
// and plugin reads its arguments through this, so that a missing or unreadable argument is
// answered with the same texts everywhere:
//
//   CommandArgs args(call);
//   Result<std::uint32_t> rid = args.required<std::uint32_t>("rid");
//   if (!rid) return rid.error();
//
// A JSON payload that is not an object counts as an object without members.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/invoke.h"
#include "framework/core/result.h"

namespace tarnwell::commands {

namespace detail {

template <class T>
concept UnsignedNumber = std::unsigned_integral<T> && !std::same_as<T, bool>;

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
  using Element = T;
};

// The reason an unsigned number argument is unreadable, or nothing. The JSON library does not
// check ranges, so -1 or 2^32 would otherwise wrap silently.
std::optional<std::string> unsigned_number_fault(const nlohmann::json& value, std::uint64_t max);

// Reads `value` as a T; the error is the reason (the JSON library's own text for a wrong type).
template <class T>
Result<T> decode(const nlohmann::json& value) {
  try {
    if constexpr (UnsignedNumber<T>) {
      if (!value.is_number()) return value.get<T>();  // throws the library's type error
      if (auto fault = unsigned_number_fault(value, std::numeric_limits<T>::max())) {
        return fail(*fault);
      }
      return value.get<T>();
    } else if constexpr (IsVector<T>::value && !std::same_as<T, std::vector<bool>>) {
      using Element = typename IsVector<T>::Element;
      if (!value.is_array()) return value.get<T>();
      T out;
      out.reserve(value.size());
      for (const auto& item : value) {
        Result<Element> element = decode<Element>(item);
        if (!element) return element.error();
        out.push_back(std::move(element).value());
      }
      return out;
    } else {
      return value.get<T>();
    }
  } catch (const nlohmann::json::exception& e) {
    return fail(e.what());
  }
}

}  // namespace detail

class CommandArgs {
 public:
  explicit CommandArgs(const Invoke& call) : body_(call.body), command_(call.command) {}

  // The argument `key`; absent is an error.
  template <class T>
  Result<T> required(std::string_view key) const {
    Result<const nlohmann::json*> value = find(key);
    if (!value) return value.error();
    if (*value == nullptr) return invalid(key, missing_reason(key));
    return reason_as_invalid<T>(key, detail::decode<T>(**value));
  }

  // The argument `key`, or nothing when it is absent or null.
  template <class T>
  Result<std::optional<T>> optional(std::string_view key) const {
    Result<const nlohmann::json*> value = find(key);
    if (!value) return value.error();
    if (*value == nullptr || (*value)->is_null()) return std::optional<T>();
    Result<T> decoded = reason_as_invalid<T>(key, detail::decode<T>(**value));
    if (!decoded) return decoded.error();
    return std::optional<T>(std::move(decoded).value());
  }

  // "invalid args `<key>` for command `<command>`: <reason>", for checks a group makes itself.
  Error invalid(std::string_view key, std::string_view reason) const;

 private:
  // The member `key`, null when absent; an error when the call carried bytes.
  Result<const nlohmann::json*> find(std::string_view key) const;
  std::string missing_reason(std::string_view key) const;

  template <class T>
  Result<T> reason_as_invalid(std::string_view key, Result<T> decoded) const {
    if (!decoded) return invalid(key, decoded.error().message);
    return decoded;
  }

  const InvokeBody& body_;
  std::string command_;
};

}  // namespace tarnwell::commands
