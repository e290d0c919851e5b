/*
 * Checks a bit stream from the outside: tests write values, then compare the raw bytes, the bit
 * counts and the values read back. Writing and reading move separate positions, so a test can
 * write and then read the same stream from its start without rewinding. The golden table pins the
 * packed integer format bit by bit, and the single tests after it cover bit order, alignment,
 * failing reads and where the bytes are stored. Storage is inline, on the heap or borrowed from
 * the caller, and a write can change which.
 */
#include "transport/BitStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The stream's written bits as '0'/'1' characters, in stream order.
std::string Bits(const BitStream& s) {
    std::string out;
    // Bit i sits in byte i / 8, counted from the top: bit 9 is in byte 1, shifted down by 7 - 1 =
    // 6. Going through GetData leaves the read position alone, so the caller can still read the
    // stream from its start.
    for (int i = 0; i < s.GetNumberOfBitsUsed(); ++i)
        out += ((s.GetData()[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
    return out;
}

std::string ByteBits(uint8_t b) {
    std::string out;
    for (int i = 7; i >= 0; --i) out += ((b >> i) & 1) ? '1' : '0';
    return out;
}

// Packing looks at the bytes from the most significant down. Each one equal to the filler (0x00
// unsigned, 0xFF signed) costs a single 1 bit; the first that differs writes a 0 bit, then it and
// all lower bytes whole. If only the lowest byte is left, a 1 bit and four bits stand for it when
// its high half is filler too, otherwise a 0 bit and the whole byte. So unsigned 16-bit 5 is 1
// (high byte), 1 (high half), 0101.
struct PackedCase {
    const char* name;
    std::vector<uint8_t> value;  // memory order, least significant byte first
    bool isUnsigned;
    std::string bits;
};

class PackedIntegerGolden : public testing::TestWithParam<PackedCase> {};

TEST_P(PackedIntegerGolden, WritesTheGoldenBitsAndReadsTheValueBack) {
    const PackedCase& c = GetParam();
    const int width = static_cast<int>(c.value.size()) * 8;
    BitStream s;
    s.WritePackedInt(c.value.data(), width, c.isUnsigned);
    EXPECT_EQ(Bits(s), c.bits);

    // Prefilled with a value that is not filler, so a byte the read only implied but never stored
    // would show up as 0x5A.
    std::vector<uint8_t> back(c.value.size(), 0x5A);
    ASSERT_TRUE(s.ReadPackedInt(back.data(), width, c.isUnsigned));
    EXPECT_EQ(back, c.value);
    EXPECT_EQ(s.GetNumberOfUnreadBits(), 0);
}

// Signed 127 is the costly case: its top byte 0x00 is not the signed filler 0xFF, so all four
// bytes follow the 0 bit, 33 bits in all, while -1 takes 8.
INSTANTIATE_TEST_SUITE_P(
    Examples, PackedIntegerGolden,
    testing::Values(
        PackedCase{"u16_5", {0x05, 0x00}, true, "110101"},
        PackedCase{"u16_0x1234", {0x34, 0x12}, true, "0" + ByteBits(0x34) + ByteBits(0x12)},
        PackedCase{"u32_300", {0x2C, 0x01, 0x00, 0x00}, true, "110" + ByteBits(0x2C) + ByteBits(0x01)},
        PackedCase{"s32_minus1", {0xFF, 0xFF, 0xFF, 0xFF}, false, "11111111"},
        PackedCase{"u8_0xAB", {0xAB}, true, "0" + ByteBits(0xAB)},
        PackedCase{"u16_0", {0x00, 0x00}, true, "110000"},
        PackedCase{"s32_minus2", {0xFE, 0xFF, 0xFF, 0xFF}, false, "11111110"},
        PackedCase{"s32_127", {0x7F, 0x00, 0x00, 0x00}, false,
                   "0" + ByteBits(0x7F) + ByteBits(0) + ByteBits(0) + ByteBits(0)},
        PackedCase{"s16_minus200", {0x38, 0xFF}, false, "10" + ByteBits(0x38)}),
    [](const testing::TestParamInfo<PackedCase>& info) { return std::string(info.param.name); });

TEST(BitStream, FirstBitIsTheMostSignificantBitOfTheFirstByte) {
    BitStream s;
    s.WriteBitOne();
    s.WriteBitZero();
    s.WriteBitOne();
    EXPECT_EQ(s.GetData()[0], 0xA0);
    EXPECT_EQ(s.GetNumberOfBitsUsed(), 3);
}

TEST(BitStream, IntegersGoLeastSignificantByteFirstAtAnyBitPosition) {
    BitStream s;
    s.WriteBitOne();
    BitStream_WriteU16(s, 0x1234);
    EXPECT_EQ(Bits(s), "1" + ByteBits(0x34) + ByteBits(0x12));
    uint8_t bit = static_cast<uint8_t>(s.ReadBit());
    uint16_t v = 0;
    ASSERT_TRUE(BitStream_ReadU16(s, &v));
    EXPECT_EQ(bit, 1);
    EXPECT_EQ(v, 0x1234);
}

// Right aligned means the low 3 bits of the source count. After six zeros, 101 straddles the byte
// edge: 10 ends the first byte (0x02) and the last 1 opens the second (0x80).
TEST(BitStream, RightAlignedPartialByteAfterSixZeroBits) {
    BitStream s;
    for (int i = 0; i < 6; ++i) s.WriteBitZero();
    const uint8_t v = 0b101;
    s.WriteBits(&v, 3, true);
    EXPECT_EQ(s.GetData()[0], 0x02);
    EXPECT_EQ(s.GetData()[1], 0x80);
    EXPECT_EQ(s.GetNumberOfBitsUsed(), 9);
}

// Left aligned takes the bits from the top of the source byte, while the right-aligned read puts
// the same two bits at the bottom, so 0xC0 comes back as 0x03.
TEST(BitStream, LeftAlignedPartialByteKeepsItsHighBits) {
    BitStream s;
    s.WriteBitOne();
    const uint8_t v = 0xC0;  // two high bits
    s.WriteBits(&v, 2, false);
    EXPECT_EQ(Bits(s), "111");
    uint8_t out = 0;
    s.ReadBit();
    ASSERT_TRUE(s.ReadBits(&out, 2, true));
    EXPECT_EQ(out, 0x03);
}

// The inline buffer holds 256 bytes. The write that overflows it allocates twice the bits then
// needed, 2 * (2048 + 1) = 4098, and must carry the old content over.
TEST(BitStream, StaysInlineFor2048BitsAndMovesToADoubledHeapBlockAtBit2049) {
    BitStream s;
    for (int i = 0; i < 2048; ++i) (i % 3) ? s.WriteBitZero() : s.WriteBitOne();
    EXPECT_TRUE(s.UsesInlineBuffer());
    std::vector<uint8_t> before(s.GetData(), s.GetData() + 256);
    s.WriteBitOne();
    EXPECT_FALSE(s.UsesInlineBuffer());
    EXPECT_EQ(s.GetNumberOfBitsAllocated(), 2 * 2049);
    EXPECT_EQ(std::vector<uint8_t>(s.GetData(), s.GetData() + 256), before);
    EXPECT_EQ(s.GetNumberOfBitsUsed(), 2049);
}

// A count of zero or less is refused as well. The last read gets all 15 bits only because the
// refused ones left the position at 0.
TEST(BitStream, ReadsFailWithoutConsumingWhenTooFewBitsRemain) {
    BitStream s;
    const uint8_t bytes[2] = {0xFF, 0xFE};
    s.WriteBits(bytes, 15, false);
    uint8_t out[2];
    EXPECT_FALSE(s.ReadBits(out, 16, true));
    EXPECT_EQ(s.GetReadOffset(), 0);
    EXPECT_FALSE(s.ReadBits(out, 0, true));
    EXPECT_FALSE(s.ReadBits(out, -3, true));
    EXPECT_TRUE(s.ReadBits(out, 15, true));
}

TEST(BitStream, ReadBytesOfZeroSucceedsOnlyAtAByteBoundary) {
    const uint8_t bytes[2] = {1, 2};
    BitStream s(bytes, 2, false);
    uint8_t out[1];
    EXPECT_TRUE(s.ReadBytes(out, 0));
    s.ReadBit();
    EXPECT_FALSE(s.ReadBytes(out, 0));
    EXPECT_FALSE(s.ReadBytes(out, -1));
}

// Offset 3 is rounded up to 8 before the length check, and two bytes no longer fit in the 8 bits
// left. The position stays at 8, so the next read starts at 0xBB. Unlike ReadBytes, a count of
// zero fails here even at a byte boundary.
TEST(BitStream, AlignedReadRoundsTheOffsetEvenWhenItThenFails) {
    const uint8_t bytes[2] = {0xAA, 0xBB};
    BitStream s(bytes, 2, false);
    s.SkipBits(3);
    uint8_t out[2];
    EXPECT_FALSE(s.ReadBytesAligned(out, 2));
    EXPECT_EQ(s.GetReadOffset(), 8);
    EXPECT_TRUE(s.ReadBytesAligned(out, 1));
    EXPECT_EQ(out[0], 0xBB);
    EXPECT_FALSE(s.ReadBytesAligned(out, 0));
}

TEST(BitStream, AlignedWritePadsWithZeroBits) {
    BitStream s;
    s.WriteBitOne();
    const uint8_t payload[2] = {0x12, 0x34};
    s.WriteBytesAligned(payload, 2);
    EXPECT_EQ(s.GetNumberOfBitsUsed(), 24);
    EXPECT_EQ(s.GetData()[0], 0x80);
    EXPECT_EQ(s.GetData()[1], 0x12);
    EXPECT_EQ(s.GetData()[2], 0x34);
}

TEST(BitStream, UnalignedByteWritesAndReadsRoundTrip) {
    BitStream s;
    s.WriteBitZero();
    s.WriteBitOne();
    std::vector<uint8_t> payload(300);
    // With the 2 leading bits this makes 2402 bits, so the unaligned write also outgrows the 2048
    // inline bits.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7 + 3);
    s.WriteBytes(payload.data(), static_cast<int>(payload.size()));
    EXPECT_EQ(s.GetNumberOfBitsUsed(), 2 + 300 * 8);
    s.SkipBits(2);
    std::vector<uint8_t> back(300);
    ASSERT_TRUE(s.ReadBytes(back.data(), 300));
    EXPECT_EQ(back, payload);
}

TEST(BitStream, BorrowedStreamReportsItsBitsAndLeavesTheBytesAlone) {
    std::vector<uint8_t> bytes(300, 0x11);
    {
        // False as the last argument borrows the caller's bytes instead of copying them; the inner
        // scope ends the stream while the vector still owns them.
        BitStream s(bytes.data(), 300, false);
        EXPECT_EQ(s.GetNumberOfBitsUsed(), 2400);
        EXPECT_FALSE(s.OwnsData());
        EXPECT_EQ(s.GetData(), bytes.data());
    }
    EXPECT_EQ(bytes[0], 0x11);  // destroying the stream freed nothing
}

TEST(BitStream, WritingPastABorrowedStreamTakesAPrivateCopy) {
    std::vector<uint8_t> bytes = {0xAB};
    BitStream s(bytes.data(), 1, false);
    // The borrowed byte is already full, so writing in place would run past the vector's end. The
    // stream has to move to storage of its own first.
    BitStream_WriteU8(s, 0xCD);
    EXPECT_TRUE(s.OwnsData());
    EXPECT_NE(s.GetData(), bytes.data());
    EXPECT_EQ(s.GetData()[0], 0xAB);
    EXPECT_EQ(s.GetData()[1], 0xCD);
    EXPECT_EQ(bytes.size(), 1u);
}

TEST(BitStream, EmptyCopiedStreamCanBeWritten) {
    BitStream s(nullptr, 0, true);
    EXPECT_EQ(s.GetData(), nullptr);
    BitStream_WriteU8(s, 0x42);
    ASSERT_NE(s.GetData(), nullptr);
    EXPECT_EQ(s.GetData()[0], 0x42);
}

TEST(BitStream, CopyConstructorPlacesSmallContentInline) {
    const uint8_t bytes[3] = {1, 2, 3};
    BitStream small(bytes, 3, true);
    EXPECT_TRUE(small.UsesInlineBuffer());
    EXPECT_EQ(small.GetNumberOfBitsAllocated(), 2048);
    // One byte more than the inline buffer holds. A copied block gets exactly its own size, 2056
    // bits, with no doubling; the constructor taking only a number counts bytes, so 1000 gives
    // 8000 bits.
    std::vector<uint8_t> big(257, 9);
    BitStream large(big.data(), 257, true);
    EXPECT_FALSE(large.UsesInlineBuffer());
    EXPECT_EQ(large.GetNumberOfBitsAllocated(), 257 * 8);
    BitStream sized(1000);
    EXPECT_EQ(sized.GetNumberOfBitsAllocated(), 8000);
}

TEST(BitStream, WriteBitsFromStopsWhenTheSourceRunsOut) {
    BitStream src;
    src.WriteBitOne();
    src.WriteBitOne();
    src.WriteBitZero();
    BitStream dst;
    dst.WriteBitsFrom(src, 10);
    EXPECT_EQ(Bits(dst), "110");
    EXPECT_EQ(src.GetNumberOfUnreadBits(), 0);
}

TEST(BitStream, CopyToNewArrayReturnsTheBitCount) {
    BitStream s;
    BitStream_WriteU16(s, 0xBEEF);
    s.WriteBitOne();
    uint8_t* copy = nullptr;
    // 17 bits need three bytes, the last one holding a single bit at its top (0x80). The array
    // belongs to the caller, who frees it with delete[].
    EXPECT_EQ(s.CopyToNewArray(&copy), 17);
    EXPECT_EQ(copy[0], 0xEF);
    EXPECT_EQ(copy[1], 0xBE);
    EXPECT_EQ(copy[2], 0x80);
    delete[] copy;
}

// Unlike ReadBits, a packed read that runs out midway does not put the position back, so a caller
// cannot simply retry from the same place.
TEST(BitStream, FailedPackedReadKeepsTheFlagBitsConsumed) {
    BitStream s;
    s.WriteBitOne();  // byte 3 matches, then nothing
    uint8_t v[4] = {};
    EXPECT_FALSE(s.ReadPackedInt(v, 32, true));
    EXPECT_EQ(s.GetReadOffset(), 1);
    EXPECT_EQ(v[3], 0);
}

TEST(BitStream, PackedRoundTripOverManyValuesAndWidths) {
    BitStream s;
    std::vector<uint32_t> values;
    // The multiplication wraps modulo 2^32 and spreads the 722 values over the whole 32-bit range,
    // so the packed forms differ in length from value to value.
    for (uint32_t v = 0; v < 70000; v += 97) values.push_back(v * 2654435761u);
    for (uint32_t v : values) {
        BitStream_WritePackedU32(s, v);
        BitStream_WritePackedU16(s, static_cast<uint16_t>(v));
        // The shift keeps the sign and leaves -2048 to 2047, which mixes short negative forms with
        // positive ones written whole.
        const int32_t sv = static_cast<int32_t>(v) >> 20;
        s.WritePackedInt(reinterpret_cast<const uint8_t*>(&sv), 32, false);
    }
    // Nothing in the stream marks where a value begins, so reads must repeat the order and widths
    // of the writes; one bit too many or too few would spoil everything after it.
    for (uint32_t v : values) {
        uint32_t a = 0;
        uint16_t b = 0;
        int32_t sv = 0;
        ASSERT_TRUE(BitStream_ReadPackedU32(s, &a));
        ASSERT_TRUE(BitStream_ReadPackedU16(s, &b));
        ASSERT_TRUE(s.ReadPackedInt(reinterpret_cast<uint8_t*>(&sv), 32, false));
        ASSERT_EQ(a, v);
        ASSERT_EQ(b, static_cast<uint16_t>(v));
        ASSERT_EQ(sv, static_cast<int32_t>(v) >> 20);
    }
    EXPECT_EQ(s.GetNumberOfUnreadBits(), 0);
}

}  // namespace
