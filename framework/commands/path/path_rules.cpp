/*
 * Implements path arithmetic under Windows or POSIX rules without calling the system. parse splits
 * a text into a prefix, a root, a leading "." and the remaining components; each component is a
 * view into the caller's text, together with its offset. parent and file_name work on those
 * components. push joins a relative path onto a base and lets an absolute or prefixed path replace
 * it; verbatim bases go to push_onto_verbatim, which resolves "." and ".." itself. normalized
 * rebuilds a path component by component, popping on "..", and finishes with simplified, which
 * drops a "\\?\" prefix from drive paths that mean the same without it.
 */
#include "framework/commands/path/path_rules.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "framework/core/text.h"

namespace tarnwell::commands::path {

namespace {

// The kinds of Windows prefix that parse_windows_prefix tells apart; under POSIX rules parse never
// asks, so the prefix stays None.
enum class PrefixKind { None, Verbatim, VerbatimUnc, VerbatimDisk, DeviceNs, Unc, Disk };
enum class Kind { Prefix, RootDir, CurDir, ParentDir, Normal };

// One piece of a parsed path. text is a view into the string given to parse, so that string must
// outlive it; start lets parent cut the original text back to just before the piece.
struct Component {
  Kind kind;
  std::string_view text;
  std::size_t start;  // offset in the parsed text
};

// A path split into its components, the way the system reads it.
struct ParsedPath {
  PathRules rules = PathRules::Posix;
  PrefixKind prefix = PrefixKind::None;
  // The bytes the prefix takes at the start of the text; zero when there is none.
  std::size_t prefix_len = 0;
  // True when a separator comes right after the prefix, or at the very start: "C:\a" has one and
  // "C:a" has none.
  bool physical_root = false;
  // Set for "." or "./a" on a path without a root; that "." is kept as a CurDir component.
  bool leading_cur_dir = false;
  std::vector<Component> components;

