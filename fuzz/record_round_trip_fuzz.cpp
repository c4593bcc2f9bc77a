// Loads a character or item record from arbitrary bytes at an anchor, both
// through the byte channel and from the bytes in memory, stores it back and
// stores changed fields, and checks:
//   - the load from the file fails (code 100) exactly when the record runs
//     past the file, and the load from memory gives the same record, or
//     nothing exactly when the bytes it holds do not cover the record;
//   - a store leaves the file as SaveBuilder, the tests' own account of the
//     layout, writes the record over the file as it was: for an unchanged
//     record that is the file with its texts' zero padding;
//   - a store of a record with texts that fit their fields loads back equal.
//
// Input: the record kind, the anchor, the file's size and fill, the record's
// bytes, where the channel's window stands before each load and store, then
// the changed fields.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/runtime_error.h"
#include "fuzz_support.h"
#include "generated_save.h"
#include "record_files.h"
#include "save_bytes.h"
#include "savefile/character_record.h"
#include "savefile/item_record.h"
#include "savefile/record_fields.h"
#include "savefile/save_file.h"

namespace {

using brimlo::CharacterRecord;
using brimlo::FileBytes;
using brimlo::ItemRecord;
using brimlo::RecordOffset;
using brimlo::RuntimeError;
using brimlo::fuzz::MakeScratchFile;
using brimlo::fuzz::ReadWholeFile;
using brimlo::fuzz::Require;
using brimlo::fuzz::Violation;
using brimlo::fuzz::WriteWholeFile;
using brimlo::SaveFile;
using Bytes = std::vector<std::uint8_t>;

// The last byte either record reaches at a fixed offset, from its anchor.
constexpr RecordOffset kCharacterLastField = 612;
constexpr RecordOffset kLargestAnchor = 140000;  // past two windows

// One file for the whole process, rewritten for every input.
const std::string& RecordPath() {
  static const std::string path = MakeScratchFile("brimlo_record_round_trip_fuzz");
  return path;
}

// Where the text at `at` ends, as the channel reads it: the first zero after
// its first byte; -1 when there is none in the file.
std::int64_t TextEnd(const Bytes& bytes, std::int64_t at) {
  if (at < 0 || at >= static_cast<std::int64_t>(bytes.size())) return -1;
  const auto zero = std::find(bytes.begin() + at + 1, bytes.end(), 0);
  return zero == bytes.end() ? -1 : zero - bytes.begin();
}

// The bytes a record's load reads: [first, end). Empty (end 0) when the
// file cannot hold it.
struct Extent {
  std::int64_t first = 0;
  std::int64_t end = 0;
};

Extent CharacterExtent(const Bytes& bytes, RecordOffset anchor) {
  const std::int64_t nameEnd = TextEnd(bytes, anchor);
  const std::int64_t classEnd = TextEnd(bytes, std::int64_t{anchor} + brimlo::kCharacterClassOffset);
  const std::int64_t end = std::max({std::int64_t{anchor} + kCharacterLastField + 1, nameEnd + 1, classEnd + 1});
  if (anchor < brimlo::kCharacterRecordLead || nameEnd < 0 || classEnd < 0 ||
      end > static_cast<std::int64_t>(bytes.size())) {
    return {};
  }
  return {std::int64_t{anchor} - brimlo::kCharacterRecordLead, end};
}

Extent ItemExtent(const Bytes& bytes, RecordOffset anchor) {
  const std::int64_t nameEnd = TextEnd(bytes, anchor);
  const std::int64_t end = std::max(std::int64_t{anchor} + brimlo::kItemRecordEnd + 1, nameEnd + 1);
  if (nameEnd < 0 || end > static_cast<std::int64_t>(bytes.size())) return {};
  return {anchor, end};
}

// The two record kinds behind one face, so the checks are written once.
struct CharacterKind {
  using Record = CharacterRecord;
  static Record Load(SaveFile& file, RecordOffset anchor) { return brimlo::LoadCharacterRecord(file, anchor); }
  static Record Load(const std::string& path, RecordOffset anchor) {
    return brimlo::test::LoadCharacterRecord(path, anchor);
  }
  static std::optional<Record> LoadFrom(const FileBytes& view, RecordOffset anchor) {
    return brimlo::LoadCharacterRecordFrom(view, anchor);
  }
  static void Store(SaveFile& file, RecordOffset anchor, const Record& r) {
    brimlo::StoreCharacterRecord(file, anchor, r);
  }
  static bool HasPathForms() { return true; }
  static void Store(const std::string& path, RecordOffset anchor, const Record& r) {
    brimlo::test::StoreCharacterRecord(path, anchor, r);
  }
  static Extent ExtentIn(const Bytes& bytes, RecordOffset anchor) { return CharacterExtent(bytes, anchor); }
  static RecordOffset SmallestAnchor() { return brimlo::kCharacterRecordLead; }
  static RecordOffset Reach() { return kCharacterLastField + 1; }
  // The end of what a store of r at anchor writes.
  static std::size_t StoreEnd(RecordOffset anchor, const Record& r) {
    const std::size_t classOffset = brimlo::kCharacterClassOffset;
    return static_cast<std::size_t>(anchor) + std::max({r.name.size(), std::size_t{21},
                                                        classOffset + std::max(r.className.size(), std::size_t{15}),
                                                        std::size_t{kCharacterLastField + 1}});
  }
  static void Build(brimlo::test::SaveBuilder& builder, RecordOffset anchor, const Record& r) {
    builder.Character(static_cast<std::size_t>(anchor), r);
  }
  static bool TextsFit(const Record& r) { return TextFits(r.name, 20) && TextFits(r.className, 14); }
  static void Change(FuzzedDataProvider& input, Record& r);
  static bool TextFits(std::string_view text, std::size_t width) {
    return !text.empty() && text.size() <= width && text.find('\0', 1) == std::string_view::npos;
  }
};

struct ItemKind {
  using Record = ItemRecord;
  static Record Load(SaveFile& file, RecordOffset anchor) { return brimlo::LoadItemRecord(file, anchor); }
  static Record Load(const std::string& path, RecordOffset anchor) {
    SaveFile file{brimlo::SystemHost()};
    file.Open(path);
    Record r = brimlo::LoadItemRecord(file, anchor);
    file.Close();
    return r;
  }
  static std::optional<Record> LoadFrom(const FileBytes& view, RecordOffset anchor) {
    return brimlo::LoadItemRecordFrom(view, anchor);
  }
  static void Store(SaveFile& file, RecordOffset anchor, const Record& r) { brimlo::StoreItemRecord(file, anchor, r); }
  static bool HasPathForms() { return false; }
  static void Store(const std::string&, RecordOffset, const Record&) { Violation(); }
  static Extent ExtentIn(const Bytes& bytes, RecordOffset anchor) { return ItemExtent(bytes, anchor); }
  static RecordOffset SmallestAnchor() { return 0; }
  static RecordOffset Reach() { return brimlo::kItemRecordEnd + 1; }
  static std::size_t StoreEnd(RecordOffset anchor, const Record& r) {
    return static_cast<std::size_t>(anchor) + std::max(r.name.size(), std::size_t{brimlo::kItemRecordEnd + 1});
  }
  static void Build(brimlo::test::SaveBuilder& builder, RecordOffset anchor, const Record& r) {
    const brimlo::test::ItemFields f = brimlo::test::FieldsOf(r);
    builder.Item(static_cast<std::size_t>(anchor), f);
  }
  // A name of 32 characters has no zero in its field: it runs on into the
  // class at +32 unless that starts with a zero byte.
  static bool TextsFit(const Record& r) {
    return CharacterKind::TextFits(r.name, 31) ||
           (CharacterKind::TextFits(r.name, 32) && (r.itemClass & 0xFF) == 0);
  }
  static void Change(FuzzedDataProvider& input, Record& r);
};

// A text for a field of the given width: mostly one that fits (one to width
// characters, no zero after the first, which may be anything), else any
// bytes up to 300, which may run over the fields after it.
std::string PickText(FuzzedDataProvider& input, std::size_t width) {
  if (input.ConsumeIntegralInRange<int>(0, 3) == 0) return input.ConsumeRandomLengthString(300);
  std::string text = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(1, width));
  if (text.empty()) text = "A";
  std::replace(text.begin() + 1, text.end(), '\0', '\x01');
  return text;
}

