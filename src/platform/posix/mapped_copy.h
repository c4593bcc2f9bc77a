#pragma once
// The copy between a shared mapping of a file and memory that the host's
// batches of many reads or writes make.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "savefile/host.h"

namespace brimlo {

enum class Direction { kRead, kWrite };

/// Copies each span between its bytes and the mapping of the file from
/// mapStart on (into the file for kWrite), first to last. A fault under the
/// mapping (the file was cut shorter than a span, or the disk failed) stops
/// the copy instead of ending the program: returns the index of the span it
/// stopped in, else count.
std::size_t CopyMapped(std::uint8_t* mapping, off_t mapStart, const FileSpan* spans, std::size_t count,
                       Direction direction);

}  // namespace brimlo