  bool verbatim() const {
    return prefix == PrefixKind::Verbatim || prefix == PrefixKind::VerbatimUnc ||
           prefix == PrefixKind::VerbatimDisk;
  }
  // Every prefix but a drive letter brings its own root.
  bool has_root() const {
    return physical_root || (prefix != PrefixKind::None && prefix != PrefixKind::Disk);
  }
  bool absolute() const {
    // Under Windows rules a root alone is not enough: "\a" has a root but no prefix, and "C:a" has
    // a drive but no root. Only a drive with a root, or any other prefix, makes a path absolute.
    return rules == PathRules::Posix ? physical_root : has_root() && prefix != PrefixKind::None;
  }
  // The bytes before the first component a parent may drop.
  std::size_t before_body() const {
    // Each flag stands for one byte: the root separator, or the "." itself but not the separator
    // after it, which the component loop then skips as an empty segment. Example: "./a" gives 1,
    // so the loop starts at the "/".
    return prefix_len + (physical_root ? 1 : 0) + (leading_cur_dir ? 1 : 0);
  }
};

char main_separator(PathRules rules) { return rules == PathRules::Windows ? '\\' : '/'; }

bool is_separator(PathRules rules, char c) {
  return c == '/' || (rules == PathRules::Windows && c == '\\');
}

// Inside a verbatim path only "\" separates.
bool separates(const ParsedPath& parsed, char c) {
  return parsed.verbatim() ? c == '\\' : is_separator(parsed.rules, c);
}

bool ends_with_separator(PathRules rules, std::string_view text) {
  return !text.empty() && is_separator(rules, text.back());
}

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The text up to the next separator; `rest` moves past it.
std::string_view next_component(std::string_view& rest, bool verbatim) {
  // A backslash always ends a component; "/" ends one too unless the caller is reading a verbatim
  // prefix.
  auto sep = std::find_if(rest.begin(), rest.end(),
                          [verbatim](char c) { return c == '\\' || (!verbatim && c == '/'); });
  std::string_view component(rest.data(), static_cast<std::size_t>(sep - rest.begin()));
  // With no separator left, rest becomes empty; otherwise rest skips the component and its one
  // separator.
  rest.remove_prefix(sep == rest.end() ? rest.size() : component.size() + 1);
  return component;
}

struct Prefix {
  PrefixKind kind = PrefixKind::None;
  std::size_t len = 0;
};

Prefix parse_windows_prefix(std::string_view path) {
  // The prefix markers are recognised with either slash.
  std::string head(path.substr(0, 8));
  // Only the first eight bytes, the length of the longest marker "\\?\UNC\", are compared, with
  // forward slashes turned into backslashes; the offsets below still index the original text.
  std::replace(head.begin(), head.end(), '/', '\\');
  auto starts = [&head](std::string_view marker) { return head.starts_with(marker); };
  if (starts(R"(\\?\UNC\)")) {
    std::string_view rest = path.substr(8);
    std::string_view server = next_component(rest, true);
    std::string_view share = next_component(rest, true);
    // The share is optional here. Example: "\\?\UNC\srv\sh\x" gives 8 + 3 + 1 + 2 = 14, which
    // covers "\\?\UNC\srv\sh".
    return {PrefixKind::VerbatimUnc, 8 + server.size() + (share.empty() ? 0 : 1 + share.size())};
  }
  if (starts(R"(\\?\)")) {
    std::string_view rest = path.substr(4);
    std::string_view name = next_component(rest, true);
    if (name.size() == 2 && is_ascii_alpha(name[0]) && name[1] == ':') {
      // Six bytes: "\\?\" plus the drive letter and its colon; parse reads the root that follows.
      return {PrefixKind::VerbatimDisk, 6};
    }
    // Any other first name after "\\?\" is taken into the prefix whole.
    return {PrefixKind::Verbatim, 4 + name.size()};
  }
  if (starts(R"(\\.\)")) {
    std::string_view rest = path.substr(4);
    return {PrefixKind::DeviceNs, 4 + next_component(rest, false).size()};
  }
  if (starts(R"(\\)")) {
    std::string_view rest = path.substr(2);
    std::string_view server = next_component(rest, false);
    std::string_view share = next_component(rest, false);
    // A UNC prefix needs both a server and a share; "\\srv" alone has no prefix, and parse then
    // reads its leading separator as a root.
    if (server.empty() || share.empty()) return {};
    // Example: "\\srv\share\x" gives 2 + 3 + 1 + 5 = 11, ending before the "\" that parse then
    // reads as the root.
    return {PrefixKind::Unc, 2 + server.size() + 1 + share.size()};
  }
  // A drive letter alone gives a two-byte prefix, whether or not a root follows it.
  if (path.size() >= 2 && is_ascii_alpha(path[0]) && path[1] == ':') return {PrefixKind::Disk, 2};
  return {};
}

ParsedPath parse(PathRules rules, std::string_view path) {
  ParsedPath parsed;
  parsed.rules = rules;
  if (rules == PathRules::Windows) {
    Prefix prefix = parse_windows_prefix(path);
    parsed.prefix = prefix.kind;
    parsed.prefix_len = prefix.len;
  }
  if (parsed.prefix_len > 0) {
    parsed.components.push_back({Kind::Prefix, path.substr(0, parsed.prefix_len), 0});
  }
  std::string_view after_prefix = path.substr(parsed.prefix_len);
  // The root is the single separator right after the prefix; any further separators become empty
  // segments that the loop skips.
  parsed.physical_root = !after_prefix.empty() && is_separator(rules, after_prefix.front());
  if (parsed.physical_root) {
    parsed.components.push_back(
        {Kind::RootDir, path.substr(parsed.prefix_len, 1), parsed.prefix_len});
  }
  // "." is dropped everywhere but at the start of a relative path.
  parsed.leading_cur_dir = !parsed.has_root() && !after_prefix.empty() &&
                           after_prefix.front() == '.' &&
                           (after_prefix.size() == 1 || separates(parsed, after_prefix[1]));
  if (parsed.leading_cur_dir) {
    parsed.components.push_back({Kind::CurDir, after_prefix.substr(0, 1), parsed.prefix_len});
  }
  std::size_t at = parsed.before_body();
  // The <= makes one more pass at the end of the text, so the last segment is read even without a
  // trailing separator; empty segments from doubled or trailing separators are dropped. Example:
  // "a//b/" yields Normal "a" and Normal "b".
  while (at <= path.size()) {
    std::size_t end = at;
    while (end < path.size() && !separates(parsed, path[end])) ++end;
    std::string_view segment = path.substr(at, end - at);
    if (segment == "..") {
      parsed.components.push_back({Kind::ParentDir, segment, at});
    } else if (segment == "." && parsed.verbatim()) {
      parsed.components.push_back({Kind::CurDir, segment, at});
    } else if (!segment.empty() && segment != ".") {
      parsed.components.push_back({Kind::Normal, segment, at});
    }
    at = end + 1;
  }
  return parsed;
}

// The parent of `path` as a slice of it, or nothing for a root, a prefix alone or the empty text.
std::optional<std::string_view> parent(PathRules rules, std::string_view path) {
  ParsedPath parsed = parse(rules, path);
  if (parsed.components.empty()) return std::nullopt;
  const Component& last = parsed.components.back();
  if (last.kind == Kind::Prefix || last.kind == Kind::RootDir) return std::nullopt;
  // The parent is everything before the last component; the loop below strips the separators and
  // skipped "." segments left at its end.
  std::string_view rest = path.substr(0, last.start);
  // Trailing separators and dropped "." segments belong to no component.
  const std::size_t keep = std::min(parsed.before_body(), last.start);
  while (rest.size() > keep) {
    if (separates(parsed, rest.back())) {
      rest.remove_suffix(1);
      continue;
    }
    std::size_t segment_start = rest.size();
    while (segment_start > keep && !separates(parsed, rest[segment_start - 1])) --segment_start;
    // In a verbatim path "." is a real component, so it ends the stripping.
    if (rest.substr(segment_start) != "." || parsed.verbatim()) break;
    rest = rest.substr(0, segment_start);
  }
  return rest;
}

// Drops the last component of `path` when it has one that can go.
std::string pop(PathRules rules, const std::string& path) {
  std::optional<std::string_view> up = parent(rules, path);
  // A root, a prefix alone or the empty text comes back unchanged, so normalized drops a ".." that
  // cannot climb instead of keeping it.
  return up ? std::string(*up) : path;
}

// Only a Normal last component is a name: "a/b/" gives "b", while "a/..", "/" and "." give
// nothing.
std::optional<std::string_view> file_name(PathRules rules, std::string_view path) {
  ParsedPath parsed = parse(rules, path);
  if (parsed.components.empty() || parsed.components.back().kind != Kind::Normal) {
    return std::nullopt;
  }
  return parsed.components.back().text;
}

// Appends below a verbatim base, where "." and ".." are not understood by the system and are
// resolved here instead.
std::string push_onto_verbatim(const ParsedPath& base, std::string_view path) {
  std::vector<Component> parts = base.components;
  static constexpr std::string_view kRoot = "\\";
  // This is called only from push, which has already returned for prefixed or absolute paths, so
  // the added path brings at most a root.
  for (const Component& c : parse(PathRules::Windows, path).components) {
    switch (c.kind) {
      case Kind::RootDir:
        // A rooted path keeps only the base's first component, its verbatim prefix, and starts
        // again from the root.
        parts.resize(1);
        parts.push_back({Kind::RootDir, kRoot, 0});
        break;
      case Kind::CurDir:
        break;
      case Kind::ParentDir:
        // Only a Normal component is removed, so ".." stops at the root or the prefix.
        if (parts.back().kind == Kind::Normal) parts.pop_back();
        break;
      case Kind::Prefix:
      case Kind::Normal:
        parts.push_back(c);
        break;
    }
  }
  // Rebuilds the text with "\" between components but none around a root. Example: base
  // "\\?\C:\a\b" with "..\c" gives "\\?\C:\a\c".
  std::string out;
  bool need_separator = false;
  for (const Component& c : parts) {
    if (need_separator && c.kind != Kind::RootDir) out.push_back('\\');
    out.append(c.kind == Kind::RootDir ? kRoot : c.text);
    need_separator = c.kind != Kind::RootDir;
  }
  return out;
}

bool is_valid_file_name(std::string_view name) {
  // The length is counted on the decoded text rather than on its bytes; a name that ends in a
  // space or a dot is rejected at the end.
  if (name.empty() || decode_utf8(name).size() > 255) return false;
  static constexpr std::string_view kForbidden = "<>:\"/\\|?*";
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32 || kForbidden.find(c) != std::string_view::npos) {
      return false;
    }
  }
  return name.back() != ' ' && name.back() != '.';
}

