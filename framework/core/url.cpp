/*
 * Parses absolute URLs, with no base URL, into Url records along the states of the WHATWG URL
 * parser. parse_url trims the text, drops tabs and newlines and repairs UTF-8, then Parser::run
 * reads the scheme, takes the file, authority, path or opaque-path branch, and ends with query and
 * fragment; each step writes into the shared url_ and path_ and moves the shared cursor p_. Hosts
 * go through url::parse_host: bracketed text to the IPv6 reader, opaque hosts to percent-encoding,
 * domains through IDNA and, when they end in a number, to the IPv4 reader. Percent-encoding looks
 * each byte up in a table built at compile time.
 */
#include "framework/core/url.h"

#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "framework/core/text.h"

namespace tarnwell {

namespace {

// Upper-case digits, so a space is written "%20" and the byte 0xAB "%AB".
constexpr std::string_view kHex = "0123456789ABCDEF";

bool is_ascii_alpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Runs only while kEncodeTable is built. Bytes below 0x20 or above 0x7E are in every set; the rest
// grow by inclusion: path adds to query, userinfo to path and the final component set to userinfo,
// while fragment and special-query each extend a narrower set. The ranges '['..'^' and '$'..'&'
// stand for '[', '\', ']', '^' and '$', '%', '&'.
constexpr bool in_set_slow(unsigned char c, url::EncodeSet set) {
  using url::EncodeSet;
  if (c < 0x20 || c > 0x7E) return true;
  if (set == EncodeSet::kC0Control) return false;
  if (set == EncodeSet::kFragment) return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
  bool query = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
  if (set == EncodeSet::kQuery) return query;
  if (set == EncodeSet::kSpecialQuery) return query || c == '\'';
  bool path = query || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
  if (set == EncodeSet::kPath) return path;
  bool userinfo = path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
                  (c >= '[' && c <= '^') || c == '|';
  if (set == EncodeSet::kUserinfo) return userinfo;
  return userinfo || (c >= '$' && c <= '&') || c == '+' || c == ',';
}

// One bit per encode set for every byte.
constexpr std::array<std::uint8_t, 256> kEncodeTable = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    // Each set's number, 0 up to kComponent, picks its bit, so numbers must stay below 8 for the
    // uint8_t entries; a number in range that names no set gets the component rule.
    for (int set = 0; set <= static_cast<int>(url::EncodeSet::kComponent); ++set) {
      if (in_set_slow(static_cast<unsigned char>(c), static_cast<url::EncodeSet>(set))) {
        table[static_cast<std::size_t>(c)] |= static_cast<std::uint8_t>(1u << set);
      }
    }
  }
  return table;
}();

bool in_set(unsigned char c, url::EncodeSet set) {
  return (kEncodeTable[c] & (1u << static_cast<unsigned>(set))) != 0;
}

// A space in the query set gives "%20" and the byte 0xC3 gives "%C3" in every set; bytes outside
// the set are copied.
void append_encoded(std::string& out, unsigned char c, url::EncodeSet set) {
  if (in_set(c, set)) {
    out.push_back('%');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0xF]);
  } else {
    out.push_back(static_cast<char>(c));
  }
}

// Appends a run of bytes, in one piece when none needs encoding.
void append_encoded_run(std::string& out, std::string_view run, url::EncodeSet set) {
  // Appends the longest leading stretch that needs no encoding in one call, then goes byte by byte
  // from the first byte that does.
  std::size_t i = 0;
  while (i < run.size() && !in_set(static_cast<unsigned char>(run[i]), set)) ++i;
  out.append(run.substr(0, i));
  for (; i < run.size(); ++i) append_encoded(out, static_cast<unsigned char>(run[i]), set);
}

// Bytes no host may hold; opaque hosts are checked against this alone.
bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// Domains, checked after IDNA, also refuse C0 controls, '%' and DEL, so "a%2Fb", which decodes to
// "a/b", fails.
bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// ---- IPv4 ----

