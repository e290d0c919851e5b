// The RW-style interface: images, rasters, textures, texture dictionaries and the
// texture anisotropy extension.

#include "src/fakerw/fake.h"

#include "platform/rw/MatFX.h"
#include "platform/rw/Raster.h"
#include "platform/rw/Stream.h"
#include "src/core/HookRegistry.h"
#include "src/fakerw/fake_internal.h"

namespace {

// Null until a lookup is installed; until then every search by name comes back empty.
RwTextureDatabaseLookup gDatabaseLookup = nullptr;
GAME_HOOK("FakeRw_SetTextureDatabaseLookup", gDatabaseLookup);

// The lookup never receives a null name, since that already counts as not found.
RwTexture* FindInDatabases(const RwChar* name) { return gDatabaseLookup && name ? gDatabaseLookup(name) : nullptr; }

}  // namespace

void FakeRw_SetTextureDatabaseLookup(RwTextureDatabaseLookup lookup) { gDatabaseLookup = lookup; }

const RwChar* RwImageSetPath(const RwChar* path)
{
    // Hands back the path it was given, whatever the engine made of it.
    rw::Image::setSearchPath(path);
    return path;
}

RwRaster* RwRasterCreate(RwInt32 width, RwInt32 height, RwInt32 depth, RwInt32 flags)
{
    return rw::Raster::create(width, height, depth, flags);
}

RwBool RwRasterDestroy(RwRaster* raster)
{
    // The raster must not be null. The result is 1 in every case, so it tells the caller nothing
    // about the outcome.
    raster->destroy();
    return 1;
}

RwInt32 RwRasterGetWidth(const RwRaster* raster) { return raster->width; }
RwInt32 RwRasterGetHeight(const RwRaster* raster) { return raster->height; }
RwRaster* RwRasterGetParent(const RwRaster* raster) { return raster->getParent(); }

RwUInt8* RwRasterLock(RwRaster* raster, RwUInt8 level, RwInt32 lockMode) { return raster->lock(level, lockMode); }

RwRaster* RwRasterUnlock(RwRaster* raster)
{
    // The level that was locked: unlocking as level 0 would upload a smaller level's
    // pixels over the full-size image.
    raster->unlock(raster->lockedLevel);
    return raster;
}

RwTexture* RwTextureCreate(RwRaster* raster) { return rw::Texture::create(raster); }

RwBool RwTextureDestroy(RwTexture* texture)
{
    texture->destroy();
    return 1;
}

RwChar* RwTextureGetName(RwTexture* texture) { return texture->name; }

RwRaster* RwTextureGetRaster(const RwTexture* texture) { return texture->raster; }

RwTexture* RwTextureSetFilterMode(RwTexture* texture, RwTextureFilterMode mode)
{
    // The mode goes to the engine unchanged, and the same texture is returned so that calls can be
    // nested.
    texture->setFilter(mode);
    return texture;
}

// Both mipmapping switches ignore their argument and report success.
RwBool RwTextureSetMipmapping(RwBool) { return 1; }
RwBool RwTextureSetAutoMipmapping(RwBool) { return 1; }

RwTexture* RwTextureRead(const RwChar* name, const RwChar*)
{
    if (RwTexture* texture = FindInDatabases(name))
        return texture;
    return FindInDatabases("replaceme");
}

RwBool RwTextureStreamReadNative(RwStream* stream, RwTexture** texture)
{
    // Both pointers are needed. Past this check *texture is overwritten even when the read fails,
    // so a caller's earlier pointer there is lost and the return value merely repeats whether it
    // is null.
    if (!stream || !texture)
        return 0;
    *texture = fakerw::ReadInFoundChunk(stream, rwID_TEXTURENATIVE,
                                        [&] { return rw::Texture::streamReadNative(stream); });
    return *texture != nullptr;
}

RwTexDictionary* RwTexDictionaryCreate() { return rw::TexDictionary::create(); }

RwBool RwTexDictionaryDestroy(RwTexDictionary* dictionary)
{
    dictionary->destroy();
    return 1;
}

RwTexture* RwTexDictionaryAddTexture(RwTexDictionary* dictionary, RwTexture* texture)
{
    return dictionary->add(texture);
}

RwTexture* RwTexDictionaryFindNamedTexture(RwTexDictionary* dictionary, const RwChar* name)
{
    // A null name matches nothing and does not reach the dictionary's search.
    return name ? dictionary->find(name) : nullptr;
}

RwTexDictionary* RwTexDictionaryGetCurrent() { return rw::TexDictionary::getCurrent(); }

RwTexDictionary* RwTexDictionarySetCurrent(RwTexDictionary* dictionary)
{
    // The return value is the dictionary just made current, not the one it replaced.
    rw::TexDictionary::setCurrent(dictionary);
    return dictionary;
}

RwTexDictionary* RwTexDictionaryForAllTextures(RwTexDictionary* dictionary, RwTextureCallBack callback, void* data)
{
    for (rw::Texture* texture = dictionary->first; texture;) {
        // The next link is read before the callback runs, so the callback may unlink or destroy
        // the texture it is given, but not the one after it. A null return from the callback ends
        // the walk early, and the dictionary is returned either way.
        rw::Texture* next = texture->inDictNext;
        if (!callback(texture, data))
            break;
        texture = next;
    }
    return dictionary;
}

RwBool RpAnisotPluginAttach() { return rw::Anisotropy::pluginAttach() ? 1 : 0; }

// The engine's value is narrowed to a signed 8-bit number, the type this interface uses for
// levels.
RwInt8 RpAnisotGetMaxSupportedMaxAnisotropy() { return RwInt8(rw::Anisotropy::getMaxSupported()); }

RwTexture* RpAnisotTextureSetMaxAnisotropy(RwTexture* texture, RwInt8 level)
{
    rw::Anisotropy::setMaxAnisotropy(texture, level);
    return texture;
}