// DOS device names stay devices whatever their extension ("con.txt").
bool is_reserved_name(std::string_view name) {
  static constexpr std::array<std::string_view, 22> kReserved = {
      "AUX",  "NUL",  "PRN",  "CON",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  // The stem is the text before the first dot, with trailing spaces trimmed, and it is compared
  // ignoring ASCII case, so "con .txt" and "Com1" are both reserved.
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  return std::ranges::any_of(kReserved, [stem](std::string_view reserved) {
    return equals_ignoring_ascii_case(stem, reserved);
  });
}

}  // namespace

PathRules host_path_rules() {
#ifdef _WIN32
  return PathRules::Windows;
#else
  return PathRules::Posix;
#endif
}

std::string push(PathRules rules, std::string base, std::string_view path) {
  ParsedPath added = parse(rules, path);
  // An absolute or prefixed path replaces the base outright; under POSIX rules that means any
  // rooted path.
  if (added.absolute() || added.prefix != PrefixKind::None) return std::string(path);
  ParsedPath parsed = parse(rules, base);
  // An empty path skips this branch and gets a separator appended below.
  if (parsed.verbatim() && !path.empty()) return push_onto_verbatim(parsed, path);
  // Right after a bare drive ("C:") a name stays relative to that drive's current folder.
  const bool bare_drive = parsed.prefix == PrefixKind::Disk && parsed.prefix_len == base.size();
  if (added.has_root()) {
    // A rooted path without a prefix ("\x" under Windows rules) keeps only the base's drive or
    // share prefix. Example: base "C:\a" with "\x" gives "C:\x".
    base.resize(parsed.prefix_len);
  } else if (!base.empty() && !ends_with_separator(rules, base) && !bare_drive) {
    // Example: "C:" with "a" gives "C:a", while "C:\d" with "a" gives "C:\d\a".
    base.push_back(main_separator(rules));
  }
  base.append(path);
  return base;
}

