#include "streaming/Streaming.h"

#include "src/core/DebugLog.h"
#include "src/rw/TxdStore.h"

void CStreaming::RemoveModel(int32_t id)
{
    if (id >= CTxdStore::kStreamingIdBase && id < CTxdStore::kStreamingIdBase + CTxdStore::kSlots) {
        CTxdStore::DestroyDictionary(id - CTxdStore::kStreamingIdBase);
        return;
    }
    DebugLog("[Error]: streaming: removing model %d is not handled yet\n", id);
}
