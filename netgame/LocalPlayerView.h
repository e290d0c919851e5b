#pragma once
// A copy of the local player's id and name that other threads may read while mainThread
// changes them (the app reads both from its UI thread). 65535 and "" until the net game
// publishes its local player.

#include <cstddef>
#include <cstdint>

enum : uint16_t { kLocalPlayerIdNone = 65535 };
enum { kLocalPlayerNameSize = 25 };  // at most 24 characters, Windows-1251

// mainThread: publishes the current id and name (a null name is taken as ""; a longer
// one is cut to 24 characters).
void LocalPlayerView_Publish(uint16_t id, const char* name);

// Any thread.
uint16_t LocalPlayerView_GetId();
// Copies the name, NUL-terminated and cut to size - 1 bytes, into out.
void LocalPlayerView_CopyName(char* out, size_t size);