std::string simplified(PathRules rules, std::string_view path) {
  if (rules != PathRules::Windows) return std::string(path);
  ParsedPath parsed = parse(rules, path);
  // Only a verbatim drive path that has a root and is at most 260 bytes long, prefix included, is
  // shortened.
  if (parsed.prefix != PrefixKind::VerbatimDisk || !parsed.physical_root || path.size() > 260) {
    return std::string(path);
  }
  for (const Component& c : parsed.components) {
    if (c.kind == Kind::Prefix || c.kind == Kind::RootDir) continue;
    // A "." or "..", an invalid name or a device name would be read differently without the
    // prefix, so the text stays as it is.
    if (c.kind != Kind::Normal || !is_valid_file_name(c.text) || is_reserved_name(c.text)) {
      return std::string(path);
    }
  }
  // Drops the four bytes "\\?\": "\\?\C:\a\b.txt" becomes "C:\a\b.txt".
  return std::string(path.substr(4));
}

std::string normalized(PathRules rules, std::string_view path) {
  std::string out;
  for (const Component& c : parse(rules, path).components) {
    switch (c.kind) {
      case Kind::Prefix:
        // The prefix is always the first component, so out is still empty here.
        out.assign(c.text);
        break;
      case Kind::RootDir:
        // Every root is written with the main separator, so "C:/a" under Windows rules becomes
        // "C:\a".
        out.push_back(main_separator(rules));
        break;
      case Kind::CurDir:
        break;
      case Kind::ParentDir:
        // pop leaves a bare root or the empty text as it is, so "/.." gives "/", and a leading
        // ".." of a relative path vanishes: "../a" gives "a".
        out = pop(rules, out);
        break;
      case Kind::Normal:
        if (!out.empty() && !ends_with_separator(rules, out)) out.push_back(main_separator(rules));
        out.append(c.text);
        break;
    }
  }
  return simplified(rules, out);
}

