#pragma once
// Texture dictionaries by name: a fixed pool of numbered slots, each holding a
// dictionary (or none yet), a reference count and the name. Streaming loads a slot's
// dictionary under streaming id slot + 20000 and frees it when the last reference
// goes; a model's slot is made current while the model is built. Also the readers of
// the texture-dictionary chunk, whole or in two halves. mainThread only.

#include <cstdint>

#include "src/core/templates.h"

namespace rw {
class Stream;
struct TexDictionary;
struct Texture;
}  // namespace rw

struct TxdDef {
    rw::TexDictionary* texDict;  // null until created or loaded
    int32_t refCount;
    char name[20];
};

class CTxdStore
{
public:
    enum { kSlots = 4000, kNameSize = 20, kStreamingIdBase = 20000 };

    static CPool<TxdDef>* ms_pTxdPool;

    static void Initialise();  // creates the pool unless it exists
    static void Shutdown();    // destroys every dictionary and frees the pool

    // The first free slot after the last one taken (wrapping once), or -1 (logged) when
    // the pool is full or missing. Names are cut to 19 characters.
    static int32_t AddSlot(const char* name);
    static void RemoveSlot(int32_t slot);
    // Case-insensitive, over slots in use in index order; -1 when none.
    static int32_t FindSlotByName(const char* name);
    // Null for a free slot or one outside the pool.
    static const char* GetSlotName(int32_t slot);
    // Null (reported) outside the pool, null for a free slot.
    static TxdDef* GetSlot(int32_t slot);

    static rw::TexDictionary* CreateDictionary(int32_t slot);
    static void DestroyDictionary(int32_t slot);  // the slot stays
    static void AddRef(int32_t slot);
    // Drops one reference; the last (count 1 or less) releases streaming id slot + 20000,
    // which destroys the dictionary.
    static void RemoveRef(int32_t slot);
    static void DecrementRef(int32_t slot);  // count - 1, nothing else
    static int32_t GetRefCount(int32_t slot);

    static void MakeCurrent(int32_t slot);
    static void SaveCurrent();   // one remembered dictionary, not a stack
    static void RestoreSaved();

    // True when the stream holds a texture-dictionary chunk; reads no texture.
    static bool CheckTxdStream(int32_t slot, rw::Stream* stream);
    // Two-step load: the first half of the textures into a new dictionary of the slot,
    // the rest when streaming has the whole file. One such load at a time.
    static bool ReadTxdFirstHalf(int32_t slot, rw::Stream* stream);
    static bool ReadTxdSecondHalf(int32_t slot, rw::Stream* stream);
};

// Stands where a dictionary file would be loaded by name at start-up: loads nothing.
int32_t ReturnZero(int32_t slot);

// The texture-dictionary chunk body (after its header): a struct of the texture count,
// then that many native textures. Null (everything read so far destroyed) when one fails.
rw::TexDictionary* TexDictionaryStreamRead(rw::Stream* stream);
// One native-texture chunk; its anisotropy set to the device's maximum when above 1.
rw::Texture* ReadNativeTexture(rw::Stream* stream);
// count - count / 2 textures; the rest and the stream position are remembered.
rw::TexDictionary* TexDictionaryStreamReadFirstHalf(rw::Stream* stream);
// The remembered rest, from the remembered position, into dictionary; null on failure
// (the dictionary destroyed).
rw::TexDictionary* TexDictionaryStreamReadSecondHalf(rw::Stream* stream, rw::TexDictionary* dictionary);
