#pragma once
// The input of the net game's packet-loop fuzz target, shared with the tool that
// writes its seeds. Byte 0 picks the state the net game starts in (kStartStates,
// modulo their count); then records until the input ends:
//   0, u16 n (little-endian), n bytes      a message the transport hands the game
//   1, u8 call id, u16 bit count, ceil(bits / 8) bytes
//                                          a server call with its parameter bits
// Any other record kind ends the input. After each record one game frame runs.

#include <cstdint>
#include <vector>

namespace netgamefuzz {

inline constexpr int32_t kStartStates[] = {9, 13, 15, 14};
enum : uint8_t { kRecordPacket = 0, kRecordCall = 1 };

inline void AddPacket(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
    out.push_back(kRecordPacket);
    out.push_back(static_cast<uint8_t>(bytes.size()));
    out.push_back(static_cast<uint8_t>(bytes.size() >> 8));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

inline void AddCall(std::vector<uint8_t>& out, uint8_t id, const uint8_t* bits, uint32_t bitCount)
{
    out.push_back(kRecordCall);
    out.push_back(id);
    out.push_back(static_cast<uint8_t>(bitCount));
    out.push_back(static_cast<uint8_t>(bitCount >> 8));
    out.insert(out.end(), bits, bits + (bitCount + 7) / 8);
}

}  // namespace netgamefuzz
