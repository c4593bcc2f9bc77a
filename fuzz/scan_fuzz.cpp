// libFuzzer target for the record scans: every kernel on the input's bytes
// in memory, and the threaded scan of them as a file, each against a
// byte-by-byte test written here. Any difference traps.
//
// The input: a 10-byte header that chooses how to scan, then the bytes.
//   0  pattern: bits 0-1 player, items, monsters, or two triggers from
//      bytes 6 and 7; bit 2 an end margin of 24 + byte 5 in place of the
//      pattern's own (small inputs then reach the bound); bits 3-7 the hit
//      that stops the file scan (0: none)
//   1  threads 1 to 4 (bits 0-1), the file scan's kernel (bits 2-3)
//   2-3 block size: 1 + byte 2 % 200, or 1 + both bytes % 8192 when bit 7
//      of byte 3 is set
//   4  blocks per range, 1 to 4
//   5  the small end margin, less 24
//   6-7 the triggers of the pattern of two
//   8  the kernels' run: its start in its buffer (bits 0-5), and what the
//      bytes past it hold (bits 6-7: zeros, links of trigger and three
//      zeros, 0xFF, the input's first bytes)
//   9  how many positions the kernels' second run leaves out at its end
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "savefile/record_scan.h"
#include "savefile/save_file.h"
#include "scan_for_records.h"

namespace {

using brimlo::RecordOffset;
using brimlo::RecordPattern;

constexpr std::size_t kHeaderLength = 10;
constexpr std::size_t kPatternLength = 24;

#define CHECK(condition)              \
  do {                                \
    if (!(condition)) __builtin_trap(); \
  } while (0)

bool IsPrintable(std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }

// The pattern at p, byte by byte: a trigger, three zeros, a printable byte,
// nineteen bytes printable or zero.
bool MatchesAt(const RecordPattern& pattern, const std::uint8_t* p) {
  bool trigger = p[0] == pattern.triggers[0] || (pattern.triggerCount == 2 && p[0] == pattern.triggers[1]);
  if (!trigger || p[1] != 0 || p[2] != 0 || p[3] != 0 || !IsPrintable(p[4])) return false;
  for (std::size_t i = 5; i < kPatternLength; ++i) {
    if (p[i] != 0 && !IsPrintable(p[i])) return false;
  }
  return true;
}

// The file the scans read, in a directory of its own, removed at exit.
struct ScratchFile {
  std::string directory;
  std::string path;
  ScratchFile() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/brimlo-scan-fuzz-XXXXXX";
    CHECK(mkdtemp(pattern.data()) != nullptr);
    directory = pattern;
    path = directory + "/SAVETREE.DAT";
  }
  ~ScratchFile() {
    unlink(path.c_str());
    rmdir(directory.c_str());
  }
  void Write(const std::uint8_t* bytes, std::size_t size) const {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    CHECK(fd >= 0);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = write(fd, bytes + done, size - done);
      CHECK(n > 0);
      done += static_cast<std::size_t>(n);
    }
    CHECK(close(fd) == 0);
  }
};

// Every kernel on positions [0, count) of the bytes, placed `start` bytes
// into a buffer that ends kKernelOverread bytes after the last position
// (the address sanitizer guards what lies past it), with `tail` after the
// bytes given.
void CheckKernels(const RecordPattern& pattern, const std::uint8_t* bytes, std::size_t size, std::size_t count,
                  std::size_t start, std::uint8_t tailKind) {
  std::vector<std::uint8_t> buffer(start + count + brimlo::kKernelOverread);
  std::uint8_t* const base = buffer.data() + start;
  const std::size_t copied = std::min(size, buffer.size() - start);
  std::memcpy(base, bytes, copied);
  for (std::size_t i = start + copied, k = 0; i < buffer.size(); ++i, ++k) {
    switch (tailKind) {
      case 0: buffer[i] = 0; break;
      case 1: buffer[i] = k % 4 == 0 ? pattern.triggers[0] : 0; break;
      case 2: buffer[i] = 0xFF; break;
      default: buffer[i] = bytes[k % size]; break;
    }
  }
  std::vector<std::uint32_t> expected;
  for (std::size_t p = 0; p < count; ++p) {
    if (MatchesAt(pattern, base + p)) expected.push_back(static_cast<std::uint32_t>(p));
  }
  for (brimlo::ScanKernel kernel : brimlo::AvailableScanKernels()) {
    std::vector<std::uint32_t> out(count / 4 + 1);
    const std::size_t found = brimlo::FindPatternPositions(kernel, pattern, base, count, out.data());
    CHECK(found == expected.size());
    CHECK(std::equal(expected.begin(), expected.end(), out.begin()));
  }
}

