#include "character/character_header.h"

namespace brimlo {

void ShowCharacterHeader(Console& console, const CharacterRecord& record) {
  WriteLine(console, "Brimlo v2.0f by Quenwick");
  Write(console, "Name:      ");
  Write(console, record.name);
  WriteLine(console, " ");
  Write(console, "Class:     ");
  Write(console, record.className);
  WriteLine(console, " ");
}

}  // namespace brimlo
