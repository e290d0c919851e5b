/*
 * Keeps one process-wide id and name, which a publish call writes and two getters read. The id is
 * atomic and the name sits behind a mutex, so each is whole by itself, but a reader fetching both
 * can pair a new name with the old id.
 */
#include "netgame/LocalPlayerView.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

constinit std::atomic<uint16_t> gId{kLocalPlayerIdNone};
// The name is copied whole under the lock, so a reader never sees half of one.
constinit std::mutex gNameMutex;
char gName[kLocalPlayerNameSize] = {};

}  // namespace

void LocalPlayerView_Publish(uint16_t id, const char* name)
{
    {
        std::lock_guard<std::mutex> lock(gNameMutex);
        // One byte stays free for the terminator: a 30-character name gives 24, null gives 0.
        size_t length = name ? strnlen(name, kLocalPlayerNameSize - 1) : 0;
        memcpy(gName, name ? name : "", length);
        gName[length] = '\0';
    }
    gId.store(id, std::memory_order_release);
}

uint16_t LocalPlayerView_GetId() { return gId.load(std::memory_order_acquire); }

void LocalPlayerView_CopyName(char* out, size_t size)
{
    if (!out || size == 0)
        return;
    std::lock_guard<std::mutex> lock(gNameMutex);
    size_t length = strnlen(gName, size - 1);
    memcpy(out, gName, length);
    out[length] = '\0';
}
