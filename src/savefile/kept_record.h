#pragma once
// A record kept as loaded, and as edited once the user edits it, so that
// only a record the user changed is written back.
#include <memory>
#include <utility>

namespace brimlo {

/// The record as the file held it, and an edited copy made at the first
/// edit: a list of many records keeps one copy of each it was only shown.
template <typename Record>
class KeptRecord {
 public:
  explicit KeptRecord(Record record) : loaded_(std::move(record)) {}
  KeptRecord(const KeptRecord& other)
      : loaded_(other.loaded_), edited_(other.edited_ ? std::make_unique<Record>(*other.edited_) : nullptr) {}
  KeptRecord& operator=(const KeptRecord& other) {
    if (this != &other) *this = KeptRecord(other);
    return *this;
  }
  KeptRecord(KeptRecord&&) noexcept = default;
  KeptRecord& operator=(KeptRecord&&) noexcept = default;

  /// The record as loaded.
  const Record& Loaded() const { return loaded_; }
  /// The record as it stands: the edited copy, or the loaded one.
  const Record& Shown() const { return edited_ ? *edited_ : loaded_; }
  /// The record to edit: the edited copy, made from the loaded one first.
  Record& Edited() {
    if (!edited_) edited_ = std::make_unique<Record>(loaded_);
    return *edited_;
  }
  /// Drops an edited copy that holds the loaded record again.
  void Settle() {
    if (edited_ && *edited_ == loaded_) edited_.reset();
  }
  bool Changed() const { return edited_ && !(*edited_ == loaded_); }

 private:
  Record loaded_;
  std::unique_ptr<Record> edited_;
};

}  // namespace brimlo
