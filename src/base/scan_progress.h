#pragma once
// How far a scan of the save has come, told to whoever shows it: one type
// for the scans that report it and the screen that draws it.
#include <cstdint>
#include <functional>

namespace brimlo {

/// Told how far the scan has come: the last position examined that is a
/// multiple of 256. Called with 0 first, then now and then at the rate a
/// person can follow, and always last with the figure the scan ended on
/// (that of the last position examined); never when no position is examined.
/// Always called on the thread that runs the scan.
using ScanProgress = std::function<void(std::int32_t figure)>;

}  // namespace brimlo
