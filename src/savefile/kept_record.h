#pragma once
// A record kept twice, as loaded and as edited, so that only a record the
// user changed is written back.
#include <utility>

namespace brimlo {

/// The screens change `edited`; `loaded` stays as the file held it.
template <typename Record>
struct KeptRecord {
  Record loaded;
  Record edited;

  explicit KeptRecord(Record record) : loaded(record), edited(std::move(record)) {}
  bool Changed() const { return !(edited == loaded); }
};

}  // namespace brimlo
