#pragma once
// Rasters (pixel storage of a platform), images (plain pixels with an optional
// palette), textures (a raster with a name, filtering and addressing, reference
// counted) and texture dictionaries (named sets of textures, one of them current).

#include "platform/rw/Core.h"

namespace rw {

class Stream;
struct TexDictionary;

struct Raster {
    // Plain constants: type, flags and format are OR-ed into one word.
    static constexpr int32 NORMAL = 0;
    static constexpr int32 ZBUFFER = 1;
    static constexpr int32 CAMERA = 2;
    static constexpr int32 TEXTURE = 4;
    static constexpr int32 CAMERATEXTURE = 5;
    static constexpr int32 CUBETEXTURE = 6;
    static constexpr int32 CUBECAMERATEXTURE = 7;
    static constexpr int32 DEPTHTEXTURE = 8;
    static constexpr int32 TYPEMASK = 0x0F;
    static constexpr int32 DONTALLOCATE = 0x80;
    static constexpr int32 FLAGSMASK = 0xF0;
    static constexpr int32 DEFAULT = 0;
    static constexpr int32 C1555 = 0x100;
    static constexpr int32 C565 = 0x200;
    static constexpr int32 C4444 = 0x300;
    static constexpr int32 LUM8 = 0x400;
    static constexpr int32 C8888 = 0x500;
    static constexpr int32 C888 = 0x600;
    static constexpr int32 PIXELFORMATMASK = 0xF00;
    static constexpr int32 AUTOMIPMAP = 0x1000;
    static constexpr int32 PAL8 = 0x2000;
    static constexpr int32 PAL4 = 0x4000;
    static constexpr int32 MIPMAP = 0x8000;
    static constexpr int32 FORMATMASK = 0xFF00;
    static constexpr int32 LOCKWRITE = 1;
    static constexpr int32 LOCKREAD = 2;
    static constexpr int32 LOCKNOFETCH = 4;

    int32 platform;
    int32 type;
    int32 flags;
    int32 format;
    int32 width, height, depth;
    int32 stride;
    uint8* pixels;   // the locked level while locked
    uint8* palette;
    int32 lockMode;  // 0 when unlocked
    int32 lockedLevel;
    // The values restored by each unlock.
    int32 originalWidth, originalHeight, originalStride;
    uint8* originalPixels;
    Raster* parent;  // itself, or the raster this one is a sub-raster of
    int32 offsetX, offsetY;

    // `flags` combines the type (bits 0-3), the raster flags (bits 4-7) and the format
    // (bits 8-15). Created for the running platform through its driver.
    static Raster* create(int32 width, int32 height, int32 depth, int32 flags);
    // A view of a rectangle of the parent (camera viewports); shares its pixels.
    static Raster* createSubRaster(Raster* parent, const Rect& rect);
    void destroy();
    // Drops the platform data and creates it again for a new size and format; the
    // object stays, so textures that use it keep it. False (error) when refused.
    bool recreate(int32 width, int32 height, int32 depth, int32 flags);

    uint8* lock(int32 level, int32 mode);
    void unlock(int32 level);
    int32 getNumLevels();
    int32 pixelFormat() const { return format & PIXELFORMATMASK; }
    bool hasAlpha() const;  // by pixel format
    Raster* getParent() const { return parent; }

    // Bytes per pixel of a pixel format; 0 for an unknown one.
    static int32 formatBytesPerPixel(int32 format);
    static int32 formatDepth(int32 format);
    // Levels of a full mip chain for the size.
    static int32 calculateNumLevels(int32 width, int32 height);
};

struct Image {
    int32 flags;
    int32 width, height;
    int32 depth;  // 4, 8 (palettised), 16, 24 or 32
    int32 bpp;    // bytes per pixel
    int32 stride;
    uint8* pixels;
    uint8* palette;  // RGBA entries: 16 for depth 4, 256 for depth 8

    static Image* create(int32 width, int32 height, int32 depth);  // no pixels yet
    void destroy();
    bool allocate();  // pixels (and the palette for depths 4 and 8)
    void free();
    bool hasAlpha() const;
    // Expands a palettised image to depth 32 in place.
    bool unpalettize();

    static void setSearchPath(const char* path);
    static const char* getSearchPath();
};

struct Texture {
    enum FilterMode : int32 {
        FILTERNAFILTERMODE = 0,
        NEAREST = 1,
        LINEAR = 2,
        MIPNEAREST = 3,
        MIPLINEAR = 4,
        LINEARMIPNEAREST = 5,
        LINEARMIPLINEAR = 6,
    };
    enum Addressing : int32 {
        TEXTUREADDRESSNA = 0,
        WRAP = 1,
        MIRROR = 2,
        CLAMP = 3,
        BORDER = 4,
    };

    Raster* raster;
    TexDictionary* dict;
    Texture* inDictNext;
    Texture* inDictPrev;
    char name[32];
    char mask[32];
    // Filter mode in bits 0-7, U addressing in 8-11, V addressing in 12-15.
    uint32 filterAddressing;
    int32 refCount;

    // A texture on the raster (which it then owns), or without one; one reference.
    static Texture* create(Raster* raster);
    // Drops one reference; the last destroys the texture and its raster.
    void destroy();
    void addRef() { refCount++; }

    void setName(const char* n);
    void setMaskName(const char* n);
    int32 getFilter() const { return filterAddressing & 0xFF; }
    void setFilter(int32 f) { filterAddressing = (filterAddressing & ~0xFFu) | (uint32(f) & 0xFF); }
    int32 getAddressU() const { return (filterAddressing >> 8) & 0xF; }
    int32 getAddressV() const { return (filterAddressing >> 12) & 0xF; }
    void setAddressU(int32 a) { filterAddressing = (filterAddressing & ~0xF00u) | ((uint32(a) & 0xF) << 8); }
    void setAddressV(int32 a) { filterAddressing = (filterAddressing & ~0xF000u) | ((uint32(a) & 0xF) << 12); }

    // Finds a texture by name: the find callback (by default the current dictionary,
    // which adds a reference), then the read callback. Null when neither has it.
    static Texture* read(const char* name, const char* mask);
    // The callbacks return a texture with a reference for the caller, or null.
    using FindCallback = Texture* (*)(const char* name);
    using ReadCallback = Texture* (*)(const char* name, const char* mask);
    static void setFindCallback(FindCallback cb);  // null restores the default
    static FindCallback getFindCallback();
    static void setReadCallback(ReadCallback cb);

    // The native texture chunk: the body after its header (the running platform's
    // driver reads it), and the whole chunk, header included.
    static Texture* streamReadNative(Stream* stream);
    bool streamWriteNative(Stream* stream);
    uint32 streamGetSizeNative();
};

struct TexDictionary {
    Texture* first;
    Texture* last;

    static TexDictionary* create();
    // Drops the dictionary's reference of every texture, then frees it; a current
    // dictionary stops being current.
    void destroy();
    // Moves the texture here (out of its old dictionary), at the end of the list.
    Texture* add(Texture* texture);
    void remove(Texture* texture);
    // Case-insensitive name lookup; no reference is added.
    Texture* find(const char* name);
    int32 count() const;
    TexDictionary* forAllTextures(Texture* (*cb)(Texture*, void*), void* data);

    static TexDictionary* getCurrent();
    static void setCurrent(TexDictionary* dict);

    // The texture dictionary chunk body after its header; null (error) when malformed.
    static TexDictionary* streamRead(Stream* stream);
    bool streamWrite(Stream* stream);  // whole chunk
    uint32 streamGetSize();
};

}  // namespace rw
