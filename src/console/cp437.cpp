#include "console/cp437.h"

#include <array>

namespace brimlo {
namespace {

// Sixteen glyphs a line, byte 0x00 to 0xFF. Byte 0 and byte 255 (a
// non-breaking space on DOS) show as an ordinary blank.
constexpr std::array<std::string_view, 256> kGlyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",  // 0x00
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",  // 0x10
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",  // 0x20
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",  // 0x30
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",  // 0x40
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",  // 0x50
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",  // 0x60
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",  // 0x70
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",  // 0x80
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",  // 0x90
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",  // 0xA0
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",  // 0xB0
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",  // 0xC0
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",  // 0xD0
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",  // 0xE0
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",  // 0xF0
};

// The code point of a glyph: each is one well-formed UTF-8 character.
constexpr char32_t CodePointOf(std::string_view glyph) {
  const auto lead = static_cast<unsigned char>(glyph[0]);
  const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  auto codePoint = static_cast<char32_t>(length == 1 ? lead : lead & (0x7F >> length));
  for (std::size_t i = 1; i < static_cast<std::size_t>(length); ++i) {
    codePoint = (codePoint << 6) | (static_cast<unsigned char>(glyph[i]) & 0x3F);
  }
  return codePoint;
}

// The glyph table read the other way: the code point each byte shows.
constexpr std::array<char32_t, 256> kCodePoints = [] {
  std::array<char32_t, 256> codePoints{};
  for (std::size_t byte = 0; byte < kGlyphs.size(); ++byte) codePoints[byte] = CodePointOf(kGlyphs[byte]);
  return codePoints;
}();

// Only the bytes above ASCII that show a glyph of their own are typed this way.
constexpr std::size_t kFirstTypedByte = 0x80;
constexpr std::size_t kLastTypedByte = 0xFE;

}  // namespace

std::string_view Cp437Glyph(std::uint8_t byte) { return kGlyphs[byte]; }

char32_t Cp437CodePoint(std::uint8_t byte) { return kCodePoints[byte]; }

std::optional<std::uint8_t> Cp437ByteFor(char32_t codePoint) {
  for (std::size_t byte = kFirstTypedByte; byte <= kLastTypedByte; ++byte) {
    if (kCodePoints[byte] == codePoint) return static_cast<std::uint8_t>(byte);
  }
  return std::nullopt;
}

bool IsBlankGlyph(std::uint8_t byte) { return byte == 0 || byte == ' ' || byte == 0xFF; }

void AppendGlyphs(std::string& out, std::string_view bytes) {
  for (char c : bytes) out += kGlyphs[static_cast<std::uint8_t>(c)];
}

}  // namespace brimlo
