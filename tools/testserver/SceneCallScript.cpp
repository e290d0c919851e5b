/*
 * Writes the parameters of scene calls into a bit stream, field after field with no tags or
 * padding of its own, so the order of the writes is the format. The small helpers at the top set
 * how floats, short texts and flags are laid out, and the writers below combine them. A custom
 * call starts with a byte for its sub-type, which decides what follows. Nothing is kept between
 * calls: each writer appends to the stream it is given, and sending it is left to the caller.
 */
#include "tools/testserver/SceneCallScript.h"

#include <cstring>

#include "transport/BitStream.h"

namespace {

// Copies the float's bits into an integer, so 1.0 goes out as 0x3F800000 rather than being
// converted to the whole number 1.
void SceneFloat(BitStream& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    BitStream_WriteU32(out, bits);
}

// One length byte, then the bytes without a terminator. The length must fit that byte, so a text
// of 300 bytes is cut: 255 is written, then its first 255 bytes.
void SceneText8(BitStream& out, const std::string& text)
{
    const size_t n = text.size() < 255 ? text.size() : 255;
    BitStream_WriteU8(out, static_cast<uint8_t>(n));
    out.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(n));
}

void SceneBit(BitStream& out, bool bit)
{
    if (bit)
        out.WriteBitOne();
    else
        out.WriteBitZero();
}

}  // namespace

void TestScene_WriteChatMessage(BitStream& out, uint32_t colour, const std::string& text)
{
    BitStream_WriteU32(out, colour);
    // The length takes 32 bits here, so a chat text isn't cut at 255 bytes as SceneText8 would cut
    // it.
    BitStream_WriteU32(out, static_cast<uint32_t>(text.size()));
    out.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
}

void TestScene_WriteTime(BitStream& out, uint8_t hour, uint8_t minute)
{
    BitStream_WriteU8(out, hour);
    BitStream_WriteU8(out, minute);
}

void TestScene_WritePlayerColour(BitStream& out, uint16_t player, uint32_t colour)
{
    BitStream_WriteU16(out, player);
    BitStream_WriteU32(out, colour);
}

void TestScene_WriteApplyAnimation(BitStream& out, uint16_t player, const std::string& library,
                                   const std::string& name, float blend, bool loop, bool lockX, bool lockY,
                                   bool freeze, uint32_t time)
{
    BitStream_WriteU16(out, player);
    SceneText8(out, library);
    SceneText8(out, name);
    SceneFloat(out, blend);
    // The four flags take one bit each, not a byte, and their order alone tells them apart.
    SceneBit(out, loop);
    SceneBit(out, lockX);
    SceneBit(out, lockY);
    SceneBit(out, freeze);
    BitStream_WriteU32(out, time);
}

void TestScene_WriteAttachment(BitStream& out, uint16_t player, uint32_t slot, bool attach, uint32_t model,
                               uint32_t bone, const float offset[3], const float rotation[3], const float scale[3],
                               uint32_t colour1, uint32_t colour2)
{
    BitStream_WriteU16(out, player);
    BitStream_WriteU32(out, slot);
    SceneBit(out, attach);
    BitStream_WriteU32(out, model);
    BitStream_WriteU32(out, bone);
    // Nine floats: x, y and z of the offset, then of the rotation, then of the scale. They and the
    // colours are written even when attach is false, so the layout doesn't depend on it.
    for (const float* v : {offset, rotation, scale})
        for (int i = 0; i < 3; ++i)
            SceneFloat(out, v[i]);
    BitStream_WriteU32(out, colour1);
    BitStream_WriteU32(out, colour2);
}

void TestScene_WritePedHealth(BitStream& out, uint16_t ped, float health)
{
    BitStream_WriteU16(out, ped);
    SceneFloat(out, health);
}

void TestScene_WritePedPosition(BitStream& out, uint16_t ped, float x, float y, float z)
{
    BitStream_WriteU16(out, ped);
    SceneFloat(out, x);
    SceneFloat(out, y);
    SceneFloat(out, z);
}

