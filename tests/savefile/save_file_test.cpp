#include "savefile/save_file.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#endif
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "posix_calls.h"
#include "temp_game_directory.h"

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
  SaveFile file{SystemHost()};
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
  SaveFile file{SystemHost()};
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
      {"", -1, Bytes{}},  // nothing at all, as a channel's first write
  };
  for (const Case& c : cases) {
    SaveFile file{SystemHost()};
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
  SaveFile file{SystemHost()};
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
#if !defined(_WIN32)  // POSIX-only: Windows has no FIFO in a directory
  ::mkfifo((dir_.Path() + "fifo").c_str(), 0644);
#endif
  struct Case { std::string path; int code; };
  const std::vector<Case> cases = {
      {dir_.Path() + "missing.dat", kFileNotFound},
      {dir_.Path() + "nodir/SAVETREE.DAT", kPathNotFound},
      {dir_.Path() + "folder", kAccessDenied},
#if !defined(_WIN32)
      {dir_.Path() + "fifo", kAccessDenied},
#endif
      {dir_.Path() + "readonly.dat", kAccessDenied},  // also for root
  };
  for (const Case& c : cases) {
    SaveFile file{SystemHost()};
    try {
      file.Open(c.path);
      ADD_FAILURE() << c.path << " opened";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, c.code) << c.path;
      EXPECT_NE(error.place.find(PrintableText(c.path)), std::string::npos) << error.place;
    }
  }
}

TEST_F(SaveFileTest, ReadsAndBlocksSeeEarlierWritesThroughTheChannel) {
  const std::string path = Make(Bytes(200 * 1024, 0));
  SaveFile file{SystemHost()};
  file.Open(path);
  EXPECT_EQ(file.ReadByte(), 0);  // the channel now buffers the start of the file
  file.Seek(5);
  file.WriteByte(0x77);
  file.Seek(5);
  EXPECT_EQ(file.ReadByte(), 0x77);
  std::uint8_t block[4];
  file.Seek(150 * 1024);
  file.WriteLong(0x01020304);
  EXPECT_EQ(file.ReadBlock(150 * 1024, block, 4), 4);
  EXPECT_EQ(block[0], 0x04);
  EXPECT_EQ(block[3], 0x01);
  EXPECT_EQ(file.Position(), 150 * 1024 + 4);  // ReadBlock leaves the position alone
  file.Seek(5);
  file.WriteByte(0x66);
  file.Seek(5);
  EXPECT_EQ(file.ReadByte(), 0x66);
  file.Close();
  EXPECT_EQ(Contents()[5], 0x66);
  EXPECT_EQ(Contents()[150 * 1024], 0x04);
}

TEST_F(SaveFileTest, WritesReachTheFileAtReadBlockAtAReadOfTheFileAndAtClose) {
  // Positions in windows: the file is 16 windows long.
  constexpr RecordOffset kW = kSaveWindowSize;
  constexpr RecordOffset kSize = 16 * kW;
  const std::string path = Make(Bytes(kSize, 0));
  SaveFile file{SystemHost()};
  file.Open(path);
  std::uint8_t block[1];

  file.Seek(100);
  file.WriteByte(1);
  EXPECT_EQ(Contents()[100], 0);  // buffered
  file.ReadBlock(0, block, 1);
  EXPECT_EQ(Contents()[100], 1);

  file.Seek(101);
  file.WriteByte(2);
  file.Seek(10 * kW - 960);  // far outside the window: a read there reads the file
  EXPECT_EQ(file.ReadByte(), 0);
  EXPECT_EQ(Contents()[101], 2);

  // Writes into other windows gather until the file is read or closed, and
  // reads through the channel see them meanwhile.
  file.Seek(12 * kW + 848);
  file.WriteByte(3);
  file.Seek(100);
  file.WriteByte(4);
  file.Seek(kSize + 10);  // past the end
  file.WriteByte(5);
  EXPECT_EQ(Contents()[12 * kW + 848], 0);
  EXPECT_EQ(Contents()[100], 1);
  EXPECT_EQ(Contents().size(), static_cast<std::size_t>(kSize));
  file.Seek(12 * kW + 848);
  EXPECT_EQ(file.ReadByte(), 3);
  file.Seek(12 * kW + 849);
  file.WriteByte(6);  // into a window moved for a write, then read where nothing was written
  file.Seek(12 * kW + 850);
  EXPECT_EQ(file.ReadByte(), 0);
  EXPECT_EQ(Contents()[100], 4);
  file.Close();
  const Bytes after = Contents();
  ASSERT_EQ(after.size(), static_cast<std::size_t>(kSize) + 11);
  EXPECT_EQ(after[12 * kW + 849], 6);
  EXPECT_EQ(after[kSize + 10], 5);
  EXPECT_EQ(Bytes(after.begin() + kSize, after.begin() + kSize + 10), Bytes(10, 0));
}