// Gives the number, or nothing when the text is no IPv4 number; values that do not fit are clamped
// above 2^32 so that the range checks reject them.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view in) {
  if (in.empty()) return std::nullopt;
  int radix = 10;
  // A "0x" or "0X" prefix means hex and a leading "0" with more after it means octal: "010" is 8,
  // "0x10" is 16, a lone "0" is decimal 0 and "09" is no number.
  if (in.size() >= 2 && in[0] == '0' && (in[1] == 'x' || in[1] == 'X')) {
    in.remove_prefix(2);
    radix = 16;
  } else if (in.size() >= 2 && in[0] == '0') {
    in.remove_prefix(1);
    radix = 8;
  }
  // Only a bare "0x" or "0X" gets here, read as 0; the octal branch always leaves a character.
  if (in.empty()) return 0;
  std::uint64_t value = 0;
  for (char ch : in) {
    unsigned char c = static_cast<unsigned char>(ch);
    int digit;
    if (radix == 16 && is_hex_digit(ch)) {
      digit = hex_digit_value(ch);
    } else if (radix == 10 && is_ascii_digit(c)) {
      digit = c - '0';
    } else if (radix == 8 && c >= '0' && c <= '7') {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    // Clamping at 2^40 keeps value * 16 + 15 well inside 64 bits, and a clamped value still
    // exceeds every IPv4 limit.
    if (value > (std::uint64_t{1} << 40)) value = std::uint64_t{1} << 40;
  }
  return value;
}

// Always gives at least one part: "" gives one empty part, "a..b" gives "a", "" and "b", and a
// trailing dot a trailing empty part.
std::vector<std::string_view> split_dots(std::string_view in) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = in.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(in.substr(start));
      return parts;
    }
    parts.push_back(in.substr(start, dot - start));
    start = dot + 1;
  }
}

// Tests the last label after dropping one trailing dot: "a.1" and "a.0x1F" are true, while "a.b.",
// "." and "a.." are false.
bool ends_in_a_number(std::string_view in) {
  // The last label, ignoring one trailing dot.
  if (!in.empty() && in.back() == '.') {
    if (in.size() == 1) return false;
    in.remove_suffix(1);
  }
  std::size_t dot = in.rfind('.');
  std::string_view last = dot == std::string_view::npos ? in : in.substr(dot + 1);
  if (!last.empty()) {
    bool digits = true;
    for (char c : last) digits = digits && is_ascii_digit(static_cast<unsigned char>(c));
    if (digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view in) {
  std::vector<std::string_view> parts = split_dots(in);
  // One trailing dot is allowed, so "1.2.3.4." reads as four parts; an empty part anywhere else
  // fails as no number.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return fail("invalid IPv4 address");
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    std::optional<std::uint64_t> n = parse_ipv4_number(part);
    if (!n) return fail("invalid IPv4 address");
    numbers.push_back(*n);
  }
  // Every part but the last must fit in one byte.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return fail("invalid IPv4 address");
  }
  // The last part fills the bytes the others leave: with n parts it must be below 256^(5-n), so
  // one part may reach 2^32-1 and a fourth part 255.
  std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return fail("invalid IPv4 address");
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int i = 3; i >= 0; --i) {
    out += std::to_string((address >> (8 * i)) & 0xFF);
    if (i != 0) out.push_back('.');
  }
  return out;
}

// ---- IPv6 ----

