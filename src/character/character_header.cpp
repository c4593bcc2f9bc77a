/*
 * Prints a character's name and class below the title line without clearing the screen, so a
 * caller wanting an empty one clears it first.
 */
#include "character/character_header.h"

#include "console/screen_kit.h"

namespace brimlo {

void ShowCharacterHeader(Console& console, const CharacterRecord& record) {
  WriteTitleLine(console);
  Write(console, "Name:      ");
  Write(console, record.name);
  WriteLine(console, " ");
  Write(console, "Class:     ");
  Write(console, record.className);
  WriteLine(console, " ");
}

}  // namespace brimlo
