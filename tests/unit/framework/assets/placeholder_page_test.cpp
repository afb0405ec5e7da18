// The placeholder page as the embedded table serves it, read back as a document: its elements in
// order with their attributes and texts, and its two style rules.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/assets/asset_provider.h"
#include "framework/assets/embedded_dist.h"

namespace tarnwell::assets {
namespace {

// One token from read_document. The defaulted == lets a whole token sequence be compared in a
// single EXPECT_EQ.
struct Node {
  enum Kind { Start, End, Text } kind;
  std::string name;  // tag name, lower case; empty for text
  std::map<std::string, std::string> attributes;
  std::string text;
  bool operator==(const Node&) const = default;
};

Node start(std::string name, std::map<std::string, std::string> attributes = {}) {
  return Node{Node::Start, std::move(name), std::move(attributes), ""};
}
Node end(std::string name) { return Node{Node::End, std::move(name), {}, ""}; }
Node text(std::string content) { return Node{Node::Text, "", {}, std::move(content)}; }

std::string trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Just enough of an HTML reader for this page: tags with quoted attributes, comments skipped,
// text between tags trimmed (blank texts dropped), the style element's content kept raw.
std::vector<Node> read_document(std::string_view html, std::string& doctype) {
  std::vector<Node> nodes;
  std::size_t i = 0;
  // Text that trims to nothing is dropped, so whitespace between tags yields no node.
  auto add_text = [&](std::string_view raw) {
    std::string t = trim(raw);
    if (!t.empty()) nodes.push_back(text(t));
  };
  while (i < html.size()) {
    std::size_t lt = html.find('<', i);
    // The text runs to the next '<', or to the end of the input when there is none.
    add_text(html.substr(i, lt == std::string_view::npos ? std::string_view::npos : lt - i));
    if (lt == std::string_view::npos) break;
    if (html.substr(lt, 4) == "<!--") {
      // Reading resumes just past the closing "-->".
      i = html.find("-->", lt) + 3;
      continue;
    }
    std::size_t gt = html.find('>', lt);
    std::string_view tag = html.substr(lt + 1, gt - lt - 1);
    i = gt + 1;
    // A tag opening with '!' is the doctype: it goes lower-cased into the out parameter instead of
    // the node list, and a later one would overwrite it.
    if (tag.starts_with('!')) {
      doctype = lower(std::string(tag));
      continue;
    }
    if (tag.starts_with('/')) {
      nodes.push_back(end(lower(trim(tag.substr(1)))));
      continue;
    }
    // A self-closing slash is dropped, so such a tag reads as a plain start tag with no end node.
    if (tag.ends_with('/')) tag.remove_suffix(1);
    // The name runs to the first space, tab or newline, or is the whole tag when there are no
    // attributes.
    std::size_t name_end = tag.find_first_of(" \t\n");
    Node node = start(lower(std::string(tag.substr(0, name_end))));
    std::size_t p = name_end == std::string_view::npos ? tag.size() : name_end;
    while (p < tag.size()) {
      while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
      if (p >= tag.size()) break;
      // Attributes are read as name="value"; names are lower-cased and values kept exactly as
      // written.
      std::size_t eq = tag.find('=', p);
      std::string name = lower(trim(tag.substr(p, eq - p)));
      std::size_t open = tag.find('"', eq);
      std::size_t close = tag.find('"', open + 1);
      node.attributes[name] = std::string(tag.substr(open + 1, close - open - 1));
      p = close + 1;
    }
    nodes.push_back(node);
    // The style content is kept raw and untrimmed as one text node, and i stops at "</style>" so
    // the next pass reads it as an end tag.
    if (node.name == "style") {
      std::size_t close = html.find("</style>", i);
      nodes.push_back(text(std::string(html.substr(i, close - i))));
      i = close;
    }
  }
  return nodes;
}

// Trims and turns each whitespace run into one space: "a \n  b" becomes "a b".
std::string collapse_spaces(std::string_view s) {
  std::string out;
  for (char c : trim(s)) {
    bool space = std::isspace(static_cast<unsigned char>(c));
    if (space && (out.empty() || out.back() == ' ')) continue;
    out.push_back(space ? ' ' : c);
  }
  return out;
}

using Declarations = std::map<std::string, std::string>;
using Rule = std::pair<std::vector<std::string>, Declarations>;

// Splits the sheet into "selectors { declarations }" blocks; a declaration with no colon, such as
// the blank after a final ';', is skipped.
std::vector<Rule> read_style(std::string_view css) {
  std::vector<Rule> rules;
  std::size_t i = 0;
  while (true) {
    std::size_t open = css.find('{', i);
    if (open == std::string_view::npos) break;
    std::size_t close = css.find('}', open);
    Rule rule;
    std::string_view selectors = css.substr(i, open - i);
    std::size_t s = 0;
    // Using <= takes the selector after the last comma: "html, body" gives "html", then "body",
    // and s ends at size + 1.
    while (s <= selectors.size()) {
      std::size_t comma = std::min(selectors.find(',', s), selectors.size());
      rule.first.push_back(trim(selectors.substr(s, comma - s)));
      s = comma + 1;
    }
    std::string_view body = css.substr(open + 1, close - open - 1);
    std::size_t d = 0;
    while (d < body.size()) {
      std::size_t semi = std::min(body.find(';', d), body.size());
      std::string_view declaration = body.substr(d, semi - d);
      std::size_t colon = declaration.find(':');
      if (colon != std::string_view::npos) {
        rule.second[trim(declaration.substr(0, colon))] =
            collapse_spaces(declaration.substr(colon + 1));
      }
      d = semi + 1;
    }
    rules.push_back(rule);
    i = close + 1;
  }
  return rules;
}

class PlaceholderPage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The page is fetched through the provider from the embedded table, as it is served; the
    // fixture fails in SetUp when it is absent.
    auto bytes = AssetProvider(embedded_dist_assets()).get("/index.html");
    ASSERT_TRUE(bytes.has_value());
    page_.assign(bytes->begin(), bytes->end());
  }
  std::string page_;
};

