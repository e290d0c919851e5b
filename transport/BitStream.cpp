/*
 * Packs values into a growable buffer at any bit position and reads them back from the front.
 * Writes reserve room through AddBitsAndReallocate and then advance bitsUsed, while reads advance
 * readOffset separately, so one stream can be filled and then consumed. The storage is the inline
 * buffer, a heap block or borrowed bytes, and data together with ownsData tells which. Reads must
 * repeat the order and widths of the writes, because the stream stores no type or length marks of
 * its own. Unused low bits of the last byte must stay zero, since later writes OR into that byte.
 */
#include "transport/BitStream.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "src/core/DebugLog.h"

namespace {

// malloc(0) may return null, so at least one byte is requested and null can only mean failure.
// Aborting here lets callers use the block without a check.
uint8_t* AllocateOrDie(size_t bytes) {
    auto* block = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (!block) {
        DebugLog("[Error]: BitStream: out of memory (%zu bytes)\n", bytes);
        std::abort();
    }
    return block;
}

}  // namespace

BitStream::BitStream()
    : bitsUsed(0), bitsAllocated(kInlineBits), readOffset(0), data(inlineBuffer), ownsData(true) {}

BitStream::BitStream(int initialBytes)
    : bitsUsed(0), bitsAllocated(kInlineBits), readOffset(0), data(inlineBuffer), ownsData(true) {
    if (initialBytes > kInlineBytes) {
        data = AllocateOrDie(static_cast<size_t>(initialBytes));
        bitsAllocated = initialBytes * 8;
    }
}

// bitsUsed starts at the full length, so the content can be read at once and writes append after
// it.
BitStream::BitStream(const uint8_t* bytes, int lengthBytes, bool copy)
    : bitsUsed(0), bitsAllocated(0), readOffset(0), data(nullptr), ownsData(copy) {
    // The upper bound keeps lengthBytes * 8 within an int; a length outside the range gives an
    // empty stream.
    if (lengthBytes < 0 || lengthBytes > INT_MAX / 8) lengthBytes = 0;
    bitsUsed = bitsAllocated = lengthBytes * 8;
    if (!copy) {
        // Borrowed: the owner's bytes; the stream only writes within them.
        data = const_cast<uint8_t*>(bytes);
        return;
    }
    // data stays null here while ownsData is true; the first write then gets its block from the
    // realloc branch of AddBitsAndReallocate.
    if (lengthBytes == 0) return;
    if (lengthBytes <= kInlineBytes) {
        data = inlineBuffer;
        // The whole inline buffer counts as allocated, not just the copied part, so short content
        // can be extended without a heap block.
        bitsAllocated = kInlineBits;
    } else {
        data = AllocateOrDie(static_cast<size_t>(lengthBytes));
    }
    std::memcpy(data, bytes, static_cast<size_t>(lengthBytes));
}

BitStream::~BitStream() {
    // Borrowed bytes belong to their owner and the inline buffer is part of the object, so neither
    // may reach free.
    if (ownsData && data != inlineBuffer) std::free(data);
}

// Keeps the storage and its size, so a stream that has grown is reused without allocating again.
void BitStream::Reset() {
    bitsUsed = 0;
    readOffset = 0;
}

void BitStream::ResetWriteOffset() { bitsUsed = 0; }

// Takes the count as given and reserves nothing; the caller must keep it within the allocated
// bits.
void BitStream::SetBitsUsed(int bits) { bitsUsed = bits; }

void BitStream::SkipBits(int bits) { readOffset += bits; }

int BitStream::CopyToNewArray(uint8_t** out) const {
    // Rounds up to whole bytes: 13 bits give 2 bytes. The returned bit count tells the receiver
    // how much of the last byte is content.
    const int bytes = (bitsUsed + 7) / 8;
    *out = new uint8_t[bytes > 0 ? bytes : 0];
    if (bytes > 0) std::memcpy(*out, data, static_cast<size_t>(bytes));
    return bitsUsed;
}

