#include "savefile/host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <signal.h>
#include <sys/mman.h>
#endif
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include "platform/posix/mapped_copy.h"
#endif
#include "temp_game_directory.h"

namespace brimlo::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Numbered(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i % 253);
  return bytes;
}

// A batch of many writes through the system's host puts exactly the spans'
// bytes into the file, in order (a later span over an earlier one wins),
// and leaves every other byte; one that reaches past the end of the file
// extends it as single writes would. A batch of reads gives the bytes, and
// stops at the end of the file. The same through a host without batch
// calls, whose reads take a window of spans at a time.
TEST(HostSpansTest, ABatchReadsAndWritesExactlyItsSpans) {
  TempGameDirectory dir;
  constexpr std::size_t kSize = 1 << 20;
  const Bytes original = Numbered(kSize);
  dir.WriteFile("SAVETREE.DAT", original);
  const std::string path = dir.Path() + "SAVETREE.DAT";
  int preads = 0;
  Host single = SystemHost();
  single.preadSpans = nullptr;
  single.pwriteSpans = nullptr;
  single.pread = [&preads](int fd, void* bytes, std::size_t count, std::int64_t at) {
    ++preads;
    return SystemHost().pread(fd, bytes, count, at);
  };
  for (const auto& [batches, host] : {std::pair<bool, const Host&>{true, SystemHost()}, {false, single}})
  for (const bool pastTheEnd : {false, true}) {
    SCOPED_TRACE(std::string(batches ? "with" : "without") + " batch calls, " +
                 (pastTheEnd ? "reaching past the end" : "inside the file"));
    preads = 0;
    dir.WriteFile("SAVETREE.DAT", original);
    const int fd = host.open(path.c_str(), OpenFor::kReadingAndWriting);
    ASSERT_GE(fd, 0);
    // 500 spans of 1 to 5 bytes, 2000 bytes apart; then one over the
    // fifth span's last bytes, and one past the end of the file.
    std::vector<Bytes> data;
    std::vector<off_t> offsets;
    for (std::size_t i = 0; i < 500; ++i) {
      data.push_back(Bytes(1 + i % 5, static_cast<std::uint8_t>(0xA0 + i % 16)));
      offsets.push_back(static_cast<off_t>(i * 2000 + 7));
    }
    data.push_back(Bytes(3, 0x01));
    offsets.push_back(4 * 2000 + 7 + 3);
    if (pastTheEnd) {
      data.push_back(Bytes(4, 0x02));
      offsets.push_back(static_cast<off_t>(kSize + 10));
    }
    std::vector<FileSpan> spans;
    Bytes expected = original;
    for (std::size_t i = 0; i < data.size(); ++i) {
      spans.push_back({data[i].data(), data[i].size(), offsets[i]});
      const auto end = static_cast<std::size_t>(offsets[i]) + data[i].size();
      if (expected.size() < end) expected.resize(end, 0);
      std::copy(data[i].begin(), data[i].end(), expected.begin() + offsets[i]);
    }
    const SpansDone written = WriteSpans(host, fd, spans.data(), spans.size());
    EXPECT_EQ(written.whole, spans.size());
    EXPECT_EQ(written.error, 0);
    EXPECT_TRUE(dir.ReadFile("SAVETREE.DAT") == expected);

    std::vector<Bytes> got;
    std::vector<FileSpan> reads;
    for (const FileSpan& span : spans) got.push_back(Bytes(span.count));
    for (std::size_t i = 0; i < spans.size(); ++i) reads.push_back({got[i].data(), got[i].size(), spans[i].offset});
    const off_t end = static_cast<off_t>(expected.size());
    Bytes last(8);
    reads.push_back({last.data(), last.size(), end - 4});  // runs over the end
    const SpansDone read = ReadSpans(host, fd, reads.data(), reads.size());
    // 500 spans 2000 bytes apart, in windows of 64 KiB: 16 reads, one more
    // for the window the file ends in, and one for each span in it.
    if (!batches) {
      EXPECT_LT(preads, 60);
    }
    EXPECT_EQ(read.whole, reads.size() - 1);
    EXPECT_EQ(read.done, 4U);
    EXPECT_EQ(read.error, 0);
    for (std::size_t i = 0; i < spans.size(); ++i) {
      if (i == 4) continue;  // written over after
      EXPECT_EQ(got[i], Bytes(expected.begin() + spans[i].offset, expected.begin() + spans[i].offset +
                                                                   static_cast<off_t>(spans[i].count)));
    }
    host.close(fd);
  }
}

#if !defined(_WIN32)  // POSIX-only: the POSIX host's copies through a mapping
// A file cut shorter under a mapping of it faults on the bytes it lost: the
// copy stops at the span it was copying, and the program goes on, with the
// fault's handling as it was before.
TEST(MappedCopyTest, AFileCutShorterUnderTheMappingStopsTheCopy) {
  TempGameDirectory dir;
  const long page = ::sysconf(_SC_PAGESIZE);
  const auto size = static_cast<std::size_t>(16 * page);
  dir.WriteFile("SAVETREE.DAT", Numbered(size));
  const std::string path = dir.Path() + "SAVETREE.DAT";
  const int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  void* mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ASSERT_NE(mapping, MAP_FAILED);
  ASSERT_EQ(::ftruncate(fd, 2 * page), 0);
  struct sigaction before {};
  ::sigaction(SIGBUS, nullptr, &before);

  for (const Direction direction : {Direction::kWrite, Direction::kRead}) {
    Bytes a(16, 0x11);
    Bytes b(16, 0x22);
    Bytes c(16, 0x33);
    const FileSpan spans[] = {{a.data(), a.size(), 100},
                              {b.data(), b.size(), static_cast<off_t>(page + 5)},
                              {c.data(), c.size(), static_cast<off_t>(8 * page)}};
    EXPECT_EQ(CopyMapped(static_cast<std::uint8_t*>(mapping), 0, spans, 3, direction), 2U);
  }
  struct sigaction after {};
  ::sigaction(SIGBUS, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  ::munmap(mapping, size);
  ::close(fd);
  const Bytes now = dir.ReadFile("SAVETREE.DAT");
  ASSERT_EQ(now.size(), static_cast<std::size_t>(2 * page));
  EXPECT_EQ(Bytes(now.begin() + 100, now.begin() + 116), Bytes(16, 0x11));
}

#endif

}  // namespace
}  // namespace brimlo::test
