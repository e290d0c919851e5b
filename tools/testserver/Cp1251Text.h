#pragma once
// Windows-1251, the code page of the game's texts, and UTF-8, that of the test server's
// files, flags and log.

#include <optional>
#include <string>

// None when a character has no form in the other code page (or the text is broken).
std::optional<std::string> TestServer_Utf8FromCp1251(const std::string& cp1251);
std::optional<std::string> TestServer_Cp1251FromUtf8(const std::string& utf8);
