/*
 * Compiles URL patterns and tests URLs against them. ConstructorStringParser cuts a constructor
 * string into component strings: protocol, username, password, hostname, port, pathname, search
 * and hash. Each component string is tokenized and parsed into parts whose fixed text is
 * canonicalized by a per-component callback. The parts are turned into an anchored regular
 * expression and compiled with PCRE2 into an immutable, shared Component. UrlPattern::test checks
 * a parsed Url component by component and stops at the first mismatch. The only mutable state is
 * the thread-local PCRE2 match data.
 */
#include "framework/acl/url_pattern.h"

// The macro must come before the include to select PCRE2's 8-bit API, since patterns and subjects
// are UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <unicode/uchar.h>

#include <array>
#include <cstddef>
#include <set>
#include <vector>

#include "framework/core/text.h"

namespace tarnwell::acl {

namespace {

// ---- tokenizer ----

enum class TokenType {
  // kOpen and kClose are "{" and "}". kRegexp is the body of a parenthesised group, kName is the
  // identifier after ":", and kOtherModifier is "+" or "?". kInvalidChar appears only in lenient
  // tokenizing.
  kOpen,
  kClose,
  kRegexp,
  kName,
  kChar,
  kEscapedChar,
  kOtherModifier,
  kAsterisk,
  kEnd,
  kInvalidChar
};

// value excludes delimiters: ":id" gives "id", "(\d+)" gives "\d+", and "\:" gives ":". index
// counts code points so that make_component_string can slice the decoded input.
struct Token {
  TokenType type;
  std::size_t index;  // in code points
  std::string value;  // UTF-8
};

// A name starts with an ASCII letter, "$" or "_", and may continue with digits as well. Beyond
// ASCII, ICU's ID_Start and ID_Continue decide, with ZWNJ and ZWJ allowed after the first code
// point. So ":id2/" names "id2", while ":2id" has no name.
bool is_valid_name_code_point(char32_t cp, bool first) {
  if (cp < 0x80) {
    bool alpha = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
    if (first) return alpha || cp == '$' || cp == '_';
    return alpha || (cp >= '0' && cp <= '9') || cp == '$' || cp == '_';
  }
  if (first) return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ID_START);
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ID_CONTINUE) || cp == 0x200C ||
         cp == 0x200D;
}

// index_ is the start of the token being read, next_ is the position after the last code point
// read, and cp_ is that code point. The input is held by reference, so callers build and run a
// Tokenizer within one expression.
class Tokenizer {
 public:
  Tokenizer(const std::u32string& input, bool strict) : in_(input), strict_(strict) {}

  // Each pass reads the code point at index_ and emits one token, whose add call moves index_ to
  // the token's end.
  Result<std::vector<Token>> run() {
    const std::size_t n = in_.size();
    while (index_ < n) {
      seek_and_get(index_);
      if (cp_ == '*') {
        add_default(TokenType::kAsterisk);
        continue;
      }
      if (cp_ == '+' || cp_ == '?') {
        add_default(TokenType::kOtherModifier);
        continue;
      }
      if (cp_ == '\\') {
        // A backslash as the last code point has nothing to escape.
        if (index_ == n - 1) {
          if (!error(next_, index_)) return fail("trailing escape character in pattern");
          continue;
        }
        // The escaped token spans both code points but its value is only the second: "\/" yields
        // kEscapedChar "/".
        std::size_t escaped_index = next_;
        get_next();
        add_default_length(TokenType::kEscapedChar, next_, escaped_index);
        continue;
      }
      if (cp_ == '{') {
        add_default(TokenType::kOpen);
        continue;
      }
      if (cp_ == '}') {
        add_default(TokenType::kClose);
        continue;
      }
      if (cp_ == ':') {
        std::size_t name_position = next_;
        std::size_t name_start = name_position;
        while (name_position < n) {
          seek_and_get(name_position);
          if (!is_valid_name_code_point(cp_, name_position == name_start)) break;
          name_position = next_;
        }
        // No name code point follows the ":", for instance in ":/" or at the end of the input.
        if (name_position <= name_start) {
          if (!error(name_start, index_)) return fail("missing name after ':' in pattern");
          continue;
        }
        add_default_length(TokenType::kName, name_position, name_start);
        continue;
      }
      // depth counts open parentheses. A nested "(" must be followed directly by "?". Any
      // non-ASCII code point, or a "?" right after the opening "(", rejects the group.
      if (cp_ == '(') {
        int depth = 1;
        std::size_t position = next_;
        std::size_t start = position;
        bool failed = false;
        while (position < n) {
          seek_and_get(position);
          if (cp_ > 0x7F || (position == start && cp_ == '?')) {
            failed = true;
            break;
          }
          if (cp_ == '\\') {
            if (position == n - 1) {
              failed = true;
              break;
            }
            get_next();
            if (cp_ > 0x7F) {
              failed = true;
              break;
            }
            position = next_;
            continue;
          }
          if (cp_ == ')') {
            --depth;
            if (depth == 0) {
              position = next_;
              break;
            }
          } else if (cp_ == '(') {
            ++depth;
            if (position == n - 1) {
              failed = true;
              break;
            }
            // This peeks one code point ahead and then restores next_, so the "?" is scanned again
            // on the next pass. There it is not at start and so is accepted.
            std::size_t temporary = next_;
            get_next();
            if (cp_ != '?') {
              failed = true;
              break;
            }
            next_ = temporary;
          }
          position = next_;
        }
        // position is just past ")" and start just past "(", so "()" gives 2 - 1 - 1 = 0 and is
        // rejected as empty. A group with no closing ")" leaves depth above zero.
        if (!failed && (depth != 0 || position - start - 1 == 0)) failed = true;
        if (failed) {
          if (!error(start, index_)) return fail("invalid regular expression group in pattern");
          continue;
        }
        // The length leaves out the closing ")", so "(a|b)" yields value "a|b".
        add(TokenType::kRegexp, position, start, position - start - 1);
        continue;
      }
      add_default(TokenType::kChar);
    }
    // The end token is empty and its index is the input length, which the constructor-string
    // parser uses as the end of the last component.
    add_default_length(TokenType::kEnd, index_, index_);
    return std::move(tokens_);
  }

