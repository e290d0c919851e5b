#pragma once
// The app's C functions that the native game calls: declared here, on the side that
// calls them, and implemented by the app (app/shell/Bridge.cpp), so native code includes
// no app header. Texts are Windows-1251 unless marked UTF-8. Every function returns at
// once: those that reach screens hop to the main (UI) queue, in call order. Text and
// pixels are copied before they return; the bridge never frees native memory.

#include <cstdint>

extern "C" {

enum { kBridgeTextBufferSize = 1024 };

// Any thread. The full path of a game file: the app support folder, "/files/", then
// name (UTF-8). A result longer than 1023 bytes is cut at a UTF-8 character boundary.
// Never null. The buffer is per thread, valid until that thread's next call.
const char* GetGameFilePath(const char* name);

// Any thread. The clipboard text (UTF-8), or "null" when it holds no text; cut like
// the path. The buffer is per thread, valid until that thread's next call.
const char* GetClipboardText();

// UI thread (the render-command executor): binds the game view's drawable.
void BindGameDrawable();

// mainThread. JSON for the screen guiId (opens, closes or feeds it).
void OnJsonDataIncoming(int guiId, const char* json);
// mainThread. The local player has spawned.
void OnPlayerSpawn();
// mainThread. A 512 x 512 preview for the request id.
void OnNativeRenderedSquare(int requestId, const uint8_t* rgba);
// mainThread. A preview of width x height pixels; byteLength is not used. No pixels:
// the preview cannot be made, and its request completes with no image.
void OnNativeRendered(int requestId, const uint8_t* rgba, int byteLength, int width, int height);
// mainThread. Closes every screen (lost connection, disconnect).
void CloseAllGui();
// mainThread. A server dialog box: opens the dialog window.
void OnDialogIncoming(int dialogId, int style, const char* header, const char* content, const char* button1,
                      const char* button2);
// mainThread. Loading progress; 2.0 ends loading and opens the server choice.
void OnLoadingProgress(const char* text, float progress);
// mainThread. The player list: count entries in each of ids, levels and pings, the
// nicks joined by '|'. event 0 opens the list, 1 refreshes it.
void OnTabEvent(uint32_t count, const int* ids, const char* nicks, const int* levels, const int* pings,
                int event);
}