Result<std::string> parse_ipv6(std::string_view in) {
  // Eight 16-bit pieces; compress is the piece index just past a "::", or -1 when there is none.
  std::array<std::uint16_t, 8> address{};
  int piece_index = 0;
  int compress = -1;
  std::size_t p = 0;
  auto at = [&](std::size_t i) -> int {
    return i < in.size() ? static_cast<unsigned char>(in[i]) : -1;
  };
  const Error bad("invalid IPv6 address");
  // A leading ':' must be "::"; compress becomes 1, so piece 0 stays zero and "::" stands for at
  // least one zero piece.
  if (at(p) == ':') {
    if (at(p + 1) != ':') return bad;
    p += 2;
    compress = ++piece_index;
  }
  while (at(p) != -1) {
    if (piece_index == 8) return bad;
    if (at(p) == ':') {
      if (compress != -1) return bad;
      ++p;
      // A "::" after a piece also counts one zero piece: in "1::2" piece 0 is 1, compress becomes
      // 2 and 2 goes into piece 2 until the move below.
      compress = ++piece_index;
      continue;
    }
    int value = 0, length = 0;
    // At most four hex digits per piece; a fifth, as in "12345::", is neither '.' nor ':' and
    // fails below.
    while (length < 4 && at(p) != -1 && is_hex_digit(static_cast<char>(at(p)))) {
      value = value * 16 + hex_digit_value(static_cast<char>(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return bad;
      // The digits just read as hex are read again as the first decimal number of an embedded IPv4
      // address, which needs two free pieces, hence index 6 at most.
      p -= static_cast<std::size_t>(length);
      if (piece_index > 6) return bad;
      int numbers_seen = 0;
      while (at(p) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return bad;
          }
        }
        if (at(p) == -1 || !is_ascii_digit(static_cast<unsigned char>(at(p)))) return bad;
        while (at(p) != -1 && is_ascii_digit(static_cast<unsigned char>(at(p)))) {
          int number = at(p) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return bad;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return bad;
          ++p;
        }
        address[static_cast<std::size_t>(piece_index)] = static_cast<std::uint16_t>(
            address[static_cast<std::size_t>(piece_index)] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      // The IPv4 part must hold exactly four numbers and end the text.
      if (numbers_seen != 4) return bad;
      break;
    } else if (at(p) == ':') {
      ++p;
      // A lone trailing ':' after a piece, as in "1:", fails.
      if (at(p) == -1) return bad;
    } else if (at(p) != -1) {
      return bad;
    }
    address[static_cast<std::size_t>(piece_index)] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress != -1) {
    // Moves the pieces written after compress to the end: for "1::2" piece 2 swaps into piece 7,
    // giving 1:0:0:0:0:0:0:2. Without "::" exactly eight pieces are required.
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[static_cast<std::size_t>(piece_index)],
                address[static_cast<std::size_t>(compress + swaps - 1)]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return bad;
  }
  // Serialise: the first longest run of two or more zero pieces is compressed.
  int best_start = -1, best_len = 1;
  // best_len starts at 1 and only a strictly longer run wins, so a lone zero is never compressed
  // and the first of equal runs wins: 1:0:0:2:0:0:0:3 gives "1:0:0:2::3", 1:0:0:2:0:0:3:4 gives
  // "1::2:0:0:3:4".
  for (int i = 0; i < 8;) {
    if (address[static_cast<std::size_t>(i)] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[static_cast<std::size_t>(j)] == 0) ++j;
    if (j - i > best_len) {
      best_start = i;
      best_len = j - i;
    }
    i = j;
  }
  std::string out = "[";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[static_cast<std::size_t>(i)] == 0) continue;
    ignore0 = false;
    // The piece before a run already wrote its ':', so one more ':' makes "::"; at piece 0 both
    // are written. ignore0 then skips the rest of the run.
    if (i == best_start) {
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    static constexpr std::string_view kLowerHex = "0123456789abcdef";
    std::uint16_t v = address[static_cast<std::size_t>(i)];
    std::string piece;
    // Lower-case hex without leading zeros; a zero piece outside the run is written "0".
    do {
      piece.insert(piece.begin(), kLowerHex[v & 0xF]);
      v = static_cast<std::uint16_t>(v >> 4);
    } while (v != 0);
    out += piece;
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

// ---- domains ----

Result<std::string> domain_to_ascii(std::string&& domain) {
  bool ascii = true;
  for (char c : domain) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  bool punycode = false;
  if (ascii) {
    // A label that starts with "xn--", in any case.
    for (std::size_t i = 0; i + 4 <= domain.size() && !punycode; ++i) {
      if ((i == 0 || domain[i - 1] == '.') && ascii_lower(domain[i]) == 'x' &&
          ascii_lower(domain[i + 1]) == 'n' && domain[i + 2] == '-' && domain[i + 3] == '-') {
        punycode = true;
      }
    }
  }
  // ASCII names with no label starting "xn--" in any case skip IDNA and are only lower-cased:
  // "Example.COM" gives "example.com".
  if (ascii && !punycode) {
    for (char& c : domain) c = ascii_lower(c);
    return std::move(domain);
  }
  // UTS #46 with CheckHyphens and VerifyDnsLength off, CheckBidi and CheckJoiners on, and
  // nontransitional processing. ICU always checks hyphens and lengths, so those errors are masked.
  UErrorCode status = U_ZERO_ERROR;
  // Opened once, on first use, and reused by every later call.
  static UIDNA* const idna =
      uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                          UIDNA_NONTRANSITIONAL_TO_UNICODE,
                      &status);
  if (idna == nullptr || U_FAILURE(status)) return fail("invalid domain");
  // A first guess at the size; on overflow ICU reports the exact length and the call runs once
  // more into a buffer of that size.
  std::string out(domain.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  status = U_ZERO_ERROR;
  int32_t length =
      uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                             static_cast<int32_t>(out.size()), &info, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<std::size_t>(length), '\0');
    info = UIDNA_INFO_INITIALIZER;
    status = U_ZERO_ERROR;
    length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                    out.data(), static_cast<int32_t>(out.size()), &info, &status);
  }
  if (U_FAILURE(status)) return fail("invalid domain");
  const std::uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  // Any other error bit, such as a bidi or joiner failure or a disallowed code point, rejects the
  // domain.
  if ((info.errors & ~ignored) != 0) return fail("invalid domain");
  out.resize(static_cast<std::size_t>(length));
  // An empty ASCII form is refused rather than returned as an empty host.
  if (out.empty()) return fail("invalid domain");
  return out;
}

