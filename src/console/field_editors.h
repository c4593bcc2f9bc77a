#pragma once
// In-place field editors and the menu-choice reader every screen uses.
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace brimlo {

/// Each editor starts at the cursor, shows the field's current value (numbers
/// in decimal, "-" when negative), lets the user add allowed characters at
/// the end while fewer than maxLen stand and take them back with Backspace,
/// and ends on Enter with the cursor right after the text. A key without a
/// character (an arrow, a function key) is ignored, both of its codes.
/// The field keeps to the cursor's row: a text longer than the cells left
/// before column 80 (a long name read from the save) shows only its start,
/// with the cursor in column 80, and is kept whole until Backspace takes
/// from it; a key whose character would not fit there is ignored.
///
/// Text: characters 32 to 127 and the code page 437 bytes 128 to 254 (the
/// accented letters, signs and box glyphs a typed character becomes); the
/// typed text replaces the field.
void EditTextField(Console& console, int maxLen, std::string& text);
/// A record's name: characters 32 to 126 only, the ones the record search
/// takes in a name, so the record is found again on the next search; any
/// other key is ignored.
void EditNameField(Console& console, int maxLen, std::string& text);
/// Digits; the typed number modulo 256 (an empty text is 0).
void EditByteField(Console& console, int maxLen, std::uint8_t& value);
/// Digits; the typed number modulo 65536.
void EditWordField(Console& console, int maxLen, std::uint16_t& value);
/// "-" and digits; a leading "-" negates; modulo 65536 as two's complement.
/// A "-" after the first position is skipped.
void EditIntegerField(Console& console, int maxLen, std::int16_t& value);
/// "-" and digits, as EditIntegerField, modulo 2 to the 32nd power.
void EditLongField(Console& console, int maxLen, std::int32_t& value);

/// Reads typed lines until one starts with a character in allowed, and
/// returns that character; an empty line counts as the line end (13). A
/// rejected line is left on the screen and the next is typed below it.
char ReadMenuChoice(Console& console, std::string_view allowed);

/// Upper-cases a menu choice, so lower-case letters act like capitals.
char ToUpperChoice(char c);

}  // namespace brimlo