// Reads around a write give the file's bytes beside the written ones; only
// the written bytes are sent, so a byte beside them that another program
// changed meanwhile stays as it made it. Gathered runs go out once there
// are more than a batch holds, before the channel is closed.
TEST_F(SaveFileTest, WritesSendOnlyTheirBytesInBatches) {
  constexpr auto kSize = static_cast<RecordOffset>(2 * kSaveBatchRuns) + 4 * kSaveWindowSize;
  Bytes original(kSize);
  for (RecordOffset i = 0; i < kSize; ++i) original[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 251);
  const std::string path = Make(original);
  SaveFile file{SystemHost()};
  file.Open(path);
  file.Seek(1000);
  file.WriteLong(-1);
  {
    // Another program changes the bytes on either side of the written ones.
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::uint8_t other = 0xEE;
    ASSERT_EQ(::pwrite(fd, &other, 1, 999), 1);
    ASSERT_EQ(::pwrite(fd, &other, 1, 1004), 1);
    ::close(fd);
  }
  file.Seek(998);
  EXPECT_EQ(file.ReadWord(), original[998] | 0xEE << 8);
  EXPECT_EQ(file.ReadLong(), -1);
  EXPECT_EQ(file.ReadByte(), 0xEE);
  file.Close();
  Bytes expected = original;
  for (int i = 0; i < 4; ++i) expected[1000 + static_cast<std::size_t>(i)] = 0xFF;
  expected[999] = expected[1004] = 0xEE;
  EXPECT_TRUE(Contents() == expected);

  // Every other byte written, over more runs than a batch holds.
  file.Open(path);
  const auto runs = static_cast<RecordOffset>(kSaveBatchRuns) + 10;
  ASSERT_LE(2 * runs, kSize);
  for (RecordOffset i = 0; i < runs; ++i) {
    file.Seek(2 * i);
    file.WriteByte(0xAB);
  }
  file.Seek(kSize - 7);
  file.WriteByte(0xCD);
  EXPECT_EQ(Contents()[0], 0xAB);
  EXPECT_EQ(Contents()[1], expected[1]);
  file.Close();
  for (RecordOffset i = 0; i < runs; ++i) expected[static_cast<std::size_t>(2 * i)] = 0xAB;
  expected[kSize - 7] = 0xCD;
  EXPECT_TRUE(Contents() == expected);
}

TEST_F(SaveFileTest, AChannelDestroyedWithoutCloseDropsWhatItBuffers) {
  const std::string path = Make(Bytes(6000, 0xAA));
  {
    SaveFile file{SystemHost()};
    file.Open(path);
    file.Seek(5000);
    file.WriteLong(0);
    file.Seek(6000);  // the window around 5000 reaches past the end of the file
    file.WriteByte(1);
    EXPECT_EQ(file.Size(), 6001);
  }
  EXPECT_EQ(Contents(), Bytes(6000, 0xAA));
}

TEST_F(SaveFileTest, AWriteThatWouldMakeTheFile2GiBIsError101) {
  SaveFile file{SystemHost()};
  file.Open(Make({1, 2}));
  file.Seek(std::numeric_limits<RecordOffset>::max());
  EXPECT_EQ(ErrorCode([&] { file.WriteByte(0); }), kWriteNotTaken);
  EXPECT_EQ(ErrorCode([&] { file.ReadByte(); }), kReadPastEnd);
  file.Close();
  EXPECT_EQ(Contents(), (Bytes{1, 2}));
}

// The channel against a plain byte vector: random steps across window edges
// and past the end of the file, every value read checked against the model,
// and the file against the model wherever the channel must have written it.
class SaveFileModel {
 public:
  SaveFileModel(SaveFile& file, Bytes bytes, std::uint32_t seed) : file_(file), bytes_(std::move(bytes)), random_(seed) {}

