#pragma once
// The process-wide holder of the Huffman trees used for texts from the game
// server, and the shared string table that lives beside it. Both are
// reference-counted: every peer takes one reference on each while it exists.

#include <atomic>
#include <cstdint>
#include <vector>

class BitStream;
class HuffmanTree;

class HuffmanStringCodec {
public:
    // The built-in frequency table: language 0, the only one there is.
    static const uint32_t kEnglishFrequencies[256];

    // The shared codec; null while nobody holds a reference.
    static HuffmanStringCodec* Instance();
    static void AddReference();
    // Destroys the codec with the last reference; does nothing without one.
    static void RemoveReference();

    // One coded text: a packed u16 bit count n, then n code bits. Writes at most
    // capacity - 1 bytes and a terminating zero (a longer text is cut) and
    // consumes all n bits. False, with the output empty, when the language has no
    // tree, the count cannot be read or fewer than n bits remain.
    bool DecodeString(char* output, int capacity, BitStream& input, int languageId);
    // The inverse, as the server writes texts (used by tests and the test server).
    bool EncodeString(const char* text, int length, BitStream& output, int languageId);

    HuffmanStringCodec(const HuffmanStringCodec&) = delete;
    HuffmanStringCodec& operator=(const HuffmanStringCodec&) = delete;

private:
    HuffmanStringCodec();
    ~HuffmanStringCodec();
    const HuffmanTree* FindTree(int languageId);

    struct Language {
        int32_t id;
        HuffmanTree* tree;
    };
    std::vector<Language> languages;  // sorted by id
    // The codec is shared by every peer of the process, on any thread.
    std::atomic<int> cachedIndex{-1};
};

// Texts shared by the transport's users. Nothing in the client adds to it; it
// exists for its reference count, which peers hold beside the codec's.
class SharedStringTable {
public:
    static SharedStringTable* Instance();
    static void AddReference();
    static void RemoveReference();

    SharedStringTable(const SharedStringTable&) = delete;
    SharedStringTable& operator=(const SharedStringTable&) = delete;

private:
    SharedStringTable() = default;
    ~SharedStringTable();

    struct Entry {
        char* text;
        bool owned;
    };
    std::vector<Entry> entries;
};
