#pragma once
// Windows-1251, the code page of every text that crosses the bridge to the game.

#include <optional>
#include <string>
#include <string_view>

namespace ui::cp1251 {

// True when every character of the UTF-8 text has a Windows-1251 form (and the text is
// valid UTF-8).
bool canEncode(std::string_view utf8);
// The Windows-1251 bytes, or none when the text cannot be encoded.
std::optional<std::string> fromUtf8(std::string_view utf8);
// UTF-8 from Windows-1251; none for the one byte the code page leaves undefined (0x98).
std::optional<std::string> toUtf8(std::string_view cp1251);

}  // namespace ui::cp1251