// ---- paths ----

bool is_windows_drive_letter(std::string_view s, bool normalized_only) {
  // Two characters, a letter then ':', or then '|' too when normalized_only is false.
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) &&
         (s[1] == ':' || (!normalized_only && s[1] == '|'));
}

// Dot tests also take percent-encoded dots in either case: ".%2E", "%2e." and "%2E%2e" are double
// dots, while a two-byte segment can only be "..".
bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }

bool is_double_dot(std::string_view s) {
  if (s.size() == 2) return s == "..";
  std::string lower(s);
  for (char& c : lower) c = ascii_lower(c);
  return lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

// Collects path segments, already percent-encoded, and applies dot segments as each ends; file
// marks a file URL, whose leading drive letter is normalised and kept.
struct PathBuilder {
  std::vector<std::string> segments;
  bool file = false;

  void shorten() {
    if (file && segments.size() == 1 && is_windows_drive_letter(segments[0], true)) return;
    if (!segments.empty()) segments.pop_back();
  }

  // Ends the current segment; `slash` tells whether a path separator follows it.
  void end_segment(std::string& buffer, bool slash) {
    // ".." drops the last segment and, when nothing follows, adds an empty one so the path ends in
    // '/': "/a/b/.." gives "/a/". "." adds only that empty segment: "/a/./b" gives "/a/b", "/a/."
    // gives "/a/".
    if (is_double_dot(buffer)) {
      shorten();
      if (!slash) segments.emplace_back();
    } else if (is_single_dot(buffer)) {
      if (!slash) segments.emplace_back();
    } else {
      // The first segment of a file path written "C|" becomes "C:".
      if (file && segments.empty() && is_windows_drive_letter(buffer, false)) buffer[1] = ':';
      segments.push_back(buffer);
    }
    buffer.clear();
  }

  // Each segment gets a leading '/', so "a" and "" give "/a/" and no segments give an empty path.
  std::string serialize() const {
    std::string out;
    for (const std::string& s : segments) {
      out.push_back('/');
      out += s;
    }
    return out;
  }
};

// Backslash separates only in special URLs; '?' and '#' end a path only with stop_at_query, which
// canonical_path leaves off.
bool is_path_end(int c, bool special, bool stop_at_query) {
  return c == -1 || c == '/' || (special && c == '\\') || (stop_at_query && (c == '?' || c == '#'));
}

// ---- the parser ----

class Parser {
 public:
  explicit Parser(std::string input) : in_(std::move(input)) {}

  Result<Url> run();

 private:
  // Gives -1 past the end, so lookahead needs no bounds checks.
  int at(std::size_t i) const { return i < in_.size() ? static_cast<unsigned char>(in_[i]) : -1; }
  bool remaining_starts_with(char c) const { return at(p_ + 1) == c; }

  Status parse_authority();  // from just after "//" up to the path
  Status parse_file();
  void parse_path(bool stop_at_query);
  void parse_opaque_path();
  void parse_query_and_fragment();

  std::string in_;
  // Each parse step starts where the one before stopped.
  std::size_t p_ = 0;
  Url url_;
  bool special_ = false;
  // Set when nothing after the scheme starts with '/'; the path is then one encoded string, not
  // segments.
  bool opaque_path_ = false;
  PathBuilder path_;
};

Result<Url> Parser::run() {
  // Scheme.
  if (!is_ascii_alpha(static_cast<unsigned char>(at(0))))
    return fail("relative URL without a base");
  // The scheme runs to the first ':' and holds only letters, digits, '+', '-' and '.'; input
  // without such a prefix fails, since no base URL is taken.
  std::size_t colon = 0;
  while (true) {
    int c = at(colon);
    if (c == ':') break;
    if (c == -1 ||
        !(is_ascii_alpha(static_cast<unsigned char>(c)) ||
          is_ascii_digit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) {
      return fail("relative URL without a base");
    }
    ++colon;
  }
  url_.scheme = in_.substr(0, colon);
  for (char& c : url_.scheme) c = ascii_lower(c);
  // Decided on the lower-cased scheme, so "HTTP:" is special too.
  special_ = url::is_special_scheme(url_.scheme);
  p_ = colon + 1;
  path_.file = url_.scheme == "file";

  if (path_.file) {
    Status s = parse_file();
    if (!s) return s.error();
  } else if (special_) {
    // Special authority (ignore) slashes: any run of slashes and backslashes.
    while (at(p_) == '/' || at(p_) == '\\') ++p_;
    Status s = parse_authority();
    if (!s) return s.error();
    parse_path(true);
  } else if (at(p_) == '/' && remaining_starts_with('/')) {
    p_ += 2;
    Status s = parse_authority();
    if (!s) return s.error();
    parse_path(true);
  } else if (at(p_) == '/') {
    parse_path(true);
  } else {
    opaque_path_ = true;
    parse_opaque_path();
  }
  parse_query_and_fragment();

  if (!opaque_path_) {
    url_.path = path_.serialize();
    // Keeps "web+demo:/.//p" from reparsing as a URL with a host.
    if (!url_.host && path_.segments.size() > 1 && path_.segments[0].empty()) {
      url_.path = "/." + url_.path;
    }
  }
  return std::move(url_);
}

Status Parser::parse_authority() {
  std::size_t start = p_;
  std::size_t end = start;
  while (true) {
    int c = at(end);
    if (c == -1 || c == '/' || c == '?' || c == '#' || (special_ && c == '\\')) break;
    ++end;
  }
  std::string_view authority = std::string_view(in_).substr(start, end - start);
  // The last '@' splits off credentials, so in "a@b@c" they are "a@b", whose '@' is written "%40";
  // the username ends at their first ':' and the password is the rest.
  std::size_t at_sign = authority.rfind('@');
  if (at_sign != std::string_view::npos) {
    std::string_view credentials = authority.substr(0, at_sign);
    std::size_t colon = credentials.find(':');
    std::string_view user = credentials.substr(0, colon);
    for (char c : user)
      append_encoded(url_.username, static_cast<unsigned char>(c), url::EncodeSet::kUserinfo);
    if (colon != std::string_view::npos) {
      for (char c : credentials.substr(colon + 1)) {
        append_encoded(url_.password, static_cast<unsigned char>(c), url::EncodeSet::kUserinfo);
      }
    }
    authority.remove_prefix(at_sign + 1);
    if (authority.empty()) return fail("invalid credentials");
  }
  // Host and port: the first ':' outside brackets separates them.
  bool inside_brackets = false;
  std::size_t split = std::string_view::npos;
  for (std::size_t i = 0; i < authority.size(); ++i) {
    char c = authority[i];
    if (c == '[') inside_brackets = true;
    if (c == ']') inside_brackets = false;
    if (c == ':' && !inside_brackets) {
      split = i;
      break;
    }
  }
  std::string_view host_text = authority.substr(0, split);
  if (host_text.empty()) {
    if (special_ || split != std::string_view::npos) return fail("empty host");
    // A non-special URL may have an empty host ("foo://" or "foo:///x").
  }
  if (!host_text.empty()) {
    // Non-special hosts are parsed as opaque; special ones as domain or IP address.
    Result<std::string> host = url::parse_host(host_text, !special_);
    if (!host) return host.error();
    url_.host = std::move(host).value();
  } else {
    url_.host = std::string();
  }
  if (split != std::string_view::npos) {
    std::string_view port_text = authority.substr(split + 1);
    if (!port_text.empty()) {
      std::uint32_t port = 0;
      for (char c : port_text) {
        if (!is_ascii_digit(static_cast<unsigned char>(c))) return fail("invalid port number");
        port = port * 10 + static_cast<std::uint32_t>(c - '0');
        if (port > 65535) return fail("invalid port number");
      }
      if (url::default_port(url_.scheme) != static_cast<std::uint16_t>(port)) {
        url_.port = static_cast<std::uint16_t>(port);
      }
    }
  }
  p_ = end;
  return {};
}

Status Parser::parse_file() {
  // File URLs always get a host, the empty one unless a real host is read, so href writes "//".
  url_.host = std::string();
  if (at(p_) == '/' || at(p_) == '\\') {
    ++p_;
    if (at(p_) == '/' || at(p_) == '\\') {
      ++p_;
      // File host state.
      std::size_t end = p_;
      while (true) {
        int c = at(end);
        if (c == -1 || c == '/' || c == '\\' || c == '?' || c == '#') break;
        ++end;
      }
      std::string_view buffer = std::string_view(in_).substr(p_, end - p_);
      if (is_windows_drive_letter(buffer, false)) {
        // "file://C:/x": the drive letter is the path's first segment, not a host.
        parse_path(true);
        return {};
      }
      if (!buffer.empty()) {
        Result<std::string> host = url::parse_host(buffer, false);
        if (!host) return host.error();
        url_.host = host.value() == "localhost" ? std::string() : std::move(host).value();
      }
      p_ = end;
    }
    parse_path(true);
    return {};
  }
  // With no slash after the scheme all the rest is path: "file:x" gives "/x".
  parse_path(true);
  return {};
}

void Parser::parse_path(bool stop_at_query) {
  // Path start state: special URLs always have a path; skip one leading separator.
  if (at(p_) == '/' || (special_ && at(p_) == '\\')) {
    ++p_;
  } else if (!special_ && (at(p_) == -1 || at(p_) == '?' || at(p_) == '#')) {
    // Non-special URLs with nothing before the query or end get an empty path; special ones go on
    // and get "/".
    return;
  }
  std::string buffer;
  path_.segments.reserve(8);
  while (true) {
    std::size_t end = p_;
    while (!is_path_end(at(end), special_, stop_at_query)) ++end;
    // Segments reach end_segment encoded with the path set; '%' is outside it, so a written "%2e"
    // reaches the dot tests unchanged.
    append_encoded_run(buffer, std::string_view(in_).substr(p_, end - p_), url::EncodeSet::kPath);
    p_ = end;
    int c = at(p_);
    bool slash = c == '/' || (special_ && c == '\\');
    path_.end_segment(buffer, slash);
    if (!slash) return;
    ++p_;
  }
}

void Parser::parse_opaque_path() {
  while (true) {
    int c = at(p_);
    if (c == -1 || c == '?' || c == '#') return;
    // A space stays raw except right before '?' or '#', where it becomes "%20": "x:a b ?q" gives
    // path "a b%20". Other bytes use the C0 control set.
    if (c == ' ') {
      int next = at(p_ + 1);
      url_.path += (next == '?' || next == '#') ? "%20" : " ";
    } else {
      append_encoded(url_.path, static_cast<unsigned char>(c), url::EncodeSet::kC0Control);
    }
    ++p_;
  }
}

void Parser::parse_query_and_fragment() {
  if (at(p_) == '?') {
    ++p_;
    std::string query;
    // Special schemes also encode '\''. A bare "?" or "#" gives an empty, not absent, query or
    // fragment, and the fragment keeps any later '#'.
    url::EncodeSet set = special_ ? url::EncodeSet::kSpecialQuery : url::EncodeSet::kQuery;
    std::size_t end = std::min(in_.find('#', p_), in_.size());
    append_encoded_run(query, std::string_view(in_).substr(p_, end - p_), set);
    p_ = end;
    url_.query = std::move(query);
  }
  if (at(p_) == '#') {
    ++p_;
    std::string fragment;
    append_encoded_run(fragment, std::string_view(in_).substr(p_), url::EncodeSet::kFragment);
    p_ = in_.size();
    url_.fragment = std::move(fragment);
  }
}

}  // namespace

namespace url {

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// "file" is special but has no default port.
bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

std::string percent_encode(std::string_view text, EncodeSet set) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) append_encoded(out, static_cast<unsigned char>(c), set);
  return out;
}

