/*
 * Builds a Console that takes its keys from a string and counts keys and frames in a log, and
 * reads screen rows back as text to compare.
 */
#include "test_console.h"

#include <cstddef>
#include <deque>

#include "base/runtime_error.h"

namespace brimlo::test {

Console MakeTestConsole(std::string_view keys, std::shared_ptr<TestConsoleLog> log) {
  if (!log) log = std::make_shared<TestConsoleLog>();
  auto queue = std::make_shared<std::deque<std::uint8_t>>(keys.begin(), keys.end());
  Console console;
  // The queue and the log are shared, so they outlive this call and copies of the console use up
  // the same keys.
  console.readKey = [queue, log]() -> std::uint8_t {
    if (queue->empty()) FailRuntime(kReadPastEnd, std::string(kEndOfKeysPlace));
    const std::uint8_t key = queue->front();
    queue->pop_front();
    ++log->keysRead;
    return key;
  };
  console.present = [log](const Screen&, Frame frame) {
    switch (frame) {
      case Frame::kAwaitingKey: ++log->framesAwaitingKey; break;
      case Frame::kProgress: ++log->framesProgress; break;
      case Frame::kFinal: ++log->framesFinal; break;
    }
  };
  return console;
}

std::string RowBytes(const Screen& screen, int row) {
  const auto& cells = screen.cells[static_cast<std::size_t>(row - 1)];
  return std::string(cells.begin(), cells.end());
}

std::string Row(const Console& console, int row) {
  std::string text = RowBytes(console.screen, row);
  // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string Padded(std::string_view text) {
  std::string row(text);
  row.resize(kScreenColumns, ' ');
  return row;
}

}  // namespace brimlo::test
