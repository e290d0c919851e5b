#pragma once
// The server's audio-stream calls as the test server writes them.
#include <cstdint>
#include <string>

class BitStream;

// Where a stream plays: heard everywhere, at a point, or on a player or vehicle.
struct TestStreamPlace {
    enum Kind : int { Everywhere = -1, Point = 0, Player = 1, Vehicle = 2 } kind = Everywhere;
    float x = 0, y = 0, z = 0;
    uint16_t targetId = 0;
};

// The play call's parameters (call 41): id, name (at most 255 bytes), start offset, volume, place.
void TestAudio_WriteStreamPlay(BitStream& out, int32_t id, const std::string& name, uint32_t startOffset,
                               float volume, const TestStreamPlace& place = {});
// The control call's parameters (call 42): id and action, then the action's own fields as
// the caller writes them.
void TestAudio_WriteStreamControl(BitStream& out, int32_t id, uint8_t action);