// Makes room for bitCount more bits without moving bitsUsed. It may replace data, so pointers from
// GetData must be fetched again after a write.
void BitStream::AddBitsAndReallocate(int bitCount) {
    // Summed in 64 bits, so the limit below is tested on the true total and not on a wrapped one.
    const int64_t needed = static_cast<int64_t>(bitsUsed) + bitCount;
    if (needed <= 0) return;
    // The size is doubled below and then stored in an int32_t, so half of INT_MAX is the most that
    // can be accepted.
    if (needed > INT_MAX / 2) {
        DebugLog("[Error]: BitStream: %lld bits is beyond what a stream holds\n", static_cast<long long>(needed));
        std::abort();
    }
    // Compared in whole bytes, so that an empty or borrowed-empty stream grows too.
    const int64_t neededBytes = (needed + 7) / 8;
    const int64_t allocatedBytes = (static_cast<int64_t>(bitsAllocated) + 7) / 8;
    if (data != nullptr && neededBytes <= allocatedBytes) {
        // The last allocated byte can hold bits beyond bitsAllocated: 4098 bits occupy 513 bytes,
        // so a need of 4100 fits and only the count is raised.
        if (needed > bitsAllocated) bitsAllocated = static_cast<int32_t>(needed);
        return;
    }
    // Doubling the need keeps reallocations rare. Going from 2048 to 2049 bits leaves the inline
    // buffer for a block of 513 bytes, with bitsAllocated at 4098.
    const int64_t newBits = needed * 2;
    const size_t newBytes = static_cast<size_t>((newBits + 7) / 8);
    if (data == inlineBuffer || (!ownsData && data != nullptr)) {
        // Leaving the inline buffer, or taking a private copy of borrowed bytes
        // (which are never resized in place).
        uint8_t* block = AllocateOrDie(newBytes);
        // Copies all the allocated bytes, not just those below bitsUsed.
        const size_t keep = static_cast<size_t>(allocatedBytes);
        std::memcpy(block, data, keep < newBytes ? keep : newBytes);
        data = block;
        ownsData = true;
    } else {
        // data may be null for an empty stream; realloc then acts as malloc.
        auto* block = static_cast<uint8_t*>(std::realloc(data, newBytes));
        if (!block) {
            DebugLog("[Error]: BitStream: out of memory (%zu bytes)\n", newBytes);
            std::abort();
        }
        data = block;
        ownsData = true;
    }
    if (newBits > bitsAllocated) bitsAllocated = static_cast<int32_t>(newBits);
}

void BitStream::WriteBitOne() {
    AddBitsAndReallocate(1);
    // The first bit of a byte is assigned rather than ORed, which clears whatever the storage held
    // before. At bitsUsed 10, c is 2 and byte 1 is ORed with 0x20.
    const int c = bitsUsed & 7;
    if (c == 0)
        data[bitsUsed >> 3] = 0x80;
    else
        data[bitsUsed >> 3] |= static_cast<uint8_t>(0x80 >> c);
    ++bitsUsed;
}

void BitStream::WriteBitZero() {
    AddBitsAndReallocate(1);
    // Only a new byte needs a store; inside a started byte the bit is already zero.
    if ((bitsUsed & 7) == 0) data[bitsUsed >> 3] = 0;
    ++bitsUsed;
}

// Takes whole source bytes in order; rightAligned matters only for a final part of fewer than 8
// bits, whose value then sits in the low bits. With rightAligned false the bits come from the top,
// and the unused low bits must be zero because they are copied along.
void BitStream::WriteBits(const uint8_t* source, int bitCount, bool rightAligned) {
    if (bitCount <= 0) return;
    AddBitsAndReallocate(bitCount);
    // Computed once, since each full round advances by 8 bits and leaves the position within the
    // byte unchanged.
    const int c = bitsUsed & 7;
    int remaining = bitCount;
    const uint8_t* in = source;
    while (remaining > 0) {
        uint8_t g = *in++;
        // Moves a short value to the top of the byte, where the first stream bit belongs: 4 bits
        // of 0x0A become 0xA0.
        if (remaining < 8 && rightAligned) g = static_cast<uint8_t>(g << (8 - remaining));
        uint8_t* out = data + (bitsUsed >> 3);
        if (c == 0) {
            out[0] = g;
        } else {
            out[0] |= static_cast<uint8_t>(g >> c);
            // Spills into the next byte only when the bits don't fit, as that byte may lie past
            // the reserved room. Writing 0xA0 as 4 bits at c = 6 puts 0x02 into out[0] and 0x80
            // into out[1].
            if (remaining > 8 - c) out[1] = static_cast<uint8_t>(g << (8 - c));
        }
        if (remaining >= 8) {
            bitsUsed += 8;
            remaining -= 8;
        } else {
            bitsUsed += remaining;
            remaining = 0;
        }
    }
}

