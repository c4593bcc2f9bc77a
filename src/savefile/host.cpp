#include "savefile/host.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace brimlo {
namespace {

// Below this many spans a batch is made of single calls: a batch call (a
// mapping of the file) costs more than a few of them.
constexpr std::size_t kSpansWorthABatch = 64;
// The stretch of the file one read takes when spans are read without a
// batch call.
constexpr std::size_t kSpansReadWindow = 64 * 1024;

}  // namespace

SpansDone EachSpan(const SingleCall& call, int fd, const FileSpan* spans, std::size_t count) {
  SpansDone result;
  for (; result.whole < count; ++result.whole) {
    const FileSpan& span = spans[result.whole];
    for (result.done = 0; result.done < span.count;) {
      const ssize_t n = call(fd, span.bytes + result.done, span.count - result.done,
                             span.offset + static_cast<std::int64_t>(result.done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        result.error = n < 0 ? errno : 0;
        return result;
      }
      result.done += static_cast<std::size_t>(n);
    }
  }
  result.done = 0;
  return result;
}

SpansDone ReadSpans(const Host& host, int fd, const FileSpan* spans, std::size_t count) {
  if (host.preadSpans && count >= kSpansWorthABatch) return host.preadSpans(fd, spans, count);
  const SingleCall pread = [&host](int f, std::uint8_t* bytes, size_t n, std::int64_t at) {
    return host.pread(f, bytes, n, at);
  };
  if (count < kSpansWorthABatch) return EachSpan(pread, fd, spans, count);
  // Without a batch call, the spans that follow one another within a window
  // are read with one call for the stretch they lie in; the bytes between
  // them are read and dropped. A window read short (the file ended, the disk
  // failed) is read again span by span, so the result tells which span and
  // why, as single calls would.
  std::vector<std::uint8_t> window(kSpansReadWindow);
  SpansDone result;
  while (result.whole < count) {
    const std::size_t first = result.whole;
    const std::int64_t start = spans[first].offset;
    std::int64_t end = start + static_cast<std::int64_t>(spans[first].count);
    std::size_t last = first;
    while (last + 1 < count && spans[last + 1].offset >= spans[last].offset &&
           spans[last + 1].offset + static_cast<std::int64_t>(spans[last + 1].count) - start <=
               static_cast<std::int64_t>(kSpansReadWindow)) {
      ++last;
      end = std::max(end, spans[last].offset + static_cast<std::int64_t>(spans[last].count));
    }
    const FileSpan whole{window.data(), static_cast<std::size_t>(end - start), start};
    if (last == first || EachSpan(pread, fd, &whole, 1).whole != 1) {
      SpansDone part = EachSpan(pread, fd, spans + first, last - first + 1);
      part.whole += first;
      if (part.whole <= last) return part;
      result.whole = last + 1;
      continue;
    }
    for (std::size_t i = first; i <= last; ++i) {
      std::memcpy(spans[i].bytes, window.data() + (spans[i].offset - start), spans[i].count);
    }
    result.whole = last + 1;
  }
  return result;
}

SpansDone WriteSpans(const Host& host, int fd, const FileSpan* spans, std::size_t count) {
  if (host.pwriteSpans && count >= kSpansWorthABatch) return host.pwriteSpans(fd, spans, count);
  return EachSpan([&host](int f, std::uint8_t* bytes, size_t n, std::int64_t at) { return host.pwrite(f, bytes, n, at); },
                  fd, spans, count);
}

}  // namespace brimlo
