#pragma once
// Console: the operations every screen uses, over a Screen, a key source and a presenter.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace brimlo {

inline constexpr std::uint8_t kKeyBackspace = 8;
inline constexpr std::uint8_t kKeyEnter = 13;
inline constexpr std::uint8_t kKeyEscape = 27;

/// Why the screen is being shown.
enum class Frame {
  kAwaitingKey,  // the program waits for a key; the cursor is where input goes
  kProgress,     // a long scan shows how far it has come
  kFinal,        // the program ends; this screen stays behind
};

/// One console. The key source returns the next key code the DOS way: a key
/// with a character gives its code, a key without one gives 0 and then its
/// scan code on the next call; Enter is 13, Backspace 8, a lone Escape 27.
/// At the end of input it throws RuntimeError. The presenter shows the
/// screen (a terminal draws it, a test ignores it).
struct Console {
  Screen screen;
  std::function<std::uint8_t()> readKey;
  std::function<void(const Screen&, Frame)> present;
};

void ClearScreen(Console& console);
/// 1-based; a position outside the 80 x 25 window is ignored.
void GotoXY(Console& console, int x, int y);
int WhereX(const Console& console);
int WhereY(const Console& console);
/// Writes bytes at the cursor; every byte is a glyph, none is a control code.
void Write(Console& console, std::string_view text);
void Write(Console& console, char c);
/// Takes back the character before the cursor: the cursor steps back one
/// cell (from column 1 to column 80 of the row above; nowhere from column 1
/// of row 1), blanks that cell and stays on it. A character whose write
/// wrapped and scrolled the grid is found in its scrolled place.
void EraseBack(Console& console);
/// Writes text and then a line end.
void WriteLine(Console& console, std::string_view text = {});
/// Shows the screen, then reads one key without echo (see Console).
std::uint8_t ReadKey(Console& console);
/// Reads one key press: a key without a character (its 0 and its scan code)
/// comes back as 0 with both codes taken.
std::uint8_t ReadKeyPress(Console& console);
/// Reads a line with echo, Backspace taking back the last character, ended
/// by Enter (which moves the cursor to the start of the next line). Keys
/// without a character and control codes are ignored.
std::string ReadLine(Console& console);
/// Shows how far a long scan has come, without waiting for a key.
void ShowProgress(Console& console);
/// Shows the last screen as the program ends.
void ShowFinalScreen(Console& console);

}  // namespace brimlo
