/*
 * Codes and decodes texts as a packed bit count followed by Huffman bits, and manages the lifetime
 * of the two shared objects. The first AddReference creates an object and the last RemoveReference
 * deletes it, with one mutex guarding both counts and pointers. A user takes a reference, gets the
 * object from Instance, and must stop using it before giving the reference back. EncodeString and
 * DecodeString find a tree by language id and leave the bit-level work to HuffmanTree.
 */
#include "transport/HuffmanStringCodec.h"

#include <algorithm>
#include <mutex>

#include "transport/BitStream.h"
#include "transport/HuffmanTree.h"

namespace {

// Peers may be made on different threads (a test runs a server beside the
// client), so the counts are kept under one lock.
std::mutex gReferenceMutex;
HuffmanStringCodec* gCodec = nullptr;
int gCodecReferences = 0;
SharedStringTable* gStringTable = nullptr;
int gStringTableReferences = 0;

// Weight of each byte value. Values not listed give 0, which the tree build raises to 1, so they
// can still be coded, only with long codes. Both ends need the same weights, since a change to one
// can alter the codes of many bytes.
constexpr uint32_t MakeTable(int value) {
    switch (value) {
        case 0x0A: return 722; case 0x0D: return 2; case 0x20: return 11084; case 0x21: return 58;
        case 0x22: return 63; case 0x23: return 1; case 0x25: return 31; case 0x27: return 317;
        case 0x28: return 64; case 0x29: return 64; case 0x2A: return 44; case 0x2C: return 695;
        case 0x2D: return 62; case 0x2E: return 980; case 0x2F: return 266; case 0x30: return 69;
        case 0x31: return 67; case 0x32: return 56; case 0x33: return 7; case 0x34: return 73;
        case 0x35: return 3; case 0x36: return 14; case 0x37: return 2; case 0x38: return 69;
        case 0x39: return 1; case 0x3A: return 167; case 0x3B: return 9; case 0x3C: return 1;
        case 0x3D: return 2; case 0x3E: return 25; case 0x3F: return 94; case 0x41: return 195;
        case 0x42: return 139; case 0x43: return 34; case 0x44: return 96; case 0x45: return 48;
        case 0x46: return 103; case 0x47: return 56; case 0x48: return 125; case 0x49: return 653;
        case 0x4A: return 21; case 0x4B: return 5; case 0x4C: return 23; case 0x4D: return 64;
        case 0x4E: return 85; case 0x4F: return 44; case 0x50: return 34; case 0x51: return 7;
        case 0x52: return 92; case 0x53: return 76; case 0x54: return 147; case 0x55: return 12;
        case 0x56: return 14; case 0x57: return 57; case 0x58: return 15; case 0x59: return 39;
        case 0x5A: return 15; case 0x5B: return 1; case 0x5C: return 1; case 0x5D: return 1;
        case 0x5E: return 2; case 0x5F: return 3; case 0x61: return 3611; case 0x62: return 845;
        case 0x63: return 1077; case 0x64: return 1884; case 0x65: return 5870; case 0x66: return 841;
        case 0x67: return 1057; case 0x68: return 2501; case 0x69: return 3212; case 0x6A: return 164;
        case 0x6B: return 531; case 0x6C: return 2019; case 0x6D: return 1330; case 0x6E: return 3056;
        case 0x6F: return 4037; case 0x70: return 848; case 0x71: return 47; case 0x72: return 2586;
        case 0x73: return 2919; case 0x74: return 4771; case 0x75: return 1707; case 0x76: return 535;
        case 0x77: return 1106; case 0x78: return 152; case 0x79: return 1243; case 0x7A: return 100;
        case 0x7C: return 2; case 0x7E: return 10;
        default: return 0;
    }
}


}  // namespace

// ROW expands to 16 consecutive calls, and the 16 rows fill all 256 entries in byte order, so the
// index is the byte value itself.
const uint32_t HuffmanStringCodec::kEnglishFrequencies[256] = {
#define ROW(b)                                                                                          \
    MakeTable(b + 0), MakeTable(b + 1), MakeTable(b + 2), MakeTable(b + 3), MakeTable(b + 4),          \
        MakeTable(b + 5), MakeTable(b + 6), MakeTable(b + 7), MakeTable(b + 8), MakeTable(b + 9),      \
        MakeTable(b + 10), MakeTable(b + 11), MakeTable(b + 12), MakeTable(b + 13), MakeTable(b + 14), \
        MakeTable(b + 15)
    ROW(0x00), ROW(0x10), ROW(0x20), ROW(0x30), ROW(0x40), ROW(0x50), ROW(0x60), ROW(0x70),
    ROW(0x80), ROW(0x90), ROW(0xA0), ROW(0xB0), ROW(0xC0), ROW(0xD0), ROW(0xE0), ROW(0xF0),
#undef ROW
};

