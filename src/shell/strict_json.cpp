#include "shell/strict_json.h"

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace brimlo {
namespace {

// "line L, column C: " for the byte at offset (0-based) of text.
std::string PlaceOf(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1) + ": ";
}

// The library's message without its "[json.exception.parse_error.101]
// parse error at line L, column C: " lead: the place is told our way.
std::string BareMessage(std::string what) {
  if (what.starts_with("[") && what.find("] ") != std::string::npos) what.erase(0, what.find("] ") + 2);
  if (what.starts_with("parse error") && what.find(": ") != std::string::npos) what.erase(0, what.find(": ") + 2);
  return what;
}

// An input iterator over the text that leaves in *cursor how far the
// parser has read, so that an error found in a handler (a key given twice)
// has a place too.
class TrackingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackingIterator() = default;
  TrackingIterator(const char* at, const char** cursor) : at_(at), cursor_(cursor) {}
  reference operator*() const { return *at_; }
  TrackingIterator& operator++() {
    *cursor_ = ++at_;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const TrackingIterator& a, const TrackingIterator& b) { return a.at_ == b.at_; }

 private:
  const char* at_ = nullptr;
  const char** cursor_ = nullptr;
};

// Builds the document from the parser's events and stops at a key given
// twice in one object. Each open array or object collects its members in
// a scratch list kept for its depth and becomes a container of its exact
// size when it ends: one allocation a container. (Objects grown a key at a
// time make Wine's heap, which runs the Windows program's tests, many
// times slower on a document of a hundred thousand records.)
class Builder : public nlohmann::json_sax<Json> {
 public:
  Builder(Json& root, const ElementHandler& handler, std::string_view droppedSuffix)
      : root_(root), handler_(handler), droppedSuffix_(droppedSuffix) {}

  bool null() override { return Put(Json(nullptr)); }
  bool boolean(bool value) override { return Put(Json(value)); }
  bool number_integer(number_integer_t value) override { return Put(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return Put(Json(value)); }
  bool number_float(number_float_t value, const string_t& /*text*/) override { return Put(Json(value)); }
  bool string(string_t& value) override { return Put(Json(std::move(value))); }
  bool binary(binary_t& value) override { return Put(Json::binary(std::move(value))); }
  bool start_object(std::size_t /*elements*/) override { return Open(true); }
  bool key(string_t& name) override {
    if (droppedAt_ != 0) return true;  // within a member left out
    if (!droppedSuffix_.empty() && name.ends_with(droppedSuffix_)) {
      droppedAt_ = depth_;
      return true;
    }
    Frame& frame = frames_[depth_ - 1];
    // One by one: a record has tens of fields.
    for (const auto& member : frame.members) {
      if (member.first == name) {
        duplicate_ = std::move(name);
        return false;
      }
    }
    frame.key = std::move(name);
    return true;
  }
  bool end_object() override {
    Frame& frame = frames_[depth_ - 1];
    Json object = Json::object();
    auto& members = object.get_ref<Json::object_t&>();
    members.reserve(frame.members.size());
    for (auto& member : frame.members) members.emplace_back(std::move(member.first), std::move(member.second));
    frame.members.clear();
    --depth_;
    return Put(std::move(object));
  }
  bool start_array(std::size_t /*elements*/) override { return Open(false); }
  bool end_array() override {
    Frame& frame = frames_[depth_ - 1];
    Json array = Json::array();
    auto& items = array.get_ref<Json::array_t&>();
    items.reserve(frame.items.size());
    for (auto& item : frame.items) items.push_back(std::move(item));
    frame.items.clear();
    --depth_;
    return Put(std::move(array));
  }
  bool parse_error(std::size_t position, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& error) override {
    errorPosition_ = position;
    error_ = BareMessage(error.what());
    return false;
  }

  /// Set when a key came twice: the key.
  const std::optional<std::string>& Duplicate() const { return duplicate_; }
  /// Set on a syntax error: what the library says, and the 1-based index
  /// of the last byte it read.
  const std::string& Error() const { return error_; }
  std::size_t ErrorPosition() const { return errorPosition_; }

 private:
  struct Frame {
    bool isObject = false;
    std::string key;
    std::vector<std::pair<std::string, Json>> members;
    std::vector<Json> items;
    std::size_t handedOff = 0;  // elements given to the handler
  };

  bool Open(bool isObject) {
    if (depth_ == frames_.size()) frames_.emplace_back();
    frames_[depth_].isObject = isObject;
    frames_[depth_].handedOff = 0;
    ++depth_;
    return true;
  }
  bool Put(Json&& value) {
    if (droppedAt_ != 0 && depth_ >= droppedAt_) {
      // A value within the member left out, or (at its object's depth) the member's own value.
      if (depth_ == droppedAt_) droppedAt_ = 0;
      return true;
    }
    if (depth_ == 0) {
      root_ = std::move(value);
      return true;
    }
    Frame& frame = frames_[depth_ - 1];
    if (handler_ && depth_ == 2 && !frame.isObject && frames_[0].isObject) {
      handler_(frames_[0].key, frame.handedOff++, std::move(value));
      return true;
    }
    if (frame.isObject) {
      frame.members.emplace_back(std::move(frame.key), std::move(value));
    } else {
      frame.items.push_back(std::move(value));
    }
    return true;
  }

  Json& root_;
  const ElementHandler& handler_;
  std::string_view droppedSuffix_;
  std::size_t droppedAt_ = 0;  // the depth of the object whose member is left out; 0: none
  std::vector<Frame> frames_;  // [0, depth_) are open; the rest kept for their room
  std::size_t depth_ = 0;
  std::optional<std::string> duplicate_;
  std::string error_;
  std::size_t errorPosition_ = 0;
};

}  // namespace

StrictJson ParseStrictJson(std::string_view text, const ElementHandler& handler, std::string_view droppedSuffix) {
  Json root;
  Builder builder(root, handler, droppedSuffix);
  const bool parsed = Json::sax_parse(text.begin(), text.end(), &builder);
  StrictJson result;
  if (builder.Duplicate()) {
    // Read again, this time keeping track of how far the parser has come
    // (which costs it a good part of its speed): it stops just past the
    // key's closing quote.
    const char* cursor = text.data();
    Json again;
    const ElementHandler none;
    Builder tracked(again, none, droppedSuffix);
    const TrackingIterator first(text.data(), &cursor);
    const TrackingIterator last(text.data() + text.size(), &cursor);
    static_cast<void>(Json::sax_parse(first, last, &tracked));
    const auto read = static_cast<std::size_t>(cursor - text.data());
    result.error = PlaceOf(text, read == 0 ? 0 : read - 1) + "the key " + Json(*builder.Duplicate()).dump() +
                   " is given twice in one object";
  } else if (!parsed || !builder.Error().empty()) {
    const std::size_t position = builder.ErrorPosition();
    result.error = PlaceOf(text, position == 0 ? 0 : position - 1) + builder.Error();
  } else if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos) {
    // The parser takes a zero byte for the end of the text, so what follows
    // one after the document would go unread. (Within the document a zero
    // byte is an error already, in a string or out of one.)
    result.error = PlaceOf(text, zero) + "a zero byte after the document";
  } else {
    result.value = std::move(root);
  }
  return result;
}

}  // namespace brimlo