 private:
  // Afterwards cp_ is the code point at i and next_ is i + 1.
  void seek_and_get(std::size_t i) {
    next_ = i;
    get_next();
  }
  void get_next() {
    cp_ = in_[next_];
    ++next_;
  }
  // The token records index_ as its start, then index_ jumps to next_position. The value range may
  // be narrower than the token, as with names and groups.
  void add(TokenType type, std::size_t next_position, std::size_t value_position,
           std::size_t value_length) {
    tokens_.push_back(Token{
        type, index_, encode_utf8(std::u32string_view(in_).substr(value_position, value_length))});
    index_ = next_position;
  }
  void add_default_length(TokenType type, std::size_t next_position, std::size_t value_position) {
    add(type, next_position, value_position, next_position - value_position);
  }
  // Covers index_ up to next_, that is, the single code point just read.
  void add_default(TokenType type) { add_default_length(type, next_, index_); }
  // Lenient tokenizing turns the fault into an "invalid-char" token; strict tokenizing fails.
  bool error(std::size_t next_position, std::size_t value_position) {
    // false makes the caller fail. true means an invalid-char token was added and scanning resumes
    // at next_position.
    if (strict_) return false;
    add_default_length(TokenType::kInvalidChar, next_position, value_position);
    return true;
  }

  const std::u32string& in_;
  bool strict_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  std::size_t next_ = 0;
  char32_t cp_ = 0;
};

// ---- pattern parser ----

enum class PartType { kFixedText, kRegexp, kSegmentWildcard, kFullWildcard };
enum class Modifier { kNone, kOptional, kZeroOrMore, kOneOrMore };

// value holds canonicalized text for kFixedText, the group body for kRegexp, and stays empty for
// both wildcards. prefix and suffix are canonicalized text matched inside the group's optional or
// repeated span.
struct Part {
  PartType type;
  std::string value;
  Modifier modifier;
  std::string name;
  std::string prefix;
  std::string suffix;
};

// delimiter is the character a segment wildcard may not cross: "/" for special paths, "." for
// hostnames. prefix is the character that, written directly before a name or group, becomes that
// part's prefix.
struct ComponentOptions {
  std::string delimiter;  // one code point or empty
  std::string prefix;     // one code point or empty
  bool ignore_case = false;
};

using EncodingCallback = Result<std::string> (*)(const std::string&);

// Without DOTALL, "." stops at "\n", so a full wildcard never matches a value holding a newline.
// The kAnyLine shortcut relies on this.
constexpr std::string_view kFullWildcardRegexp = ".*";

// Works byte by byte. Multi-byte UTF-8 passes unchanged because every escaped character is ASCII.
// Example: "a.b/c" becomes "a\.b\/c".
std::string escape_regexp_string(std::string_view in) {
  std::string out;
  for (char c : in) {
    switch (c) {
      case '.':
      case '+':
      case '*':
      case '?':
      case '^':
      case '$':
      case '{':
      case '}':
      case '(':
      case ')':
      case '[':
      case ']':
      case '|':
      case '/':
      case '\\':
        out.push_back('\\');
        break;
      default:
        break;
    }
    out.push_back(c);
  }
  return out;
}

std::string_view modifier_text(Modifier m) {
  switch (m) {
    case Modifier::kZeroOrMore:
      return "*";
    case Modifier::kOptional:
      return "?";
    case Modifier::kOneOrMore:
      return "+";
    case Modifier::kNone:
      break;
  }
  return "";
}

