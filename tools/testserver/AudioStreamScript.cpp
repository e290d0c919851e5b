/*
 * Packs the parameters of two audio-stream calls into the caller's BitStream, field by field in
 * wire order; nothing is cleared first, so the caller can append further fields after them.
 */
#include "tools/testserver/AudioStreamScript.h"

#include <algorithm>
#include <cstring>

#include "transport/BitStream.h"

namespace {
void WriteFloat(BitStream& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    BitStream_WriteU32(out, bits);
}
}  // namespace

void TestAudio_WriteStreamPlay(BitStream& out, int32_t id, const std::string& name, uint32_t startOffset,
                               float volume, const TestStreamPlace& place)
{
    BitStream_WriteU32(out, uint32_t(id));
    // The length goes out in one byte, so a longer name is cut: 300 bytes are sent as 255.
    const size_t length = std::min<size_t>(name.size(), 255);
    BitStream_WriteU8(out, uint8_t(length));
    if (length > 0)
        out.WriteBytes(reinterpret_cast<const uint8_t*>(name.data()), int(length));
    BitStream_WriteU32(out, startOffset);
    WriteFloat(out, volume);
    if (place.kind != TestStreamPlace::Everywhere)
        out.WriteBitOne();
    else
        out.WriteBitZero();
    // The 0 bit just written ends the call here, so the kind -1 never reaches the byte cast below.
    if (place.kind == TestStreamPlace::Everywhere)
        return;
    BitStream_WriteU8(out, uint8_t(place.kind));
    if (place.kind == TestStreamPlace::Point) {
        WriteFloat(out, place.x);
        WriteFloat(out, place.y);
        WriteFloat(out, place.z);
    } else {
        BitStream_WriteU16(out, place.targetId);
    }
}

void TestAudio_WriteStreamControl(BitStream& out, int32_t id, uint8_t action)
{
    BitStream_WriteU32(out, uint32_t(id));
    BitStream_WriteU8(out, action);
}