void BitStream::WriteBytes(const uint8_t* source, int lengthBytes) {
    if (lengthBytes <= 0) return;
    if (lengthBytes > INT_MAX / 8) {
        DebugLog("[Error]: BitStream: %d bytes is beyond what a stream holds\n", lengthBytes);
        std::abort();
    }
    // At a byte boundary a plain copy gives the same bits as WriteBits, only faster.
    if ((bitsUsed & 7) == 0) {
        AddBitsAndReallocate(lengthBytes * 8);
        std::memcpy(data + (bitsUsed >> 3), source, static_cast<size_t>(lengthBytes));
        bitsUsed += lengthBytes * 8;
    } else {
        WriteBits(source, lengthBytes * 8, true);
    }
}

void BitStream::WriteBytesAligned(const uint8_t* source, int lengthBytes) {
    // The skipped bits remain zero and become part of the content; ReadBytesAligned skips them in
    // the same way.
    bitsUsed = (bitsUsed + 7) & ~7;
    WriteBytes(source, lengthBytes);
}

void BitStream::WriteBitsFrom(BitStream& source, int bitCount) {
    AddBitsAndReallocate(bitCount);
    // Ends early when the source runs out, so fewer than bitCount bits may be written. The
    // source's readOffset moves with each bit taken.
    while (bitCount > 0 && source.readOffset < source.bitsUsed) {
        if (source.ReadBit())
            WriteBitOne();
        else
            WriteBitZero();
        --bitCount;
    }
}

// Tests bytes from the most significant down, so value must be little-endian. Unsigned 300 (2C 01
// 00 00) in 32 bits gives flags 1, 1, 0 and then 16 bits, 19 in all; 5 gives four 1 flags and a
// nibble, 8 in all. In signed mode a positive 5 fails the first test against 0xFF and costs 33
// bits.
void BitStream::WritePackedInt(const uint8_t* value, int bits, bool isUnsigned) {
    if (bits != 8 && bits != 16 && bits != 32) {
        GAME_ASSERT(bits == 8 || bits == 16 || bits == 32);
        return;
    }
    const int byteCount = bits / 8;
    const uint8_t match = isUnsigned ? 0x00 : 0xFF;
    for (int i = byteCount - 1; i >= 1; --i) {
        if (value[i] == match) {
            WriteBitOne();
        } else {
            WriteBitZero();
            // The byte that broke the run is sent too, hence i + 1 bytes.
            WriteBits(value, (i + 1) * 8, true);
            return;
        }
    }
    // The high nibble can be dropped only if the reader can restore it: 0 for unsigned, 0xF for
    // signed.
    const bool smallNibble = isUnsigned ? (value[0] & 0xF0) == 0x00 : (value[0] & 0xF0) == 0xF0;
    if (smallNibble) {
        WriteBitOne();
        WriteBits(value, 4, true);
    } else {
        WriteBitZero();
        WriteBits(value, 8, true);
    }
}

int BitStream::ReadBit() {
    // At readOffset 10 this takes byte 1 and shifts it right by 5, giving the third bit from the
    // top.
    const int bit = (data[readOffset >> 3] >> (7 - (readOffset & 7))) & 1;
    ++readOffset;
    return bit;
}

bool BitStream::ReadBits(uint8_t* dest, int bitCount, bool rightAligned) {
    if (bitCount <= 0) return false;
    // A short stream fails before dest or readOffset is touched.
    if (static_cast<int64_t>(bitCount) > static_cast<int64_t>(bitsUsed) - readOffset) return false;
    // The bits are ORed into dest below, so it must start at zero.
    std::memset(dest, 0, static_cast<size_t>((bitCount + 7) / 8));
    const int s = readOffset & 7;
    int remaining = bitCount;
    uint8_t* out = dest;
    while (remaining > 0) {
        const uint8_t* in = data + (readOffset >> 3);
        *out |= static_cast<uint8_t>(in[0] << s);
        // The second byte is read only when the value reaches into it, which keeps the last read
        // within the content. For 4 bits at offset 6, bytes 0x02 and 0x80 give 0x80 | 0x20 = 0xA0.
        if (s > 0 && remaining > 8 - s) *out |= static_cast<uint8_t>(in[1] >> (8 - s));
        if (remaining >= 8) {
            remaining -= 8;
            readOffset += 8;
            ++out;
        } else {
            // Moves the value to the low end and drops the stream bits after it that came along:
            // 0xA0 with 4 bits becomes 0x0A.
            if (rightAligned) *out = static_cast<uint8_t>(*out >> (8 - remaining));
            readOffset += remaining;
            remaining = 0;
        }
    }
    return true;
}

