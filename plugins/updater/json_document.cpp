/*
 * Parses JSON text into an nlohmann value and records every key that repeats within one object.
 * DuplicateTrackingSax passes each parser event to nlohmann's DOM builder, which fills the
 * document's value. Alongside, it keeps a stack of open containers: an object frame holds the keys
 * seen so far and the current key, and an array frame holds the index of the element being read.
 * parse_json_document runs the parser once and moves the recorded duplicates into the document,
 * where has_duplicate matches them by exact path and key.
 */
#include "plugins/updater/json_document.h"

#include <set>
#include <utility>

namespace tarnwell::updater {

namespace {

using json = nlohmann::json;

// Builds the value through nlohmann's own DOM builder and watches the keys on the way.
class DuplicateTrackingSax final : public nlohmann::json_sax<json> {
 public:
  // With exceptions off, a syntax error arrives through parse_error and a false result rather than
  // a throw.
  explicit DuplicateTrackingSax(json& root) : dom_(root, /*allow_exceptions=*/false) {}

  bool null() override { return value_done() && dom_.null(); }
  bool boolean(bool v) override { return value_done() && dom_.boolean(v); }
  bool number_integer(number_integer_t v) override {
    return value_done() && dom_.number_integer(v);
  }
  bool number_unsigned(number_unsigned_t v) override {
    return value_done() && dom_.number_unsigned(v);
  }
  bool number_float(number_float_t v, const string_t& s) override {
    return value_done() && dom_.number_float(v, s);
  }
  bool string(string_t& v) override { return value_done() && dom_.string(v); }
  bool binary(binary_t& v) override { return value_done() && dom_.binary(v); }

  bool start_object(std::size_t n) override {
    enter_container(true);
    return dom_.start_object(n);
  }
  bool key(string_t& k) override {
    Frame& frame = frames_.back();
    // A key seen a third time is recorded again, so a key given n times yields n - 1 entries.
    if (!frame.keys.insert(k).second) duplicates_.push_back({path(), k});
    frame.current = k;
    return dom_.key(k);
  }
  bool end_object() override {
    // The frame is popped before value_done so that the finished object counts as one element of
    // an enclosing array; for [{}, {}] the outer index moves from 0 to 1 here.
    leave_container();
    return value_done() && dom_.end_object();
  }
  bool start_array(std::size_t n) override {
    enter_container(false);
    return dom_.start_array(n);
  }
  bool end_array() override {
    leave_container();
    return value_done() && dom_.end_array();
  }

  bool parse_error(std::size_t position, const std::string& last_token,
                   const nlohmann::detail::exception& ex) override {
    error_ = ex.what();
    return dom_.parse_error(position, last_token, ex);
  }

  const std::string& error() const { return error_; }
  std::vector<DuplicateKey> take_duplicates() { return std::move(duplicates_); }

 private:
  struct Frame {
    bool is_object = false;
    std::set<std::string> keys;
    std::string current;    // the key whose value is being read
    std::size_t index = 0;  // the array element being read
  };

  // The path of the innermost open container.
  std::vector<std::string> path() const {
    std::vector<std::string> out;
    // The last frame is the object that holds the key and is left out; for [{"a":1,"a":2}] the
    // array frame gives "0", and the path is ["0"].
    for (std::size_t i = 0; i + 1 < frames_.size(); ++i) {
      out.push_back(frames_[i].is_object ? frames_[i].current : std::to_string(frames_[i].index));
    }
    return out;
  }

  void enter_container(bool is_object) { frames_.push_back(Frame{is_object, {}, {}, 0}); }
  void leave_container() { frames_.pop_back(); }

  // A complete value inside an array moves the array to its next element.
  bool value_done() {
    // Scalars and finished containers both call this, so the index counts whole elements; the
    // start of a nested container does not advance it.
    if (!frames_.empty() && !frames_.back().is_object) ++frames_.back().index;
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  std::vector<Frame> frames_;
  std::vector<DuplicateKey> duplicates_;
  std::string error_;
};

}  // namespace

bool JsonDocument::has_duplicate(const std::vector<std::string>& path, std::string_view key) const {
  for (const DuplicateKey& d : duplicates) {
    if (d.key == key && d.path == path) return true;
  }
  return false;
}

JsonDocument json_document(nlohmann::json value) { return JsonDocument{std::move(value), {}}; }

Result<JsonDocument> parse_json_document(std::string_view text) {
  JsonDocument doc;
  DuplicateTrackingSax sax(doc.value);
  bool ok = json::sax_parse(text.begin(), text.end(), &sax, json::input_format_t::json,
                            /*strict=*/true);
  if (!ok) {
    if (sax.error().empty()) return fail("invalid JSON");
    return fail(sax.error());
  }
  doc.duplicates = sax.take_duplicates();
  return doc;
}

}  // namespace tarnwell::updater