  // A position near what matters: a window or alignment edge, the end of
  // the file, the lead before a position, one whose window ends at the end
  // of the file, or anywhere up to past the end.
  RecordOffset PickPosition() {
    const auto size = static_cast<RecordOffset>(bytes_.size());
    const RecordOffset near = Below(8) - 4;
    switch (Below(6)) {
      case 0: return std::max<RecordOffset>(0, size + near);
      case 1: return std::max<RecordOffset>(0, Below(size / kSaveWindowAlignment + 3) * kSaveWindowAlignment + near);
      case 2: return std::max<RecordOffset>(0, position_ + kSaveWindowReach + near);
      case 3: return std::max<RecordOffset>(0, position_ - kSaveWindowLead + near);
      case 4: return std::max<RecordOffset>(0, size - kSaveWindowSize + kSaveWindowLead + near);
      default: return Below(size + 6000);
    }
  }

  void Step() {
    switch (Below(11)) {
      case 0: Seek(PickPosition()); break;
      case 1: ExpectRead(1, [&] { return std::uint32_t{file_.ReadByte()}; }); break;
      case 2: ExpectRead(2, [&] { return std::uint32_t{file_.ReadWord()}; }); break;
      case 3: ExpectRead(4, [&] { return static_cast<std::uint32_t>(file_.ReadLong()); }); break;
      case 4: ExpectReadText(); break;
      case 5: Write(1, random_(), [&](std::uint32_t v) { file_.WriteByte(static_cast<std::uint8_t>(v)); }); break;
      case 6: Write(2, random_(), [&](std::uint32_t v) { file_.WriteWord(static_cast<std::uint16_t>(v)); }); break;
      case 7: Write(4, random_(), [&](std::uint32_t v) { file_.WriteLong(static_cast<std::int32_t>(v)); }); break;
      case 8: WriteText(); break;
      case 9: ExpectBlock(); break;
      default: Seek(PickPosition()); ExpectRead(1, [&] { return std::uint32_t{file_.ReadByte()}; }); break;
    }
    ASSERT_EQ(file_.Position(), position_);
    ASSERT_EQ(file_.Size(), static_cast<RecordOffset>(bytes_.size()));
  }

  const Bytes& Model() const { return bytes_; }

 private:
  RecordOffset Below(RecordOffset n) { return static_cast<RecordOffset>(random_() % static_cast<std::uint32_t>(n)); }

  void Seek(RecordOffset position) {
    file_.Seek(position);
    position_ = position;
  }

  bool Fits(std::size_t count) const { return static_cast<std::size_t>(position_) + count <= bytes_.size(); }

  std::uint32_t ModelBits(int count) const {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value |= std::uint32_t{bytes_[static_cast<std::size_t>(position_) + i]} << (8 * i);
    return value;
  }

  void ExpectRead(int count, const std::function<std::uint32_t()>& read) {
    if (!Fits(static_cast<std::size_t>(count))) {
      ExpectReadPastEnd([&] { read(); });
      return;
    }
    ASSERT_EQ(read(), ModelBits(count)) << "at " << position_;
    position_ += count;
  }

  void ExpectReadText() {
    // The first byte whatever it is, then on to a zero; at most 255 kept.
    std::size_t at = static_cast<std::size_t>(position_);
    std::string expected;
    if (at < bytes_.size()) expected += static_cast<char>(bytes_[at++]);
    while (at < bytes_.size() && bytes_[at] != 0) {
      if (expected.size() < 255) expected += static_cast<char>(bytes_[at]);
      ++at;
    }
    if (at >= bytes_.size()) {
      ExpectReadPastEnd([&] { file_.ReadText(); });
      return;
    }
    ASSERT_EQ(file_.ReadText(), expected) << "at " << position_;
    position_ = static_cast<RecordOffset>(at + 1);
  }

