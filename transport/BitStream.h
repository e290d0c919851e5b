#pragma once
// Bit-addressed packet buffer. Bit i of the stream is bit (7 - i % 8) of byte i / 8:
// the first bit is the most significant bit of the first byte. Multi-byte values
// go in memory (little-endian) byte order. Used on one thread at a time.

#include <cstdint>

class BitStream {
public:
    enum { kInlineBytes = 256, kInlineBits = kInlineBytes * 8 };

    BitStream();
    // Room for initialBytes: the inline buffer up to 256 bytes, else a heap block
    // of exactly that size.
    explicit BitStream(int initialBytes);
    // Content = the given bytes. copy false borrows them (read-only use; the stream
    // takes a private copy before it would ever grow past them); true copies.
    BitStream(const uint8_t* bytes, int lengthBytes, bool copy);
    ~BitStream();

    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    void Reset();
    void ResetWriteOffset();
    void SetBitsUsed(int bits);
    void SkipBits(int bits);  // no check: the caller tests the unread count first
    // New array (delete[] by the receiver) with the content; returns bitsUsed.
    int CopyToNewArray(uint8_t** out) const;

    void WriteBitOne();
    void WriteBitZero();
    void WriteBits(const uint8_t* source, int bitCount, bool rightAligned);
    void WriteBytes(const uint8_t* source, int lengthBytes);
    void WriteBytesAligned(const uint8_t* source, int lengthBytes);
    void WriteBitsFrom(BitStream& source, int bitCount);
    // Compressed 8/16/32-bit integer: leading bytes equal to 0x00 (unsigned) or
    // 0xFF (signed) cost one bit each.
    void WritePackedInt(const uint8_t* value, int bits, bool isUnsigned);

    // No bound check: the caller tests GetNumberOfUnreadBits() > 0 first.
    int ReadBit();
    bool ReadBits(uint8_t* dest, int bitCount, bool rightAligned);
    bool ReadBytes(uint8_t* dest, int lengthBytes);
    bool ReadBytesAligned(uint8_t* dest, int lengthBytes);
    bool ReadPackedInt(uint8_t* value, int bits, bool isUnsigned);

    const uint8_t* GetData() const { return data; }
    uint8_t* GetData() { return data; }
    int GetNumberOfBitsUsed() const { return bitsUsed; }
    int GetNumberOfBytesUsed() const { return (bitsUsed + 7) / 8; }
    int GetNumberOfBitsAllocated() const { return bitsAllocated; }
    int GetReadOffset() const { return readOffset; }
    void SetReadOffset(int bit) { readOffset = bit; }
    int GetNumberOfUnreadBits() const { return bitsUsed - readOffset; }
    bool OwnsData() const { return ownsData; }
    bool UsesInlineBuffer() const { return data == inlineBuffer; }

private:
    void AddBitsAndReallocate(int bitCount);

    int32_t bitsUsed;
    int32_t bitsAllocated;
    int32_t readOffset;
    uint8_t* data;
    bool ownsData;
    uint8_t inlineBuffer[kInlineBytes];
};

// Integer helpers in the system's wire convention: the value's bytes in
// little-endian order, right-aligned, at the current bit position.
void BitStream_WriteU8(BitStream& stream, uint8_t value);
void BitStream_WriteU16(BitStream& stream, uint16_t value);
void BitStream_WriteU32(BitStream& stream, uint32_t value);
bool BitStream_ReadU8(BitStream& stream, uint8_t* value);
bool BitStream_ReadU16(BitStream& stream, uint16_t* value);
bool BitStream_ReadU32(BitStream& stream, uint32_t* value);
void BitStream_WritePackedU16(BitStream& stream, uint16_t value);
void BitStream_WritePackedU32(BitStream& stream, uint32_t value);
bool BitStream_ReadPackedU16(BitStream& stream, uint16_t* value);
bool BitStream_ReadPackedU32(BitStream& stream, uint32_t* value);
