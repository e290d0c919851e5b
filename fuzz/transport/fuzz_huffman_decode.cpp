// Coded texts as the game server sends them: a packed bit count and code bits,
// decoded with the built-in tree into buffers of the sizes the net game uses;
// then the same bytes through a tree built from a table taken from the input.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "transport/BitStream.h"
#include "transport/HuffmanStringCodec.h"
#include "transport/HuffmanTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        HuffmanStringCodec::AddReference();
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    static const int kCapacities[] = {1, 8, 2049, 4096};
    const int capacity = kCapacities[data[0] % 4];
    std::vector<char> out(static_cast<size_t>(capacity));

    BitStream input(data + 1, static_cast<int>(size - 1), false);
    while (input.GetNumberOfUnreadBits() > 0) {
        const int before = input.GetReadOffset();
        if (!HuffmanStringCodec::Instance()->DecodeString(out.data(), capacity, input, 0)) break;
        if (std::strlen(out.data()) >= static_cast<size_t>(capacity)) __builtin_trap();
        if (input.GetReadOffset() <= before) break;
    }

    if (size >= 1 + 256 * 4) {
        uint32_t frequencies[256];
        std::memcpy(frequencies, data + 1, sizeof frequencies);
        HuffmanTree tree(frequencies);
        const uint8_t* coded = data + 1 + sizeof frequencies;
        const int codedBytes = static_cast<int>(size - 1 - sizeof frequencies);
        BitStream in(coded, codedBytes, false);
        std::vector<uint8_t> bytes(64);
        const int count = tree.Decode(in, codedBytes * 8, 64, bytes.data());
        if (count > codedBytes * 8) __builtin_trap();
        BitStream decoded;
        tree.DecodeTo(coded, codedBytes * 8, decoded);
    }
    return 0;
}
