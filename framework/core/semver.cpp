/*
 * Parses, orders and prints semantic versions. parse_semver splits the text at the first '+' and
 * then at the first '-', reads three dot-separated numbers and checks each identifier list.
 * compare_semver orders by the three numbers, ranks a release above its pre-releases, then
 * compares the pre-release and build lists element by element with rules for each kind of
 * identifier. to_string writes the fields back in the shape the parser reads.
 */
#include "framework/core/semver.h"

#include <algorithm>
#include <charconv>

namespace tarnwell {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Accepts ASCII letters, digits and hyphen only; any other byte, including non-ASCII ones, is
// refused.
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
// Returns false for an empty text, so an empty segment never counts as numeric.
bool all_digits(std::string_view s) {
  for (char c : s) {
    if (!is_digit(c)) return false;
  }
  return !s.empty();
}

Result<std::uint64_t> parse_number(std::string_view part, std::string_view what) {
  if (!all_digits(part)) return fail("invalid " + std::string(what) + " version number");
  // Only "0" itself may start with 0: "01" fails, while "0" and "10" pass.
  if (part.size() > 1 && part[0] == '0') {
    return fail("invalid leading zero in " + std::string(what) + " version number");
  }
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  // from_chars reports out of range for anything past the largest uint64, for example
  // "18446744073709551616".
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
    // For the last segment, npos used as the length takes the rest of the text.
    std::string_view id = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // Empty segments fail: "rc..1", a trailing "rc." and an empty list after '-' or '+' all end
    // here.
    if (id.empty()) return fail(std::string("empty identifier segment in ") + what);
    for (char c : id) {
      if (!is_identifier_char(c)) return fail(std::string("unexpected character in ") + what);
    }
    // Leading zeros are refused only in all-digit pre-release identifiers: "01" fails, while "0a"
    // and build metadata "001" pass.
    if (pre_release && id.size() > 1 && id[0] == '0' && all_digits(id)) {
      return fail("invalid leading zero in pre-release identifier");
    }
    out.emplace_back(id);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

// Two all-digit identifiers without leading zeros: more digits is larger, then digit by digit.
std::strong_ordering compare_digit_runs(std::string_view a, std::string_view b) {
  // Example: "9" against "10" compares sizes 1 < 2, so 9 is less; no numeric conversion happens,
  // so long runs cannot overflow.
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_bytes(std::string_view a, std::string_view b) {
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_pre_release_identifier(std::string_view a, std::string_view b) {
  bool a_numeric = all_digits(a);
  bool b_numeric = all_digits(b);
  // Numeric identifiers rank below alphanumeric ones, so "1" < "alpha"; two alphanumeric
  // identifiers compare by ASCII bytes, so "Beta" < "alpha".
  if (a_numeric && b_numeric) return compare_digit_runs(a, b);
  if (a_numeric != b_numeric)
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return compare_bytes(a, b);
}

// Build metadata may carry leading zeros: the value decides first, then fewer zeros rank lower.
std::strong_ordering compare_build_identifier(std::string_view a, std::string_view b) {
  bool a_numeric = all_digits(a);
  bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) {
    // An all-zero run gives npos, capped to its length, which leaves an empty value. "0" against
    // "000" ties on value, and 1 < 3 zeros makes "0" less; "007" ranks above "7".
    std::size_t a_zeros = std::min(a.find_first_not_of('0'), a.size());
    std::size_t b_zeros = std::min(b.find_first_not_of('0'), b.size());
    if (auto c = compare_digit_runs(a.substr(a_zeros), b.substr(b_zeros)); c != 0) return c;
    return a_zeros <=> b_zeros;
  }
  if (a_numeric != b_numeric)
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return compare_bytes(a, b);
}

template <class CompareIdentifier>
std::strong_ordering compare_identifier_lists(const std::vector<std::string>& a,
                                              const std::vector<std::string>& b,
                                              CompareIdentifier compare_identifier) {
  std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (auto c = compare_identifier(a[i], b[i]); c != 0) return c;
  }
  // After an equal common prefix the longer list ranks higher: "alpha" < "alpha.1".
  return a.size() <=> b.size();
}

}  // namespace

std::strong_ordering compare_semver(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A release ranks above its pre-releases.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    // Example: 1.0.0-rc.1 < 1.0.0.
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (auto c =
          compare_identifier_lists(a.pre_release, b.pre_release, compare_pre_release_identifier);
      c != 0) {
    return c;
  }
  // An empty build list is the shorter list, so it ranks below any build metadata.
  return compare_identifier_lists(a.build, b.build, compare_build_identifier);
}

Result<SemVer> parse_semver(std::string_view text) {
  if (text.empty()) return fail("empty string, expected a semver version");
  std::string_view core = text;
  std::string_view pre;
  std::string_view build;
  bool has_pre = false;
  bool has_build = false;
  // Splitting at the first '+' comes first, so a '-' inside build metadata stays there. The first
  // '-' of the rest then starts the pre-release, so "1.0.0-x-y+b-1" gives pre-release "x-y" and
  // build "b-1".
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
    // Too few parts fail naming the part expected next: "1" fails as end of input while parsing
    // the minor number.
    if (!last && dot == std::string_view::npos) {
      return fail(std::string("unexpected end of input while parsing ") + names[i + 1] +
                  " version number");
    }
    if (last && dot != std::string_view::npos)
      return fail("unexpected character '.' after patch version number");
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
  // An empty list writes nothing, so "1.2.3" stays bare and "1.2.3-rc.1+b.5" comes back as it was
  // parsed.
  join('-', pre_release);
  join('+', build);
  return s;
}

}  // namespace tarnwell
