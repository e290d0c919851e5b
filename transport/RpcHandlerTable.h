#pragma once
// Numbered remote procedure calls: the table binding call ids to handler
// functions, the call message on the wire and its dispatch.
//
// Call message (bits as in BitStream; optional prefix first):
//   [u8 PACKET_TIMESTAMP, u32 sender's KitMilliseconds]  when a timestamp was asked for
//   u8 PACKET_RPC, u8 call id, packed u32 n,
//   n parameter bits exactly as they stood in the sender's stream (first bit first);
//   for n = 0 a second packed zero instead.
// A receiver ignores whatever follows the parameter bits.

#include <cstdint>
#include <memory>
#include <vector>

#include "transport/PacketIds.h"
#include "transport/SocketLayer.h"

class BitStream;
class RakPeerInterface;

// What a handler receives; built on the dispatching thread's stack and valid only
// during the call. Read the parameters through a borrowing BitStream over input,
// at most numberOfBitsOfData bits.
struct RpcParameters {
    uint8_t* input;               // left-aligned parameter bits; null without any
    uint32_t numberOfBitsOfData;
    PeerAddress sender;
    RakPeerInterface* recipient;
    BitStream* replyToSender;     // empty; nothing sends it back
};

using RpcFunction = void (*)(RpcParameters* parameters);

struct RpcHandlerRecord {
    int32_t id;
    RpcFunction handler;  // null for a mapping placeholder
    bool isMemberFunction;
};

// Slots may be empty after a removal; a new record takes the first empty slot.
// A record's index is its slot, and index 255 stands for "not found", so only the
// first 255 slots can ever be found.
class RpcHandlerTable {
public:
    static constexpr uint8_t kNotFound = 255;

    RpcHandlerTable();
    ~RpcHandlerTable();
    RpcHandlerTable(const RpcHandlerTable&) = delete;
    RpcHandlerTable& operator=(const RpcHandlerTable&) = delete;

    void Clear();
    // Adds a record unless one with that id is already there.
    void Add(int32_t id, RpcFunction handler, bool isMemberFunction);
    uint8_t IndexOf(int32_t id) const;
    // Null when the index is not below the slot count, or the slot is empty.
    const RpcHandlerRecord* RecordAt(uint32_t index) const;
    void Remove(int32_t id);
    // Puts a record without handler at the position equal to the id, moving it
    // there from any other slot (the connection's mapping message).
    void MapAtOwnIndex(uint8_t id);
    uint32_t SlotCount() const { return static_cast<uint32_t>(slots.size()); }

private:
    std::vector<std::unique_ptr<RpcHandlerRecord>> slots;
};

// Writes one call message (after resetting nothing: the caller resets). The
// parameters are left-aligned bits.
void RpcMessage_Write(BitStream& out, uint8_t id, const uint8_t* parameters, uint32_t bitCount, bool timestamp,
                      uint32_t timeMs);
// True for a call message: PACKET_RPC first, or a timestamped one of at least 6
// bytes with PACKET_RPC at byte 5.
bool RpcMessage_IsCall(const uint8_t* data, uint32_t length);
// Runs the handler of one call message on this thread. False when the call was
// dropped: unknown id, damaged bit count, or fewer parameter bits than announced.
bool RpcMessage_Dispatch(const uint8_t* data, uint32_t length, const RpcHandlerTable& table,
                         const PeerAddress& sender, RakPeerInterface* recipient);