// The scan of the bytes as a file against the byte-by-byte test up to its
// bound: the hits (up to the one that stops it), what it returns, and its
// progress figures.
void CheckFileScan(const ScratchFile& scratch, const RecordPattern& pattern, const std::uint8_t* bytes,
                   std::size_t size, const brimlo::ScanOptions& options, std::size_t stopAt) {
  const auto bound = static_cast<RecordOffset>(size) - pattern.endMargin;
  std::vector<RecordOffset> expected;
  for (RecordOffset p = 0; p <= bound && bound > 0; ++p) {
    if (MatchesAt(pattern, bytes + p)) expected.push_back(p);
  }
  RecordOffset expectedLast = bound > 0 ? bound : -1;
  if (stopAt > 0 && stopAt <= expected.size()) {
    expected.resize(stopAt);
    expectedLast = expected.back();
  }

  scratch.Write(bytes, size);
  std::vector<RecordOffset> found;
  std::vector<RecordOffset> figures;
  RecordOffset last = -2;
  try {
    brimlo::SaveFile file{brimlo::SystemHost()};
    file.Open(scratch.path);
    last = brimlo::ScanForRecords(
        file, pattern,
        [&](RecordOffset trigger, std::uint8_t triggerByte) {
          CHECK(triggerByte == bytes[trigger]);
          found.push_back(trigger);
          return found.size() == stopAt;
        },
        [&](RecordOffset figure) { figures.push_back(figure); }, options);
    file.Close();
  } catch (const brimlo::RuntimeError&) {
    CHECK(false);  // nothing shrank the file
  }
  CHECK(last == expectedLast);
  CHECK(found == expected);
  if (last < 0) {
    CHECK(figures.empty());
    return;
  }
  CHECK(figures.size() >= 2 && figures.front() == 0 && figures.back() == brimlo::ProgressFigure(last));
  for (std::size_t i = 1; i < figures.size(); ++i) CHECK(figures[i] % 256 == 0 && figures[i] >= figures[i - 1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFile scratch;
  if (size < kHeaderLength) return 0;
  const std::uint8_t* const header = data;
  const std::uint8_t* const bytes = data + kHeaderLength;
  const std::size_t length = size - kHeaderLength;

  static constexpr RecordPattern kNamed[] = {brimlo::kPlayerPattern, brimlo::kItemPattern, brimlo::kMonsterPattern};
  RecordPattern pattern = (header[0] & 3) < 3 ? kNamed[header[0] & 3] : RecordPattern{{header[6], header[7]}, 2, 0};
  if ((header[0] & 3) == 3 || (header[0] & 4) != 0) pattern.endMargin = 24 + header[5];

  if (length >= kPatternLength) {
    const std::size_t count = length - (kPatternLength - 1);
    const std::size_t start = header[8] & 63;
    const std::uint8_t tail = header[8] >> 6;
    CheckKernels(pattern, bytes, length, count, start, tail);
    CheckKernels(pattern, bytes, length, count - std::min<std::size_t>(header[9], count), start, tail);
  }

  const std::vector<brimlo::ScanKernel>& kernels = brimlo::AvailableScanKernels();
  brimlo::ScanOptions options;
  options.threads = 1 + (header[1] & 3);
  options.kernel = kernels[((header[1] >> 2) & 3) % kernels.size()];
  options.blockSize = (header[3] & 0x80) != 0 ? 1 + (header[2] | (header[3] << 8)) % 8192 : 1 + header[2] % 200;
  options.blocksPerRange = 1 + header[4] % 4;
  CheckFileScan(scratch, pattern, bytes, length, options, header[0] >> 3);
  return 0;
}
