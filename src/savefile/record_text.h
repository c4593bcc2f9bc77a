#pragma once
// RecordText: a record's text kept in the record itself when it is short,
// as nearly every name in a save is, so a list of a hundred thousand items
// makes no heap block per name.
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace brimlo {

/// A text of up to kInlineLength characters lies in the object's own 24
/// bytes; a longer one (a name whose field has no zero byte runs on, up to
/// 255 characters) in a heap block of its own.
class RecordText {
 public:
  static constexpr std::size_t kInlineLength = 23;

  RecordText() noexcept { bytes_[kTag] = 0; }
  RecordText(std::string_view text) { Place(text); }                    // NOLINT: a text converts
  RecordText(const char* text) : RecordText(std::string_view(text)) {}  // NOLINT
  RecordText(const std::string& text) : RecordText(std::string_view(text)) {}  // NOLINT
  RecordText(const RecordText& other) : RecordText(other.view()) {}
  RecordText(RecordText&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.bytes_[kTag] = 0;
  }
  ~RecordText() { Release(); }

  RecordText& operator=(const RecordText& other) { return *this = other.view(); }
  RecordText& operator=(RecordText&& other) noexcept {
    if (this != &other) {
      Release();
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
      other.bytes_[kTag] = 0;
    }
    return *this;
  }
  RecordText& operator=(std::string_view text) {
    if (text.data() == data()) return *this;
    RecordText replacement(text);  // text may lie in this one's block
    return *this = std::move(replacement);
  }
  RecordText& operator=(const char* text) { return *this = std::string_view(text); }
  RecordText& operator=(const std::string& text) { return *this = std::string_view(text); }

  const char* data() const noexcept { return IsLong() ? LongData() : bytes_; }
  std::size_t size() const noexcept { return IsLong() ? LongSize() : static_cast<unsigned char>(bytes_[kTag]); }
  bool empty() const noexcept { return size() == 0; }
  char operator[](std::size_t i) const noexcept { return data()[i]; }
  std::string_view view() const noexcept { return {data(), size()}; }
  operator std::string_view() const noexcept { return view(); }  // NOLINT: reads as a text
  std::string str() const { return std::string(view()); }

  friend bool operator==(const RecordText& a, const RecordText& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const RecordText& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const RecordText& a, const char* b) noexcept { return a.view() == std::string_view(b); }
  friend bool operator==(const RecordText& a, const std::string& b) noexcept { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& out, const RecordText& text) { return out << text.view(); }

 private:
  // Short: bytes_[0, size) hold the characters, bytes_[kTag] the size.
  // Long: bytes_[0, 8) hold the block's address, bytes_[8, 12) the size,
  // and bytes_[kTag] is kLongTag.
  static constexpr std::size_t kTag = 23;
  static constexpr char kLongTag = static_cast<char>(0xFF);

  bool IsLong() const noexcept { return bytes_[kTag] == kLongTag; }
  char* LongData() const noexcept {
    char* block;
    std::memcpy(&block, bytes_, sizeof block);
    return block;
  }
  std::size_t LongSize() const noexcept {
    std::uint32_t size;
    std::memcpy(&size, bytes_ + 8, sizeof size);
    return size;
  }
  void Place(std::string_view text) {
    if (text.size() <= kInlineLength) {
      if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());  // an empty view may have no address
      bytes_[kTag] = static_cast<char>(text.size());
      return;
    }
    char* block = new char[text.size()];
    std::memcpy(block, text.data(), text.size());
    const auto size = static_cast<std::uint32_t>(text.size());
    std::memcpy(bytes_, &block, sizeof block);
    std::memcpy(bytes_ + 8, &size, sizeof size);
    bytes_[kTag] = kLongTag;
  }
  void Release() noexcept {
    if (IsLong()) delete[] LongData();
    bytes_[kTag] = 0;
  }

  char bytes_[24];
};

static_assert(sizeof(RecordText) == 24);

}  // namespace brimlo
