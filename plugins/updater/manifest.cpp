/*
 * Turns a parsed release manifest into a ReleaseManifest and picks the download for one platform.
 * read_release_manifest first rejects keys that the JsonDocument records as repeated at the root
 * or inside a platform entry. It then reads the version, the optional notes and publication time,
 * the flat url and signature, and the platforms map, and returns the first error as a text naming
 * the key. The flat url and signature are required only when no platforms object is given.
 * select_release_platform takes the flat pair when there is no map, or otherwise the first of
 * release_platform_keys found in the map.
 */
#include "plugins/updater/manifest.h"

namespace tarnwell::updater {

namespace {

using json = nlohmann::json;

std::string backticked(std::string_view key) { return "`" + std::string(key) + "`"; }

// The message names the key and the JSON type found, e.g. "invalid type for `notes`: expected a
// text, found number".
Error wrong_type(std::string_view key, std::string_view expected, const json& found) {
  return Error("invalid type for " + backticked(key) + ": expected " + std::string(expected) +
               ", found " + found.type_name());
}

// An optional key: absent or null gives nullptr.
const json* optional_member(const json& object, const char* key) {
  auto it = object.find(key);
  // Null counts as absent for optional keys, so "notes": null leaves notes unset instead of
  // failing.
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

Result<Url> read_url(std::string_view key, const json& value) {
  if (!value.is_string()) return wrong_type(key, "a URL text", value);
  auto url = parse_url(value.get_ref<const std::string&>());
  if (!url) return Error("invalid value for " + backticked(key) + ": " + url.error().message);
  return std::move(*url);
}

Result<std::string> read_text(std::string_view key, const json& value) {
  if (!value.is_string()) return wrong_type(key, "a text", value);
  return value.get<std::string>();
}

Result<ReleasePlatformEntry> read_platform_entry(const JsonDocument& doc, const std::string& name,
                                                 const json& value) {
  std::string where = "platforms." + name;
  if (!value.is_object()) return wrong_type(where, "an object", value);
  for (const char* key : {"url", "signature"}) {
    // The path {"platforms", name} matches how duplicates inside this entry's object are recorded.
    if (doc.has_duplicate({"platforms", name}, key)) {
      return Error("duplicate field " + backticked(where + "." + key));
    }
  }
  // Both are required, so a null is a wrong type rather than an absent key.
  auto url = value.find("url");
  if (url == value.end()) return Error("missing field " + backticked(where + ".url"));
  auto parsed_url = read_url(where + ".url", *url);
  if (!parsed_url) return parsed_url.error();
  auto signature = value.find("signature");
  if (signature == value.end()) return Error("missing field " + backticked(where + ".signature"));
  auto text = read_text(where + ".signature", *signature);
  if (!text) return text.error();
  return ReleasePlatformEntry{std::move(*parsed_url), std::move(*text)};
}

}  // namespace

Result<ReleaseManifest> read_release_manifest(const JsonDocument& doc) {
  const json& value = doc.value;
  if (!value.is_object()) {
    return Error(std::string("invalid type: ") + value.type_name() +
                 ", expected a release manifest object");
  }
  for (const char* key :
       {"version", "name", "notes", "pub_date", "platforms", "url", "signature"}) {
    // Only these keys are checked; a repeat of any other root key passes.
    if (doc.has_duplicate({}, key)) return Error("duplicate field " + backticked(key));
  }
  auto version = value.find("version");
  auto name = value.find("name");
  // "version" and "name" spell one key, so giving both counts as a duplicate even when their
  // values agree.
  if (version != value.end() && name != value.end()) {
    return fail("duplicate field `version` (also given as `name`)");
  }
  ReleaseManifest out;

  // Required, so a null is a wrong type rather than an absent key.
  auto given_version = version != value.end() ? version : name;
  std::string version_key = version != value.end() ? "version" : "name";
  if (given_version == value.end()) return fail("missing field `version`");
  if (!given_version->is_string()) return wrong_type(version_key, "a text", *given_version);
  std::string_view version_text = given_version->get_ref<const std::string&>();
  // Tags are often written "v1.2.3"; every leading "v" goes.
  while (!version_text.empty() && version_text.front() == 'v') version_text.remove_prefix(1);
  auto semver = parse_semver(version_text);
  if (!semver)
    return Error("invalid value for " + backticked(version_key) + ": " + semver.error().message);
  out.version = std::move(*semver);

  if (const json* notes = optional_member(value, "notes")) {
    auto text = read_text("notes", *notes);
    if (!text) return text.error();
    out.notes = std::move(*text);
  }
  if (const json* pub_date = optional_member(value, "pub_date")) {
    if (!pub_date->is_string()) return wrong_type("pub_date", "an RFC 3339 time text", *pub_date);
    auto time = parse_rfc3339(pub_date->get_ref<const std::string&>());
    if (!time) return Error("invalid value for `pub_date`: " + time.error().message);
    out.pub_date = *time;
  }
  // The flat fields are read (and their types checked) even when "platforms" makes them unused.
  if (const json* url = optional_member(value, "url")) {
    auto parsed = read_url("url", *url);
    if (!parsed) return parsed.error();
    out.url = std::move(*parsed);
  }
  if (const json* signature = optional_member(value, "signature")) {
    auto text = read_text("signature", *signature);
    if (!text) return text.error();
    out.signature = std::move(*text);
  }
  if (const json* platforms = optional_member(value, "platforms")) {
    if (!platforms->is_object()) return wrong_type("platforms", "an object", *platforms);
    std::map<std::string, ReleasePlatformEntry> entries;
    // A single bad entry rejects the whole manifest; entries are checked in the order items()
    // gives.
    for (const auto& [key, entry_value] : platforms->items()) {
      auto entry = read_platform_entry(doc, key, entry_value);
      if (!entry) return entry.error();
      entries.emplace(key, std::move(*entry));
    }
    out.platforms = std::move(entries);
  } else {
    // Without a platforms object, these checks make the flat pair mandatory, which
    // select_release_platform relies on.
    if (!out.url) return fail("the `url` field was not set on the updater response");
    if (!out.signature) return fail("the `signature` field was not set on the updater response");
  }
  return out;
}

Result<ReleaseManifest> read_release_manifest(const nlohmann::json& value) {
  // A bare value has no duplicate record, so keys already collapsed by an earlier parse go
  // unnoticed here.
  return read_release_manifest(JsonDocument{value, {}});
}

std::vector<std::string> release_platform_keys(std::string_view target, std::string_view arch,
                                               InstallerKind kind) {
  // Example: target "linux", arch "x86_64" and a known kind give "linux-x86_64-" followed by the
  // kind's name, then "linux-x86_64"; InstallerKind::Unknown gives only "linux-x86_64".
  std::string base = std::string(target) + "-" + std::string(arch);
  std::vector<std::string> keys;
  if (kind != InstallerKind::Unknown)
    keys.push_back(base + "-" + std::string(installer_kind_name(kind)));
  keys.push_back(base);
  return keys;
}

Result<ReleaseDownload> select_release_platform(const ReleaseManifest& manifest,
                                                std::string_view target, std::string_view arch,
                                                InstallerKind kind) {
  std::vector<std::string> keys = release_platform_keys(target, arch, kind);
  if (!manifest.platforms) {
    // The flat form answers for every platform; the reader guarantees both fields.
    if (manifest.url && manifest.signature)
      return ReleaseDownload{*manifest.url, *manifest.signature};
  } else {
    // The more specific key is tried first, so an entry for the installer kind wins over the plain
    // target-arch one.
    for (const std::string& key : keys) {
      if (auto it = manifest.platforms->find(key); it != manifest.platforms->end()) {
        return ReleaseDownload{it->second.url, it->second.signature};
      }
    }
  }
  // Reached when no key matched or a flat manifest lacks a field; the tried keys appear in the
  // message as a list such as ["linux-x86_64"].
  std::string list = "[";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) list += ", ";
    list += "\"" + keys[i] + "\"";
  }
  list += "]";
  return Error("None of the fallback platforms `" + list +
               "` were found in the response `platforms` object");
}

}  // namespace tarnwell::updater
