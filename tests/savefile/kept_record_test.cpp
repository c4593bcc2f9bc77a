#include "savefile/kept_record.h"
#include "record_files.h"

#include <gtest/gtest.h>

#include "generated_save.h"
#include "save_bytes.h"
#include "savefile/character_record.h"
#include "temp_game_directory.h"

namespace brimlo::test {
namespace {

constexpr RecordOffset kAnchor = 1000;

TEST(KeptRecordTest, OnlyAChangedRecordIsStoredAndThenAsItsStoreWritesIt) {
  TempGameDirectory dir;
  SaveBuilder save(3000, 0xAB);
  save.Character(kAnchor, MakeSampleCharacter(1));
  // Bytes after the name's terminator that a store would zero.
  save.Byte(kAnchor + 19, 0x55);
  dir.WriteFile("SAVETREE.DAT", save.Data());
  const std::string path = dir.Path() + "SAVETREE.DAT";

  KeptRecord<CharacterRecord> kept(LoadCharacterRecord(path, kAnchor));
  int stores = 0;
  const auto countingStore = [&](SaveFile& file, RecordOffset anchor, const CharacterRecord& record) {
    ++stores;
    StoreCharacterRecord(file, anchor, record);
  };
  EXPECT_FALSE(kept.Changed());
  EXPECT_FALSE(StoreIfChanged(path, kAnchor, kept, countingStore));
  EXPECT_FALSE(StoreIfChanged(dir.Path() + "missing.dat", kAnchor, kept, countingStore));  // never opened
  SaveFile file{SystemHost()};
  file.Open(path);
  EXPECT_FALSE(StoreIfChanged(file, kAnchor, kept, countingStore));
  file.Close();
  EXPECT_EQ(stores, 0);
  EXPECT_EQ(dir.ReadFile("SAVETREE.DAT"), save.Data());

  kept.Edited().gold += 7;
  EXPECT_TRUE(kept.Changed());
  EXPECT_TRUE(StoreIfChanged(path, kAnchor, kept, countingStore));
  EXPECT_EQ(stores, 1);
  SaveBuilder expected = save;
  expected.Character(kAnchor, kept.Edited());
  EXPECT_EQ(dir.ReadFile("SAVETREE.DAT"), expected.Data());
  EXPECT_EQ(kept.Loaded().gold + 7, kept.Edited().gold);  // the loaded copy stays as the file held it

  kept.Edited().gold -= 7;  // changed back: equal to what was loaded again
  EXPECT_FALSE(StoreIfChanged(path, kAnchor, kept, countingStore));
  EXPECT_EQ(stores, 1);
  // Settled, the record keeps no copy of its own: it shows the loaded one,
  // and a copy of the kept record still edits apart from it.
  kept.Settle();
  EXPECT_EQ(&kept.Shown(), &kept.Loaded());
  KeptRecord<CharacterRecord> copy = kept;
  copy.Edited().gold += 1;
  EXPECT_TRUE(copy.Changed());
  EXPECT_FALSE(kept.Changed());
}

}  // namespace
}  // namespace brimlo::test