HuffmanStringCodec::HuffmanStringCodec() {
    languages.reserve(16);
    // FindTree searches by halves, so entries must stay in ascending id order. The codec owns the
    // trees and deletes them in its destructor.
    languages.push_back({0, new HuffmanTree(kEnglishFrequencies)});
}

HuffmanStringCodec::~HuffmanStringCodec() {
    for (Language& language : languages) delete language.tree;
}

// The lock covers only fetching the pointer; it's the caller's own reference that keeps the object
// alive afterwards.
HuffmanStringCodec* HuffmanStringCodec::Instance() {
    std::lock_guard<std::mutex> lock(gReferenceMutex);
    return gCodec;
}

void HuffmanStringCodec::AddReference() {
    std::lock_guard<std::mutex> lock(gReferenceMutex);
    // Built while the lock is held, so a second caller can't see a raised count with the codec not
    // yet there.
    if (gCodecReferences++ == 0) gCodec = new HuffmanStringCodec;
}

void HuffmanStringCodec::RemoveReference() {
    std::lock_guard<std::mutex> lock(gReferenceMutex);
    if (gCodecReferences == 0) return;
    if (--gCodecReferences == 0) {
        delete gCodec;
        gCodec = nullptr;
    }
}

const HuffmanTree* HuffmanStringCodec::FindTree(int languageId) {
    // The index is only a hint, checked against the id before use, and the list doesn't change
    // after construction. Relaxed order is therefore enough, and a stale value costs just a
    // search.
    const int cached = cachedIndex.load(std::memory_order_relaxed);
    if (cached >= 0 && languages[static_cast<size_t>(cached)].id == languageId)
        return languages[static_cast<size_t>(cached)].tree;
    // Finds the first entry whose id isn't below languageId; that may be a different language,
    // hence the id test after it.
    auto it = std::lower_bound(languages.begin(), languages.end(), languageId,
                               [](const Language& l, int id) { return l.id < id; });
    if (it == languages.end() || it->id != languageId) return nullptr;
    cachedIndex.store(static_cast<int>(it - languages.begin()), std::memory_order_relaxed);
    return it->tree;
}

bool HuffmanStringCodec::DecodeString(char* output, int capacity, BitStream& input, int languageId) {
    if (!output || capacity <= 0) return false;
    const HuffmanTree* tree = FindTree(languageId);
    if (!tree) return false;
    // Set before the first read, so a failure from here on leaves an empty string.
    output[0] = 0;
    uint16_t bits = 0;
    if (!BitStream_ReadPackedU16(input, &bits)) return false;
    // Tested up front so that a truncated text is refused whole rather than decoded in part.
    if (input.GetNumberOfUnreadBits() < bits) return false;
    const int count = tree->Decode(input, bits, capacity, reinterpret_cast<uint8_t*>(output));
    // Decode returns the full text length, even beyond capacity. With capacity 16 and 20 decoded
    // bytes, the zero replaces the byte at index 15.
    output[std::min(count, capacity - 1)] = 0;
    return true;
}

bool HuffmanStringCodec::EncodeString(const char* text, int length, BitStream& output, int languageId) {
    const HuffmanTree* tree = FindTree(languageId);
    if (!tree || !text || length < 0) return false;
    // Coded into a separate stream because the bit count must precede the bits. A text that turns
    // out too long then leaves output untouched.
    BitStream coded;
    tree->Encode(reinterpret_cast<const uint8_t*>(text), length, coded);
    if (coded.GetNumberOfBitsUsed() > 0xFFFF) return false;  // the count is 16 bits
    BitStream_WritePackedU16(output, static_cast<uint16_t>(coded.GetNumberOfBitsUsed()));
    // The count includes the padding Encode adds, so a 13-bit text padded to 16 is sent as 16
    // bits. An empty text is just a packed zero.
    output.WriteBits(coded.GetData(), coded.GetNumberOfBitsUsed(), false);
    return true;
}

SharedStringTable::~SharedStringTable() {
    // Entries may point to text the table doesn't own; only the owned ones are freed.
    for (Entry& entry : entries)
        if (entry.owned) delete[] entry.text;
}

SharedStringTable* SharedStringTable::Instance() {
    std::lock_guard<std::mutex> lock(gReferenceMutex);
    return gStringTable;
}

void SharedStringTable::AddReference() {
    std::lock_guard<std::mutex> lock(gReferenceMutex);
    // Counted apart from the codec, though under the same mutex, so each object lives by its own
    // references.
    if (gStringTableReferences++ == 0) gStringTable = new SharedStringTable;
}

void SharedStringTable::RemoveReference() {
    std::lock_guard<std::mutex> lock(gReferenceMutex);
    if (gStringTableReferences == 0) return;
    if (--gStringTableReferences == 0) {
        delete gStringTable;
        gStringTable = nullptr;
    }
}