template <typename T>
void MaybeChange(FuzzedDataProvider& input, T& value) {
  if (input.ConsumeBool()) value = input.ConsumeIntegral<T>();
}

void CharacterKind::Change(FuzzedDataProvider& input, Record& r) {
  if (input.ConsumeIntegralInRange<int>(0, 3) != 0) r.name = PickText(input, 20);
  if (input.ConsumeIntegralInRange<int>(0, 3) != 0) r.className = PickText(input, 14);
  MaybeChange(input, r.locationX);
  MaybeChange(input, r.locationY);
  MaybeChange(input, r.locationZ);
  for (auto& v : r.attributes) MaybeChange(input, v);
  for (auto& v : r.baseAttributes) MaybeChange(input, v);
  MaybeChange(input, r.sex);
  MaybeChange(input, r.transportation);
  MaybeChange(input, r.race);
  MaybeChange(input, r.levelUpModifier);
  MaybeChange(input, r.baseHitPoints);
  MaybeChange(input, r.currentHitPoints);
  MaybeChange(input, r.maxHitPoints);
  MaybeChange(input, r.faceNumber);
  MaybeChange(input, r.level);
  MaybeChange(input, r.speedSetting);
  MaybeChange(input, r.gold);
  MaybeChange(input, r.magicPoints);
  for (auto& v : r.reputation) MaybeChange(input, v);
  MaybeChange(input, r.fatigue);
  for (auto& skill : r.skills) {
    MaybeChange(input, skill.value);
    MaybeChange(input, skill.useCounter);
  }
  MaybeChange(input, r.secondRace);
  for (auto& v : r.advantageFlags) MaybeChange(input, v);
  for (auto& v : r.importantSkills) MaybeChange(input, v);
  MaybeChange(input, r.hitPointsAtLevelUp);
}