  // The read fails with code 100; where it leaves the position is not part
  // of the channel's contract, so the model seeks again.
  void ExpectReadPastEnd(const std::function<void()>& read) {
    try {
      read();
      ADD_FAILURE() << "read past the end at " << position_ << " of " << bytes_.size() << " succeeded";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, kReadPastEnd) << error.place;
    }
    Seek(position_);
  }

  void Put(std::uint8_t byte) {
    const auto at = static_cast<std::size_t>(position_);
    if (at >= bytes_.size()) bytes_.resize(at + 1, 0);  // a hole before it reads as zeros
    bytes_[at] = byte;
    ++position_;
  }

  void Write(int count, std::uint32_t value, const std::function<void(std::uint32_t)>& write) {
    write(value);
    for (int i = 0; i < count; ++i) Put(static_cast<std::uint8_t>(value >> (8 * i)));
  }

  void WriteText() {
    // Now and then longer than the 255 characters a read keeps.
    std::string text(static_cast<std::size_t>(Below(8) == 0 ? 250 + Below(60) : Below(40)), ' ');
    for (char& c : text) c = static_cast<char>(1 + Below(255));
    const int width = Below(30);
    file_.WriteText(text, width);
    for (char c : text) Put(static_cast<std::uint8_t>(c));
    for (auto n = static_cast<int>(text.size()); n < width + 1; ++n) Put(0);
  }

  void ExpectBlock() {
    const RecordOffset from = PickPosition();
    const RecordOffset count = Below(2 * kSaveWindowSize);
    Bytes block(static_cast<std::size_t>(count) + 1, 0xEE);
    const std::int32_t got = file_.ReadBlock(from, block.data(), count);
    const auto size = static_cast<RecordOffset>(bytes_.size());
    const RecordOffset expected = std::clamp<RecordOffset>(size - from, 0, count);
    ASSERT_EQ(got, expected) << "block at " << from;
    if (got > 0) {
      ASSERT_TRUE(std::equal(block.begin(), block.begin() + got, bytes_.begin() + from)) << "block at " << from;
    }
    ASSERT_EQ(block[static_cast<std::size_t>(count)], 0xEE);
  }

  SaveFile& file_;
  Bytes bytes_;
  std::mt19937 random_;
  RecordOffset position_ = 0;
};

TEST_F(SaveFileTest, TheWindowAgreesWithAPlainByteModel) {
  const RecordOffset sizes[] = {0, 1, 700, kSaveWindowSize, kSaveWindowSize + 1, 2 * kSaveWindowSize,
                                2 * kSaveWindowSize + 808, 3 * kSaveWindowSize + 712};
  for (std::uint32_t seed = 1; seed <= 120; ++seed) {
    std::mt19937 random(seed);
    // Texts of every length: mostly short ones, now and then a run of
    // non-zero bytes longer than the 255 characters a read keeps.
    Bytes bytes(static_cast<std::size_t>(sizes[seed % std::size(sizes)]));
    for (std::size_t at = 0; at < bytes.size();) {
      const bool longRun = random() % 16 == 0;
      const std::size_t run = std::min<std::size_t>(bytes.size() - at, longRun ? 250 + random() % 60 : 1 + random() % 8);
      for (std::size_t i = 0; i < run; ++i) bytes[at + i] = static_cast<std::uint8_t>(1 + random() % 255);
      if (longRun || random() % 2 == 0) bytes[at + run - 1] = 0;
      at += run;
    }
    SaveFile file{SystemHost()};
    file.Open(Make(bytes));
    SaveFileModel model(file, bytes, seed);
    for (int step = 0; step < 300; ++step) {
      ASSERT_NO_FATAL_FAILURE(model.Step()) << "seed " << seed << ", step " << step;
      // Every ReadBlock has put the whole model into the file.
      if (step % 50 == 49) {
        std::uint8_t byte;
        file.ReadBlock(0, &byte, 1);
        ASSERT_EQ(Contents(), model.Model()) << "seed " << seed << ", step " << step;
      }
    }
    file.Close();
    ASSERT_EQ(Contents(), model.Model()) << "seed " << seed;
  }
}

#if !defined(_WIN32)  // POSIX-only: a file-size limit (setrlimit) and a child process
// In a child: a file-size limit below the position makes the disk refuse
// the write; exits with the runtime error's code.
[[noreturn]] void WriteBeyondTheSizeLimit(const std::string& path) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{4096, 4096};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  try {
    SaveFile file{SystemHost()};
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
#endif

}  // namespace
}  // namespace brimlo::test
