// Drives the save file's byte channel with a run of seeks, reads, writes,
// block reads, write-outs and reopenings decoded from the input, against a
// plain vector that holds the file as the channel's header describes it:
// little-endian numbers, texts read from their first byte to a zero, writes
// past the end extending with zeros, reads past the end failing with code
// 100. Every value read, every error, the position and the size are checked
// after each step, and the file on the disk equals the vector after each
// write-out and at the end.
//
// Input: the file's starting size and fill, its first bytes, then one
// operation after another (at most kMaxOperations) until the input runs out.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "fuzz_support.h"
#include "savefile/save_file.h"

namespace {

using brimlo::RecordOffset;
using brimlo::RuntimeError;
using brimlo::fuzz::MakeScratchFile;
using brimlo::fuzz::ReadWholeFile;
using brimlo::fuzz::Require;
using brimlo::fuzz::Violation;
using brimlo::fuzz::WriteWholeFile;
using brimlo::SaveFile;

constexpr int kMaxOperations = 200;
constexpr RecordOffset kLargestStart = 140000;   // a file over two windows
constexpr RecordOffset kFarthestPosition = 300000;
// The bytes compared with the disk per input beyond the final check, so a
// run stays fast.
constexpr std::size_t kDiskCompareBudget = 1 << 20;

// One file for the whole process, rewritten for every input.
const std::string& ChannelPath() {
  static const std::string path = MakeScratchFile("brimlo_byte_channel_fuzz");
  return path;
}

// The file as the channel must see it, and its position.
struct Model {
  std::vector<std::uint8_t> bytes;
  RecordOffset position = 0;
  bool buffered = false;  // written since the bytes last had to reach the disk

  RecordOffset Size() const { return static_cast<RecordOffset>(bytes.size()); }
  void Write(const std::vector<std::uint8_t>& data) {
    if (data.empty()) return;  // writing nothing extends nothing
    const std::size_t end = static_cast<std::size_t>(position) + data.size();
    if (bytes.size() < end) bytes.resize(end, 0);
    std::copy(data.begin(), data.end(), bytes.begin() + position);
    position += static_cast<RecordOffset>(data.size());
    buffered = true;
  }
};

// Runs one step that must fail past the end: code 100, reported at the
// position it stopped at.
template <typename Step>
void ExpectPastEnd(Step step, RecordOffset at) {
  try {
    step();
  } catch (const RuntimeError& error) {
    Require(error.code == brimlo::kReadPastEnd);
    const std::string tail = "\", byte " + std::to_string(at);
    Require(error.place.size() >= tail.size() &&
            error.place.compare(error.place.size() - tail.size(), tail.size(), tail) == 0);
    return;
  }
  Violation();
}

// A position where the channel's behaviour changes: near the current one,
// near the end, near a window's edge or an aligned block, or anywhere.
RecordOffset PickPosition(FuzzedDataProvider& input, const Model& model) {
  switch (input.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: return std::max(0, model.position + input.ConsumeIntegralInRange<RecordOffset>(-8, 8));
    case 1: return std::max(0, model.Size() + input.ConsumeIntegralInRange<RecordOffset>(-8, 8));
    case 2:
      return std::max(0, input.ConsumeIntegralInRange<RecordOffset>(0, 4) * brimlo::kSaveWindowSize +
                             input.ConsumeIntegralInRange<RecordOffset>(-2048, 600));
    case 3:
      return std::max(0, input.ConsumeIntegralInRange<RecordOffset>(0, 600) * brimlo::kSaveWindowAlignment +
                             input.ConsumeIntegralInRange<RecordOffset>(-4, 4));
    default: return input.ConsumeIntegralInRange<RecordOffset>(0, kFarthestPosition);
  }
}

std::vector<std::uint8_t> LittleEndian(std::uint32_t value, int count) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return bytes;
}

void RequireDiskEquals(const std::string& path, const Model& model) {
  Require(ReadWholeFile(path) == model.bytes);
}

// A read of count bytes (1, 2 or 4) as a number, checked against the model.
template <typename Read>
void CheckNumberRead(Model& model, int count, Read read) {
  const RecordOffset at = model.position;
  if (static_cast<std::int64_t>(at) + count <= model.Size()) {
    std::uint32_t expected = 0;
    for (int i = 0; i < count; ++i) expected |= std::uint32_t{model.bytes[at + i]} << (8 * i);
    Require(static_cast<std::uint32_t>(read()) == expected);
    model.position += count;
  } else {
    // It reads the bytes up to the end, then fails there.
    model.position = std::max(at, model.Size());
    ExpectPastEnd(read, model.position);
  }
}

void CheckTextRead(SaveFile& file, Model& model) {
  const RecordOffset at = model.position;
  if (at >= model.Size()) {
    ExpectPastEnd([&] { file.ReadText(); }, at);
    return;
  }
  const auto zero = std::find(model.bytes.begin() + at + 1, model.bytes.end(), 0);
  if (zero == model.bytes.end()) {
    model.position = model.Size();
    ExpectPastEnd([&] { file.ReadText(); }, model.position);
    return;
  }
  const auto length = std::min<std::ptrdiff_t>(zero - (model.bytes.begin() + at), 255);
  const std::string expected(model.bytes.begin() + at, model.bytes.begin() + at + length);
  Require(file.ReadText() == expected);
  model.position = static_cast<RecordOffset>(zero - model.bytes.begin()) + 1;
}

