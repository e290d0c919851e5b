#pragma once
// The server's two calls that bring another player into the net game, written as the call
// table reads them: joined (the player's id and name) and spawned (skin, position, heading
// and name colour). A test sends them with its server's SendCall.

#include <cstdint>
#include <cstring>
#include <string>

#include "transport/BitStream.h"

// RPC_PLAYER_JOINED: id, a zero word and byte, the name with its length in front.
inline void RemotePlayer_WriteJoined(BitStream& call, uint16_t id, const std::string& name)
{
    BitStream_WriteU16(call, id);
    BitStream_WriteU32(call, 0);
    BitStream_WriteU8(call, 0);
    BitStream_WriteU8(call, static_cast<uint8_t>(name.size()));
    call.WriteBytes(reinterpret_cast<const uint8_t*>(name.data()), static_cast<int>(name.size()));
}

// RPC_PLAYER_SPAWNED: id, team 0, skin, x, y, z, heading, the name colour, a zero byte and
// a clear bit.
inline void RemotePlayer_WriteSpawned(BitStream& call, uint16_t id, int32_t skin, float x, float y, float z,
                                      float heading = 0.0f, uint32_t colour = 0)
{
    BitStream_WriteU16(call, id);
    BitStream_WriteU8(call, 0);
    BitStream_WriteU32(call, static_cast<uint32_t>(skin));
    for (float value : {x, y, z, heading}) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        BitStream_WriteU32(call, bits);
    }
    BitStream_WriteU32(call, colour);
    BitStream_WriteU8(call, 0);
    call.WriteBitZero();
}
