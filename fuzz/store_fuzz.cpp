// libFuzzer target for the Save's store. The input places items, monsters
// and a player in a save, which a Save finds; then, in rounds, records are
// edited and stored, or the items or the monsters searched for again, with a
// fault of the input's choosing put into one kind of host call once the
// first searches are done (tests/support/failing_disk.h): from its nth call
// on it fails, once or for good, writes short, or is interrupted. The run
// ends at the first failure, as the program does. After every store:
//   - each byte of the save is as it was before the store or as the store
//     leaves it at some point on its way: the edited records laid over the
//     save in list order, each unchanged one too that overlaps a record laid
//     before it in the same list (this target's own account of a store);
//   - a store that went through left the save as that account ends, wrote
//     as many records as it counts, and, backing up, left the save as first
//     read in SAVETREE.BAK once it wrote any;
//   - a store that failed left the save as it was unless its error says the
//     save may be partly written, which it must once a write reached the
//     save, and then says where the backup is, or that there is none;
//   - beside the save lie at most the backup, always the save as first
//     read, and a temporary copy of it only when the fault kept its removal
//     from happening; no file stays open.
// A search under the fault leaves the save as it was, or fails having
// written nothing.
//
// Input: whether to back up, the fault, the save's size and filler, the
// records placed, then the rounds.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/defer_interrupts.h"
#include "base/runtime_error.h"
#include "failing_disk.h"
#include "fuzz_support.h"
#include "generated_save.h"
#include "record_spans.h"
#include "save_bytes.h"
#include "savefile/character_record.h"
#include "savefile/host.h"
#include "savefile/item_record.h"
#include "savefile/save.h"
#include "temp_game_directory.h"

namespace brimlo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using fuzz::Violated;
using test::FailingDisk;
using test::HostCall;
using test::HostFault;

constexpr int kMaxRecords = 40;
constexpr int kMaxRounds = 8;
constexpr const char* kSaveName = "SAVETREE.DAT";
constexpr const char* kBackupName = "SAVETREE.BAK";

const test::TempGameDirectory& Directory() {
  static const test::TempGameDirectory directory;
  return directory;
}

// ---------------------------------------------------------------------------
// The save the input places

// A text of printable characters: mostly as long as a field holds, now and
// then longer, up to the 255 a load keeps; empty now and then.
std::string PickText(FuzzedDataProvider& input, std::size_t width) {
  const std::size_t longest = input.ConsumeIntegralInRange<int>(0, 7) == 0 ? 255 : width;
  std::string text = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(0, longest));
  for (char& c : text) c = static_cast<char>(0x20 + static_cast<unsigned char>(c) % 0x5F);
  return text;
}

// A name a pattern matches: one to `width` printable characters.
std::string PickName(FuzzedDataProvider& input, std::size_t width) {
  std::string name = PickText(input, width).substr(0, width);
  return name.empty() ? "Dagger" : name;
}

