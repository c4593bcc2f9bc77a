#include "savefile/save_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <limits>

#include "save_builder.h"
#include "base/runtime_error.h"

namespace brimlo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

class SaveFileTest : public ::testing::Test {
 protected:
  std::string Make(const Bytes& bytes) {
    dir_.WriteFile("SAVETREE.DAT", bytes);
    return dir_.Path() + "SAVETREE.DAT";
  }
  Bytes Contents() const { return dir_.ReadFile("SAVETREE.DAT"); }
  TempGameDirectory dir_;
};

int ErrorCode(const std::function<void()>& action) {
  try {
    action();
  } catch (const RuntimeError& error) {
    return error.code;
  }
  return 0;
}

TEST_F(SaveFileTest, NumbersAreLittleEndian) {
  SaveFile file;
  file.Open(Make({0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80}));
  EXPECT_EQ(file.ReadWord(), 0x1234);
  EXPECT_EQ(file.ReadLong(), -1);
  EXPECT_EQ(file.ReadLong(), std::numeric_limits<std::int32_t>::min());
  EXPECT_TRUE(file.AtEnd());

  file.Seek(0);
  file.WriteWord(0xFFFF);
  file.WriteWord(0x00FF);
  file.WriteWord(0x0100);
  file.WriteLong(-2);
  EXPECT_EQ(file.Position(), 10);
  file.Close();
  EXPECT_EQ(Contents(), (Bytes{0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST_F(SaveFileTest, ReadTextTakesTheFirstByteAndStopsAfterTheZero) {
  SaveFile file;
  file.Open(Make({'A', 'b', 'c', 0, 0x00, 0x41, 0x00, 'x'}));
  EXPECT_EQ(file.ReadText(), "Abc");
  EXPECT_EQ(file.Position(), 4);
  EXPECT_EQ(file.ReadText(), std::string("\0A", 2));
  EXPECT_EQ(file.Position(), 7);
  file.Close();

  Bytes longText(300, 'n');
  longText.push_back(0);
  longText.push_back('z');
  file.Open(Make(longText));
  EXPECT_EQ(file.ReadText(), std::string(255, 'n'));
  EXPECT_EQ(file.Position(), 301);  // read on to the zero
  file.Close();
}

TEST_F(SaveFileTest, WriteTextPadsToWidthPlusOne) {
  struct Case { std::string text; int width; Bytes expected; };
  const std::vector<Case> cases = {
      {"Hello", 20, [] { Bytes b{'H', 'e', 'l', 'l', 'o'}; b.resize(21, 0); return b; }()},
      {std::string(14, 'c'), 14, [] { Bytes b(14, 'c'); b.push_back(0); return b; }()},
      {std::string(16, 'c'), 14, Bytes(16, 'c')},
      {"", 3, Bytes(4, 0)},
  };
  for (const Case& c : cases) {
    SaveFile file;
    file.Open(Make(Bytes(40, 0xAA)));
    file.WriteText(c.text, c.width);
    EXPECT_EQ(file.Position(), static_cast<RecordOffset>(c.expected.size()));
    file.Close();
    Bytes expected = c.expected;
    expected.resize(40, 0xAA);
    EXPECT_EQ(Contents(), expected) << c.text;
  }
}

TEST_F(SaveFileTest, ReadingAtTheEndIsError100) {
  SaveFile file;
  file.Open(Make({1, 2}));
  file.Seek(2);
  EXPECT_EQ(ErrorCode([&] { file.ReadByte(); }), kReadPastEnd);
  file.Seek(1);
  EXPECT_EQ(ErrorCode([&] { file.ReadWord(); }), kReadPastEnd);
}

TEST_F(SaveFileTest, OpenFailuresGiveTheirCodes) {
  dir_.WriteFile("readonly.dat", "x");
  ::chmod((dir_.Path() + "readonly.dat").c_str(), 0444);
  dir_.MakeDirectory("folder");
  ::mkfifo((dir_.Path() + "fifo").c_str(), 0644);
  struct Case { std::string path; int code; };
  const std::vector<Case> cases = {
      {dir_.Path() + "missing.dat", kFileNotFound},
      {dir_.Path() + "nodir/SAVETREE.DAT", kPathNotFound},
      {dir_.Path() + "folder", kAccessDenied},
      {dir_.Path() + "fifo", kAccessDenied},
      {dir_.Path() + "readonly.dat", kAccessDenied},  // also for root
  };
  for (const Case& c : cases) {
    SaveFile file;
    try {
      file.Open(c.path);
      ADD_FAILURE() << c.path << " opened";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, c.code) << c.path;
      EXPECT_NE(error.place.find(PrintableText(c.path)), std::string::npos) << error.place;
    }
  }
}

TEST_F(SaveFileTest, TwoHandlesOnOneFileSeeEachOthersWrites) {
  const std::string path = Make(Bytes(200 * 1024, 0));
  SaveFile scan;
  SaveFile record;
  scan.Open(path);
  record.Open(path);
  EXPECT_EQ(scan.ReadByte(), 0);  // the scan now buffers the start of the file
  record.Seek(5);
  record.WriteByte(0x77);
  scan.Seek(5);
  EXPECT_EQ(scan.ReadByte(), 0x77);
  std::uint8_t block[4];
  record.Seek(150 * 1024);
  record.WriteLong(0x01020304);
  EXPECT_EQ(scan.ReadBlock(150 * 1024, block, 4), 4);
  EXPECT_EQ(block[0], 0x04);
  EXPECT_EQ(block[3], 0x01);
  scan.Seek(5);
  scan.WriteByte(0x66);
  record.Seek(5);
  EXPECT_EQ(record.ReadByte(), 0x66);
  record.Close();
  scan.Close();
  EXPECT_EQ(Contents()[5], 0x66);
  EXPECT_EQ(Contents()[150 * 1024], 0x04);
}

// In a child: a file-size limit below the position makes the disk refuse
// the write; exits with the runtime error's code.
[[noreturn]] void WriteBeyondTheSizeLimit(const std::string& path) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{4096, 4096};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  try {
    SaveFile file;
    file.Open(path);
    file.Seek(60000);
    file.WriteByte(1);
    file.Close();
  } catch (const RuntimeError& error) {
    std::_Exit(error.code);
  }
  std::_Exit(0);
}

TEST_F(SaveFileTest, WriteTheDiskRefusesIsError101) {
  const std::string path = Make(Bytes(64 * 1024, 0));
  EXPECT_EXIT(WriteBeyondTheSizeLimit(path), ::testing::ExitedWithCode(kWriteNotTaken), "");
  EXPECT_EQ(Contents(), Bytes(64 * 1024, 0));
}

}  // namespace
}  // namespace brimlo::test