Result<std::string> parse_host(std::string_view input, bool opaque) {
  if (!input.empty() && input.front() == '[') {
    // Bracketed text must be IPv6; "[" alone or a missing ']' fails.
    if (input.size() < 2 || input.back() != ']') return fail("invalid IPv6 address");
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (opaque) {
    for (char c : input) {
      if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
        return fail("forbidden host code point");
      }
    }
    // Opaque hosts keep '%' and printable ASCII, encoding only controls and bytes above 0x7E.
    return percent_encode(input, EncodeSet::kC0Control);
  }
  // Domains are percent-decoded before IDNA, and non-ASCII bytes repaired so ICU gets well-formed
  // UTF-8.
  std::string domain =
      input.find('%') == std::string_view::npos ? std::string(input) : percent_decode(input);
  bool ascii = true;
  for (char c : domain) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (!ascii) domain = repair_utf8(domain);
  Result<std::string> ascii_domain = domain_to_ascii(std::move(domain));
  if (!ascii_domain) return ascii_domain.error();
  for (char c : ascii_domain.value()) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return fail("forbidden host code point");
    }
  }
  if (ends_in_a_number(ascii_domain.value())) return parse_ipv4(ascii_domain.value());
  return ascii_domain;
}

// Normalises a bare path as the parser does, with no drive-letter rules and '?' kept in segments
// as "%3F": "/a/./b/../c" gives "/a/c", and "" gives "/" when special and "" otherwise.
std::string canonical_path(std::string_view input, bool special) {
  PathBuilder builder;
  std::string buffer;
  std::size_t i = 0;
  if (!input.empty() && (input[0] == '/' || (special && input[0] == '\\'))) i = 1;
  if (i == input.size() && i == 0 && !special) return std::string();
  while (true) {
    int c = i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
    if (is_path_end(c, special, false)) {
      // The end of input ends the last segment, so a trailing '/' leaves an empty one: "/a/" gives
      // "/a/".
      bool slash = c != -1;
      builder.end_segment(buffer, slash);
      if (!slash) break;
      ++i;
      continue;
    }
    append_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::kPath);
    ++i;
  }
  return builder.serialize();
}

}  // namespace url

