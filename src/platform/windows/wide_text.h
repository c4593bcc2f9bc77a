#pragma once
// Text at the edges of the Win32 calls: the program's UTF-8 paths and
// messages as the UTF-16 the wide calls take, and back.
#include <string>
#include <string_view>

namespace brimlo {

/// The UTF-16 text of UTF-8 text; a byte that is not well-formed UTF-8
/// becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view text);

/// The UTF-8 text of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

}  // namespace brimlo