// Delimiter "/" gives "[^\/]+?". An empty delimiter gives "[^]+?", which PCRE2_ALLOW_EMPTY_CLASS
// reads as one or more of any character.
std::string segment_wildcard_regexp(const ComponentOptions& options) {
  return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

// Consumes tokens left to right. pending_ collects fixed text until a group or the end flushes it
// as one kFixedText part. names_ keeps group names unique. options_ is a reference to the caller's
// options.
class PatternParser {
 public:
  PatternParser(std::vector<Token> tokens, const ComponentOptions& options, EncodingCallback encode)
      : tokens_(std::move(tokens)),
        options_(options),
        encode_(encode),
        segment_wildcard_(segment_wildcard_regexp(options)) {}

  // Shapes are tried in order: an optional char followed by a name or group plus an optional
  // modifier, then fixed text, then a "{...}" group, then the end. For pathname "/users/:id",
  // "/users" becomes fixed text, and the "/" before ":id" becomes the prefix of a segment wildcard
  // named "id".
  Result<std::vector<Part>> run() {
    while (index_ < tokens_.size()) {
      const Token* char_token = try_consume(TokenType::kChar);
      const Token* name_token = try_consume(TokenType::kName);
      const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
      if (name_token != nullptr || regexp_or_wildcard != nullptr) {
        std::string prefix = char_token != nullptr ? char_token->value : "";
        // A preceding char other than the component's prefix joins the fixed text instead. With an
        // empty prefix option, every such char does.
        if (!prefix.empty() && prefix != options_.prefix) {
          pending_ += prefix;
          prefix.clear();
        }
        // Flushing first keeps earlier fixed text ahead of the group in parts_.
        if (Status s = flush_pending(); !s) return s.error();
        const Token* modifier = try_consume_modifier();
        if (Status s = add_part(prefix, name_token, regexp_or_wildcard, "", modifier); !s) {
          return s.error();
        }
        continue;
      }
      const Token* fixed = char_token;
      // Only a kChar can serve as a prefix, so an escaped "\/" before a name stays plain fixed
      // text.
      if (fixed == nullptr) fixed = try_consume(TokenType::kEscapedChar);
      if (fixed != nullptr) {
        pending_ += fixed->value;
        continue;
      }
      // Example: "{/:id}?" becomes one optional group with prefix "/" and name "id". "{abc}?" has
      // no group, so it becomes optional fixed text.
      if (try_consume(TokenType::kOpen) != nullptr) {
        std::string prefix = consume_text();
        const Token* inner_name = try_consume(TokenType::kName);
        const Token* inner_regexp = try_consume_regexp_or_wildcard(inner_name);
        std::string suffix = consume_text();
        if (try_consume(TokenType::kClose) == nullptr) return fail("missing '}' in pattern");
        const Token* modifier = try_consume_modifier();
        if (Status s = add_part(prefix, inner_name, inner_regexp, suffix, modifier); !s) {
          return s.error();
        }
        continue;
      }
      // Anything else, such as a lone "}" or a modifier with nothing before it, stops parsing. At
      // the end token, pending text is flushed before the token is consumed.
      if (Status s = flush_pending(); !s) return s.error();
      if (try_consume(TokenType::kEnd) == nullptr) return fail("unexpected character in pattern");
    }
    return std::move(parts_);
  }

 private:
  const Token* try_consume(TokenType type) {
    if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }
  // "+" and "?" are tried before "*", and a "*" here is taken as a modifier, so ":id*" means zero
  // or more segments.
  const Token* try_consume_modifier() {
    const Token* t = try_consume(TokenType::kOtherModifier);
    return t != nullptr ? t : try_consume(TokenType::kAsterisk);
  }
  // "*" is a full wildcard only when no name precedes it. After a name it is left for
  // try_consume_modifier.
  const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
    const Token* t = try_consume(TokenType::kRegexp);
    if (name_token == nullptr && t == nullptr) t = try_consume(TokenType::kAsterisk);
    return t;
  }
  std::string consume_text() {
    std::string result;
    while (true) {
      const Token* t = try_consume(TokenType::kChar);
      if (t == nullptr) t = try_consume(TokenType::kEscapedChar);
      if (t == nullptr) return result;
      result += t->value;
    }
  }
  // Whole runs of fixed text are canonicalized at once, so a hostname callback sees "example.com"
  // rather than single characters.
  Status flush_pending() {
    if (pending_.empty()) return {};
    Result<std::string> encoded = encode_(pending_);
    if (!encoded) return encoded.error();
    pending_.clear();
    parts_.push_back(
        Part{PartType::kFixedText, std::move(encoded).value(), Modifier::kNone, "", "", ""});
    return {};
  }
  // Yields one of three outcomes. Text with no group and no modifier joins pending_. Text with a
  // modifier becomes its own fixed part, and empty text is dropped. A name or group becomes a
  // regexp or wildcard part.
  Status add_part(const std::string& prefix, const Token* name_token,
                  const Token* regexp_or_wildcard, const std::string& suffix,
                  const Token* modifier_token) {
    Modifier modifier = Modifier::kNone;
    if (modifier_token != nullptr) {
      if (modifier_token->value == "?") modifier = Modifier::kOptional;
      if (modifier_token->value == "*") modifier = Modifier::kZeroOrMore;
      if (modifier_token->value == "+") modifier = Modifier::kOneOrMore;
    }
    if (name_token == nullptr && regexp_or_wildcard == nullptr && modifier == Modifier::kNone) {
      pending_ += prefix;
      return {};
    }
    if (Status s = flush_pending(); !s) return s;
    if (name_token == nullptr && regexp_or_wildcard == nullptr) {
      if (prefix.empty()) return {};
      Result<std::string> encoded = encode_(prefix);
      if (!encoded) return encoded.error();
      parts_.push_back(
          Part{PartType::kFixedText, std::move(encoded).value(), modifier, "", "", ""});
      return {};
    }
    std::string regexp_value;
    if (regexp_or_wildcard == nullptr) {
      regexp_value = segment_wildcard_;
    } else if (regexp_or_wildcard->type == TokenType::kAsterisk) {
      regexp_value = kFullWildcardRegexp;
    } else {
      regexp_value = regexp_or_wildcard->value;
    }
    PartType type = PartType::kRegexp;
    // A group written exactly as a wildcard's regexp is stored as that wildcard, so "(.*)" and "*"
    // produce the same part.
    if (regexp_value == segment_wildcard_) {
      type = PartType::kSegmentWildcard;
      regexp_value.clear();
    } else if (regexp_value == kFullWildcardRegexp) {
      type = PartType::kFullWildcard;
      regexp_value.clear();
    }
    std::string name;
    if (name_token != nullptr) {
      name = name_token->value;
    } else {
      // Unnamed groups are numbered "0", "1" and so on. Names from the pattern cannot start with a
      // digit, so only a repeated written name such as ":id/:id" trips the check below.
      name = std::to_string(next_numeric_name_++);
    }
    if (!names_.insert(name).second) return fail("duplicate group name in pattern");
    // Prefix and suffix are encoded even when empty, so the callbacks must handle empty text.
    Result<std::string> encoded_prefix = encode_(prefix);
    if (!encoded_prefix) return encoded_prefix.error();
    Result<std::string> encoded_suffix = encode_(suffix);
    if (!encoded_suffix) return encoded_suffix.error();
    parts_.push_back(Part{type, std::move(regexp_value), modifier, std::move(name),
                          std::move(encoded_prefix).value(), std::move(encoded_suffix).value()});
    return {};
  }

  std::vector<Token> tokens_;
  const ComponentOptions& options_;
  EncodingCallback encode_;
  std::string segment_wildcard_;
  std::vector<Part> parts_;
  std::string pending_;
  std::size_t index_ = 0;
  unsigned next_numeric_name_ = 0;
  std::set<std::string> names_;
};

