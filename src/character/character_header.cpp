#include "character/character_header.h"

#include "console/screen_kit.h"

namespace brimlo {

void ShowCharacterHeader(Console& console, const CharacterRecord& record) {
  WriteTitleLine(console);
  // A name or class read from the save is cut at column 80, so the rows
  // below stay in their places.
  WriteLabeledRow(console, "Name:      ", record.name + " ");
  WriteLabeledRow(console, "Class:     ", record.className + " ");
}

}  // namespace brimlo
