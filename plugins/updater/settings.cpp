/*
 * Reads the updater settings into UpdaterSettings, given either as an object keyed by name or as
 * an array whose positions follow kKeys. Both forms pass each value through read_value, which
 * picks the reader by key index and stores the result, and both require pubkey. In the object form
 * a key may have a second spelling; a key repeated under one spelling, or given under both,
 * rejects the settings. Duplicates inside windows are found through the path passed down. After
 * reading, read_updater_settings refuses endpoints other than https unless the insecure-transport
 * flag is set.
 */
#include "plugins/updater/settings.h"

#include <array>
#include <cstddef>

namespace tarnwell::updater {

namespace {

using json = nlohmann::json;

struct KeyInfo {
  std::string_view name;
  std::string_view second_spelling;  // empty when the key has only one
};

// In the order of the array form.
constexpr std::array<KeyInfo, 6> kKeys = {{
    {"dangerousInsecureTransportProtocol", "dangerous-insecure-transport-protocol"},
    {"dangerousAcceptInvalidCerts", "dangerous-accept-invalid-certs"},
    {"dangerousAcceptInvalidHostnames", "dangerous-accept-invalid-hostnames"},
    {"endpoints", ""},
    {"pubkey", ""},
    {"windows", ""},
}};
// The enumerators are positions in kKeys, so their order must match the table's.
enum KeyIndex : std::size_t {
  kInsecure,
  kInvalidCerts,
  kInvalidHostnames,
  kEndpoints,
  kPubkey,
  kWindows
};

std::string backticked(std::string_view key) { return "`" + std::string(key) + "`"; }

Error wrong_type(std::string_view key, std::string_view expected, const json& found) {
  return Error("invalid type for " + backticked(key) + ": expected " + std::string(expected) +
               ", found " + found.type_name());
}

Result<bool> read_bool(std::string_view key, const json& value) {
  if (!value.is_boolean()) return wrong_type(key, "a boolean", value);
  return value.get<bool>();
}

Result<std::vector<Url>> read_endpoints(const json& value) {
  if (!value.is_array()) return wrong_type("endpoints", "an array of URL texts", value);
  std::vector<Url> out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const json& item = value[i];
    // Errors name the item by its position, e.g. "`endpoints` item 2".
    std::string where = "`endpoints` item " + std::to_string(i);
    if (!item.is_string()) {
      return Error("invalid type for " + where + ": expected a URL text, found " +
                   item.type_name());
    }
    auto url = parse_url(item.get_ref<const std::string&>());
    if (!url) return Error("invalid URL in " + where + ": " + url.error().message);
    out.push_back(std::move(*url));
  }
  return out;
}

Result<WindowsInstallMode> read_install_mode(const json& value) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text == "basicUi") return WindowsInstallMode::BasicUi;
    if (text == "quiet") return WindowsInstallMode::Quiet;
    if (text == "passive") return WindowsInstallMode::Passive;
  }
  return Error(
      "invalid value for `windows.installMode`: expected one of \"basicUi\", \"quiet\", "
      "\"passive\", found " +
      value.dump(-1, ' ', false, json::error_handler_t::replace));
}

Result<std::vector<std::string>> read_installer_args(const json& value) {
  if (!value.is_array()) return wrong_type("windows.installerArgs", "an array of texts", value);
  std::vector<std::string> out;
  for (const json& item : value) {
    // Any item that is not text rejects the whole list.
    if (!item.is_string()) return wrong_type("windows.installerArgs", "an array of texts", value);
    out.push_back(item.get<std::string>());
  }
  return out;
}

Result<std::optional<WindowsUpdaterSettings>> read_windows(const JsonDocument& doc,
                                                           const json& value,
                                                           const JsonPath& path) {
  // Null means no Windows settings rather than a type error.
  if (value.is_null()) return std::optional<WindowsUpdaterSettings>();
  if (!value.is_object()) return wrong_type("windows", "an object", value);
  WindowsUpdaterSettings out;
  for (std::string_view key : {"installMode", "installerArgs"}) {
    // path is where the windows object sits, so these checks find keys repeated inside it, not at
    // the root.
    if (doc.has_duplicate(path, key))
      return Error("duplicate field `windows." + std::string(key) + "`");
  }
  // Keys that are left out keep the defaults of WindowsUpdaterSettings.
  if (auto it = value.find("installMode"); it != value.end()) {
    auto mode = read_install_mode(*it);
    if (!mode) return mode.error();
    out.install_mode = *mode;
  }
  if (auto it = value.find("installerArgs"); it != value.end()) {
    auto args = read_installer_args(*it);
    if (!args) return args.error();
    out.installer_args = std::move(*args);
  }
  return std::optional<WindowsUpdaterSettings>(std::move(out));
}