std::string normalize(PathRules rules, std::string_view path) {
  std::string out = normalized(rules, path);
  // Only "." and ".." are handed back when they normalize to nothing; any other path that empties,
  // such as "a/..", gives the empty text.
  if (out.empty() && (path == ".." || path == ".")) return std::string(path);
  // A trailing separator in the input is kept: "a/b/../" gives "a/".
  if (ends_with_separator(rules, path)) out.push_back(main_separator(rules));
  return out;
}

std::string join(PathRules rules, const std::vector<std::string>& paths) {
  std::string all;
  for (const std::string& path : paths) {
    all.append(path);
    // A later absolute part does not replace the earlier ones here; its root just becomes a
    // doubled separator, so ["a", "/b"] gives "a/b".
    if (!path.empty() && !ends_with_separator(rules, path)) all.push_back(main_separator(rules));
  }
  std::string out = normalized(rules, all);
  // An empty result becomes ".", as for an empty list or ["a", ".."].
  return out.empty() ? "." : out;
}

std::string resolve(PathRules rules, std::string_view current_dir,
                    const std::vector<std::string>& paths) {
  std::string all(current_dir);
  // Each part goes through push, so an absolute part replaces what came before it. Example:
  // "/home" with "x", "/etc" and ".." gives "/etc/..", which normalizes to "/".
  for (const std::string& path : paths) all = push(rules, std::move(all), path);
  return normalized(rules, all);
}

Result<std::string> dirname(PathRules rules, std::string_view path) {
  std::optional<std::string_view> up = parent(rules, path);
  if (!up) return fail("path does not have a parent");
  // A single relative name such as "a" gives the empty text, since its parent is empty.
  return simplified(rules, *up);
}

Result<std::string> extname(PathRules rules, std::string_view path) {
  std::optional<std::string_view> name = file_name(rules, path);
  if (!name || *name == "..") return fail("path does not have an extension");
  std::size_t dot = name->rfind('.');
  // A dot at the very start does not begin an extension: ".bashrc" fails, "a.tar.gz" gives "gz"
  // and "a." gives the empty text.
  if (dot == std::string_view::npos || dot == 0) return fail("path does not have an extension");
  return std::string(name->substr(dot + 1));
}

Result<std::string> basename(PathRules rules, std::string_view path,
                             const std::optional<std::string>& ext) {
  std::optional<std::string_view> name = file_name(rules, path);
  if (!name) return fail("path does not have a basename");
  std::string_view out = *name;
  // The suffix is removed only on an exact match, and it may take the whole name: "a.txt" with
  // ".txt" gives "a".
  if (ext && out.ends_with(*ext)) out.remove_suffix(ext->size());
  return std::string(out);
}

bool is_absolute(PathRules rules, std::string_view path) { return parse(rules, path).absolute(); }

std::string resource_relative(PathRules rules, std::string_view path) {
  std::string out;
  // Each component is added through push, which puts a separator between components. Example under
  // POSIX rules: "/a/../b" gives "_root_/a/_up_/b".
  for (const Component& c : parse(rules, path).components) {
    switch (c.kind) {
      case Kind::RootDir:
        out = push(rules, std::move(out), "_root_");
        break;
      case Kind::ParentDir:
        out = push(rules, std::move(out), "_up_");
        break;
      case Kind::Normal:
        out = push(rules, std::move(out), c.text);
        break;
      case Kind::Prefix:
      case Kind::CurDir:
        break;
    }
  }
  return out;
}

}  // namespace tarnwell::commands::path
