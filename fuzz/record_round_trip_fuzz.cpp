// Loads a character or item record from arbitrary bytes at an anchor, lays
// it back and lays changed fields, and checks:
//   - the load from all the file's bytes gives nothing exactly when the
//     record runs past the file (a field outside it, a text with no zero
//     byte before its end); a load from some of them, asked for the rest
//     whether a zero byte follows, gives nothing exactly when they miss a
//     field or a text has no zero byte, and the same record whenever they
//     hold each text's end or its first 255 characters;
//   - a lay writes no byte outside the record's spans, and leaves the file
//     as SaveBuilder, the tests' own account of the layout, writes the
//     record over it: for an unchanged record that is the file with its
//     texts' zero padding;
//   - the file laid as loaded loads the same; laid with changed fields whose
//     texts fit, it loads them back.
//
// Input: the record kind, the anchor, the file's size and fill, the record's
// bytes, the part of the file a load is given, then the changed fields.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "fuzz_support.h"
#include "generated_save.h"
#include "save_bytes.h"
#include "savefile/character_record.h"
#include "savefile/item_record.h"
#include "savefile/record_fields.h"

namespace {

using brimlo::ByteSpan;
using brimlo::CharacterRecord;
using brimlo::FileBytes;
using brimlo::FileStretch;
using brimlo::ItemRecord;
using brimlo::RecordOffset;
using brimlo::fuzz::Require;
using brimlo::fuzz::Violation;
using Bytes = std::vector<std::uint8_t>;

// The last byte a character record reaches at a fixed offset, from its anchor.
constexpr RecordOffset kCharacterLastField = 612;
constexpr RecordOffset kLargestAnchor = 140000;
// The characters of a text a load keeps.
constexpr std::int64_t kLongestText = 255;

// Where the text at `at` ends, as a load reads it: the first zero after its
// first byte; -1 when there is none in the file.
std::int64_t TextEnd(const Bytes& bytes, std::int64_t at) {
  if (at < 0 || at >= static_cast<std::int64_t>(bytes.size())) return -1;
  const auto zero = std::find(bytes.begin() + at + 1, bytes.end(), 0);
  return zero == bytes.end() ? -1 : zero - bytes.begin();
}

// The bytes a record's load reads at fixed offsets, [first, end), and where
// its texts start.
struct Layout {
  std::int64_t first = 0;
  std::int64_t end = 0;
  std::vector<std::int64_t> texts;
};

// The two record kinds behind one face, so the checks are written once.
struct CharacterKind {
  using Record = CharacterRecord;
  static std::optional<Record> Load(const FileBytes& view, RecordOffset anchor, const brimlo::ZeroFrom& zeroFrom) {
    return brimlo::LoadCharacterRecord(view, anchor, zeroFrom);
  }
  static void Lay(FileStretch& into, RecordOffset anchor, const Record& r) {
    brimlo::LayCharacterRecord(into, anchor, r);
  }
  static void Spans(RecordOffset anchor, const Record& r, std::vector<ByteSpan>& into) {
    brimlo::CharacterRecordSpans(anchor, r, into);
  }
  static Layout LayoutAt(RecordOffset anchor) {
    return {std::int64_t{anchor} - brimlo::kCharacterRecordLead, std::int64_t{anchor} + kCharacterLastField + 1,
            {anchor, std::int64_t{anchor} + brimlo::kCharacterClassOffset}};
  }
  static RecordOffset SmallestAnchor() { return brimlo::kCharacterRecordLead; }
  static RecordOffset Reach() { return kCharacterLastField + 1; }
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
  static std::optional<Record> Load(const FileBytes& view, RecordOffset anchor, const brimlo::ZeroFrom& zeroFrom) {
    return brimlo::LoadItemRecord(view, anchor, zeroFrom);
  }
  static void Lay(FileStretch& into, RecordOffset anchor, const Record& r) { brimlo::LayItemRecord(into, anchor, r); }
  static void Spans(RecordOffset anchor, const Record& r, std::vector<ByteSpan>& into) {
    brimlo::ItemRecordSpans(anchor, r, into);
  }
  static Layout LayoutAt(RecordOffset anchor) {
    return {anchor, std::int64_t{anchor} + brimlo::kItemRecordEnd + 1, {anchor}};
  }
  static RecordOffset SmallestAnchor() { return 0; }
  static RecordOffset Reach() { return brimlo::kItemRecordEnd + 1; }
  static void Build(brimlo::test::SaveBuilder& builder, RecordOffset anchor, const Record& r) {
    builder.Item(static_cast<std::size_t>(anchor), brimlo::test::FieldsOf(r));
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
  // Kept in memory only: a lay never writes it.
  MaybeChange(input, r.ownerTag);
}

// The file after SaveBuilder writes r at anchor over before: the record's
// bytes, with the four pattern bytes before the anchor (which a lay does not
// write) as they were.
template <typename Kind>
Bytes BuiltFile(const Bytes& before, RecordOffset anchor, const typename Kind::Record& r, std::size_t end) {
  // The builder writes the pattern's four bytes before the anchor, so an
  // anchor nearer the start is built four bytes further on.
  const std::size_t shift = anchor < 4 ? 4 : 0;
  const std::size_t size = std::max(before.size(), end) + shift;
  brimlo::test::SaveBuilder builder(size);
  std::copy(before.begin(), before.end(), builder.Data().begin() + static_cast<std::ptrdiff_t>(shift));
  try {
    Kind::Build(builder, anchor + static_cast<RecordOffset>(shift), r);
  } catch (const std::out_of_range&) {
    Violation();  // the record's spans cover every byte its lay writes
  }
  Bytes built(builder.Data().begin() + static_cast<std::ptrdiff_t>(shift), builder.Data().end());
  for (std::int64_t i = std::int64_t{anchor} - 4; i < anchor; ++i) {
    if (i >= 0) built[static_cast<std::size_t>(i)] = i < static_cast<std::int64_t>(before.size()) ? before[i] : 0;
  }
  return built;
}

// Loads the record at anchor from all the bytes, and from the part of them
// the input picks, and checks each against the record's layout and the two
// against each other. Returns the record, or nothing when it runs past the
// file.
template <typename Kind>
std::optional<typename Kind::Record> LoadBothWays(FuzzedDataProvider& input, const Bytes& bytes, RecordOffset anchor) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  const Layout layout = Kind::LayoutAt(anchor);
  bool whole = layout.first >= 0 && layout.end <= size;
  for (std::int64_t text : layout.texts) whole = whole && TextEnd(bytes, text) >= 0;
  const std::span<const std::uint8_t> all(bytes);
  const std::optional<typename Kind::Record> loaded = Kind::Load(FileBytes{all, 0, true}, anchor, {});
  Require(loaded.has_value() == whole);
  if (bytes.empty()) return loaded;