// Example: the parts of "/users/:id" give "^\/users(?:\/([^\/]+?))$". A repeated part such as
// "/:p+" captures all its segments in one group: "(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))". With "*"
// instead of "+", a "?" is added after that group.
std::string generate_regular_expression(const std::vector<Part>& parts,
                                        const ComponentOptions& options) {
  std::string result = "^";
  for (const Part& part : parts) {
    if (part.type == PartType::kFixedText) {
      if (part.modifier == Modifier::kNone) {
        result += escape_regexp_string(part.value);
      } else {
        result += "(?:" + escape_regexp_string(part.value) + ")";
        result += modifier_text(part.modifier);
      }
      continue;
    }
    std::string regexp_value = part.value;
    // Wildcard parts carry no text, so their expression is rebuilt here from the options.
    if (part.type == PartType::kSegmentWildcard) regexp_value = segment_wildcard_regexp(options);
    if (part.type == PartType::kFullWildcard) regexp_value = kFullWildcardRegexp;
    std::string_view modifier = modifier_text(part.modifier);
    // "?" may follow a single group directly, but "*" and "+" need the repetition layout below so
    // that prefix and suffix repeat between items.
    bool single = part.modifier == Modifier::kNone || part.modifier == Modifier::kOptional;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (single) {
        result += "(" + regexp_value + ")";
        result += modifier;
      } else {
        result += "((?:" + regexp_value + ")";
        result += modifier;
        result += ")";
      }
      continue;
    }
    std::string prefix = escape_regexp_string(part.prefix);
    std::string suffix = escape_regexp_string(part.suffix);
    if (single) {
      result += "(?:" + prefix + "(" + regexp_value + ")" + suffix + ")";
      result += modifier;
      continue;
    }
    result += "(?:" + prefix + "((?:" + regexp_value + ")(?:" + suffix + prefix +
              "(?:" + regexp_value + "))*)" + suffix + ")";
    if (part.modifier == Modifier::kZeroOrMore) result += "?";
  }
  result += "$";
  return result;
}

// ---- canonicalisation of fixed text, per component ----

Result<std::string> canonicalize_protocol(const std::string& value) {
  // Empty text means nothing to check. Otherwise the text is validated by parsing a throwaway URL
  // with it as scheme, and the scheme that parse_url yields is kept.
  if (value.empty()) return value;
  Result<Url> parsed = parse_url(value + "://dummy.invalid/");
  if (!parsed) return fail("invalid protocol in pattern");
  return parsed->scheme;
}

Result<std::string> canonicalize_userinfo(const std::string& value) {
  return url::percent_encode(value, url::EncodeSet::kUserinfo);
}

// Example: "example.com:8080/x" keeps "example.com". A ":" inside "[...]" does not end the host,
// so IPv6 literals survive.
Result<std::string> canonicalize_hostname(const std::string& value) {
  if (value.empty()) return value;
  // As the host setter of a special URL: the host ends at a port, path, query or fragment.
  std::size_t end = value.size();
  bool inside_brackets = false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '[') inside_brackets = true;
    if (c == ']') inside_brackets = false;
    if ((c == ':' && !inside_brackets) || c == '/' || c == '?' || c == '#' || c == '\\') {
      end = i;
      break;
    }
  }
  // Text such as ":80" leaves no host at all.
  if (end == 0) return fail("invalid hostname in pattern");
  Result<std::string> host = url::parse_host(std::string_view(value).substr(0, end), false);
  if (!host) return fail("invalid hostname in pattern: " + host.error().message);
  return host;
}

// Only hex digits, brackets and colons may appear; "[::1]" passes unchanged.
Result<std::string> canonicalize_ipv6_hostname(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (!is_hex_digit(c) && c != '[' && c != ']' && c != ':') {
      return fail("invalid IPv6 hostname in pattern");
    }
    out.push_back(ascii_lower(c));
  }
  return out;
}

// Example: "8080abc" gives "8080" and "0080" gives "80". "70000" is rejected once the value passes
// 65535 at its fifth digit, which also keeps the arithmetic far below uint32 overflow.
Result<std::string> canonicalize_port(const std::string& value) {
  if (value.empty()) return value;
  // As the port setter: leading digits count, the rest is ignored; no digits is an error.
  std::uint32_t port = 0;
  std::size_t digits = 0;
  while (digits < value.size() && is_ascii_digit(value[digits])) {
    port = port * 10 + static_cast<std::uint32_t>(value[digits] - '0');
    if (port > 65535) return fail("invalid port in pattern");
    ++digits;
  }
  if (digits == 0) return fail("invalid port in pattern");
  return std::to_string(port);
}