// Stores one value under its key; `path` locates the value in the document (for nested duplicates).
Status read_value(const JsonDocument& doc, std::size_t index, const json& value,
                  const JsonPath& path, UpdaterSettings& out) {
  std::string_view key = kKeys[index].name;
  switch (index) {
    case kInsecure:
    case kInvalidCerts:
    case kInvalidHostnames: {
      auto flag = read_bool(key, value);
      if (!flag) return flag.error();
      // The three flags share one reader, and the index picks which field receives the value.
      bool& field = index == kInsecure       ? out.dangerous_insecure_transport_protocol
                    : index == kInvalidCerts ? out.dangerous_accept_invalid_certs
                                             : out.dangerous_accept_invalid_hostnames;
      field = *flag;
      return {};
    }
    case kEndpoints: {
      auto endpoints = read_endpoints(value);
      if (!endpoints) return endpoints.error();
      out.endpoints = std::move(*endpoints);
      return {};
    }
    case kPubkey:
      if (!value.is_string()) return wrong_type(key, "a text", value);
      out.pubkey = value.get<std::string>();
      return {};
    case kWindows: {
      auto windows = read_windows(doc, value, path);
      if (!windows) return windows.error();
      out.windows = std::move(*windows);
      return {};
    }
    // Only an index beyond the table reaches this, and it stores nothing.
    default:
      return {};
  }
}

Result<UpdaterSettings> read_object(const JsonDocument& doc) {
  const json& section = doc.value;
  UpdaterSettings out;
  bool has_pubkey = false;
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    const KeyInfo& info = kKeys[i];
    // Either spelling twice, or both spellings once, is a duplicate.
    for (std::string_view spelling : {info.name, info.second_spelling}) {
      if (!spelling.empty() && doc.has_duplicate({}, spelling)) {
        return Error("duplicate field " + backticked(spelling));
      }
    }
    auto first = section.find(std::string(info.name));
    auto second = info.second_spelling.empty() ? section.end()
                                               : section.find(std::string(info.second_spelling));
    if (first != section.end() && second != section.end()) {
      return Error("duplicate field " + backticked(info.name) + " (also given as " +
                   backticked(info.second_spelling) + ")");
    }
    auto found = first != section.end() ? first : second;
    // Keys not in the table are never looked up, so they are ignored.
    if (found == section.end()) continue;
    // The path holds the spelling actually found, so nested duplicates are searched under that
    // name.
    auto stored = read_value(doc, i, *found, {found.key()}, out);
    if (!stored) return stored.error();
    // This is set only after the value reads, so a pubkey of the wrong type fails as a type error
    // first.
    if (i == kPubkey) has_pubkey = true;
  }
  if (!has_pubkey) return fail("missing field `pubkey`");
  return out;
}

Result<UpdaterSettings> read_array(const JsonDocument& doc) {
  const json& section = doc.value;
  // Example: a seventh element fails here even if it is null.
  if (section.size() > kKeys.size()) {
    return Error("invalid length " + std::to_string(section.size()) + ", expected at most " +
                 std::to_string(kKeys.size()) + " updater settings");
  }
  UpdaterSettings out;
  for (std::size_t i = 0; i < section.size(); ++i) {
    // A null element is read like any other value: a null flag or pubkey is a type error, while a
    // null windows entry means none.
    auto stored = read_value(doc, i, section[i], JsonPath{JsonStep(i)}, out);
    if (!stored) return stored.error();
  }
  // Positions run from 0 to 5 with pubkey at 4, so an array of four or fewer elements lacks it.
  if (section.size() <= kPubkey) return fail("missing field `pubkey`");
  return out;
}

}  // namespace

std::string_view install_mode_name(WindowsInstallMode mode) {
  switch (mode) {
    case WindowsInstallMode::BasicUi:
      return "basicUi";
    case WindowsInstallMode::Quiet:
      return "quiet";
    // Passive, and any value outside the listed ones, fall through to "passive".
    case WindowsInstallMode::Passive:
      break;
  }
  return "passive";
}

Result<UpdaterSettings> read_updater_settings(const JsonDocument& section) {
  Result<UpdaterSettings> read =
      section.value.is_object()  ? read_object(section)
      : section.value.is_array() ? read_array(section)
                                 : Result<UpdaterSettings>(Error(
                                       std::string("invalid type: ") + section.value.type_name() +
                                       ", expected the updater settings as an object or an array"));
  if (!read) return read;
  // The flag is checked after the whole section is read, so key order in the object form does not
  // matter; an empty endpoint list passes.
  if (!read->dangerous_insecure_transport_protocol) {
    for (const Url& endpoint : read->endpoints) {
      if (endpoint.scheme != "https") return fail(std::string(kInsecureEndpointMessage));
    }
  }
  return read;
}

Result<UpdaterSettings> read_updater_settings(const nlohmann::json& section) {
  // A bare value carries no duplicate record, so only the both-spellings check can catch repeats
  // here.
  return read_updater_settings(JsonDocument{section, {}});
}

}  // namespace tarnwell::updater