Bytes MakeSave(FuzzedDataProvider& input) {
  const auto size = input.ConsumeIntegralInRange<std::size_t>(1024, 48 * 1024);
  test::SaveBuilder save(size);
  Bytes& bytes = save.Data();
  if (input.ConsumeBool()) {
    // Small numbers, among which a trigger byte and three zeros are common.
    std::uint32_t random = input.ConsumeIntegral<std::uint32_t>();
    for (std::size_t at = 0; at + 4 <= size; at += 4) {
      random = random * 1664525u + 1013904223u;
      bytes[at] = static_cast<std::uint8_t>((random >> 16) % 101);
    }
  }
  if (input.ConsumeBool() && size > 3000 + 1024) {
    CharacterRecord player = test::MakeSampleCharacter(input.ConsumeIntegral<std::uint8_t>());
    const auto anchor = input.ConsumeIntegralInRange<std::size_t>(kCharacterRecordLead, size - 3000);
    save.Character(anchor, player, input.ConsumeBool() ? test::kPlayerTrigger : test::kPlayerTriggerAlt);
  }
  // Records one after another, now and then over the one before.
  std::size_t anchor = input.ConsumeIntegralInRange<std::size_t>(4, 2048);
  const int records = input.ConsumeIntegralInRange<int>(0, kMaxRecords);
  for (int i = 0; i < records; ++i) {
    try {
      if (input.ConsumeIntegralInRange<int>(0, 3) != 0) {
        test::ItemFields item;
        item.name = PickName(input, 31);
        item.itemClass = input.ConsumeIntegralInRange<std::int16_t>(0, 30);
        item.itemValue = input.ConsumeIntegral<std::int32_t>();
        item.quality = input.ConsumeIntegral<std::uint16_t>();
        item.maxQuality = input.ConsumeIntegral<std::uint16_t>();
        item.enchantments[0] = input.ConsumeIntegral<std::int32_t>();
        save.Item(anchor, item, input.ConsumeBool() ? test::kOwnedItemTrigger : test::kShelfItemTrigger);
      } else {
        anchor = std::max(anchor, static_cast<std::size_t>(kCharacterRecordLead));
        CharacterRecord monster = test::MakeSampleCharacter(input.ConsumeIntegral<std::uint8_t>());
        monster.name = PickName(input, 20);
        save.Character(anchor, monster, test::kMonsterTrigger);
      }
    } catch (const std::out_of_range&) {
      break;  // past the end of the save
    }
    anchor += input.ConsumeIntegralInRange<std::size_t>(1, 1200);
  }
  return std::move(bytes);
}

HostFault PickFault(FuzzedDataProvider& input) {
  static constexpr int kErrors[] = {EIO, ENOSPC, EINTR, EACCES};
  HostFault fault;
  fault.call = static_cast<HostCall>(input.ConsumeIntegralInRange<int>(0, static_cast<int>(HostCall::kCount) - 1));
  // Mostly one of the first calls of its kind, where each store makes a few.
  fault.nth = input.ConsumeBool() ? input.ConsumeIntegralInRange<int>(1, 8) : input.ConsumeIntegralInRange<int>(0, 40);
  fault.error = kErrors[input.ConsumeIntegralInRange<int>(0, 3)];
  // A call interrupted for good would be made again for good.
  fault.count = fault.error != EINTR && input.ConsumeBool() ? test::kEveryCallOn : 1;
  fault.shortWrite = fault.call == HostCall::kPwrite && input.ConsumeBool();
  return fault;
}

// ---------------------------------------------------------------------------
// The edits

template <typename T>
void MaybeChange(FuzzedDataProvider& input, T& value) {
  if (input.ConsumeBool()) value = input.ConsumeIntegral<T>();
}

void Change(FuzzedDataProvider& input, ItemRecord& item) {
  if (input.ConsumeIntegralInRange<int>(0, 3) == 0) item.name = PickText(input, 32);
  MaybeChange(input, item.itemValue);
  MaybeChange(input, item.quality);
  MaybeChange(input, item.material);
  MaybeChange(input, item.weight);
  if (input.ConsumeBool()) item.enchantments[input.ConsumeIntegralInRange<std::size_t>(0, 9)] = input.ConsumeIntegral<std::int32_t>();
}

void Change(FuzzedDataProvider& input, CharacterRecord& character) {
  if (input.ConsumeIntegralInRange<int>(0, 3) == 0) character.name = PickText(input, 20);
  if (input.ConsumeIntegralInRange<int>(0, 3) == 0) character.className = PickText(input, 14);
  MaybeChange(input, character.gold);
  MaybeChange(input, character.level);
  MaybeChange(input, character.locationX);
  MaybeChange(input, character.skills[input.ConsumeIntegralInRange<std::size_t>(0, kSkillCount - 1)].value);
}

