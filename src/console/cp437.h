#pragma once
// The glyphs of the DOS code page 437, as UTF-8, so any byte of a screen can be shown safely.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brimlo {

/// The UTF-8 text of the glyph a DOS screen shows for the byte. Bytes 1 to 31
/// and 127 are the CP437 picture glyphs (never control codes); 0 and 255
/// show as a plain blank.
std::string_view Cp437Glyph(std::uint8_t byte);

/// The code point of that glyph (every one is in the Basic Multilingual
/// Plane, so one UTF-16 code unit).
char32_t Cp437CodePoint(std::uint8_t byte);

/// The byte from 128 to 254 whose glyph is this code point, the way back
/// from a typed character to what a DOS screen stores; none for any other
/// code point. Bytes 0 to 127 are never given (ASCII arrives as itself, and
/// the picture glyphs of the control bytes must not become control keys),
/// nor 255, whose glyph is the plain blank.
std::optional<std::uint8_t> Cp437ByteFor(char32_t codePoint);

/// True for the bytes that show as a blank: 0, 32 and 255.
bool IsBlankGlyph(std::uint8_t byte);

/// Appends the glyph of each byte to out.
void AppendGlyphs(std::string& out, std::string_view bytes);

}  // namespace brimlo
