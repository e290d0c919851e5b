// Every read of the packet buffer over untrusted bytes: the first bytes choose a
// sequence of reads, the rest are the stream. No read may go past the stream.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "transport/BitStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t ops = data[0] % 32;
    if (size < 1 + ops) return 0;
    const uint8_t* program = data + 1;
    // Stream bytes in a buffer of exactly their size, so an over-read is caught.
    std::vector<uint8_t> bytes(data + 1 + ops, data + size);
    BitStream stream(bytes.data(), static_cast<int>(bytes.size()), false);
    uint8_t out[64];
    for (size_t i = 0; i < ops; ++i) {
        const uint8_t op = program[i];
        const int n = op >> 3;
        switch (op & 7) {
            case 0: stream.ReadBits(out, n + 1, true); break;
            case 1: stream.ReadBits(out, n + 1, false); break;
            case 2: stream.ReadBytes(out, n % 33); break;
            case 3: stream.ReadBytesAligned(out, n % 33); break;
            case 4: stream.ReadPackedInt(out, 8 << (n % 3), (n & 8) != 0); break;
            case 5:
                if (stream.GetNumberOfUnreadBits() > 0) stream.ReadBit();
                break;
            case 6: {
                BitStream copy;
                copy.WriteBitsFrom(stream, n * 3);
                uint8_t* array = nullptr;
                copy.CopyToNewArray(&array);
                delete[] array;
                break;
            }
            default: {
                uint32_t v = 0;
                BitStream_ReadPackedU32(stream, &v);
                BitStream echo;
                BitStream_WritePackedU32(echo, v);
                uint32_t back = 0;
                if (!BitStream_ReadPackedU32(echo, &back) || back != v) __builtin_trap();
                break;
            }
        }
    }
    return 0;
}
