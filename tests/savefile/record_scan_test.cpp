#include "savefile/record_scan.h"

#include <gtest/gtest.h>

#include <vector>

#include "generated_save.h"
#include "save_bytes.h"
#include "savefile/character_record.h"
#include "temp_game_directory.h"

namespace brimlo::test {
namespace {

// A scan and the loads and stores at its hits share one open file: the
// loads move the channel's position and window, the stores buffer bytes
// that the scan's next block read writes out first.
TEST(RecordScanTest, HitsLoadAndStoreTheirRecordsThroughTheScanningFile) {
  // Over two scan blocks, so the stores at the first block's hits are
  // written out before the second is read.
  const GeneratedSave save = GenerateSave(SaveRecipe{.seed = 5, .targetSize = (1 << 21) + 5000, .monsters = 60});
  ASSERT_EQ(save.monsterAnchors.size(), 60u);
  ASSERT_GT(save.monsterAnchors.back(), 1 << 20);
  TempGameDirectory dir;
  dir.WriteFile("SAVETREE.DAT", save.bytes);
  const std::string path = dir.Path() + "SAVETREE.DAT";

  SaveFile file;
  file.Open(path);
  std::vector<RecordOffset> anchors;
  std::vector<CharacterRecord> loaded;
  const RecordOffset last = ScanForRecords(
      file, kMonsterPattern,
      [&](RecordOffset trigger, std::uint8_t triggerByte) {
        EXPECT_EQ(triggerByte, kMonsterTrigger);
        anchors.push_back(trigger + 4);
        loaded.push_back(LoadCharacterRecord(file, trigger + 4));
        CharacterRecord changed = loaded.back();
        changed.gold ^= 0x5A5A;
        StoreCharacterRecord(file, trigger + 4, changed);
        return false;
      },
      nullptr);
  EXPECT_EQ(last, static_cast<RecordOffset>(save.bytes.size()) - kMonsterPattern.endMargin);
  file.Close();
  EXPECT_EQ(anchors, save.monsterAnchors);
  EXPECT_EQ(loaded, save.monsters);

  SaveBuilder expected(save.bytes.size());
  expected.Data() = save.bytes;
  for (std::size_t i = 0; i < save.monsters.size(); ++i) {
    CharacterRecord changed = save.monsters[i];
    changed.gold ^= 0x5A5A;
    expected.Character(static_cast<std::size_t>(save.monsterAnchors[i]), changed, kMonsterTrigger);
  }
  EXPECT_EQ(dir.ReadFile("SAVETREE.DAT"), expected.Data());
}

}  // namespace
}  // namespace brimlo::test
