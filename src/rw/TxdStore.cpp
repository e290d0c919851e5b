// Texture dictionary slots. Sections:
//   1. The pool and slots
//   2. Dictionaries, references and the current dictionary
//   3. Dictionary chunk readers (whole, two halves)
//   4. Loading into slots

#include "src/rw/TxdStore.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "src/core/DebugLog.h"
#include "platform/rw/Stream.h"
#include "src/fakerw/fake.h"
#include "streaming/Streaming.h"

// ---- 1. The pool and slots --------------------------------------------------------------

CPool<TxdDef>* CTxdStore::ms_pTxdPool = nullptr;

namespace {

// Borrowed, not owned: the dictionary must outlive the stretch between SaveCurrent and
// RestoreSaved.
rw::TexDictionary* gSavedDictionary = nullptr;

// Two-step read: one at a time.
uint32_t gTexturesStillToRead = 0;
// Position just past the last texture of the first half. It and the count above are written
// together, and only after a first half succeeds.
uint64_t gSecondHalfPosition = 0;

// The entry of a slot in use; null (free slots quietly, indices outside reported).
TxdDef* Def(int32_t slot)
{
    CPool<TxdDef>* pool = CTxdStore::ms_pTxdPool;
    if (!pool)
        return nullptr;
    // Both bounds are tested before the pool is asked, so an index outside is reported while a
    // free slot simply comes back null from GetSlot.
    if (slot < 0) {
        AssertFailed("slot >= 0", "src/rw/TxdStore", 37, "GetSlot");
        return nullptr;
    }
    if (slot >= pool->GetSize()) {
        AssertFailed("slot < ms_pTxdPool->GetSize()", "src/rw/TxdStore", 38, "GetSlot");
        return nullptr;
    }
    return pool->GetSlot(slot);
}

// Folds only a to z, independent of locale; other bytes must match exactly.
bool SameNameIgnoringCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const char ca = (*a >= 'a' && *a <= 'z') ? char(*a - 32) : *a;
        const char cb = (*b >= 'a' && *b <= 'z') ? char(*b - 32) : *b;
        // The difference is tested before the end, so reaching the terminator means both names
        // ended together: "car" against "cars" already fails on 0 against 'S'.
        if (ca != cb)
            return false;
        if (!ca)
            return true;
    }
}

}  // namespace

void CTxdStore::Initialise()
{
    // A repeated call keeps the existing pool and its slots.
    if (!ms_pTxdPool)
        ms_pTxdPool = new CPool<TxdDef>(kSlots);
}

void CTxdStore::Shutdown()
{
    if (!ms_pTxdPool)
        return;
    // The pool pointer must stay set until this loop ends, because RemoveSlot finds its entry
    // through it.
    for (int32_t slot = 0; slot < ms_pTxdPool->GetSize(); ++slot)
        if (ms_pTxdPool->GetSlot(slot))
            RemoveSlot(slot);
    delete ms_pTxdPool;
    ms_pTxdPool = nullptr;
    // The remembered dictionary may have been destroyed in the loop, and a pending second half no
    // longer has a slot to go to.
    gSavedDictionary = nullptr;
    gTexturesStillToRead = 0;
}

int32_t CTxdStore::AddSlot(const char* name)
{
    TxdDef* def = ms_pTxdPool ? ms_pTxdPool->New() : nullptr;
    if (!def) {
        DebugLog("[Error]: texture dictionary %s: no free slot\n", name ? name : "");
        return -1;
    }
    // Every field is set here, so nothing from an earlier use of the slot carries over. The name
    // is not checked for duplicates; FindSlotByName returns the lowest index among equal names.
    def->texDict = nullptr;
    def->refCount = 0;
    snprintf(def->name, sizeof def->name, "%s", name ? name : "");
    return ms_pTxdPool->GetJustIndex(def);
}

void CTxdStore::RemoveSlot(int32_t slot)
{
    TxdDef* def = Def(slot);
    if (!def)
        return;
    // The reference count is not consulted. The dictionary goes first, since the pointer to it is
    // lost once the entry returns to the pool.
    if (def->texDict)
        RwTexDictionaryDestroy(def->texDict);
    def->texDict = nullptr;
    ms_pTxdPool->Delete(def);
}

