// make_bench_game DIR [MIB [ITEMS [MONSTERS]]]: writes the game directories
// tools/bench-e2e.sh times the program on.
//
// DIR/random and DIR/dense are game directories with one slot, SAVE0: a
// SAVENAME.TXT and a SAVETREE.DAT of MIB MiB (256 unless given), the one of
// random bytes, the other of small 32-bit numbers, each holding ITEMS items
// and MONSTERS monsters (unless given, 100,000 items and 10,000 monsters per
// 256 MiB) and the player "Lyra Venn" near the end, so finding the player
// reads nearly the whole file. Beside each, DIR/random-repaired.DAT and
// DIR/dense-repaired.DAT hold the save as the item editor's "S" (repair
// every item) leaves it: each item's quality set to its max quality. The
// output is the same, byte for byte, on every run.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench_saves.h"
#include "temp_game_directory.h"

namespace fs = std::filesystem;

namespace {

// The number argv[index] holds, within [low, high]; fallback when there is
// no such argument, -1 when it is no such number.
long NumberArgument(int argc, char** argv, int index, long low, long high, long fallback) {
  if (index >= argc) return fallback;
  char* end = nullptr;
  const long number = std::strtol(argv[index], &end, 10);
  return *argv[index] != '\0' && *end == '\0' && number >= low && number <= high ? number : -1;
}

// Writes the save's bytes with every item repaired (its quality, at +44,
// set to its max quality) to path.
void WriteRepairedSave(const brimlo::bench::ScanSave& save, const std::string& path) {
  std::vector<std::uint8_t> bytes = save.bytes;
  for (std::size_t i = 0; i < save.items.size(); ++i) {
    const auto quality = static_cast<std::size_t>(save.itemAnchors[i]) + 44;
    bytes[quality] = static_cast<std::uint8_t>(save.items[i].maxQuality);
    bytes[quality + 1] = static_cast<std::uint8_t>(save.items[i].maxQuality >> 8);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  const long mebibytes = NumberArgument(argc, argv, 2, 1, 2047, 256);
  // The record counts of the scan benchmark's saves, in proportion.
  const long items = NumberArgument(argc, argv, 3, 0, 10'000'000, 100'000 * mebibytes / 256);
  const long monsters = NumberArgument(argc, argv, 4, 0, 1'000'000, 10'000 * mebibytes / 256);
  if (argc < 2 || argc > 5 || mebibytes < 0 || items < 0 || monsters < 0) {
    std::fprintf(stderr, "usage: make_bench_game DIR [MIB [ITEMS [MONSTERS]]]\n  writes DIR/random and DIR/dense, "
                         "game directories whose SAVE0 holds a save of MIB MiB\n  (1 to 2047, 256 unless given) "
                         "with ITEMS items and MONSTERS monsters (unless\n  given, 100,000 and 10,000 per 256 MiB); "
                         "DIR must be missing or empty\n");
    return 2;
  }
  const std::string directory = argv[1];
  try {
    std::error_code error;
    if (fs::exists(directory, error) && !(fs::is_directory(directory, error) && fs::is_empty(directory, error))) {
      std::fprintf(stderr, "make_bench_game: %s exists and is not an empty directory\n", directory.c_str());
      return 1;
    }
    const std::size_t size = static_cast<std::size_t>(mebibytes) << 20;
    fs::create_directories(directory);
    for (const auto filler : {brimlo::bench::ScanFiller::kRandomBytes, brimlo::bench::ScanFiller::kSmallNumbers}) {
      brimlo::bench::ScanSave save =
          brimlo::bench::MakeScanSave(filler, size, static_cast<int>(items), static_cast<int>(monsters));
      const std::string name = brimlo::bench::ScanFillerName(filler);
      WriteRepairedSave(save, directory + "/" + name + "-repaired.DAT");
      std::vector<brimlo::test::SlotFiles> slots(1);
      slots[0].directory = "SAVE0";
      slots[0].saveName = "Bench " + name;
      slots[0].saveTree = std::move(save.bytes);
      brimlo::test::WriteGameDirectory(directory + "/" + name, slots);
      std::printf("make_bench_game: wrote %s/%s/SAVE0 (%ld MiB, %ld items, %ld monsters, player anchor %lld)\n",
                  directory.c_str(), name.c_str(), mebibytes, items, monsters,
                  static_cast<long long>(save.playerAnchor));
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "make_bench_game: %s\n", failure.what());
    return 1;
  }
  return 0;
}
