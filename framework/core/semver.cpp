#include "framework/core/semver.h"

#include <charconv>

namespace tarnwell {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool all_digits(std::string_view s) {
  for (char c : s) {
    if (!is_digit(c)) return false;
  }
  return !s.empty();
}

Result<std::uint64_t> parse_number(std::string_view part, std::string_view what) {
  if (!all_digits(part)) return fail("invalid " + std::string(what) + " version number");
  if (part.size() > 1 && part[0] == '0') {
    return fail("invalid leading zero in " + std::string(what) + " version number");
  }
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc() || end != part.data() + part.size()) {
    return fail("value of " + std::string(what) + " version number exceeds u64::MAX");
  }
  return value;
}

Result<std::vector<std::string>> parse_identifiers(std::string_view text, bool pre_release) {
  std::vector<std::string> out;
  const char* what = pre_release ? "pre-release" : "build metadata";
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    std::string_view id = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (id.empty()) return fail(std::string("empty identifier segment in ") + what);
    for (char c : id) {
      if (!is_identifier_char(c)) return fail(std::string("unexpected character in ") + what);
    }
    if (pre_release && id.size() > 1 && id[0] == '0' && all_digits(id)) {
      return fail("invalid leading zero in pre-release identifier");
    }
    out.emplace_back(id);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
  if (text.empty()) return fail("empty string, expected a semver version");
  std::string_view core = text;
  std::string_view pre;
  std::string_view build;
  bool has_pre = false;
  bool has_build = false;
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    build = core.substr(plus + 1);
    core = core.substr(0, plus);
    has_build = true;
  }
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    pre = core.substr(dash + 1);
    core = core.substr(0, dash);
    has_pre = true;
  }
  SemVer v;
  std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
  const char* names[] = {"major", "minor", "patch"};
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    std::size_t dot = core.find('.', start);
    bool last = i == 2;
    if (!last && dot == std::string_view::npos) {
      return fail(std::string("unexpected end of input while parsing ") + names[i + 1] +
                  " version number");
    }
    if (last && dot != std::string_view::npos) return fail("unexpected character '.' after patch version number");
    std::string_view part = core.substr(start, last ? std::string_view::npos : dot - start);
    auto n = parse_number(part, names[i]);
    if (!n) return n.error();
    *fields[i] = *n;
    start = dot + 1;
  }
  if (has_pre) {
    auto ids = parse_identifiers(pre, true);
    if (!ids) return ids.error();
    v.pre_release = std::move(*ids);
  }
  if (has_build) {
    auto ids = parse_identifiers(build, false);
    if (!ids) return ids.error();
    v.build = std::move(*ids);
  }
  return v;
}

std::string SemVer::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  auto join = [&s](char lead, const std::vector<std::string>& ids) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      s.push_back(i == 0 ? lead : '.');
      s += ids[i];
    }
  };
  join('-', pre_release);
  join('+', build);
  return s;
}

}  // namespace tarnwell