bool BitStream::ReadBytes(uint8_t* dest, int lengthBytes) {
    if (lengthBytes < 0) return false;
    if ((readOffset & 7) == 0) {
        // Compared in 64 bits; once it passes, lengthBytes * 8 below fits in an int.
        if (static_cast<int64_t>(bitsUsed) - readOffset < static_cast<int64_t>(lengthBytes) * 8) return false;
        if (lengthBytes > 0) std::memcpy(dest, data + (readOffset >> 3), static_cast<size_t>(lengthBytes));
        readOffset += lengthBytes * 8;
        return true;
    }
    if (lengthBytes > INT_MAX / 8) return false;
    return ReadBits(dest, lengthBytes * 8, true);
}

bool BitStream::ReadBytesAligned(uint8_t* dest, int lengthBytes) {
    if (lengthBytes <= 0) return false;
    // This step is kept even when the length check below fails.
    readOffset = (readOffset + 7) & ~7;
    if (static_cast<int64_t>(bitsUsed) - readOffset < static_cast<int64_t>(lengthBytes) * 8) return false;
    std::memcpy(dest, data + (readOffset >> 3), static_cast<size_t>(lengthBytes));
    readOffset += lengthBytes * 8;
    return true;
}

// Undoes WritePackedInt, so bits and isUnsigned must match the write. A failure partway leaves the
// flags already read consumed and value possibly partly filled.
bool BitStream::ReadPackedInt(uint8_t* value, int bits, bool isUnsigned) {
    if (bits != 8 && bits != 16 && bits != 32) {
        GAME_ASSERT(bits == 8 || bits == 16 || bits == 32);
        return false;
    }
    const int byteCount = bits / 8;
    const uint8_t match = isUnsigned ? 0x00 : 0xFF;
    for (int i = byteCount - 1; i >= 1; --i) {
        // ReadBit has no check of its own, so each flag is guarded here.
        if (readOffset >= bitsUsed) return false;
        if (ReadBit())
            value[i] = match;
        else
            return ReadBits(value, (i + 1) * 8, true);
    }
    if (readOffset >= bitsUsed) return false;
    if (ReadBit()) {
        if (!ReadBits(value, 4, true)) return false;
        // Restores the high nibble that the signed form left out; for unsigned, ReadBits has
        // already cleared it.
        if (!isUnsigned) value[0] |= 0xF0;
        return true;
    }
    return ReadBits(value, 8, true);
}

void BitStream_WriteU8(BitStream& stream, uint8_t value) { stream.WriteBits(&value, 8, true); }

// Splitting by shifts fixes the order whatever the host's byte order: 0x1234 goes out as 34 12.
void BitStream_WriteU16(BitStream& stream, uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    stream.WriteBits(bytes, 16, true);
}

void BitStream_WriteU32(BitStream& stream, uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    stream.WriteBits(bytes, 32, true);
}

bool BitStream_ReadU8(BitStream& stream, uint8_t* value) { return stream.ReadBits(value, 8, true); }

// value is assigned only after a complete read, so a short stream leaves it as it was.
bool BitStream_ReadU16(BitStream& stream, uint16_t* value) {
    uint8_t bytes[2];
    if (!stream.ReadBits(bytes, 16, true)) return false;
    *value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

bool BitStream_ReadU32(BitStream& stream, uint32_t* value) {
    uint8_t bytes[4];
    if (!stream.ReadBits(bytes, 32, true)) return false;
    *value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
             (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

// Always unsigned packing: 5 takes two flags and a nibble, 6 bits, while 0x1234 takes 17.
void BitStream_WritePackedU16(BitStream& stream, uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    stream.WritePackedInt(bytes, 16, true);
}

void BitStream_WritePackedU32(BitStream& stream, uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    stream.WritePackedInt(bytes, 32, true);
}

bool BitStream_ReadPackedU16(BitStream& stream, uint16_t* value) {
    uint8_t bytes[2] = {0, 0};
    if (!stream.ReadPackedInt(bytes, 16, true)) return false;
    *value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

bool BitStream_ReadPackedU32(BitStream& stream, uint32_t* value) {
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (!stream.ReadPackedInt(bytes, 32, true)) return false;
    *value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
             (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}