  // Some of the bytes, as a scan's hit has them: whether a zero byte lies
  // past them is asked, and only from their end on.
  const auto first = input.ConsumeIntegralInRange<std::int64_t>(0, size - 1);
  const auto count = input.ConsumeIntegralInRange<std::int64_t>(0, size - first);
  const std::int64_t end = first + count;
  const brimlo::ZeroFrom zeroFrom = [&](RecordOffset from) {
    Require(from == end);
    return std::find(bytes.begin() + from, bytes.end(), 0) != bytes.end();
  };
  const FileBytes view{all.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count)),
                       static_cast<RecordOffset>(first), end == size};
  const auto fromView = Kind::Load(view, anchor, zeroFrom);
  const bool held = whole && first <= layout.first && end >= layout.end;
  Require(fromView.has_value() == held);
  bool same = held;
  for (std::int64_t text : layout.texts) {
    const std::int64_t zero = TextEnd(bytes, text);
    same = same && (zero < end || end - text >= kLongestText);
  }
  if (same) Require(*fromView == *loaded);
  return loaded;
}

// Lays r at anchor over before and checks what it wrote: nothing outside
// the record's spans, and the file as SaveBuilder writes the record.
template <typename Kind>
Bytes LayAndCheck(const Bytes& before, RecordOffset anchor, const typename Kind::Record& r) {
  std::vector<ByteSpan> spans;
  Kind::Spans(anchor, r, spans);
  const ByteSpan hull = brimlo::HullOf(spans);
  Require(hull.from >= 0 && hull.from <= hull.to);
  const auto length = static_cast<std::size_t>(hull.to - hull.from);
  const auto inSpans = [&](RecordOffset at) {
    return std::any_of(spans.begin(), spans.end(), [at](const ByteSpan& s) { return at >= s.from && at < s.to; });
  };
  // Stretches of exactly the hull, so a byte laid past it is a sanitizer's
  // report; filled with two values, so a byte laid between the spans shows
  // whatever it is.
  for (const std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
    Bytes laid(length, fill);
    FileStretch stretch{{laid.data(), laid.size()}, hull.from};
    Kind::Lay(stretch, anchor, r);
    for (std::size_t i = 0; i < length; ++i) {
      if (!inSpans(hull.from + static_cast<RecordOffset>(i))) Require(laid[i] == fill);
    }
  }
  Bytes after = before;
  after.resize(std::max(after.size(), static_cast<std::size_t>(hull.to)), 0);
  FileStretch stretch{std::span<std::uint8_t>(after).subspan(static_cast<std::size_t>(hull.from), length), hull.from};
  Kind::Lay(stretch, anchor, r);
  Require(after == BuiltFile<Kind>(before, anchor, r, static_cast<std::size_t>(hull.to)));
  return after;
}

template <typename Kind>
void RunRecord(FuzzedDataProvider& input) {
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
  for (RecordOffset i = zeroEvery - 1; i < size; i += zeroEvery) bytes[static_cast<std::size_t>(i)] = 0;
  // The record's own bytes from the input, from the start of its lead on.
  const Bytes record = input.ConsumeBytes<std::uint8_t>(
      input.ConsumeIntegralInRange<std::size_t>(0, static_cast<std::size_t>(lead + Kind::Reach() + 300)));
  const auto recordFirst = static_cast<std::size_t>(anchor - lead);
  for (std::size_t i = 0; i < record.size() && recordFirst + i < bytes.size(); ++i) bytes[recordFirst + i] = record[i];

  const auto loaded = LoadBothWays<Kind>(input, bytes, anchor);
  if (!loaded) return;
  if (anchor < Kind::SmallestAnchor()) Violation();

  // Laid as loaded: the file with the texts' padding, and it loads the same.
  Bytes now = LayAndCheck<Kind>(bytes, anchor, *loaded);
  Require(LoadBothWays<Kind>(input, now, anchor) == loaded);

  // Changed fields: laid as SaveBuilder writes them, and loaded back equal
  // when the texts fit their fields.
  typename Kind::Record changed = *loaded;
  Kind::Change(input, changed);
  now = LayAndCheck<Kind>(now, anchor, changed);
  const auto reloaded = LoadBothWays<Kind>(input, now, anchor);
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
