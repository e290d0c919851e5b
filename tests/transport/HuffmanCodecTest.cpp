/*
 * Pins the Huffman text coding down to single bits, first on the bare tree and then through the
 * shared string codec. The tree cases turn a frequency table into codes, push bytes through Encode
 * into a BitStream and read them back with Decode, comparing coded bytes as well as text. The
 * string codec is a reference-counted instance, so a reference has to be held before its methods
 * are called. Its streams carry a bit count ahead of the code bits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "transport/BitStream.h"
#include "transport/HuffmanStringCodec.h"
#include "transport/HuffmanTree.h"

namespace {

// Spells a code as '0' and '1' characters. CodeBits keeps the first bit of a code in the top bit
// of byte 0, so bit 9 comes from byte 1 after a shift by 6.
std::string CodeOf(const HuffmanTree& tree, uint8_t value) {
    std::string out;
    for (int i = 0; i < tree.CodeLength(value); ++i)
        out += ((tree.CodeBits(value)[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
    return out;
}

std::vector<uint8_t> Encoded(const HuffmanTree& tree, const std::string& text, int* bits) {
    BitStream out;
    tree.Encode(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), out);
    *bits = out.GetNumberOfBitsUsed();
    return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
}

class BuiltInTree : public testing::Test {
protected:
    HuffmanTree tree{HuffmanStringCodec::kEnglishFrequencies};
};

TEST_F(BuiltInTree, TheTableSumsAndTheRootWeighAsTheProtocolStates) {
    const uint32_t* f = HuffmanStringCodec::kEnglishFrequencies;
    EXPECT_EQ(std::accumulate(f, f + 256, 0u), 65380u);
    EXPECT_EQ(std::count_if(f, f + 256, [](uint32_t v) { return v != 0; }), 90);
    // Zero entries weigh 1 in the tree: 256 - 90 = 166 of them lift the table's 65380 to 65546.
    EXPECT_EQ(tree.RootWeight(), 65546u);
}

TEST_F(BuiltInTree, GivesTheKnownCodes) {
    EXPECT_EQ(CodeOf(tree, ' '), "111");
    EXPECT_EQ(CodeOf(tree, 'e'), "000");
    EXPECT_EQ(CodeOf(tree, 'a'), "0110");
    EXPECT_EQ(CodeOf(tree, 't'), "1011");
    EXPECT_EQ(CodeOf(tree, 'i'), "0100");
    EXPECT_EQ(CodeOf(tree, 'h'), "11000");
    EXPECT_EQ(CodeOf(tree, 'b'), "001111");
    EXPECT_EQ(CodeOf(tree, 'c'), "101000");
    EXPECT_EQ(CodeOf(tree, '\n'), "001101");
    EXPECT_EQ(tree.CodeLength(0x00), 16);
    // These first bits also serve as the pad. A pad takes at most 7 of them, fewer than the 16 the
    // code needs, so padding can never complete a character.
    EXPECT_EQ(CodeOf(tree, 0x00).substr(0, 5), "01010");
    // A byte the table does not list still has a code.
    EXPECT_EQ(tree.CodeLength(0xC0), 16);
    int shortest = 99, longest = 0;
    for (int v = 0; v < 256; ++v) {
        shortest = std::min<int>(shortest, tree.CodeLength(static_cast<uint8_t>(v)));
        longest = std::max<int>(longest, tree.CodeLength(static_cast<uint8_t>(v)));
    }
    EXPECT_EQ(shortest, 3);
    EXPECT_EQ(longest, 16);
}

struct TextCase {
    const char* text;
    std::vector<uint8_t> bytes;
    int bits;
};

// In "hi", h gives 11000 and i gives 0100; with the pad 0101011 that is 11000010 00101011, or C2
// 2B. In "abc" the codes take 4 + 6 + 6 = 16 bits, which fills two bytes exactly.
TEST_F(BuiltInTree, EncodesTheWorkedExamplesWithTheirPads) {
    const TextCase cases[] = {
        {"e", {0x0A}, 8},           // 000 and the pad 01010 from the code of 0x00
        {"abc", {0x63, 0xE8}, 16},  // no pad
        {"hi", {0xC2, 0x2B}, 16},   // 9 code bits and a 7-bit pad
    };
    for (const TextCase& c : cases) {
        int bits = 0;
        EXPECT_EQ(Encoded(tree, c.text, &bits), c.bytes) << c.text;
        EXPECT_EQ(bits, c.bits) << c.text;
        BitStream in(c.bytes.data(), static_cast<int>(c.bytes.size()), false);
        char out[16] = {};
        const int count = tree.Decode(in, bits, sizeof out, reinterpret_cast<uint8_t*>(out));
        EXPECT_EQ(std::string(out, static_cast<size_t>(count)), c.text);
    }
}

TEST_F(BuiltInTree, EveryByteStringRoundTrips) {
    std::string all;
    for (int v = 255; v >= 0; --v) all += static_cast<char>(v);
    all += "Hello, world! The quick brown fox.\n";
    int bits = 0;
    const std::vector<uint8_t> coded = Encoded(tree, all, &bits);
    EXPECT_EQ(bits % 8, 0);
    BitStream in(coded.data(), static_cast<int>(coded.size()), false);
    // Eight bytes more than needed: an extra character decoded from the pad would raise the count
    // instead of being cut off by the capacity.
    std::vector<uint8_t> out(all.size() + 8);
    const int count = tree.Decode(in, bits, static_cast<int>(out.size()), out.data());
    ASSERT_EQ(count, static_cast<int>(all.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), all.size()), all);

    BitStream asStream;
    tree.DecodeTo(coded.data(), bits, asStream);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(asStream.GetData()), all.size()), all);
}

TEST(HuffmanTreeBuild, EqualWeightsPutTheLastInsertedFirst) {
    // All zero: 256 leaves of weight 1, listed 255 first. The first pair made is
    // 255 (left) and 254 (right): siblings whose codes differ in the last bit.
    uint32_t flat[256] = {};
    HuffmanTree tree(flat);
    // 256 equal leaves pair up level by level, and 2^8 = 256, hence 8 bits for each value.
    for (int v = 0; v < 256; ++v) ASSERT_EQ(tree.CodeLength(static_cast<uint8_t>(v)), 8);
    const std::string left = CodeOf(tree, 255), right = CodeOf(tree, 254);
    EXPECT_EQ(left.substr(0, 7), right.substr(0, 7));
    EXPECT_EQ(left.back(), '0');
    EXPECT_EQ(right.back(), '1');
    EXPECT_EQ(CodeOf(tree, 255), "10101010");
}

TEST(HuffmanTreeBuild, AHugeTableStillGivesACodeToEveryByte) {
    uint32_t skewed[256];
    // Shifts run from 0 to 31, so the weights go from 0xFFFFFFF0 down to 1 and each occurs eight
    // times. Two of the largest already add up to more than 32 bits hold.
    for (int v = 0; v < 256; ++v) skewed[v] = 0xFFFFFFF0u >> (v % 32);  // sums wrap around
    HuffmanTree tree(skewed);
    std::string all;
    for (int v = 0; v < 256; ++v) all += static_cast<char>(v);
    int bits = 0;
    const std::vector<uint8_t> coded = Encoded(tree, all, &bits);
    BitStream in(coded.data(), static_cast<int>(coded.size()), false);
    std::vector<uint8_t> out(256);
    ASSERT_EQ(tree.Decode(in, bits, 256, out.data()), 256);
    EXPECT_EQ(std::memcmp(out.data(), all.data(), 256), 0);
}

// Holds one reference for the length of a test. codec() dereferences Instance(), which is null
// once the last reference is gone, so a test that drops the fixture's reference must add one
// before calling it again.
class StringCodec : public testing::Test {
protected:
    void SetUp() override { HuffmanStringCodec::AddReference(); }
    void TearDown() override { HuffmanStringCodec::RemoveReference(); }
    HuffmanStringCodec& codec() { return *HuffmanStringCodec::Instance(); }
};

TEST_F(StringCodec, ExistsOnlyWhileReferenced) {
    HuffmanStringCodec::AddReference();
    HuffmanStringCodec* first = HuffmanStringCodec::Instance();
    ASSERT_NE(first, nullptr);
    HuffmanStringCodec::RemoveReference();
    EXPECT_EQ(HuffmanStringCodec::Instance(), first);
    HuffmanStringCodec::RemoveReference();  // the fixture's
    EXPECT_EQ(HuffmanStringCodec::Instance(), nullptr);
    // Were this call to push the count to -1, the next AddReference would only bring it back to 0
    // and the last check would find no instance.
    HuffmanStringCodec::RemoveReference();  // none held: nothing happens
    HuffmanStringCodec::AddReference();     // for TearDown
    EXPECT_NE(HuffmanStringCodec::Instance(), nullptr);
}

TEST_F(StringCodec, DecodesAWrittenTextAndTerminatesIt) {
    BitStream s;
    const char text[] = "Dialog: hello there";
    ASSERT_TRUE(codec().EncodeString(text, static_cast<int>(std::strlen(text)), s, 0));
    BitStream_WriteU8(s, 0x77);  // what follows the text stays readable
    char out[64];
    std::memset(out, 'x', sizeof out);
    ASSERT_TRUE(codec().DecodeString(out, sizeof out, s, 0));
    EXPECT_STREQ(out, text);
    uint8_t after = 0;
    ASSERT_TRUE(BitStream_ReadU8(s, &after));
    EXPECT_EQ(after, 0x77);
}

TEST_F(StringCodec, CutsALongTextToTheCapacityAndConsumesAllOfIt) {
    BitStream s;
    const char text[] = "twenty byte text abc";  // 20 bytes
    ASSERT_TRUE(codec().EncodeString(text, 20, s, 0));
    BitStream_WriteU8(s, 0x5C);
    char out[8];
    // Seven characters and the zero fill the 8 bytes. The other 13 characters must still be read
    // past, or the marker 0x5C would not come next.
    ASSERT_TRUE(codec().DecodeString(out, sizeof out, s, 0));
    EXPECT_STREQ(out, "twenty ");
    uint8_t after = 0;
    ASSERT_TRUE(BitStream_ReadU8(s, &after));
    EXPECT_EQ(after, 0x5C);
}

TEST_F(StringCodec, RefusesTextsItCannotRead) {
    char out[16];
    {
        // A count larger than the bits that follow.
        BitStream s;
        // Announces 200 code bits with only 32 behind them. The x filling shows that a refused
        // text still leaves an empty string in the buffer.
        BitStream_WritePackedU16(s, 200);
        BitStream_WriteU32(s, 0x12345678);
        std::memset(out, 'x', sizeof out);
        EXPECT_FALSE(codec().DecodeString(out, sizeof out, s, 0));
        EXPECT_STREQ(out, "");
    }
    {
        BitStream s;  // no count at all
        EXPECT_FALSE(codec().DecodeString(out, sizeof out, s, 0));
    }
    {
        BitStream s;
        ASSERT_TRUE(codec().EncodeString("hi", 2, s, 0));
        EXPECT_FALSE(codec().DecodeString(out, sizeof out, s, 1));  // no such language
        EXPECT_FALSE(codec().DecodeString(out, 0, s, 0));           // no room even for the zero
    }
}

TEST_F(StringCodec, GarbageDecodesWithinTheCapacity) {
    // 65535 bits of noise: decoding is bounded by the bits and the capacity.
    BitStream s;
    // The loop supplies 65536 bits, one more than this count, so exactly one must remain unread.
    BitStream_WritePackedU16(s, 0xFFFF);
    for (int i = 0; i < 8192; ++i) BitStream_WriteU8(s, static_cast<uint8_t>(i * 37 + 11));
    char out[32];
    ASSERT_TRUE(codec().DecodeString(out, sizeof out, s, 0));
    EXPECT_LT(std::strlen(out), sizeof out);
    EXPECT_EQ(s.GetNumberOfUnreadBits(), 8192 * 8 - 0xFFFF);
}

}  // namespace
