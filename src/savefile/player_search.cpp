#include "savefile/player_search.h"

#include "savefile/character_record.h"
#include "savefile/record_scan.h"

namespace brimlo {
namespace {

void WriteProgress(Console& console, RecordOffset figure) {
  GotoXY(console, 1, 3);
  Write(console, "Searching Offset: " + std::to_string(figure));
}

}  // namespace

std::optional<RecordOffset> SearchPlayerRecord(Console& console, const std::string& savePath) {
  ClearScreen(console);
  WriteLine(console, "Searching for Player Data (this might take a while)");
  std::optional<RecordOffset> anchor;
  const RecordOffset last = ScanForRecords(
      savePath, kPlayerPattern,
      [&](RecordOffset trigger, std::uint8_t) {
        if (trigger + 4 < kCharacterRecordLead) return false;
        anchor = trigger + 4;
        return true;
      },
      [&](RecordOffset figure) {
        WriteProgress(console, figure);
        ShowProgress(console);
      });
  if (last >= 0) WriteProgress(console, ProgressFigure(last));
  return anchor;
}

}  // namespace brimlo