std::string Url::href() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::string Url::origin() const {
  // A blob takes the origin of the URL in its path when that is http or https; any other blob
  // gives "null".
  if (scheme == "blob") {
    Result<Url> inner = parse_url(path);
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return inner->origin();
    return "null";
  }
  if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
      scheme == "ftp") {
    std::string out = scheme + "://" + host.value_or("");
    if (port) out += ":" + std::to_string(*port);
    return out;
  }
  // File and non-special schemes give "null".
  return "null";
}

Result<Url> parse_url(std::string_view text) {
  // Leading and trailing C0 controls and spaces go, and so does every tab and newline.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  // high gathers every byte's bits; a set top bit means some byte is above 0x7F.
  unsigned high = 0;
  bool controls = false;
  for (char c : text) {
    high |= static_cast<unsigned char>(c);
    controls |= c == '\t' || c == '\n' || c == '\r';
  }
  // Plain ASCII with no tab or newline goes straight to the parser; anything else is filtered and
  // repaired first, so the parser never sees ill-formed bytes.
  const bool plain = high < 0x80 && !controls;
  if (plain) return Parser(std::string(text)).run();
  std::string input;
  input.reserve(text.size());
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') input.push_back(c);
  }
  return Parser(repair_utf8(input)).run();
}

// Parses only when text differs from the last text seen, storing a failure as nullptr; a caller
// holding an earlier result keeps it after a later call replaces it.
std::shared_ptr<const Url> UrlMemo::parsed(std::string_view text) {
  if (text != text_) {
    auto url = parse_url(text);
    url_ = url ? std::make_shared<const Url>(std::move(*url)) : nullptr;
    text_ = text;
  }
  return url_;
}

}  // namespace tarnwell
