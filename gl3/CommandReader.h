#pragma once
// Reads one record's arguments on the UI thread. Reads never pass the published
// end of the queue: past it they yield zeros (and the record's trailer check fails).

#include <cstdint>
#include <cstring>

namespace RenderQueue {

struct CommandReader {
    const uint8_t* buffer;
    uint64_t offset;    // next byte to read
    uint64_t limit;     // published end (the write offset)
    uint64_t consumed;  // argument bytes read for this record

    uint32_t U32()
    {
        uint32_t value = 0;
        if (offset + 4 <= limit)
            std::memcpy(&value, buffer + offset, 4);
        offset += 4;
        consumed += 4;
        return value;
    }
    float F32()
    {
        uint32_t bits = U32();
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    // A 4-byte slot of which only the low byte counts.
    bool Bool() { return (U32() & 0xFF) != 0; }
    void* Ptr()
    {
        void* value = nullptr;
        if (offset + 8 <= limit)
            std::memcpy(&value, buffer + offset, 8);
        offset += 8;
        consumed += 8;
        return value;
    }
    // A data block: its bytes stay in the queue buffer (null for an empty block).
    const void* Data(uint32_t& length)
    {
        length = U32();
        uint64_t padded = (uint64_t(length) + 3) & ~uint64_t(3);
        const void* data = nullptr;
        if (length == 0 || offset + padded > limit)
            length = 0;
        else
            data = buffer + offset;
        offset += padded;
        consumed += padded;
        return data;
    }
};

}  // namespace RenderQueue