TEST_F(PlaceholderPage, ElementsInOrder) {
  std::string doctype;
  std::vector<Node> nodes = read_document(page_, doctype);
  EXPECT_EQ(doctype, "!doctype html");
  // rfind at position 0 is a prefix test: the doctype must be the first thing in the page after
  // leading whitespace.
  EXPECT_EQ(trim(page_).rfind("<!doctype html>", 0), 0u) << "the doctype comes first";

  ASSERT_GE(nodes.size(), 9u);
  // Node 8 is the style element's raw text; it becomes a placeholder so this test compares
  // structure only, and TwoStyleRules compares the CSS.
  ASSERT_EQ(nodes[8].kind, Node::Text);
  std::string style = nodes[8].text;
  nodes[8].text = "(style)";

  // The meta elements have no end nodes, since they are written without closing tags.
  const std::vector<Node> expected = {
      start("html", {{"lang", "en"}}),
      start("head"),
      start("meta", {{"charset", "utf-8"}}),
      start("meta", {{"name", "viewport"}, {"content", "width=device-width, initial-scale=1"}}),
      start("title"),
      text("Tarnwell"),
      end("title"),
      start("style"),
      text("(style)"),
      end("style"),
      end("head"),
      start("body"),
      start("div", {{"class", "wrap"}}),
      text("Loading Tarnwell\xE2\x80\xA6"),
      end("div"),
      end("body"),
      end("html"),
  };
  EXPECT_EQ(nodes, expected);
}

TEST_F(PlaceholderPage, TwoStyleRules) {
  std::size_t open = page_.find("<style>");
  std::size_t close = page_.find("</style>");
  ASSERT_NE(open, std::string::npos);
  ASSERT_NE(close, std::string::npos);
  // The offset of 7 skips the "<style>" tag itself.
  std::vector<Rule> rules = read_style(std::string_view(page_).substr(open + 7, close - open - 7));
  const std::vector<Rule> expected = {
      {{"html", "body"},
       {{"margin", "0"},
        {"height", "100%"},
        {"background", "#0b0b0c"},
        {"color", "#e5e7eb"},
        {"font-family", "-apple-system, BlinkMacSystemFont, \"Segoe UI\", Roboto, sans-serif"}}},
      {{".wrap"},
       {{"height", "100%"},
        {"display", "flex"},
        {"align-items", "center"},
        {"justify-content", "center"}}},
  };
  EXPECT_EQ(rules, expected);
}

TEST_F(PlaceholderPage, EndsTheTextWithTheEllipsisCharacter) {
  // U+2026 as UTF-8, not three full stops.
  EXPECT_NE(page_.find("Loading Tarnwell\xE2\x80\xA6</div>"), std::string::npos);
  // The page may contain no run of three full stops anywhere.
  EXPECT_EQ(page_.find("..."), std::string::npos);
}

}  // namespace
}  // namespace tarnwell::assets
