#pragma once
// Windows-1251 <-> UTF-8: the game server's texts are Windows-1251 on the wire; the
// protocol settings (challenge table) and the net game (JSON it parses or builds)
// convert with these. The app's own conversion lives with its UI kit.

#include <string>
#include <string_view>

// Byte 0x98 (undefined in the code page) is dropped.
std::string ConvertCp1251ToUtf8(std::string_view cp1251);
// False (out untouched) for invalid UTF-8 or a character the code page lacks.
bool ConvertUtf8ToCp1251(std::string_view utf8, std::string* out);