int32_t CTxdStore::FindSlotByName(const char* name)
{
    if (!ms_pTxdPool || !name)
        return -1;
    for (int32_t slot = 0; slot < ms_pTxdPool->GetSize(); ++slot) {
        const TxdDef* def = ms_pTxdPool->GetSlot(slot);
        if (def && SameNameIgnoringCase(def->name, name))
            return slot;
    }
    return -1;
}

const char* CTxdStore::GetSlotName(int32_t slot)
{
    // Asks the pool directly rather than through Def, so a bad index is not reported here.
    const TxdDef* def = ms_pTxdPool ? ms_pTxdPool->GetSlot(slot) : nullptr;
    return def ? def->name : nullptr;
}

TxdDef* CTxdStore::GetSlot(int32_t slot) { return Def(slot); }

// ---- 2. Dictionaries, references and the current dictionary ---------------------------------

rw::TexDictionary* CTxdStore::CreateDictionary(int32_t slot)
{
    TxdDef* def = Def(slot);
    if (!def)
        return nullptr;
    // Replacing a dictionary invalidates pointers to the old one and its textures; the slot's
    // reference count is kept.
    if (def->texDict)
        RwTexDictionaryDestroy(def->texDict);
    def->texDict = RwTexDictionaryCreate();
    return def->texDict;
}

void CTxdStore::DestroyDictionary(int32_t slot)
{
    TxdDef* def = Def(slot);
    if (!def || !def->texDict)
        return;
    RwTexDictionaryDestroy(def->texDict);
    def->texDict = nullptr;
}

void CTxdStore::AddRef(int32_t slot)
{
    if (TxdDef* def = Def(slot))
        ++def->refCount;
}

void CTxdStore::RemoveRef(int32_t slot)
{
    TxdDef* def = Def(slot);
    if (!def)
        return;
    // The count is not clamped: 1 drops to 0 and releases, and 0 drops to -1 and releases again.
    // Slot 5 is released as id 20005.
    if (--def->refCount <= 0)
        CStreaming::RemoveModel(slot + kStreamingIdBase);
}

void CTxdStore::DecrementRef(int32_t slot)
{
    // Even at 0 the dictionary stays loaded, unlike with RemoveRef.
    if (TxdDef* def = Def(slot))
        --def->refCount;
}

int32_t CTxdStore::GetRefCount(int32_t slot)
{
    const TxdDef* def = Def(slot);
    return def ? def->refCount : 0;
}

void CTxdStore::MakeCurrent(int32_t slot)
{
    // A slot in use without a dictionary makes null current; an invalid or free slot leaves the
    // current one unchanged.
    if (const TxdDef* def = Def(slot))
        RwTexDictionarySetCurrent(def->texDict);
}

void CTxdStore::SaveCurrent() { gSavedDictionary = RwTexDictionaryGetCurrent(); }

void CTxdStore::RestoreSaved()
{
    // Without a preceding SaveCurrent this makes null current.
    RwTexDictionarySetCurrent(gSavedDictionary);
    gSavedDictionary = nullptr;
}

int32_t ReturnZero(int32_t) { return 0; }

// ---- 3. Dictionary chunk readers ---------------------------------------------------------------

rw::Texture* ReadNativeTexture(rw::Stream* stream)
{
    RwTexture* texture = nullptr;
    // The order matters: the find leaves the stream just past the chunk header, where the native
    // read begins.
    if (!RwStreamFindChunk(stream, rwID_TEXTURENATIVE, nullptr, nullptr) ||
        !RwTextureStreamReadNative(stream, &texture) || !texture)
        return nullptr;
    const RwInt8 anisotropy = RpAnisotGetMaxSupportedMaxAnisotropy();
    if (anisotropy > 1)
        RpAnisotTextureSetMaxAnisotropy(texture, anisotropy);
    return texture;
}

