#pragma once
// The app's C functions that the native game calls. Texts are Windows-1251 unless
// marked UTF-8. The returned buffers belong to the bridge; copy the text at once.

#include <cstdint>

extern "C" {

enum { kBridgeTextBufferSize = 1024 };

// Any thread. The full path of a game file: the app support folder, "/files/", then
// name (UTF-8). A result longer than 1023 bytes is cut at a UTF-8 character boundary.
// Never null. The buffer is per thread, valid until that thread's next call.
const char* GetGameFilePath(const char* name);

// mainThread. The clipboard text (UTF-8), or "null" when it holds no text. Valid until
// the next call.
const char* GetClipboardText();

// mainThread. JSON for the screen guiId.
void OnJsonDataIncoming(int guiId, const char* json);

// mainThread. The player list: count entries in each of ids, levels and pings, the
// nicks joined by '|'. event 0 opens the list, 1 refreshes it.
void OnTabEvent(uint32_t count, const int* ids, const char* nicks, const int* levels,
                const int* pings, int event);
}