Result<std::string> canonicalize_pathname(const std::string& value) {
  if (value.empty()) return value;
  bool leading_slash = value[0] == '/';
  // Text that does not start with "/", such as text after a group, is canonicalized behind "/-".
  // Those two characters are removed again afterwards, so the text is not handled as an absolute
  // path.
  std::string modified = leading_slash ? value : "/-" + value;
  std::string path = url::canonical_path(modified, true);
  if (!leading_slash) path.erase(0, 2);
  return path;
}

// Only the text before the first "?" or "#" is kept. A space directly before one of them becomes
// "%20", so "a ?x" gives "a%20".
Result<std::string> canonicalize_opaque_pathname(const std::string& value) {
  if (value.empty()) return value;
  // The opaque-path state: '?' or '#' would start the query or fragment, which is not the path.
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '?' || c == '#') break;
    if (c == ' ') {
      char next = i + 1 < value.size() ? value[i + 1] : '\0';
      out += (next == '?' || next == '#') ? "%20" : " ";
      continue;
    }
    out += url::percent_encode(std::string_view(&value[i], 1), url::EncodeSet::kC0Control);
  }
  return out;
}

Result<std::string> canonicalize_search(const std::string& value) {
  return url::percent_encode(value, url::EncodeSet::kSpecialQuery);
}

Result<std::string> canonicalize_hash(const std::string& value) {
  return url::percent_encode(value, url::EncodeSet::kFragment);
}

// Examples: "[::1]", "{[::1]}" and "\[" start an IPv6 hostname; "example.com" does not.
bool hostname_pattern_is_ipv6(std::string_view in) {
  if (in.size() < 2) return false;
  return in[0] == '[' || ((in[0] == '{' || in[0] == '\\') && in[1] == '[');
}

constexpr std::array<std::string_view, 6> kSpecialSchemes = {"ftp",   "file", "http",
                                                             "https", "ws",   "wss"};

// One per thread. Either part can fail to be allocated; it is asked for again at the next match.
struct MatchData {
  pcre2_match_data* data = nullptr;
  pcre2_match_context* context = nullptr;

  // The match data needs only one pair, because only success or failure is read.
  bool ready() {
    if (data == nullptr) data = pcre2_match_data_create(1, nullptr);
    if (context == nullptr) {
      context = pcre2_match_context_create(nullptr);
      // Bounds the backtracking of a pathological pattern; a test that hits it is no match.
      if (context != nullptr) pcre2_set_match_limit(context, 1'000'000);
    }
    return data != nullptr && context != nullptr;
  }
  // PCRE2's free functions do nothing for a null pointer, so a half-built MatchData is released
  // without checks.
  ~MatchData() {
    pcre2_match_data_free(data);
    pcre2_match_context_free(context);
  }
};

}  // namespace

// Owns the PCRE2 code and frees it on destruction. It cannot be copied and is shared as
// shared_ptr<const>. shape_ picks a shortcut for "*" and for plain text, while code_ is compiled
// in every shape.
class UrlPattern::Component {
 public:
  static Result<std::shared_ptr<const Component>> compile(const std::string& input,
                                                          EncodingCallback encode,
                                                          const ComponentOptions& options) {
    // Tokenizing here is strict, so any token fault makes the component, and the whole pattern,
    // fail to compile.
    Result<std::vector<Token>> tokens = Tokenizer(decode_utf8(input), true).run();
    if (!tokens) return tokens.error();
    Result<std::vector<Part>> parts =
        PatternParser(std::move(tokens).value(), options, encode).run();
    if (!parts) return parts.error();
    // The constructor is private, so make_shared cannot reach it.
    auto component = std::shared_ptr<Component>(new Component());
    component->regexp_ = generate_regular_expression(parts.value(), options);

    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    if (context == nullptr) return fail("out of memory compiling a URL pattern");
    pcre2_set_compile_extra_options(context, PCRE2_EXTRA_ALT_BSUX);
    pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    std::uint32_t flags = PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_DOLLAR_ENDONLY |
                          PCRE2_ALLOW_EMPTY_CLASS | (options.ignore_case ? PCRE2_CASELESS : 0);
    component->code_ =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(component->regexp_.data()),
                      component->regexp_.size(), flags, &error_code, &error_offset, context);
    pcre2_compile_context_free(context);
    if (component->code_ == nullptr) {
      std::array<PCRE2_UCHAR, 256> message{};
      pcre2_get_error_message(error_code, message.data(), message.size());
      return fail("invalid regular expression in pattern: " +
                  std::string(reinterpret_cast<const char*>(message.data())));
    }