namespace {

// The struct's texture count; only its first 4 bytes count. False when missing.
bool ReadTextureCount(rw::Stream* stream, uint32_t* count)
{
    RwUInt32 length = 0;
    if (!RwStreamFindChunk(stream, rwID_STRUCT, &length, nullptr) || length < 4 ||
        RwStreamRead(stream, count, 4) != 4) {
        DebugLog("[Error]: texture dictionary: no texture count\n");
        return false;
    }
    // Leaves the stream at the first texture chunk: with a length of 8, 4 bytes were read and 4
    // are skipped.
    if (length > 4 && !RwStreamSkip(stream, length - 4))
        return false;
    return true;
}

// Reads count textures into dictionary; on a failure destroys the dictionary (with
// every texture read so far) and returns null.
rw::TexDictionary* ReadTextures(rw::Stream* stream, rw::TexDictionary* dictionary, uint32_t count)
{
    // A count of 0 yields an empty dictionary, not null, so it is no failure.
    for (uint32_t i = 0; i < count; ++i) {
        rw::Texture* texture = ReadNativeTexture(stream);
        if (!texture) {
            DebugLog("[Error]: texture dictionary: texture %u of %u could not be read\n", i + 1, count);
            RwTexDictionaryDestroy(dictionary);
            return nullptr;
        }
        RwTexDictionaryAddTexture(dictionary, texture);
    }
    return dictionary;
}

}  // namespace

rw::TexDictionary* TexDictionaryStreamRead(rw::Stream* stream)
{
    uint32_t count = 0;
    if (!stream || !ReadTextureCount(stream, &count))
        return nullptr;
    rw::TexDictionary* dictionary = RwTexDictionaryCreate();
    return dictionary ? ReadTextures(stream, dictionary, count) : nullptr;
}

rw::TexDictionary* TexDictionaryStreamReadFirstHalf(rw::Stream* stream)
{
    uint32_t count = 0;
    if (!stream || !ReadTextureCount(stream, &count))
        return nullptr;
    rw::TexDictionary* dictionary = RwTexDictionaryCreate();
    // An odd count puts the extra texture in the first half: 7 gives 4 now and 3 later, 1 gives 1
    // and 0. On failure ReadTextures has already destroyed the dictionary.
    if (!dictionary || !ReadTextures(stream, dictionary, count - count / 2))
        return nullptr;
    gTexturesStillToRead = count / 2;
    gSecondHalfPosition = stream->position();
    return dictionary;
}

rw::TexDictionary* TexDictionaryStreamReadSecondHalf(rw::Stream* stream, rw::TexDictionary* dictionary)
{
    if (!stream || !dictionary)
        return nullptr;
    const uint64_t here = stream->position();
    // The seek is relative to the current position, so the difference is signed and may go
    // backwards. The stream must number its positions as the first half's did.
    if (!stream->seek(int64_t(gSecondHalfPosition) - int64_t(here))) {
        DebugLog("[Error]: texture dictionary: second half position %llu is outside the stream\n",
                 static_cast<unsigned long long>(gSecondHalfPosition));
        RwTexDictionaryDestroy(dictionary);
        return nullptr;
    }
    const uint32_t count = gTexturesStillToRead;
    // Cleared before reading, so a repeated call adds no textures twice.
    gTexturesStillToRead = 0;
    return ReadTextures(stream, dictionary, count);
}

// ---- 4. Loading into slots ---------------------------------------------------------------------

bool CTxdStore::CheckTxdStream(int32_t, rw::Stream* stream)
{
    // On success the stream stands after the chunk header, ready for TexDictionaryStreamRead.
    if (stream && RwStreamFindChunk(stream, rwID_TEXDICTIONARY, nullptr, nullptr))
        return true;
    DebugLog("Failed to load TXD\n");
    return false;
}

bool CTxdStore::ReadTxdFirstHalf(int32_t slot, rw::Stream* stream)
{
    TxdDef* def = Def(slot);
    if (!def)
        return false;
    if (!stream || !RwStreamFindChunk(stream, rwID_TEXDICTIONARY, nullptr, nullptr)) {
        DebugLog("Failed to load TXD\n");
        return false;
    }
    // Destroyed only once the chunk is found, so a stream without one leaves the slot's dictionary
    // intact.
    if (def->texDict)
        RwTexDictionaryDestroy(def->texDict);
    def->texDict = TexDictionaryStreamReadFirstHalf(stream);
    return def->texDict != nullptr;
}

bool CTxdStore::ReadTxdSecondHalf(int32_t slot, rw::Stream* stream)
{
    TxdDef* def = Def(slot);
    if (!def)
        return false;
    // No chunk header is sought, as the remembered position lies inside the chunk body. The result
    // must replace the pointer, because a failed read has destroyed the dictionary; a slot with
    // none stays null and returns false.
    def->texDict = TexDictionaryStreamReadSecondHalf(stream, def->texDict);
    return def->texDict != nullptr;
}
