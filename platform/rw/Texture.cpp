// Textures, texture dictionaries, the native texture chunk and texture references.

#include "platform/rw/Raster.h"

#include "platform/rw/Engine.h"
#include "platform/rw/Internal.h"
#include "platform/rw/Plugins.h"
#include "platform/rw/Stream.h"
#include "src/core/HookRegistry.h"

#include <cstring>

namespace rw {

namespace {

// Not an owning pointer: setCurrent() only stores it, and TexDictionary::destroy() clears it when
// the current dictionary goes away. defaultFind() searches this dictionary and Texture::read()
// adds newly loaded textures to it.
TexDictionary* gCurrentDict = nullptr;

// A hit gains a reference, so whoever called Texture::read() owes one destroy() for it. With no
// current dictionary every lookup misses.
Texture* defaultFind(const char* name)
{
    Texture* t = gCurrentDict ? gCurrentDict->find(name) : nullptr;
    if (t)
        t->addRef();
    return t;
}

Texture::FindCallback gFindCB = defaultFind;
Texture::ReadCallback gReadCB = nullptr;
GAME_HOOK("rw::Texture::setFindCallback", gFindCB);
GAME_HOOK("rw::Texture::setReadCallback", gReadCB);

// 104 bytes. Offsets are platform 0, filter and addressing 4, name 8, mask 40, then seven words
// from 72 to 100. Reader and writer both depend on this order.
constexpr uint32 kNativeHeaderSize = 4 + 4 + 32 + 32 + 4 + 7 * 4;
constexpr uint32 kNativeCompressed = 0x2;
constexpr uint32 kNativeHasAlpha = 0x1;
constexpr uint32 kTextureRefStructSize = 4 + 32 + 32;

// Bytes of level `l` of a raster whose level 0 has the given size and bytes per pixel.
uint32 levelBytes(int32 width, int32 height, int32 bpp, int32 l)
{
    // Each step halves both sides, rounding down but never below 1. An 8 x 2 raster at 4 bytes per
    // pixel gives 64, 16, 8 and 4 bytes for levels 0 to 3.
    for (int32 i = 0; i < l; i++) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return uint32(width) * uint32(height) * uint32(bpp);
}

}  // namespace

namespace internal {

void resetTextureGlobals()
{
    // Only the pointer is dropped; the dictionary itself is not destroyed here.
    gCurrentDict = nullptr;
    gFindCB = defaultFind;
    gReadCB = nullptr;
}

}  // namespace internal

// ---------------------------------------------------------------------------------
// Textures

Texture* Texture::create(Raster* raster)
{
    auto* t = static_cast<Texture*>(internal::allocObject(PLUGINKIND_TEXTURE, MEMHINT_EVENT));
    if (!t)
        return nullptr;
    t->raster = raster;
    t->refCount = 1;
    // The filter takes the low bits, and the two addressing modes start at bits 8 and 12. The
    // stream readers overwrite the whole word with the stored one.
    t->filterAddressing = (WRAP << 12) | (WRAP << 8) | NEAREST;
    // Plugins are constructed last, so they see a texture whose raster, count and filter are
    // already set.
    plugins::construct(PLUGINKIND_TEXTURE, t);
    return t;
}

// Gives up one reference; only the last one tears the texture down. The raster goes with it, so a
// raster handed to create() belongs to the texture.
void Texture::destroy()
{
    if (--refCount > 0)
        return;
    // Unlinks before the memory is freed, otherwise the dictionary's list would keep pointing at
    // it. remove() leaves the reference count alone, so this does not recurse.
    if (dict)
        dict->remove(this);
    plugins::destruct(PLUGINKIND_TEXTURE, this);
    if (raster)
        raster->destroy();
    internal::freeObject(this);
}

void Texture::setName(const char* n) { internal::copyName(name, n, sizeof name); }
void Texture::setMaskName(const char* n) { internal::copyName(mask, n, sizeof mask); }

Texture* Texture::read(const char* name, const char* maskName)
{
    // The find callback goes first and the read callback runs only on a miss. A texture loaded
    // that way joins the current dictionary unless the callback already put it in one, so the next
    // default lookup finds it.
    Texture* t = gFindCB(name);
    if (!t && gReadCB) {
        t = gReadCB(name, maskName);
        if (t && gCurrentDict && !t->dict)
            gCurrentDict->add(t);
    }
    return t;
}

// Null restores the default lookup, so gFindCB can be called without a check. A null read callback
// instead means that nothing is loaded on a miss.
void Texture::setFindCallback(FindCallback cb) { gFindCB = cb ? cb : defaultFind; }
Texture::FindCallback Texture::getFindCallback() { return gFindCB; }
void Texture::setReadCallback(ReadCallback cb) { gReadCB = cb; }

// The caller has already consumed the ID_TEXTURENATIVE header; the driver's reader starts at the
// chunk body.
Texture* Texture::streamReadNative(Stream* stream)
{
    Driver* d = getDriver(Engine::platform());
    if (!d || !d->readNativeTexture) {
        RWERROR(ERR_PLATFORM, "Unsupported platform %d", Engine::platform());
        return nullptr;
    }
    return d->readNativeTexture(stream);
}

bool Texture::streamWriteNative(Stream* stream)
{
    Driver* d = getDriver(Engine::platform());
    // The size function is needed as well as the writer, because the chunk length goes out before
    // the body.
    if (!d || !d->writeNativeTexture || !d->getSizeNativeTexture) {
        RWERROR(ERR_PLATFORM, "Unsupported platform %d", Engine::platform());
        return false;
    }
    return writeChunkHeader(stream, ID_TEXTURENATIVE, d->getSizeNativeTexture(this)) &&
           d->writeNativeTexture(this, stream);
}

uint32 Texture::streamGetSizeNative()
{
    Driver* d = getDriver(Engine::platform());
    // The 12 bytes are the chunk's own header, which the driver's size leaves out.
    return 12 + (d && d->getSizeNativeTexture ? d->getSizeNativeTexture(this) : 0);
}

// ---------------------------------------------------------------------------------
// The native texture body: struct (platform, filter and addressing, names, raster
// description, levels), then the texture's extension chunk.

namespace internal {

// Checks the whole header and the space for the levels first, then allocates, fills the levels and
// lets the plugins read. Returns a texture holding one reference, or null with everything
// allocated here released.
Texture* defaultReadNativeTexture(Stream* stream)
{
    uint32 length;
    if (!findChunkOrError(stream, ID_STRUCT, &length, nullptr))
        return nullptr;
    Texture* tex = nullptr;
    {
        // The inner block ends this scope before the plugins read. Its destructor skips what is
        // left of the struct, which puts the stream at the extension chunk.
        ChunkScope scope(stream, length);
        if (!scope.fits()) {
            RWERROR(ERR_CHUNK, "Texture struct of %u bytes runs past its chunk", length);
            return nullptr;
        }
        uint8 head[kNativeHeaderSize];
        if (!stream->readExact(head, kNativeHeaderSize)) {
            RWERROR(ERR_CHUNK, "Truncated native texture");
            return nullptr;
        }
        // Builds each word from bytes, lowest first, so the result depends on neither the host's
        // byte order nor alignment.
        auto u32 = [&head](uint32 at) {
            return uint32(head[at]) | uint32(head[at + 1]) << 8 | uint32(head[at + 2]) << 16 |
                   uint32(head[at + 3]) << 24;
        };
        int32 platform = int32(u32(0));
        if (platform != Engine::platform()) {
            RWERROR(ERR_PLATFORM, "Unsupported platform %d", platform);
            return nullptr;
        }
        uint32 filterAddressing = u32(4);
        // The stored names may fill all 32 bytes without a terminator; the extra zeroed byte ends
        // the string.
        char name[33] = {}, mask[33] = {};
        std::memcpy(name, head + 8, 32);
        std::memcpy(mask, head + 40, 32);
        int32 rasterFormat = int32(u32(72));
        int32 width = int32(u32(76)), height = int32(u32(80)), depth = int32(u32(84));
        int32 numLevels = int32(u32(88)), subPlatform = int32(u32(92));
        uint32 flags = u32(96);
        (void)depth;  // follows from the format
        Driver* d = getDriver(platform);
        if (subPlatform != d->subPlatform) {
            RWERROR(ERR_PLATFORM, "Unsupported platform %d", platform);
            return nullptr;
        }
        if (flags & kNativeCompressed) {
            RWERROR(ERR_FORMAT, "Unsupported raster format");
            return nullptr;
        }
        int32 bpp = Raster::formatBytesPerPixel(rasterFormat);
        // The size cap also keeps levelBytes() within 32 bits: 16384 x 16384 at 4 bytes per pixel
        // is 2^30.
        if (bpp == 0 || (rasterFormat & (Raster::PAL4 | Raster::PAL8)) || width <= 0 || height <= 0 ||
            width > 16384 || height > 16384) {
            RWERROR(ERR_FORMAT, "Invalid raster format");
            return nullptr;
        }
        // The mipmap flag is rebuilt from the level count rather than taken from the stored
        // format, so the two cannot disagree. AUTOMIPMAP is dropped because the levels come from
        // the stream.
        int32 format = rasterFormat & Raster::FORMATMASK & ~Raster::AUTOMIPMAP;
        if (numLevels > 1)
            format |= Raster::MIPMAP;
        else
            format &= ~Raster::MIPMAP;
        // Either a single level or the full chain for this size is accepted, nothing between.
        if (numLevels < 1 || (numLevels > 1 && numLevels != Raster::calculateNumLevels(width, height))) {
            RWERROR(ERR_CHUNK, "Texture %.32s claims %d levels for %d x %d", name, numLevels, width, height);
            return nullptr;
        }
        // Every level's bytes must be in the chunk before anything is allocated.
        uint64 needed = 0;
        // Each level is a size word followed by its pixels. A 4 x 4 texture at 4 bytes per pixel
        // with three levels needs 68 + 20 + 8 = 96 bytes. The sum is 64-bit so that it cannot
        // wrap.
        for (int32 l = 0; l < numLevels; l++)
            needed += 4 + uint64(levelBytes(width, height, bpp, l));
        if (needed > stream->remaining()) {
            RWERROR(ERR_CHUNK, "Texture %.32s needs %llu bytes of levels, its chunk holds %llu", name,
                    static_cast<unsigned long long>(needed), static_cast<unsigned long long>(stream->remaining()));
            return nullptr;
        }
        Raster* raster = Raster::create(width, height, bpp * 8, format | Raster::TEXTURE);
        if (!raster)
            return nullptr;
        // Once this succeeds the texture owns the raster, and the later error paths destroy only
        // the texture. Until then the raster must be released by hand.
        tex = Texture::create(raster);
        if (!tex) {
            raster->destroy();
            return nullptr;
        }
        tex->filterAddressing = filterAddressing;
        tex->setName(name);
        tex->setMaskName(mask);
        for (int32 l = 0; l < numLevels; l++) {
            uint32 size;
            if (!stream->readU32(&size)) {
                RWERROR(ERR_CHUNK, "Truncated level %d of texture %s", l, tex->name);
                tex->destroy();
                return nullptr;
            }
            uint8* pixels = raster->lock(l, Raster::LOCKWRITE | Raster::LOCKNOFETCH);
            if (!pixels) {
                tex->destroy();
                return nullptr;
            }
            // Stride and height are read while the level is locked, since they are used as that
            // level's values. Keep this before the unlock.
            uint32 expected = uint32(raster->stride) * uint32(raster->height);
            // The size is compared first, so a wrong one never leads to a read into the locked
            // pixels.
            bool ok = size == expected && stream->readExact(pixels, size);
            // Unlocks on success and failure alike, before the error path can destroy the raster.
            raster->unlock(l);
            if (!ok) {
                RWERROR(ERR_CHUNK, "Level %d of texture %s holds %u bytes, expected %u", l, tex->name, size,
                        expected);
                tex->destroy();
                return nullptr;
            }
        }
    }
    if (!plugins::streamRead(PLUGINKIND_TEXTURE, stream, tex)) {
        tex->destroy();
        return nullptr;
    }
    return tex;
}

namespace {

// Body size of the struct chunk, without its header. It must equal what
// defaultWriteNativeTexture() emits: a 4 x 4 single-level raster at 4 bytes per pixel gives 104 +
// 4 + 64 = 172.
uint32 nativeStructSize(Texture* t)
{
    Raster* r = t->raster;
    int32 bpp = Raster::formatBytesPerPixel(r->format);
    uint32 size = kNativeHeaderSize;
    int32 levels = r->getNumLevels();
    for (int32 l = 0; l < levels; l++)
        size += 4 + levelBytes(r->width, r->height, bpp, l);
    return size;
}

}  // namespace

uint32 defaultGetSizeNativeTexture(Texture* t)
{
    if (!t->raster)
        return 0;
    // Adds the struct's own header and the plugin data; the outer native texture header is added
    // by streamGetSizeNative().
    return 12 + nativeStructSize(t) + plugins::streamGetSize(PLUGINKIND_TEXTURE, t);
}

bool32 defaultWriteNativeTexture(Texture* t, Stream* stream)
{
    Raster* r = t->raster;
    if (!r || Raster::formatBytesPerPixel(r->format) == 0) {
        RWERROR(ERR_FORMAT, "Texture %s has no raster this platform can write", t->name);
        return 0;
    }
    int32 levels = r->getNumLevels();
    if (!writeChunkHeader(stream, ID_STRUCT, nativeStructSize(t)))
        return 0;
    Driver* d = getDriver(Engine::platform());
    stream->writeU32(uint32(Engine::platform()));
    stream->writeU32(t->filterAddressing);
    stream->write(t->name, 32);
    stream->write(t->mask, 32);
    // Format and raster type share one word; the reader masks it with FORMATMASK and sets the type
    // to TEXTURE itself.
    stream->writeU32(uint32(r->format | r->type));
    stream->writeI32(r->width);
    stream->writeI32(r->height);
    stream->writeI32(r->depth);
    stream->writeI32(levels);
    stream->writeI32(d->subPlatform);
    stream->writeU32(r->hasAlpha() ? kNativeHasAlpha : 0);
    // Fills the last header word, at offset 100, to reach the 104 bytes the reader expects. The
    // reader does not use its value.
    stream->writeI32(0);
    for (int32 l = 0; l < levels; l++) {
        uint8* pixels = r->lock(l, Raster::LOCKREAD);
        if (!pixels)
            return 0;
        uint32 size = uint32(r->stride) * uint32(r->height);
        // A short write is caught here, but the level is unlocked before the result is acted on.
        bool ok = stream->writeU32(size) && stream->write(pixels, size) == size;
        r->unlock(l);
        if (!ok) {
            RWERROR(ERR_STREAM, "Could not write texture %s", t->name);
            return 0;
        }
    }
    return plugins::streamWrite(PLUGINKIND_TEXTURE, stream, t);
}

// ---------------------------------------------------------------------------------
// Texture references: a material's texture, by name.

Texture* readTextureRef(Stream* stream)
{
    uint32 length;
    if (!findChunkOrError(stream, ID_TEXTUREREF, &length, nullptr))
        return nullptr;
    // Lives until the function returns, so from here on every exit leaves the stream at the end of
    // the reference chunk.
    ChunkScope scope(stream, length);
    if (!scope.fits()) {
        RWERROR(ERR_CHUNK, "Texture reference of %u bytes runs past its container", length);
        return nullptr;
    }
    uint32 structLength;
    if (!findChunkOrError(stream, ID_STRUCT, &structLength, nullptr))
        return nullptr;
    uint8 body[kTextureRefStructSize];
    // The length must match exactly: the field offsets below are fixed, and so is the buffer.
    if (structLength != kTextureRefStructSize || !stream->readExact(body, kTextureRefStructSize)) {
        RWERROR(ERR_CHUNK, "Texture reference struct of %u bytes, expected %u", structLength, kTextureRefStructSize);
        return nullptr;
    }
    uint32 filterAddressing = uint32(body[0]) | uint32(body[1]) << 8 | uint32(body[2]) << 16 | uint32(body[3]) << 24;
    char name[33] = {}, mask[33] = {};
    std::memcpy(name, body + 4, 32);
    std::memcpy(mask, body + 36, 32);
    // May hand back a texture that is already loaded; the default lookup has then added the
    // reference the caller receives.
    Texture* t = Texture::read(name, mask);
    if (!t) {
        // Kept by name so the material still says which texture it wants.
        t = Texture::create(nullptr);
        if (!t)
            return nullptr;
        t->setName(name);
        t->setMaskName(mask);
    }
    t->filterAddressing = filterAddressing;
    return t;
}

// Whole size with both headers: 12 + 12 + 68 = 92 bytes.
uint32 textureRefSize(const Texture*) { return 12 + 12 + kTextureRefStructSize; }

bool writeTextureRef(Stream* stream, const Texture* t)
{
    // A chunk length leaves out its own header but counts nested ones, hence 12 + 68 = 80 for the
    // outer chunk and 68 for the struct.
    return writeChunkHeader(stream, ID_TEXTUREREF, 12 + kTextureRefStructSize) &&
           writeChunkHeader(stream, ID_STRUCT, kTextureRefStructSize) && stream->writeU32(t->filterAddressing) &&
           stream->write(t->name, 32) == 32 && stream->write(t->mask, 32) == 32;
}

}  // namespace internal

// ---------------------------------------------------------------------------------
// Texture dictionaries

TexDictionary* TexDictionary::create()
{
    // Zeroed memory is already a valid empty list, with first and last both null.
    return static_cast<TexDictionary*>(engineCalloc(1, sizeof(TexDictionary), MEMHINT_EVENT));
}

void TexDictionary::destroy()
{
    // Takes the head each time and unlinks it before dropping the dictionary's reference. A
    // texture that is still referenced elsewhere survives, belonging to no dictionary.
    while (first) {
        Texture* t = first;
        remove(t);
        t->destroy();
    }
    if (gCurrentDict == this)
        gCurrentDict = nullptr;
    engineFree(this);
}

// Appends at the tail, so list order is the order of adding. A texture sits in one dictionary at a
// time and is moved out of its old one first. The count is not raised: the dictionary takes over
// the caller's reference.
Texture* TexDictionary::add(Texture* t)
{
    if (t->dict)
        t->dict->remove(t);
    t->dict = this;
    t->inDictPrev = last;
    t->inDictNext = nullptr;
    if (last)
        last->inDictNext = t;
    else
        first = t;
    last = t;
    return t;
}

void TexDictionary::remove(Texture* t)
{
    // Guards the links: unlinking a texture of another dictionary would corrupt both lists.
    if (t->dict != this)
        return;
    if (t->inDictPrev)
        t->inDictPrev->inDictNext = t->inDictNext;
    else
        first = t->inDictNext;
    if (t->inDictNext)
        t->inDictNext->inDictPrev = t->inDictPrev;
    else
        last = t->inDictPrev;
    t->dict = nullptr;
    t->inDictNext = t->inDictPrev = nullptr;
}

// With duplicate names the earliest added wins. No reference is added; defaultFind() does that for
// its callers.
Texture* TexDictionary::find(const char* name)
{
    for (Texture* t = first; t; t = t->inDictNext)
        if (internal::compareNames(t->name, name, sizeof t->name) == 0)
            return t;
    return nullptr;
}

int32 TexDictionary::count() const
{
    int32 n = 0;
    for (Texture* t = first; t; t = t->inDictNext)
        n++;
    return n;
}

TexDictionary* TexDictionary::forAllTextures(Texture* (*cb)(Texture*, void*), void* data)
{
    for (Texture* t = first; t;) {
        // Saved before the callback, which may therefore remove or destroy the texture it is
        // given. A null return ends the walk.
        Texture* next = t->inDictNext;
        if (!cb(t, data))
            break;
        t = next;
    }
    return this;
}

TexDictionary* TexDictionary::getCurrent() { return gCurrentDict; }
void TexDictionary::setCurrent(TexDictionary* dict) { gCurrentDict = dict; }

// Starts inside the dictionary chunk, after its ID_TEXDICTIONARY header, which streamWrite() emits
// but this does not read.
TexDictionary* TexDictionary::streamRead(Stream* stream)
{
    uint32 length;
    if (!findChunkOrError(stream, ID_STRUCT, &length, nullptr))
        return nullptr;
    uint32 count;
    {
        ChunkScope scope(stream, length);
        // The length test comes before the read, so count is set whenever this check passes.
        if (!scope.fits() || length < 4 || !stream->readU32(&count)) {
            RWERROR(ERR_CHUNK, "Texture dictionary struct of %u bytes is malformed", length);
            return nullptr;
        }
    }
    // Each texture takes at least two chunk headers.
    if (count > stream->remaining() / 24) {
        // With 240 bytes left, for example, a count above 10 is refused before any texture is
        // read.
        RWERROR(ERR_CHUNK, "Texture dictionary claims %u textures in %llu bytes", count,
                static_cast<unsigned long long>(stream->remaining()));
        return nullptr;
    }
    TexDictionary* dict = create();
    if (!dict)
        return nullptr;
    for (uint32 i = 0; i < count; i++) {
        uint32 texLength;
        Texture* t = nullptr;
        if (findChunkOrError(stream, ID_TEXTURENATIVE, &texLength, nullptr)) {
            // Moves the stream to the end of this texture's chunk on each pass, even when its
            // reader stopped early, so the next search starts at a chunk header.
            ChunkScope scope(stream, texLength);
            if (scope.fits())
                t = Texture::streamReadNative(stream);
            else
                RWERROR(ERR_CHUNK, "Native texture of %u bytes runs past its container", texLength);
        }
        // One unreadable texture fails the whole dictionary; destroy() also releases those already
        // added.
        if (!t) {
            dict->destroy();
            return nullptr;
        }
        dict->add(t);
    }
    uint32 extLength;
    // The closing extension chunk is required, though its contents are skipped.
    if (!findChunkOrError(stream, ID_EXTENSION, &extLength, nullptr) || extLength > stream->remaining()) {
        dict->destroy();
        return nullptr;
    }
    stream->skip(extLength);
    return dict;
}

uint32 TexDictionary::streamGetSize()
{
    // Dictionary header, struct header, count and empty extension header: an empty dictionary
    // takes 40 bytes.
    uint32 size = 12 + 12 + 4 + 12;
    for (Texture* t = first; t; t = t->inDictNext)
        size += t->streamGetSizeNative();
    return size;
}

bool TexDictionary::streamWrite(Stream* stream)
{
    // The length excludes the dictionary's own 12-byte header. It is written ahead of the
    // textures, so every size function must agree with its writer.
    if (!writeChunkHeader(stream, ID_TEXDICTIONARY, streamGetSize() - 12) || !writeChunkHeader(stream, ID_STRUCT, 4) ||
        !stream->writeU32(uint32(count())))
        return false;
    for (Texture* t = first; t; t = t->inDictNext)
        if (!t->streamWriteNative(stream))
            return false;
    return writeChunkHeader(stream, ID_EXTENSION, 0);
}

}  // namespace rw
