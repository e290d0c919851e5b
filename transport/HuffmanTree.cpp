/*
 * Builds a Huffman tree from 256 byte weights and uses it to turn bytes into bits and back. Build
 * must come first; without it Encode and DecodeTo do nothing and Decode returns 0. Encoding looks
 * up ready-made codes, while decoding walks the nodes from the root one bit at a time. Both ends
 * must build from the same weights with the same tie rule, or their codes differ.
 */
#include "transport/HuffmanTree.h"

#include <cstddef>
#include <list>

#include "transport/BitStream.h"

void HuffmanTree::Build(const uint32_t frequencies[256]) {
    nodes.clear();
    // 256 leaves and the 255 parents that join them.
    nodes.reserve(511);
    root = -1;

    // Ordered by weight; a node goes before the first one at least as heavy, so
    // among equal weights the one inserted last comes first.
    std::list<int32_t> pending;
    auto insert = [&](int32_t index) {
        const uint32_t weight = nodes[static_cast<size_t>(index)].weight;
        auto it = pending.begin();
        while (it != pending.end() && nodes[static_cast<size_t>(*it)].weight < weight) ++it;
        pending.insert(it, index);
    };
    for (int v = 0; v < 256; ++v) {
        // A zero weight counts as 1, so each byte value gets a code. Leaves are added in order,
        // which makes a leaf's index equal to its byte value.
        nodes.push_back(Node{frequencies[v] ? frequencies[v] : 1u, v, -1, -1});
        insert(v);
    }
    // Each round removes the two lightest nodes and adds their parent, so the list shrinks by one
    // and two are there to take until the root remains. The first one taken becomes the left
    // child, which decides the code bits.
    for (;;) {
        const int32_t a = pending.front();
        pending.pop_front();
        const int32_t b = pending.front();
        pending.pop_front();
        // Weights add modulo 2^32, as the shared construction does.
        nodes.push_back(Node{nodes[static_cast<size_t>(a)].weight + nodes[static_cast<size_t>(b)].weight, -1, a, b});
        const int32_t parent = static_cast<int32_t>(nodes.size() - 1);
        if (pending.empty()) {
            root = parent;
            break;
        }
        insert(parent);
    }

    // Codes: the path from the root, 0 to the left, 1 to the right.
    struct Step {
        int32_t node;
        std::vector<uint8_t> path;  // one entry per bit
    };
    // An explicit stack replaces recursion; each step carries its own path from the root.
    std::vector<Step> stack;
    stack.push_back({root, {}});
    while (!stack.empty()) {
        Step step = std::move(stack.back());
        stack.pop_back();
        const Node& node = nodes[static_cast<size_t>(step.node)];
        if (node.value >= 0) {
            const size_t length = step.path.size();
            std::vector<uint8_t>& code = codes[node.value];
            code.assign((length + 7) / 8, 0);
            // Packs from the top bit down, as WriteBits expects with rightAligned false: path 1,
            // 0, 1 becomes 0xA0 with length 3.
            for (size_t i = 0; i < length; ++i)
                if (step.path[i]) code[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
            codeLengths[node.value] = static_cast<uint16_t>(length);
            continue;
        }
        Step left{node.left, step.path};
        left.path.push_back(0);
        step.path.push_back(1);
        stack.push_back({node.right, std::move(step.path)});
        stack.push_back(std::move(left));
    }
}

uint32_t HuffmanTree::RootWeight() const { return root >= 0 ? nodes[static_cast<size_t>(root)].weight : 0; }

// Appends the codes, then fills the last byte of output. The fill depends on the total bits in
// output, including any that were there before the call.
void HuffmanTree::Encode(const uint8_t* bytes, int length, BitStream& output) const {
    if (!IsBuilt()) return;
    for (int i = 0; i < length; ++i) output.WriteBits(codes[bytes[i]].data(), codeLengths[bytes[i]], false);
    const int used = output.GetNumberOfBitsUsed() % 8;
    if (used == 0) return;
    const int pad = 8 - used;
    for (int v = 0; v < 256; ++v) {
        // Padding is the start of a code longer than the gap, so a decoder stops at an inner node
        // and yields no extra byte. With 5 bits used the gap is 3, so a code of at least 4 bits is
        // needed.
        if (codeLengths[v] > pad) {
            output.WriteBits(codes[v].data(), pad, false);
            return;
        }
    }
}

int HuffmanTree::Decode(BitStream& input, int bitCount, int capacity, uint8_t* output) const {
    if (!IsBuilt() || bitCount <= 0) return 0;
    // ReadBit checks no bounds, so the count is limited here.
    if (bitCount > input.GetNumberOfUnreadBits()) bitCount = input.GetNumberOfUnreadBits();
    int count = 0;
    int32_t at = root;
    for (int i = 0; i < bitCount; ++i) {
        const Node& node = nodes[static_cast<size_t>(at)];
        at = input.ReadBit() ? node.right : node.left;
        const Node& next = nodes[static_cast<size_t>(at)];
        if (next.value >= 0) {
            // Bytes past capacity are counted but not stored, so the walk still consumes all the
            // bits and the caller can see that the text was cut.
            if (count < capacity) output[count] = static_cast<uint8_t>(next.value);
            ++count;
            // No code is the start of another, so reaching a leaf ends the code and the next bit
            // starts again at the root.
            at = root;
        }
    }
    return count;
}

void HuffmanTree::DecodeTo(const uint8_t* bytes, int bitCount, BitStream& output) const {
    if (!IsBuilt() || !bytes || bitCount <= 0) return;
    // Borrows the bytes without copying, as they are only read during this call.
    BitStream input(bytes, (bitCount + 7) / 8, false);
    int32_t at = root;
    for (int i = 0; i < bitCount; ++i) {
        const Node& node = nodes[static_cast<size_t>(at)];
        at = input.ReadBit() ? node.right : node.left;
        const Node& next = nodes[static_cast<size_t>(at)];
        if (next.value >= 0) {
            const uint8_t value = static_cast<uint8_t>(next.value);
            // Written at the current bit position of output, which need not be a byte boundary.
            // Bits left over after the last leaf yield nothing.
            output.WriteBits(&value, 8, true);
            at = root;
        }
    }
}