// Changes a record, or takes its changes back, as an editor does.
template <typename Record>
void Edit(FuzzedDataProvider& input, KeptRecord<Record>& record) {
  switch (input.ConsumeIntegralInRange<int>(0, 5)) {
    case 0: record.Edited() = record.Loaded(); break;
    case 1: record.Settle(); break;
    default: Change(input, record.Edited()); break;
  }
}

template <typename Record>
void EditList(FuzzedDataProvider& input, FoundRecordList<Record>& list) {
  const std::int32_t count = FoundRecordCount(list);
  if (count == 0) return;
  for (int edits = input.ConsumeIntegralInRange<int>(1, 6); edits > 0; --edits) {
    Edit(input, list.nodes[input.ConsumeIntegralInRange<std::size_t>(1, static_cast<std::size_t>(count))].record);
  }
}

// ---------------------------------------------------------------------------
// The account of a store

void LayRecord(FileStretch& into, RecordOffset anchor, const ItemRecord& item) { LayItemRecord(into, anchor, item); }
void LayRecord(FileStretch& into, RecordOffset anchor, const CharacterRecord& character) {
  LayCharacterRecord(into, anchor, character);
}

// What a store leaves in the save: the bytes at its end, the bytes of each
// record's stretch right after it was laid, and how many it lays.
struct StoreAccount {
  Bytes after;
  std::vector<std::pair<ByteSpan, Bytes>> steps;
  int written = 0;

  template <typename Record>
  void Lay(RecordOffset anchor, const Record& record, const std::vector<ByteSpan>& spans) {
    const ByteSpan hull = HullOf(spans);
    after.resize(std::max(after.size(), static_cast<std::size_t>(hull.to)), 0);
    const auto length = static_cast<std::size_t>(hull.to - hull.from);
    FileStretch stretch{std::span<std::uint8_t>(after).subspan(static_cast<std::size_t>(hull.from), length), hull.from};
    LayRecord(stretch, anchor, record);
    steps.emplace_back(hull, Bytes(stretch.bytes.begin(), stretch.bytes.end()));
    ++written;
  }

  // Whether a byte of the save may hold value after a store that stopped
  // on its way.
  bool MayHold(const Bytes& before, std::size_t at, std::uint8_t value) const {
    if ((at < before.size() && before[at] == value) || (at < after.size() && after[at] == value)) return true;
    return std::any_of(steps.begin(), steps.end(), [&](const auto& step) {
      const auto from = static_cast<std::size_t>(step.first.from);
      return at >= from && at < static_cast<std::size_t>(step.first.to) && step.second[at - from] == value;
    });
  }
};

bool Overlap(const std::vector<ByteSpan>& a, const std::vector<ByteSpan>& b) {
  for (const ByteSpan& x : a) {
    for (const ByteSpan& y : b) {
      if (x.from < y.to && y.from < x.to) return true;
    }
  }
  return false;
}

template <typename Record>
StoreAccount AccountOf(const Bytes& before, const FoundRecordList<Record>& list) {
  StoreAccount account{before, {}, 0};
  std::vector<std::vector<ByteSpan>> laid;
  for (const auto& node : list.nodes) {
    if (node.key == kFoundRecordHeadKey || node.key == kFoundRecordTailKey) continue;
    std::vector<ByteSpan> spans = test::SpansOf(node.key, node.record.Shown());
    const bool overlaps = std::any_of(laid.begin(), laid.end(), [&](const auto& l) { return Overlap(l, spans); });
    if (!node.record.Changed() && !overlaps) continue;
    account.Lay(node.key, node.record.Shown(), spans);
    laid.push_back(std::move(spans));
  }
  return account;
}

StoreAccount AccountOf(const Bytes& before, const FoundPlayer& player) {
  StoreAccount account{before, {}, 0};
  if (!player.record.Changed()) return account;
  account.Lay(player.anchor, player.record.Shown(), test::SpansOf(player.anchor, player.record.Shown()));
  return account;
}

