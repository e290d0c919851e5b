#pragma once
// A Huffman code built from 256 byte frequencies. The tree's shape decides the
// codes, so both ends of a connection must build it the same way from the same
// table; the construction order below is part of the wire format.

#include <cstdint>
#include <vector>

class BitStream;

class HuffmanTree {
public:
    HuffmanTree() = default;
    explicit HuffmanTree(const uint32_t frequencies[256]) { Build(frequencies); }

    // Frees any previous tree first. A frequency of 0 counts as 1, so every byte
    // value has a code.
    void Build(const uint32_t frequencies[256]);
    bool IsBuilt() const { return !nodes.empty(); }

    // Appends the codes of the bytes, then pads to a byte boundary with a proper
    // prefix of a longer code (which never decodes to a byte).
    void Encode(const uint8_t* bytes, int length, BitStream& output) const;

    // Reads bitCount bits (at most the unread ones) and stores the first
    // `capacity` decoded bytes. Returns how many bytes the bits held, which may
    // exceed the capacity. Bits after the last whole code are consumed and ignored.
    int Decode(BitStream& input, int bitCount, int capacity, uint8_t* output) const;
    // Appends each decoded byte to the output as 8 bits.
    void DecodeTo(const uint8_t* bytes, int bitCount, BitStream& output) const;

    // A byte value's code: its bits left-aligned (first bit in the top bit of
    // byte 0) and its length in bits.
    const uint8_t* CodeBits(uint8_t value) const { return codes[value].data(); }
    uint16_t CodeLength(uint8_t value) const { return codeLengths[value]; }
    uint32_t RootWeight() const;

private:
    struct Node {
        uint32_t weight = 0;
        int32_t value = -1;  // byte value for a leaf
        int32_t left = -1;   // 0 bit
        int32_t right = -1;  // 1 bit
    };
    int32_t root = -1;
    std::vector<Node> nodes;
    std::vector<uint8_t> codes[256];
    uint16_t codeLengths[256] = {};
};