// Reads count bytes from position through ReadBlock (which writes out what
// is buffered first) or ReadShared (which reads the disk as it is, so only
// while nothing is buffered).
void CheckBlockRead(SaveFile& file, Model& model, RecordOffset position, std::int32_t count, bool shared) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(count) + 16, 0xA5);
  const std::int32_t got = shared ? file.ReadShared(position, out.data(), count)
                                  : file.ReadBlock(position, out.data(), count);
  if (!shared) model.buffered = false;
  const std::int32_t expected = std::clamp<std::int64_t>(std::int64_t{model.Size()} - position, 0, count);
  Require(got == expected);
  Require(got == 0 || std::memcmp(out.data(), model.bytes.data() + position, static_cast<std::size_t>(got)) == 0);
  // Nothing past what it says it copied.
  static const std::vector<std::uint8_t> untouched(16, 0xA5);
  const std::size_t after = std::min<std::size_t>(out.size() - static_cast<std::size_t>(got), untouched.size());
  Require(std::memcmp(out.data() + got, untouched.data(), after) == 0);
}

void RunOperations(FuzzedDataProvider& input, SaveFile& file, Model& model, const std::string& path) {
  std::size_t compareBudget = kDiskCompareBudget;
  const auto compareDisk = [&] {
    if (model.bytes.size() > compareBudget) return;
    compareBudget -= model.bytes.size();
    RequireDiskEquals(path, model);
  };
  for (int step = 0; step < kMaxOperations && input.remaining_bytes() > 0; ++step) {
    switch (input.ConsumeIntegralInRange<int>(0, 15)) {
      case 0:
      case 1: {
        const RecordOffset position = PickPosition(input, model);
        file.Seek(position);
        model.position = position;
        break;
      }
      case 2: {
        const RecordOffset before = model.position;
        const RecordOffset negative = input.ConsumeIntegralInRange<RecordOffset>(-70000, -1);
        ExpectPastEnd([&] { file.Seek(negative); }, negative);
        Require(file.Position() == before);
        break;
      }
      case 3: CheckNumberRead(model, 1, [&] { return file.ReadByte(); }); break;
      case 4: CheckNumberRead(model, 2, [&] { return file.ReadWord(); }); break;
      case 5: CheckNumberRead(model, 4, [&] { return file.ReadLong(); }); break;
      case 6: CheckTextRead(file, model); break;
      case 7: {
        const auto value = input.ConsumeIntegral<std::uint8_t>();
        file.WriteByte(value);
        model.Write(LittleEndian(value, 1));
        break;
      }
      case 8: {
        const auto value = input.ConsumeIntegral<std::uint16_t>();
        file.WriteWord(value);
        model.Write(LittleEndian(value, 2));
        break;
      }
      case 9: {
        const auto value = input.ConsumeIntegral<std::int32_t>();
        file.WriteLong(value);
        model.Write(LittleEndian(static_cast<std::uint32_t>(value), 4));
        break;
      }
      case 10: {
        // The text, then zeros to width + 1 bytes in all; a longer text whole.
        const int width = input.ConsumeIntegralInRange<int>(-1, 300);
        const std::string text = input.ConsumeRandomLengthString(300);
        file.WriteText(text, width);
        std::vector<std::uint8_t> written(text.begin(), text.end());
        if (static_cast<int>(written.size()) < width + 1) written.resize(static_cast<std::size_t>(width) + 1, 0);
        model.Write(written);
        break;
      }
      case 11:
      case 12: {
        const RecordOffset position = PickPosition(input, model);
        const std::int32_t count = input.ConsumeBool() ? input.ConsumeIntegralInRange<std::int32_t>(0, 600)
                                                       : input.ConsumeIntegralInRange<std::int32_t>(0, 70000);
        CheckBlockRead(file, model, position, count, !model.buffered && input.ConsumeBool());
        break;
      }
      case 13:
        file.WriteBuffered();
        model.buffered = false;
        compareDisk();
        break;
      case 14:
        // Identity writes out what is buffered first and sees the size with it.
        Require(file.Identity("Open").size == model.Size());
        model.buffered = false;
        break;
      default:
        // Close writes everything; a reopened channel starts at 0 with the
        // file as it was left.
        if (!model.buffered && input.ConsumeBool()) {
          file.Discard();
        } else {
          file.Close();
        }
        model.buffered = false;
        Require(!file.IsOpen());
        compareDisk();
        file.Open(path);
        model.position = 0;
        break;
    }
    Require(file.Position() == model.position);
    Require(file.Size() == model.Size());
    Require(file.AtEnd() == (model.position >= model.Size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string& path = ChannelPath();

  // The starting file: a size, a fill byte with zeros among it (so texts end
  // now near, now far), and its first bytes from the input.
  Model model;
  const RecordOffset startSize = input.ConsumeBool() ? input.ConsumeIntegralInRange<RecordOffset>(0, 2048)
                                                     : input.ConsumeIntegralInRange<RecordOffset>(0, kLargestStart);
  const auto fill = input.ConsumeIntegral<std::uint8_t>();
  const int zeroEvery = input.ConsumeIntegralInRange<int>(1, 4096);
  model.bytes.assign(static_cast<std::size_t>(startSize), fill);
  for (RecordOffset i = zeroEvery - 1; i < startSize; i += zeroEvery) model.bytes[i] = 0;
  const std::vector<std::uint8_t> head = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<int>(0, 64));
  std::copy_n(head.begin(), std::min<std::size_t>(head.size(), model.bytes.size()), model.bytes.begin());
  WriteWholeFile(path, model.bytes);

  SaveFile file{brimlo::SystemHost()};
  file.Open(path);
  Require(file.Size() == model.Size() && file.Position() == 0);
  try {
    RunOperations(input, file, model, path);
  } catch (const RuntimeError&) {
    Violation();  // every failure the model expects is caught where it happens
  }
  file.Close();
  RequireDiskEquals(path, model);
  return 0;
}
