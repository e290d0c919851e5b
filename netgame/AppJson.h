#pragma once
// JSON messages from the app's screens, handled on mainThread.

// Handles one message (Windows-1251 text) for screen guiId. The caller keeps and frees
// the text. Without a net game the message is logged (id and length only) and dropped.
void ProcessIncomingJson(int guiId, const char* text);