    // Shapes common in origin patterns skip the regular expression: "*" and plain text.
    const std::vector<Part>& list = parts.value();
    // This is "^(.*)$" with one part, which accepts exactly the values without a newline.
    if (list.size() == 1 && list[0].type == PartType::kFullWildcard && list[0].prefix.empty() &&
        list[0].suffix.empty() && list[0].modifier == Modifier::kNone) {
      component->shape_ = Shape::kAnyLine;
    } else if (!options.ignore_case) {
      bool fixed = true;
      std::string text;
      for (const Part& part : list) {
        fixed = fixed && part.type == PartType::kFixedText && part.modifier == Modifier::kNone;
        text += part.value;
      }
      if (fixed) {
        component->shape_ = Shape::kExact;
        component->exact_ = std::move(text);
      }
    }
    // The JIT result is not checked. Without JIT code, pcre2_match interprets the pattern.
    if (component->shape_ == Shape::kRegexp)
      pcre2_jit_compile(component->code_, PCRE2_JIT_COMPLETE);
    return std::shared_ptr<const Component>(std::move(component));
  }

  ~Component() { pcre2_code_free(code_); }
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  bool matches(std::string_view value) const {
    switch (shape_) {
      case Shape::kAnyLine:
        return value.find('\n') == std::string_view::npos;
      case Shape::kExact:
        return value == exact_;
      case Shape::kRegexp:
        break;
    }
    // One MatchData per thread serves every component, so threads never share match data. It is
    // freed when its thread ends.
    thread_local MatchData match;
    // Without memory to match in, nothing is admitted.
    if (!match.ready()) return false;
    // The expression is anchored with "^" and "$", so this is a whole-value match. Under
    // PCRE2_UTF, a subject that is not valid UTF-8 returns an error and so counts as no match.
    int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(value.data()), value.size(), 0, 0,
                         match.data, match.context);
    // Zero means a match with more groups than the match data holds; below zero is no match or an
    // error, and an error counts as no match.
    return rc >= 0;
  }

 private:
  enum class Shape { kRegexp, kAnyLine, kExact };
  Component() = default;

  std::string regexp_;
  pcre2_code* code_ = nullptr;
  Shape shape_ = Shape::kRegexp;
  std::string exact_;
};

namespace {

// True when the protocol component admits any of the six names. So "*" and "http*" count as
// special, which decides how paths are parsed and compiled.
bool matches_special_scheme(const UrlPattern::Component& protocol) {
  for (std::string_view scheme : kSpecialSchemes) {
    if (protocol.matches(scheme)) return true;
  }
  return false;
}

// ---- constructor string parser ----

enum class State {
  kInit,
  kProtocol,
  kAuthority,
  kUsername,
  kPassword,
  kHostname,
  kPort,
  kPathname,
  kSearch,
  kHash,
  kDone
};

// A state machine over lenient tokens. component_start_ marks the first token of the current
// component, and change_state stores the text from there up to the current token in the slot of
// the state being left. rewind goes back to that start once a later token shows what the text was.
// token_increment_ is 0 after either, so the token that starts the next component is not skipped.
class ConstructorStringParser {
 public:
  explicit ConstructorStringParser(std::u32string input) : input_(std::move(input)) {}

  Result<UrlPatternInit> run() {
    // Lenient tokenizing turns stray characters into invalid-char tokens, which is_pattern_char
    // still accepts as delimiters.
    Result<std::vector<Token>> tokens = Tokenizer(input_, false).run();
    if (!tokens) return tokens.error();
    tokens_ = std::move(tokens).value();
    while (token_index_ < tokens_.size()) {
      token_increment_ = 1;
      if (tokens_[token_index_].type == TokenType::kEnd) {
        // No protocol ":" was found, so the whole string is relative: "/a" becomes a pathname,
        // "?q" a search and "#f" a hash.
        if (state_ == State::kInit) {
          rewind();
          if (is_hash_prefix()) {
            change_state(State::kHash, 1);
          } else if (is_search_prefix()) {
            change_state(State::kSearch, 1);
          } else {
            change_state(State::kPathname, 0);
          }
          token_index_ += token_increment_;
          continue;
        }
        if (state_ == State::kAuthority) {
          rewind_and_set_state(State::kHostname);
          token_index_ += token_increment_;
          continue;
        }
        change_state(State::kDone, 0);
        break;
      }
      // Tokens inside "{...}" never end a component. The closing "}" falls through to the switch,
      // where, not being a char token, it matches no delimiter.
      if (tokens_[token_index_].type == TokenType::kOpen) {
        ++group_depth_;
        token_index_ += token_increment_;
        continue;
      }
      if (group_depth_ > 0) {
        if (tokens_[token_index_].type == TokenType::kClose) {
          --group_depth_;
        } else {
          token_index_ += token_increment_;
          continue;
        }
      }
      switch (state_) {
        case State::kInit:
          // Only a char ":" counts, so "/users/:id" has no protocol because ":id" is a name token.
          if (is_pattern_char(token_index_, ":")) rewind_and_set_state(State::kProtocol);
          break;
        case State::kProtocol:
          if (is_pattern_char(token_index_, ":")) {
            // The protocol is compiled here because a special scheme changes what follows.
            // "http:example.com" still gets an authority, and a missing pathname defaults to "/".
            if (Status s = compute_protocol_matches_special_scheme(); !s) return s.error();
            State next = State::kPathname;
            std::size_t skip = 1;
            if (is_pattern_char(token_index_ + 1, "/") && is_pattern_char(token_index_ + 2, "/")) {
              next = State::kAuthority;
              skip = 3;
            } else if (protocol_matches_special_scheme_) {
              next = State::kAuthority;
            }
            change_state(next, skip);
          }
          break;
        case State::kAuthority:
          // An "@" shows the authority holds userinfo, so it is reparsed from its start as a
          // username.
          if (is_pattern_char(token_index_, "@")) {
            rewind_and_set_state(State::kUsername);
          } else if (is_pattern_char(token_index_, "/") || is_search_prefix() || is_hash_prefix()) {
            rewind_and_set_state(State::kHostname);
          }
          break;
        case State::kUsername:
          if (is_pattern_char(token_index_, ":")) {
            change_state(State::kPassword, 1);
          } else if (is_pattern_char(token_index_, "@")) {
            change_state(State::kHostname, 1);
          }
          break;
        case State::kPassword:
          if (is_pattern_char(token_index_, "@")) change_state(State::kHostname, 1);
          break;
        case State::kHostname:
          // Brackets are counted so the colons in "[::1]" are not read as a port separator.
          if (is_pattern_char(token_index_, "[")) {
            ++ipv6_bracket_depth_;
          } else if (is_pattern_char(token_index_, "]")) {
            --ipv6_bracket_depth_;
          } else if (is_pattern_char(token_index_, ":") && ipv6_bracket_depth_ == 0) {
            change_state(State::kPort, 1);
          } else if (is_pattern_char(token_index_, "/")) {
            // Skip 0 keeps the "/" as the first character of the pathname.
            change_state(State::kPathname, 0);
          } else if (is_search_prefix()) {
            change_state(State::kSearch, 1);
          } else if (is_hash_prefix()) {
            change_state(State::kHash, 1);
          }
          break;
        case State::kPort:
          if (is_pattern_char(token_index_, "/")) {
            change_state(State::kPathname, 0);
          } else if (is_search_prefix()) {
            change_state(State::kSearch, 1);
          } else if (is_hash_prefix()) {
            change_state(State::kHash, 1);
          }
          break;
        case State::kPathname:
          if (is_search_prefix()) {
            change_state(State::kSearch, 1);
          } else if (is_hash_prefix()) {
            change_state(State::kHash, 1);
          }
          break;
        case State::kSearch:
          if (is_hash_prefix()) change_state(State::kHash, 1);
          break;
        case State::kHash:
        case State::kDone:
          break;
      }
      token_index_ += token_increment_;
    }
    if (result_.hostname && !result_.port) result_.port = "";
    return std::move(result_);
  }

