// Fuzzes a whole run from start-up on a real game directory.
//
// Input: a flags byte (plant a player, an item, a monster; write a save
// name; the player's other trigger), two bytes placing the player, a byte
// choosing the sample character, a length byte and that many keys, then
// (with a save name) a length byte and the name's bytes, and the rest as the
// bytes of SAVE0/SAVETREE.DAT (at most 64 KiB). Planted records go over those
// bytes so the menus and editors are reached. Every run must end normally or
// with a RuntimeError (the end of the keys, a file error); any other
// exception is a fault. Keys without a "0" never leave an editor that
// stores, so the save must then be byte for byte as written; and with backUp
// off no backup may appear.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "base/runtime_error.h"
#include "generated_save.h"
#include "save_bytes.h"
#include "shell/start_up.h"
#include "temp_game_directory.h"
#include "fuzz_support.h"
#include "test_console.h"

namespace brimlo {
namespace {

using fuzz::OpenDescriptorCount;
using fuzz::Violated;

constexpr std::size_t kMaxSaveSize = 64 * 1024;
// The player scan looks for a trigger up to 3000 bytes before the end, and
// a character record reaches 216 bytes before its anchor.
constexpr std::size_t kPlayerRoom = 3000 + 216;
constexpr std::size_t kCharacterBefore = 216;
constexpr std::size_t kCharacterAfter = 640;
constexpr std::size_t kItemSize = 107;

constexpr std::uint8_t kPlantPlayer = 1;
constexpr std::uint8_t kPlantItem = 2;
constexpr std::uint8_t kPlantMonster = 4;
constexpr std::uint8_t kWriteSaveName = 8;
constexpr std::uint8_t kAltPlayerTrigger = 16;

struct InputReader {
  std::string_view rest;
  std::uint8_t Byte() {
    if (rest.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(rest.front());
    rest.remove_prefix(1);
    return byte;
  }
  std::string_view Take(std::size_t count) {
    const std::string_view taken = rest.substr(0, count);
    rest.remove_prefix(taken.size());
    return taken;
  }
};

const test::TempGameDirectory& GameDirectory() {
  static const test::TempGameDirectory directory;
  return directory;
}

std::vector<std::uint8_t> MakeSave(std::uint8_t flags, std::uint16_t place, std::uint8_t seed,
                                   std::string_view bytes) {
  std::size_t size = bytes.size();
  if ((flags & kPlantPlayer) != 0) size = std::max(size, kPlayerRoom + 1024);
  test::SaveBuilder save(size, 0);
  save.Bytes(0, bytes);
  if ((flags & kPlantPlayer) == 0) return save.Data();

  const std::size_t anchor = kCharacterBefore + place % (size - kPlayerRoom);
  const std::uint8_t trigger = (flags & kAltPlayerTrigger) != 0 ? test::kPlayerTriggerAlt : test::kPlayerTrigger;
  save.Character(anchor, test::MakeSampleCharacter(seed), trigger);
  std::size_t next = anchor + kCharacterAfter + seed % 64;
  if ((flags & kPlantItem) != 0 && next + 4 + kItemSize <= size) {
    test::ItemFields item;
    item.name = "Dagger";
    item.itemClass = 2;
    item.quality = 500;
    item.maxQuality = 1000;
    item.weight = 4;
    save.Item(next + 4, item, (seed & 1) != 0 ? test::kShelfItemTrigger : test::kOwnedItemTrigger);
    next += kItemSize + 8;
  }
  if ((flags & kPlantMonster) != 0 && next + kCharacterBefore + kCharacterAfter <= size) {
    save.Character(next + kCharacterBefore, test::MakeSampleCharacter(seed + 1u), test::kMonsterTrigger);
  }
  return save.Data();
}

bool FileExists(const std::string& path) {
  struct stat status{};
  return ::lstat(path.c_str(), &status) == 0;
}

void RunOne(std::string_view data) {
  InputReader in{data};
  const std::uint8_t flags = in.Byte();
  const auto place = static_cast<std::uint16_t>(in.Byte() << 8 | in.Byte());
  const std::uint8_t seed = in.Byte();
  const std::string_view keys = in.Take(in.Byte());
  const bool withName = (flags & kWriteSaveName) != 0;
  const std::string_view name = withName ? in.Take(in.Byte() % 64) : std::string_view();
  const std::string_view saveBytes = in.rest.substr(0, kMaxSaveSize);

  const test::TempGameDirectory& directory = GameDirectory();
  const std::string savePath = directory.Path() + "SAVE0/SAVETREE.DAT";
  const std::string namePath = directory.Path() + "SAVE0/SAVENAME.TXT";
  const std::string backupPath = directory.Path() + "SAVE0/SAVETREE.BAK";
  const std::vector<std::uint8_t> save = MakeSave(flags, place, seed, saveBytes);
  directory.WriteFile("SAVE0/SAVETREE.DAT", save);
  if (withName) {
    directory.WriteFile("SAVE0/SAVENAME.TXT", name);
  } else {
    ::unlink(namePath.c_str());
  }

  const int descriptorsBefore = OpenDescriptorCount();
  Console console = test::MakeTestConsole(keys);
  StartUpOptions options;
  options.gameDirectory = directory.Path();
  options.backUp = false;
  try {
    const int exitCode = RunStartUp(console, SystemHost(), options);
    FUZZ_CHECK(exitCode == 0, "start-up returned an exit code other than 0");
  } catch (const RuntimeError&) {
    // The end of the keys or a file error: the ways a run may end early.
  } catch (const std::exception& error) {
    std::fprintf(stderr, "start_up_fuzz: escaped: %s\n", error.what());
    Violated("an exception other than a RuntimeError");
  } catch (...) {
    Violated("something other than a RuntimeError thrown");
  }
  FUZZ_CHECK(console.screen.x >= 1 && console.screen.x <= kScreenColumns && console.screen.y >= 1 &&
                 console.screen.y <= kScreenRows,
             "cursor outside the 80 x 25 grid");

  FUZZ_CHECK(OpenDescriptorCount() == descriptorsBefore, "the run left a file open");
  FUZZ_CHECK(!FileExists(backupPath), "a backup was made with backing up off");
  const std::vector<std::uint8_t> after = directory.ReadFile("SAVE0/SAVETREE.DAT");
  FUZZ_CHECK(after.size() == save.size(), "the run changed the save's size");
  if (keys.find('0') == std::string_view::npos) {
    FUZZ_CHECK(after == save, "the save changed though no editor was left with \"0\"");
  }
}

}  // namespace
}  // namespace brimlo

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > brimlo::kMaxSaveSize + 512) return 0;
  brimlo::RunOne(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
