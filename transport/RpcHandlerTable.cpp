/*
 * Keeps handler records in numbered slots, writes calls as bit-packed messages and turns a
 * received message back into a handler call. Dispatch checks the leading bytes, finds the record
 * by id, and copies the parameter bits into a buffer that lives only until the handler returns.
 * Removing a record empties its slot without shifting the others, so their indices stay valid. No
 * lock is taken here, so callers must keep table changes from overlapping a dispatch.
 */
#include "transport/RpcHandlerTable.h"

#include <cstring>

#include "transport/BitStream.h"

RpcHandlerTable::RpcHandlerTable() { slots.reserve(16); }

RpcHandlerTable::~RpcHandlerTable() = default;

void RpcHandlerTable::Clear() { slots.clear(); }

void RpcHandlerTable::Add(int32_t id, RpcFunction handler, bool isMemberFunction) {
    // The whole table is searched before a slot is chosen, because a record with this id may sit
    // behind an empty slot.
    for (const auto& slot : slots)
        if (slot && slot->id == id) return;
    auto record = std::make_unique<RpcHandlerRecord>(RpcHandlerRecord{id, handler, isMemberFunction});
    for (auto& slot : slots) {
        if (!slot) {
            slot = std::move(record);
            return;
        }
    }
    slots.push_back(std::move(record));
}

uint8_t RpcHandlerTable::IndexOf(int32_t id) const {
    const size_t searchable = slots.size() < kNotFound ? slots.size() : kNotFound;
    for (size_t i = 0; i < searchable; ++i)
        if (slots[i] && slots[i]->id == id) return static_cast<uint8_t>(i);
    return kNotFound;
}

const RpcHandlerRecord* RpcHandlerTable::RecordAt(uint32_t index) const {
    return index < slots.size() ? slots[index].get() : nullptr;
}

void RpcHandlerTable::Remove(int32_t id) {
    for (auto& slot : slots) {
        if (slot && slot->id == id) {
            slot.reset();
            return;
        }
    }
}

void RpcHandlerTable::MapAtOwnIndex(uint8_t id) {
    // A record already in place is kept together with its handler.
    if (id < slots.size() && slots[id] && slots[id]->id == id) return;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i] && slots[i]->id == id) slots[i].reset();
    // Id 9 in a table of 4 slots grows it to 10; slots 4 to 8 stay empty, and Add fills them
    // later.
    if (slots.size() < static_cast<size_t>(id) + 1) slots.resize(static_cast<size_t>(id) + 1);
    slots[id] = std::make_unique<RpcHandlerRecord>(RpcHandlerRecord{id, nullptr, false});
}

void RpcMessage_Write(BitStream& out, uint8_t id, const uint8_t* parameters, uint32_t bitCount, bool timestamp,
                      uint32_t timeMs) {
    if (timestamp) {
        BitStream_WriteU8(out, PACKET_TIMESTAMP);
        BitStream_WriteU32(out, timeMs);
    }
    BitStream_WriteU8(out, PACKET_RPC);
    BitStream_WriteU8(out, id);
    BitStream_WritePackedU32(out, bitCount);
    if (bitCount > 0 && parameters)
        out.WriteBits(parameters, static_cast<int>(bitCount), false);
    else
        BitStream_WritePackedU32(out, 0);
}

bool RpcMessage_IsCall(const uint8_t* data, uint32_t length) {
    if (!data || length == 0) return false;
    if (data[0] == PACKET_RPC) return true;
    // The timestamp id takes 1 byte and the time 4, so the call id marker sits at byte 5.
    return length >= 6 && data[0] == PACKET_TIMESTAMP && data[5] == PACKET_RPC;
}

bool RpcMessage_Dispatch(const uint8_t* data, uint32_t length, const RpcHandlerTable& table,
                         const PeerAddress& sender, RakPeerInterface* recipient) {
    // The length limit keeps the bit count within an int: 0x0FFFFFFF bytes are 0x7FFFFFF8 bits.
    if (!RpcMessage_IsCall(data, length) || length > 0x0FFFFFFF) return false;
    BitStream stream(data, static_cast<int>(length), false);
    stream.SkipBits(data[0] == PACKET_TIMESTAMP ? 48 : 8);
    uint8_t id = 0;
    if (!stream.ReadBytes(&id, 1)) return false;
    const RpcHandlerRecord* record = nullptr;
    const uint8_t index = table.IndexOf(id);
    // Slot 255 can exist and hold another record, so the not-found value must not be used as an
    // index.
    if (index != RpcHandlerTable::kNotFound) record = table.RecordAt(index);
    uint32_t bits = 0;
    if (!BitStream_ReadPackedU32(stream, &bits) || !record || !record->handler) return false;

    BitStream reply;
    RpcParameters parameters{nullptr, bits, sender, recipient, &reply};
    if (bits == 0) {
        record->handler(&parameters);
        return true;
    }
    const uint32_t unread = static_cast<uint32_t>(stream.GetNumberOfUnreadBits());
    // Checking the announced count against the bits present also bounds the allocation below by
    // the size of the message.
    if (unread == 0 || bits > unread) return false;
    // Small parameter blocks (every call the game makes) stay on the stack.
    uint8_t local[512];
    std::unique_ptr<uint8_t[]> heap;
    const size_t bytes = (static_cast<size_t>(bits) + 7) / 8;
    uint8_t* buffer = local;
    // 4096 bits fill the 512 stack bytes exactly; 4097 bits need 513 and go to the heap.
    if (bytes > sizeof local) {
        heap.reset(new uint8_t[bytes]);
        buffer = heap.get();
    }
    if (!stream.ReadBits(buffer, static_cast<int>(bits), false)) return false;
    parameters.input = buffer;
    record->handler(&parameters);
    return true;
}
