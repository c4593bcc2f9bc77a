#pragma once
// The glyphs of the DOS code page 437, as UTF-8, so any byte of a screen can be shown safely.
#include <cstdint>
#include <string>
#include <string_view>

namespace brimlo {

/// The UTF-8 text of the glyph a DOS screen shows for the byte. Bytes 1 to 31
/// and 127 are the CP437 picture glyphs (never control codes); 0 and 255
/// show as a plain blank.
std::string_view Cp437Glyph(std::uint8_t byte);

/// True for the bytes that show as a blank: 0, 32 and 255.
bool IsBlankGlyph(std::uint8_t byte);

/// Appends the glyph of each byte to out.
void AppendGlyphs(std::string& out, std::string_view bytes);

}  // namespace brimlo
