#include "savefile/record_search.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace brimlo {

bool TextEndFinder::EndsInFile(RecordOffset at) {
  if (knownZero_ >= at) return true;
  if (noZeroFrom_ >= 0 && at >= noZeroFrom_) return false;
  std::array<std::uint8_t, 4096> block;
  for (RecordOffset from = at; from < file_.Size();) {
    const std::int32_t got =
        file_.ReadBlock(from, block.data(), std::min<std::int32_t>(block.size(), file_.Size() - from));
    if (got <= 0) break;
    if (const void* zero = std::memchr(block.data(), 0, static_cast<std::size_t>(got))) {
      knownZero_ = from + static_cast<RecordOffset>(static_cast<const std::uint8_t*>(zero) - block.data());
      return true;
    }
    from += got;
  }
  noZeroFrom_ = at;
  return false;
}

}  // namespace brimlo