void ItemKind::Change(FuzzedDataProvider& input, Record& r) {
  if (input.ConsumeIntegralInRange<int>(0, 3) != 0) r.name = PickText(input, 32);
  MaybeChange(input, r.itemClass);
  MaybeChange(input, r.itemSubtype);
  MaybeChange(input, r.itemValue);
  MaybeChange(input, r.word40);
  MaybeChange(input, r.idByte);
  MaybeChange(input, r.byte43);
  MaybeChange(input, r.quality);
  MaybeChange(input, r.maxQuality);
  MaybeChange(input, r.word48);
  MaybeChange(input, r.pictureIndex);
  MaybeChange(input, r.pictureGroup);
  MaybeChange(input, r.word52);
  MaybeChange(input, r.material);
  MaybeChange(input, r.armorType);
  MaybeChange(input, r.color);
  MaybeChange(input, r.weight);
  MaybeChange(input, r.word59);
  MaybeChange(input, r.enchantPoints);
  MaybeChange(input, r.long63);
  for (auto& v : r.enchantments) MaybeChange(input, v);
  // Kept in memory only: a store never writes it.
  MaybeChange(input, r.ownerTag);
}

// Moves the channel's window before a load or store: reads one byte at a
// position before the anchor (or anywhere), so the record may start in one
// window and end in the next.
void MoveWindow(FuzzedDataProvider& input, SaveFile& file, RecordOffset anchor) {
  if (!input.ConsumeBool()) return;
  const RecordOffset back = input.ConsumeIntegralInRange<RecordOffset>(-1100, brimlo::kSaveWindowSize + 1100);
  const RecordOffset at = std::max<RecordOffset>(0, anchor - back);
  if (at >= file.Size()) return;
  file.Seek(at);
  file.ReadByte();
}

// The file after SaveBuilder writes r at anchor over before: the record's
// bytes, with the four pattern bytes before the anchor (which a store does
// not write) as they were.
template <typename Kind>
Bytes BuiltFile(const Bytes& before, RecordOffset anchor, const typename Kind::Record& r) {
  // The builder writes the pattern's four bytes before the anchor, so an
  // anchor nearer the start is built four bytes further on.
  const std::size_t shift = anchor < 4 ? 4 : 0;
  const std::size_t size = std::max(before.size(), Kind::StoreEnd(anchor, r)) + shift;
  brimlo::test::SaveBuilder builder(size);
  std::copy(before.begin(), before.end(), builder.Data().begin() + shift);
  try {
    Kind::Build(builder, anchor + static_cast<RecordOffset>(shift), r);
  } catch (const std::out_of_range&) {
    Violation();  // the size above covers every byte the record's store writes
  }
  Bytes built(builder.Data().begin() + shift, builder.Data().end());
  for (std::int64_t i = std::int64_t{anchor} - 4; i < anchor; ++i) {
    if (i >= 0) built[i] = i < static_cast<std::int64_t>(before.size()) ? before[i] : 0;
  }
  return built;
}

// Loads the record at anchor from the file on the disk (bytes) through a
// channel, the path form or a view of the bytes, and checks they agree with
// each other and with the record's extent. Returns the record, or nothing
// when it runs past the file.
template <typename Kind>
std::optional<typename Kind::Record> LoadEveryWay(FuzzedDataProvider& input, const std::string& path,
                                                  const Bytes& bytes, RecordOffset anchor) {
  const Extent extent = Kind::ExtentIn(bytes, anchor);
  const bool complete = extent.end > 0;
  std::optional<typename Kind::Record> loaded;
  try {
    if (input.ConsumeIntegralInRange<int>(0, 3) == 0) {
      loaded = Kind::Load(path, anchor);
    } else {
      SaveFile file{brimlo::SystemHost()};
      file.Open(path);
      MoveWindow(input, file, anchor);
      loaded = Kind::Load(file, anchor);
      file.Close();
    }
  } catch (const RuntimeError& error) {
    Require(error.code == brimlo::kReadPastEnd);
  }
  Require(loaded.has_value() == complete);

  // All the bytes in memory: the same record, or nothing.
  const std::span<const std::uint8_t> all(bytes);
  Require(Kind::LoadFrom(FileBytes{all, 0}, anchor) == loaded);
  // Some of them: the record when they hold every byte its load reads.
  if (!bytes.empty()) {
    const std::size_t first = input.ConsumeIntegralInRange<std::size_t>(0, bytes.size() - 1);
    const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, bytes.size() - first);
    const FileBytes view{all.subspan(first, count), static_cast<RecordOffset>(first)};
    const bool covered = complete && static_cast<std::int64_t>(first) <= extent.first &&
                         static_cast<std::int64_t>(first + count) >= extent.end;
    const auto fromView = Kind::LoadFrom(view, anchor);
    Require(fromView.has_value() == covered);
    if (covered) Require(*fromView == *loaded);
  }
  return loaded;
}

