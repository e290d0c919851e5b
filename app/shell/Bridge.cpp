#include "app/shell/Bridge.h"

#include <cstring>
#include <string>

#include "platform/foundation/Folders.h"
#include "src/core/DebugLog.h"

namespace {

// Copies text into buffer, cut so that the NUL fits and no UTF-8 sequence is split.
// Returns true when the whole text fitted.
bool CopyUtf8(char (&buffer)[kBridgeTextBufferSize], const std::string& text)
{
    size_t length = text.size();
    bool whole = length < kBridgeTextBufferSize;
    if (!whole) {
        length = kBridgeTextBufferSize - 1;
        // Back up over continuation bytes to the start of the cut character.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            length--;
    }
    memcpy(buffer, text.data(), length);
    memset(buffer + length, 0, kBridgeTextBufferSize - length);
    return whole;
}

}  // namespace

const char* GetGameFilePath(const char* name)
{
    // Per thread: the streaming reader, the audio streams and mainThread all ask for
    // paths, and one shared buffer would let one overwrite another's result.
    static thread_local char buffer[kBridgeTextBufferSize];
    std::string path = foundation::ApplicationSupportDirectory() + "/files/" + (name ? name : "");
    if (!CopyUtf8(buffer, path))
        DebugLog("[Error]: GetGameFilePath: path of %zu bytes cut to %zu\n", path.size(), strlen(buffer));
    return buffer;
}

const char* GetClipboardText()
{
    static char buffer[kBridgeTextBufferSize];
    // No clipboard on this platform yet: it never holds text.
    CopyUtf8(buffer, "null");
    return buffer;
}

void OnJsonDataIncoming(int guiId, const char* json)
{
    // No screens yet. The text is not logged: it may carry account data.
    DebugLog("[Debug]: OnJsonDataIncoming: no screen for id %d, %zu bytes dropped\n", guiId,
             json ? strlen(json) : 0);
}

void OnTabEvent(uint32_t count, const int* ids, const char* nicks, const int* levels,
                const int* pings, int event)
{
    (void)ids;
    (void)nicks;
    (void)levels;
    (void)pings;
    // No player-list screen yet.
    DebugLog("[Debug]: OnTabEvent: event %d with %u players dropped\n", event, count);
}
