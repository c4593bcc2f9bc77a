#pragma once
// The bytes a record's store writes, as a list of its own, for the tests
// that compare what reached the file with them.
#include <vector>

#include "savefile/character_record.h"
#include "savefile/item_record.h"

namespace brimlo::test {

inline std::vector<ByteSpan> SpansOf(RecordOffset anchor, const ItemRecord& item) {
  std::vector<ByteSpan> spans;
  ItemRecordSpans(anchor, item, spans);
  return spans;
}

inline std::vector<ByteSpan> SpansOf(RecordOffset anchor, const CharacterRecord& character) {
  std::vector<ByteSpan> spans;
  CharacterRecordSpans(anchor, character, spans);
  return spans;
}

}  // namespace brimlo::test