// ---------------------------------------------------------------------------
// The run

// The host the Save is handed: the failing disk's calls, and whether a
// write put bytes into the save (not the backup).
struct SaveWrites {
  std::string path;
  std::vector<int> saveDescriptors;
  bool reached = false;
};

Host TrackingHost(const Host& disk, SaveWrites& writes) {
  Host host = disk;
  host.open = [open = disk.open, &writes](const char* path, OpenFor purpose) {
    const int fd = open(path, purpose);
    const int error = errno;
    if (fd >= 0 && writes.path == path) writes.saveDescriptors.push_back(fd);
    errno = error;
    return fd;
  };
  host.close = [close = disk.close, &writes](int fd) {
    std::erase(writes.saveDescriptors, fd);
    return close(fd);
  };
  host.pwrite = [pwrite = disk.pwrite, &writes](int fd, const void* bytes, size_t count, std::int64_t at) {
    const ssize_t put = pwrite(fd, bytes, count, at);
    const int error = errno;
    if (put > 0 && std::find(writes.saveDescriptors.begin(), writes.saveDescriptors.end(), fd) !=
                       writes.saveDescriptors.end()) {
      writes.reached = true;
    }
    errno = error;
    return put;
  };
  return host;
}

struct Run {
  bool backUp = false;
  HostFault fault;
  Bytes original;  // the save as the run first read it
  Bytes now;       // the save as this run's account has it
  bool wroteAny = false;
  int descriptors = 0;
};

// What lies beside the save: the backup only as the save first read, and a
// temporary copy only when the fault hit the call that removes it.
void CheckDirectory(const Run& run) {
  const test::TempGameDirectory& directory = Directory();
  bool backup = false;
  for (const std::string& name : test::DirectoryEntries(directory.Path())) {
    if (name == kSaveName) continue;
    if (name == kBackupName) {
      backup = true;
      FUZZ_CHECK(directory.ReadFile(kBackupName) == run.original, "the backup is not the save as first read");
      continue;
    }
    FUZZ_CHECK(name.rfind(std::string(kBackupName) + ".", 0) == 0 && run.fault.call == HostCall::kUnlinkat,
               "a file was left beside the save");
  }
  FUZZ_CHECK(backup || !run.backUp || !run.wroteAny, "a store wrote without its backup");
  FUZZ_CHECK(!backup || run.backUp, "a backup was made with backing up off");
  FUZZ_CHECK(fuzz::OpenDescriptorCount() == run.descriptors, "a file was left open");
}

// Checks the save after a store whose account is `account`, or a search
// (account nullptr), that ended with `error` or none; returns whether the
// run goes on. Only the fault may end one, and an interrupted call never
// does: every call is made again, or its interruption does no harm.
bool CheckAfter(Run& run, Save& save, const SaveWrites& writes, const StoreAccount* account, int written,
                const std::optional<RuntimeError>& error, bool faultHit) {
  FUZZ_CHECK(!error || (faultHit && run.fault.error != EINTR), "a store or search failed with no fault to end it");
  const Bytes file = Directory().ReadFile(kSaveName);
  if (!error) {
    if (account != nullptr) {
      FUZZ_CHECK(file == account->after, "a store that went through left other bytes than it writes");
      FUZZ_CHECK(written == account->written, "a store counted other records than it writes");
      run.now = account->after;
      run.wroteAny = run.wroteAny || written > 0;
    } else {
      FUZZ_CHECK(file == run.now, "a search changed the save");
    }
    CheckDirectory(run);
    return true;
  }
  ReleaseHeldInterrupts();
  const std::string partly = "; the save may be partly written";
  if (error->place.find(partly) == std::string::npos) {
    FUZZ_CHECK(!writes.reached, "a write reached the save, the error does not say so");
    FUZZ_CHECK(file == run.now, "the save changed, the error does not say so");
  } else {
    FUZZ_CHECK(account != nullptr, "a search says the save may be partly written");
    const std::string where = run.backUp ? partly + ", its backup is \"" + save.BackupPath() + "\""
                                         : partly + ", and no backup was made";
    FUZZ_CHECK(error->place.ends_with(where), "a failed store misnames the backup");
    FUZZ_CHECK(file.size() >= run.now.size() && file.size() <= account->after.size(),
               "a failed store left the save another size");
    for (std::size_t at = 0; at < file.size(); ++at) {
      FUZZ_CHECK(account->MayHold(run.now, at, file[at]), "a failed store changed a byte it does not write");
    }
    run.wroteAny = true;
  }
  CheckDirectory(run);
  return false;
}