 private:
  // Past the end it returns the last token, which run always makes an end token.
  const Token& safe_token(std::size_t index) const {
    return index < tokens_.size() ? tokens_[index] : tokens_.back();
  }
  bool is_pattern_char(std::size_t index, std::string_view value) const {
    const Token& t = safe_token(index);
    if (t.value != value) return false;
    return t.type == TokenType::kChar || t.type == TokenType::kEscapedChar ||
           t.type == TokenType::kInvalidChar;
  }
  // "?" tokenizes as a modifier. It starts the search only when it does not follow a name, group,
  // "}" or "*" that it could modify. "/a?b" splits into path "/a" and search "b", while in "/:id?"
  // the "?" stays an optional modifier.
  bool is_search_prefix() const {
    if (is_pattern_char(token_index_, "?")) return true;
    if (tokens_[token_index_].value != "?") return false;
    if (token_index_ == 0) return true;
    TokenType previous = safe_token(token_index_ - 1).type;
    return !(previous == TokenType::kName || previous == TokenType::kRegexp ||
             previous == TokenType::kClose || previous == TokenType::kAsterisk);
  }
  bool is_hash_prefix() const { return is_pattern_char(token_index_, "#"); }

  // With increment 0, the next pass reprocesses the token at component_start_ in the new state.
  void rewind() {
    token_index_ = component_start_;
    token_increment_ = 0;
  }
  void rewind_and_set_state(State state) {
    rewind();
    state_ = state;
  }
  // Slices the original input by code point index, so escapes, braces and groups reach the
  // component compiler verbatim.
  std::string make_component_string() const {
    std::size_t start = safe_token(component_start_).index;
    std::size_t end = tokens_[token_index_].index;
    return encode_utf8(std::u32string_view(input_).substr(start, end - start));
  }
  std::optional<std::string>* slot(State state) {
    switch (state) {
      case State::kProtocol:
        return &result_.protocol;
      case State::kUsername:
        return &result_.username;
      case State::kPassword:
        return &result_.password;
      case State::kHostname:
        return &result_.hostname;
      case State::kPort:
        return &result_.port;
      case State::kPathname:
        return &result_.pathname;
      case State::kSearch:
        return &result_.search;
      case State::kHash:
        return &result_.hash;
      default:
        return nullptr;
    }
  }
  void change_state(State next, std::size_t skip) {
    if (std::optional<std::string>* s = slot(state_)) *s = make_component_string();
    if (state_ != State::kInit && next != State::kDone) {
      auto in = [](State s, std::initializer_list<State> set) {
        for (State x : set) {
          if (s == x) return true;
        }
        return false;
      };
      using S = State;
      if (in(state_, {S::kProtocol, S::kAuthority, S::kUsername, S::kPassword}) &&
          in(next, {S::kPort, S::kPathname, S::kSearch, S::kHash}) && !result_.hostname) {
        result_.hostname = "";
      }
      if (in(state_,
             {S::kProtocol, S::kAuthority, S::kUsername, S::kPassword, S::kHostname, S::kPort}) &&
          in(next, {S::kSearch, S::kHash}) && !result_.pathname) {
        result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
      }
      if (in(state_, {S::kProtocol, S::kAuthority, S::kUsername, S::kPassword, S::kHostname,
                      S::kPort, S::kPathname}) &&
          next == S::kHash && !result_.search) {
        result_.search = "";
      }
    }
    state_ = next;
    token_index_ += skip;
    // The next component starts after any skipped delimiter tokens, such as the "?" or "#".
    component_start_ = token_index_;
    token_increment_ = 0;
  }
  Status compute_protocol_matches_special_scheme() {
    Result<std::shared_ptr<const UrlPattern::Component>> protocol =
        UrlPattern::Component::compile(make_component_string(), canonicalize_protocol, {});
    if (!protocol) return protocol.error();
    protocol_matches_special_scheme_ = matches_special_scheme(*protocol.value());
    return {};
  }