// Stores r at anchor through a channel (or the path form) and checks the
// file against SaveBuilder's account of the store.
template <typename Kind>
Bytes StoreAndCheck(FuzzedDataProvider& input, const std::string& path, const Bytes& before, RecordOffset anchor,
                    const typename Kind::Record& r) {
  try {
    if (Kind::HasPathForms() && input.ConsumeIntegralInRange<int>(0, 3) == 0) {
      Kind::Store(path, anchor, r);
    } else {
      SaveFile file{brimlo::SystemHost()};
      file.Open(path);
      MoveWindow(input, file, anchor);
      Kind::Store(file, anchor, r);
      file.Close();
    }
  } catch (const RuntimeError&) {
    Violation();  // a store at a valid anchor extends the file as it must
  }
  const Bytes after = ReadWholeFile(path);
  Require(after == BuiltFile<Kind>(before, anchor, r));
  return after;
}

template <typename Kind>
void RunRecord(FuzzedDataProvider& input) {
  const std::string& path = RecordPath();
  const bool farAnchor = input.ConsumeBool();
  RecordOffset anchor = input.ConsumeIntegralInRange<RecordOffset>(
      Kind::SmallestAnchor(), farAnchor ? kLargestAnchor : Kind::SmallestAnchor() + 2000);
  // Now and then a character anchor too near the start: its load must fail.
  if (Kind::SmallestAnchor() > 0 && input.ConsumeIntegralInRange<int>(0, 15) == 0) {
    anchor = input.ConsumeIntegralInRange<RecordOffset>(0, Kind::SmallestAnchor() - 1);
  }
  const RecordOffset lead = std::min(anchor, brimlo::kCharacterRecordLead);
  // The file ends somewhere around the record's end: before it (the load
  // fails) or after it, with room for texts that run on.
  const RecordOffset size =
      std::max<RecordOffset>(0, anchor + Kind::Reach() + input.ConsumeIntegralInRange<RecordOffset>(-700, 1200));
  const auto fill = input.ConsumeIntegral<std::uint8_t>();
  const int zeroEvery = input.ConsumeIntegralInRange<int>(1, 600);
  Bytes bytes(static_cast<std::size_t>(size), fill);
  for (RecordOffset i = zeroEvery - 1; i < size; i += zeroEvery) bytes[i] = 0;
  // The record's own bytes from the input, from the start of its lead on.
  const Bytes record = input.ConsumeBytes<std::uint8_t>(
      input.ConsumeIntegralInRange<std::size_t>(0, static_cast<std::size_t>(lead + Kind::Reach() + 300)));
  const std::size_t recordFirst = static_cast<std::size_t>(anchor - lead);
  for (std::size_t i = 0; i < record.size() && recordFirst + i < bytes.size(); ++i) bytes[recordFirst + i] = record[i];
  WriteWholeFile(path, bytes);

  const auto loaded = LoadEveryWay<Kind>(input, path, bytes, anchor);
  if (!loaded) return;
  if (anchor < Kind::SmallestAnchor()) Violation();

  // Stored as loaded: the file with the texts' padding, and it loads the same.
  Bytes now = StoreAndCheck<Kind>(input, path, bytes, anchor, *loaded);
  Require(LoadEveryWay<Kind>(input, path, now, anchor) == loaded);

  // Changed fields: stored as SaveBuilder writes them, and loaded back equal
  // when the texts fit their fields.
  typename Kind::Record changed = *loaded;
  Kind::Change(input, changed);
  now = StoreAndCheck<Kind>(input, path, now, anchor, changed);
  const auto reloaded = LoadEveryWay<Kind>(input, path, now, anchor);
  if (Kind::TextsFit(changed)) {
    if constexpr (std::is_same_v<typename Kind::Record, ItemRecord>) changed.ownerTag = 0;
    Require(reloaded == changed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    RunRecord<CharacterKind>(input);
  } else {
    RunRecord<ItemKind>(input);
  }
  return 0;
}
