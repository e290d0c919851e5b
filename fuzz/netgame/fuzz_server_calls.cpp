// Any server call id with any parameter bits: decoded against its layout, never
// read past the block. Input: byte 0 the call id, byte 1 the unused bits of the
// last byte (0 to 7), the rest the parameter bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "netgame/NetGame.h"
#include "src/core/DebugLog.h"
#include "transport/HuffmanStringCodec.h"
#include "transport/RpcHandlerTable.h"

namespace {
void Quiet(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        DebugLog_SetSink(Quiet);
        HuffmanStringCodec::AddReference();
        return true;
    }();
    (void)ready;
    if (size < 2)
        return 0;
    // A private copy of exactly the parameter bytes, so that an over-read shows.
    std::vector<uint8_t> bytes(data + 2, data + size);
    uint32_t bits = static_cast<uint32_t>(bytes.size()) * 8;
    if (bits > 0)
        bits -= data[1] & 7;
    RpcParameters p{bytes.empty() ? nullptr : bytes.data(), bits, UNASSIGNED_ADDRESS, nullptr, nullptr};
    NetCallFields fields;
    NetGame_DecodeCallForTest(data[0], &p, &fields);
    return 0;
}
