#pragma once
// The show-dialog call (61) as the test server writes it from a line of text, for
// --dialog and the feed's `dialog` lines:
//
//   ID|STYLE|TITLE|FIRST|SECOND|BODY
//
// the dialog id (0 to 65535), the style (0 to 255: 0 a message, 1 and 3 an input, 2 a
// list, 4 a table, 5 a table under a header row), the title, the two buttons' texts and the
// body, in UTF-8; in the texts `\n` is a new line, `\t` a tab (a table's next cell), `\|`
// a bar and `\\` a backslash. The texts go out in Windows-1251 as the game server writes
// them: the title and the buttons each with a length byte (at most 255 bytes; the client
// reads at most 163 and 127 of them), the body Huffman-coded (at most the 65535 bits its
// count holds). An empty title shows nothing on the client.

#include <optional>
#include <string>

#include "tools/testserver/JoinScript.h"

enum : uint8_t { kTestCallShowDialog = 61 };

// The call, or none with what is wrong in *problem.
std::optional<TestServerCall> TestServer_ParseDialog(const std::string& text, std::string* problem);