void TestScene_WritePedHeading(BitStream& out, uint16_t ped, float degrees)
{
    BitStream_WriteU16(out, ped);
    SceneFloat(out, degrees);
}

void TestScene_WriteCustomByte(BitStream& out, uint8_t sub, uint8_t value)
{
    BitStream_WriteU8(out, sub);
    BitStream_WriteU8(out, value);
}

void TestScene_WriteCustomChat(BitStream& out, uint32_t colour, const std::string& text)
{
    BitStream_WriteU8(out, 1);
    TestScene_WriteChatMessage(out, colour, text);
}

void TestScene_WriteCustomPlate(BitStream& out, uint16_t vehicle, uint8_t kind, const std::string& first,
                                const std::string& second)
{
    BitStream_WriteU8(out, 7);
    BitStream_WriteU16(out, vehicle);
    BitStream_WriteU8(out, kind);
    // The kind decides how many texts follow: two for 1, 4, 5 and 7, one for 2 and 3 (second is
    // ignored), and none for other values, where the call ends after the kind byte.
    if (kind == 1 || kind == 4 || kind == 5 || kind == 7) {
        SceneText8(out, first);
        SceneText8(out, second);
    } else if (kind == 2 || kind == 3) {
        SceneText8(out, first);
    }
}

void TestScene_WriteCustomFamily(BitStream& out, const std::vector<TestSceneNamed>& entries)
{
    BitStream_WriteU8(out, 29);
    // The count has 16 bits, so a list may hold at most 65535 entries; the other lists below count
    // the same way.
    BitStream_WriteU16(out, static_cast<uint16_t>(entries.size()));
    for (const TestSceneNamed& e : entries) {
        SceneText8(out, e.name);
        // Only the low byte of a and b is sent, so they should stay within 0 to 255. The entry's v
        // isn't part of this list.
        BitStream_WriteU8(out, static_cast<uint8_t>(e.a));
        BitStream_WriteU8(out, static_cast<uint8_t>(e.b));
    }
}

void TestScene_WriteCustomFractions(BitStream& out, const std::vector<TestSceneNamed>& entries)
{
    BitStream_WriteU8(out, 31);
    BitStream_WriteU16(out, static_cast<uint16_t>(entries.size()));
    for (const TestSceneNamed& e : entries) {
        // Here v goes before the name; in the family id list it follows the name.
        BitStream_WriteU32(out, e.v);
        SceneText8(out, e.name);
        BitStream_WriteU8(out, static_cast<uint8_t>(e.a));
        BitStream_WriteU8(out, static_cast<uint8_t>(e.b));
    }
}

void TestScene_WriteCustomFamilyIds(BitStream& out, uint8_t g, const std::vector<TestSceneNamed>& entries)
{
    BitStream_WriteU8(out, 35);
    BitStream_WriteU8(out, g);
    BitStream_WriteU16(out, static_cast<uint16_t>(entries.size()));
    for (const TestSceneNamed& e : entries) {
        SceneText8(out, e.name);
        BitStream_WriteU32(out, e.v);
    }
}

void TestScene_WriteCustomTrunk(BitStream& out, const std::string& head, const std::vector<TestSceneTrunkItem>& items)
{
    BitStream_WriteU8(out, 36);
    SceneText8(out, head);
    BitStream_WriteU16(out, static_cast<uint16_t>(items.size()));
    for (const TestSceneTrunkItem& item : items) {
        BitStream_WriteU16(out, item.kind);
        BitStream_WriteU16(out, item.b);
        // The text takes the place of c, never both. Kind 52 gives kind, b, a length byte and the
        // text; kind 10 gives kind, b and c, six bytes in all.
        if ((item.kind >= 51 && item.kind <= 53) || item.kind == 59)
            SceneText8(out, item.text);
        else
            BitStream_WriteU16(out, item.c);
    }
}
