#include "savefile/record_search.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace brimlo {

bool TextEndFinder::EndsInFile(RecordOffset at) {
  if (knownZero_ >= at) return true;
  if (noZeroFrom_ >= 0 && at >= noZeroFrom_) return false;
  for (RecordOffset from = at; from < file_.Size();) {
    // A hit's zero mostly lies a few bytes after it: the block read for one
    // question answers the next ones too.
    if (from < blockStart_ || from >= blockStart_ + blockLength_) {
      blockStart_ = from;
      const auto blockSize = static_cast<std::int32_t>(block_.size());
      blockLength_ = file_.ReadBlock(from, block_.data(), std::min(blockSize, file_.Size() - from));
      if (blockLength_ <= 0) break;
    }
    const std::uint8_t* start = block_.data() + (from - blockStart_);
    const auto left = static_cast<std::size_t>(blockStart_ + blockLength_ - from);
    if (const void* zero = std::memchr(start, 0, left)) {
      knownZero_ = from + static_cast<RecordOffset>(static_cast<const std::uint8_t*>(zero) - start);
      return true;
    }
    from = blockStart_ + blockLength_;
  }
  noZeroFrom_ = at;
  return false;
}

}  // namespace brimlo