  std::u32string input_;
  std::vector<Token> tokens_;
  UrlPatternInit result_;
  std::size_t component_start_ = 0;
  std::size_t token_index_ = 0;
  std::size_t token_increment_ = 1;
  int group_depth_ = 0;
  int ipv6_bracket_depth_ = 0;
  bool protocol_matches_special_scheme_ = false;
  State state_ = State::kInit;
};

}  // namespace

Result<UrlPatternInit> parse_constructor_string(std::string_view text) {
  return ConstructorStringParser(decode_utf8(text)).run();
}

Result<UrlPattern> UrlPattern::create(std::string_view constructor_string,
                                      UrlPatternOptions options) {
  Result<UrlPatternInit> init = parse_constructor_string(constructor_string);
  if (!init) return init.error();
  // With no base URL to borrow from, a pattern without a protocol is refused.
  if (!init->protocol) return fail("a URL pattern without a base URL must name a protocol");
  return compile(std::move(init).value(), options);
}

Result<UrlPattern> UrlPattern::compile(UrlPatternInit init, UrlPatternOptions options) {
  UrlPattern pattern;
  for (std::optional<std::string>* c :
       {&init.protocol, &init.username, &init.password, &init.hostname, &init.port, &init.pathname,
        &init.search, &init.hash}) {
    // Components the string never set match anything.
    if (!*c) *c = "*";
  }
  // Processing a pattern init strips the delimiters that a constructor string never includes.
  if (!init.protocol->empty() && init.protocol->back() == ':') init.protocol->pop_back();
  if (!init.search->empty() && init.search->front() == '?') init.search->erase(0, 1);
  if (!init.hash->empty() && init.hash->front() == '#') init.hash->erase(0, 1);
  // A port equal to the scheme's default, such as "443" with "https", becomes "". This test uses
  // the literal protocol text, so "http*" keeps its port as written.
  std::optional<std::uint16_t> default_port = url::default_port(*init.protocol);
  if (url::is_special_scheme(*init.protocol) && default_port &&
      *init.port == std::to_string(*default_port)) {
    init.port = "";
  }

  const ComponentOptions plain{};
  // With "." as delimiter, ":sub.example.com" lets "sub" match exactly one label.
  const ComponentOptions hostname_options{".", "", false};
  auto build = [](std::shared_ptr<const Component>& out, const std::string& text,
                  EncodingCallback encode, const ComponentOptions& component_options) -> Status {
    Result<std::shared_ptr<const Component>> compiled =
        Component::compile(text, encode, component_options);
    if (!compiled) return compiled.error();
    out = std::move(compiled).value();
    return {};
  };
  if (Status s = build(pattern.protocol_, *init.protocol, canonicalize_protocol, plain); !s)
    return s.error();
  if (Status s = build(pattern.username_, *init.username, canonicalize_userinfo, plain); !s)
    return s.error();
  if (Status s = build(pattern.password_, *init.password, canonicalize_userinfo, plain); !s)
    return s.error();
  // The canonicalizer is chosen from the pattern's own opening "[", "{[" or "\[".
  EncodingCallback host_encode =
      hostname_pattern_is_ipv6(*init.hostname) ? canonicalize_ipv6_hostname : canonicalize_hostname;
  if (Status s = build(pattern.hostname_, *init.hostname, host_encode, hostname_options); !s)
    return s.error();
  if (Status s = build(pattern.port_, *init.port, canonicalize_port, plain); !s) return s.error();
  ComponentOptions case_options{"", "", options.ignore_case};
  // The protocol is compiled first because its specialness selects the path mode. A special
  // protocol gives "/"-delimited segments with a "/" prefix. Any other protocol gives an opaque
  // path with no delimiter.
  if (matches_special_scheme(*pattern.protocol_)) {
    ComponentOptions path_options{"/", "/", options.ignore_case};
    if (Status s = build(pattern.pathname_, *init.pathname, canonicalize_pathname, path_options);
        !s) {
      return s.error();
    }
  } else if (Status s = build(pattern.pathname_, *init.pathname, canonicalize_opaque_pathname,
                              case_options);
             !s) {
    return s.error();
  }
  if (Status s = build(pattern.search_, *init.search, canonicalize_search, case_options); !s)
    return s.error();
  if (Status s = build(pattern.hash_, *init.hash, canonicalize_hash, case_options); !s)
    return s.error();
  // processed_ keeps the final component texts after defaults and stripping.
  pattern.processed_ = std::move(init);
  return pattern;
}

bool UrlPattern::test(const Url& url) const {
  if (!protocol_->matches(url.scheme) || !username_->matches(url.username) ||
      !password_->matches(url.password)) {
    return false;
  }
  // An absent host, port, query or fragment is tested as empty text. The exact "" component
  // therefore admits both an absent and an empty value.
  if (!hostname_->matches(url.host ? std::string_view(*url.host) : std::string_view()))
    return false;
  std::array<char, 8> port_text{};
  std::size_t port_length = 0;
  if (url.port) {
    std::string digits = std::to_string(*url.port);
    port_length = digits.size();
    digits.copy(port_text.data(), port_length);
  }
  if (!port_->matches(std::string_view(port_text.data(), port_length))) return false;
  if (!pathname_->matches(url.path)) return false;
  if (!search_->matches(url.query ? std::string_view(*url.query) : std::string_view()))
    return false;
  return hash_->matches(url.fragment ? std::string_view(*url.fragment) : std::string_view());
}

bool UrlPattern::test(std::string_view text) const {
  // Text that does not parse as a URL is no match.
  Result<Url> url = parse_url(text);
  return url.ok() && test(url.value());
}

}  // namespace tarnwell::acl
