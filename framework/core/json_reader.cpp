#include "framework/core/json_reader.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tarnwell {
namespace {

using Json = nlohmann::json;

// Walks the text once, front to back, and counts the bytes the parser has taken, so that the
// handler knows where the parser stands (its events carry no position).
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* at, std::size_t* taken) : at_(at), taken_(taken) {}

  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    ++*taken_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_;
  std::size_t* taken_;
};

// Builds the value from the parser's events on an explicit stack of open containers, and shows
// every object key to the caller's rule before its value is read.
class ValueBuilder final : public Json::json_sax_t {
 public:
  ValueBuilder(std::string_view text, const JsonReadOptions& options, const std::size_t& taken)
      : text_(text), options_(options), taken_(taken) {}

  bool null() override { return add(Json(nullptr)); }
  bool boolean(bool value) override { return add(Json(value)); }
  bool number_integer(number_integer_t value) override { return add(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return add(Json(value)); }
  bool number_float(number_float_t value, const string_t& /*text*/) override {
    return add(Json(value));
  }
  bool string(string_t& value) override { return add(Json(std::move(value))); }
  bool binary(binary_t& value) override { return add(Json::binary(std::move(value))); }

  bool start_object(std::size_t /*count*/) override { return open(Json::object()); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t /*count*/) override { return open(Json::array()); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    Open& object = open_.back();
    // A key joins the object only with its value, and a second copy cannot come before that.
    const bool repeated = object.value.contains(name);
    const JsonKey seen{path_, name, repeated, taken_};
    Status verdict = options_.on_key ? options_.on_key(seen) : refuse_repeated(seen);
    if (!verdict.ok()) return stop(verdict.error());
    object.key = std::move(name);
    return true;
  }

  bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                   const Json::exception& error) override {
    return stop(Error(error.what()));
  }

  Result<Json> take() {
    if (error_) return *std::move(error_);
    return std::move(root_);
  }

 private:
  struct Open {
    Json value;       // an object or an array
    std::string key;  // in an object, the key whose value comes next
  };

  Status refuse_repeated(const JsonKey& key) const {
    if (!key.repeated) return {};
    return fail("duplicate key " + Json(std::string(key.name)).dump() + " at " +
                json_text_place(text_, key.offset));
  }

  bool add(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
    } else if (Open& parent = open_.back(); parent.value.is_array()) {
      parent.value.push_back(std::move(value));
    } else {
      parent.value[parent.key] = std::move(value);  // a repeated key keeps its last copy
    }
    return true;
  }

  bool open(Json container) {
    if (options_.max_depth && open_.size() >= *options_.max_depth) {
      return stop(fail("nested too deeply: more than " + std::to_string(*options_.max_depth) +
                       " levels at " + json_text_place(text_, taken_)));
    }
    if (!open_.empty()) {
      const Open& parent = open_.back();
      path_.push_back(parent.value.is_array() ? JsonStep(parent.value.size()) : parent.key);
    }
    open_.push_back(Open{std::move(container), {}});
    return true;
  }

  bool close() {
    Json done = std::move(open_.back().value);
    open_.pop_back();
    if (!path_.empty()) path_.pop_back();
    return add(std::move(done));
  }

  bool stop(Error error) {
    if (!error_) error_ = std::move(error);
    return false;
  }

  std::string_view text_;
  const JsonReadOptions& options_;
  const std::size_t& taken_;
  std::vector<Open> open_;
  JsonPath path_;  // the steps to the innermost open container
  Json root_;
  std::optional<Error> error_;
};

}  // namespace

std::string json_text_place(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, offset);
  const auto lines = std::ranges::count(before, '\n');
  const std::size_t line_start =
      before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  return "line " + std::to_string(lines + 1) + ", column " +
         std::to_string(before.size() - line_start);
}

Result<Json> read_json(std::string_view text, const JsonReadOptions& options) {
  std::size_t taken = 0;
  ValueBuilder builder(text, options, taken);
  const char* begin = text.data();
  const char* end = begin + text.size();
  const bool ok = Json::sax_parse(CountingIterator(begin, &taken), CountingIterator(end, &taken),
                                  &builder, Json::input_format_t::json, /*strict=*/true);
  Result<Json> read = builder.take();
  if (!ok && read.ok()) return fail("invalid JSON");  // the parser stopped without saying why
  return read;
}

bool JsonDocument::has_duplicate(const JsonPath& object, std::string_view key) const {
  return std::ranges::any_of(
      duplicates, [&](const DuplicateKey& d) { return d.key == key && d.object == object; });
}

Result<JsonDocument> read_json_document(std::string_view text) {
  JsonDocument document;
  JsonReadOptions options;
  options.on_key = [&document](const JsonKey& key) -> Status {
    if (key.repeated) document.duplicates.push_back({key.object, std::string(key.name)});
    return {};
  };
  auto value = read_json(text, options);
  if (!value) return value.error();
  document.value = std::move(value).value();
  return document;
}

}  // namespace tarnwell
