#include "savefile/host.h"

#include <cerrno>

namespace brimlo {
namespace {

// Below this many spans a batch is made of single calls: a batch call (a
// mapping of the file) costs more than a few of them.
constexpr std::size_t kSpansWorthABatch = 64;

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
  return EachSpan([&host](int f, std::uint8_t* bytes, size_t n, std::int64_t at) { return host.pread(f, bytes, n, at); },
                  fd, spans, count);
}

SpansDone WriteSpans(const Host& host, int fd, const FileSpan* spans, std::size_t count) {
  if (host.pwriteSpans && count >= kSpansWorthABatch) return host.pwriteSpans(fd, spans, count);
  return EachSpan([&host](int f, std::uint8_t* bytes, size_t n, std::int64_t at) { return host.pwrite(f, bytes, n, at); },
                  fd, spans, count);
}

}  // namespace brimlo