// Runs one store or search and checks what it left; returns whether the
// run goes on.
template <typename Action>
bool Step(Run& run, Save& save, const FailingDisk& disk, SaveWrites& writes, const StoreAccount* account,
          Action action) {
  writes.reached = false;
  std::optional<RuntimeError> error;
  int written = 0;
  try {
    written = action();
  } catch (const RuntimeError& failure) {
    error = failure;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "store_fuzz: escaped: %s\n", failure.what());
    Violated("an exception other than a RuntimeError");
  }
  const bool faultHit = run.fault.nth > 0 && disk.Count(run.fault.call) >= run.fault.nth;
  return CheckAfter(run, save, writes, account, written, error, faultHit);
}

void RunOne(FuzzedDataProvider& input) {
  const test::TempGameDirectory& directory = Directory();
  for (const std::string& name : test::DirectoryEntries(directory.Path())) {
    std::remove((directory.Path() + name).c_str());
  }
  Run run;
  run.backUp = input.ConsumeBool();
  run.fault = PickFault(input);
  run.original = MakeSave(input);
  run.now = run.original;
  directory.WriteFile(kSaveName, run.original);
  run.descriptors = fuzz::OpenDescriptorCount();

  FailingDisk disk;
  SaveWrites writes;
  writes.path = directory.Path() + kSaveName;
  const Host host = TrackingHost(disk.host(), writes);
  Save save(writes.path, host, run.backUp);
  std::optional<FoundPlayer> player;
  ItemList items;
  MonsterList monsters;
  try {
    if (input.ConsumeBool()) player = save.FindPlayer({});
    items = save.FindItems({});
    monsters = save.FindMonsters({});
  } catch (const RuntimeError&) {
    return;  // a player record cut short by the end of the save
  }
  disk.Arm(run.fault);

  for (int round = 0; round < kMaxRounds && input.remaining_bytes() > 0; ++round) {
    bool goesOn = true;
    switch (input.ConsumeIntegralInRange<int>(0, 9)) {
      case 0: case 1: case 2: case 3: case 4: {
        EditList(input, items);
        const StoreAccount account = AccountOf(run.now, items);
        goesOn = Step(run, save, disk, writes, &account, [&] { return save.StoreChanged(items); });
        break;
      }
      case 5: case 6: {
        EditList(input, monsters);
        const StoreAccount account = AccountOf(run.now, monsters);
        goesOn = Step(run, save, disk, writes, &account, [&] { return save.StoreChanged(monsters); });
        break;
      }
      case 7: {
        if (!player) break;
        Edit(input, player->record);
        const StoreAccount account = AccountOf(run.now, *player);
        goesOn = Step(run, save, disk, writes, &account, [&] { return save.StoreChanged(*player) ? 1 : 0; });
        break;
      }
      case 8:
        goesOn = Step(run, save, disk, writes, nullptr, [&] {
          items = save.FindItems({});
          return 0;
        });
        break;
      default:
        goesOn = Step(run, save, disk, writes, nullptr, [&] {
          monsters = save.FindMonsters({});
          return 0;
        });
        break;
    }
    if (!goesOn) return;
  }
}

}  // namespace
}  // namespace brimlo

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  brimlo::RunOne(input);
  return 0;
}
