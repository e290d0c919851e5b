#pragma once
// Windows-1251 <-> UTF-8 for texts the net game parses or builds. The app's own
// conversion lives with its UI kit; the native side keeps this small one.

#include <string>
#include <string_view>

// Byte 0x98 (undefined in the code page) becomes U+FFFD.
std::string ConvertCp1251ToUtf8(std::string_view cp1251);
// False (out untouched) for invalid UTF-8 or a character the code page lacks.
bool ConvertUtf8ToCp1251(std::string_view utf8, std::string* out);
