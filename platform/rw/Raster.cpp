// Rasters with the engine's software storage, and images.

#include "platform/rw/Raster.h"

#include "platform/rw/Engine.h"
#include "platform/rw/Internal.h"
#include "platform/rw/Plugins.h"

#include <cstring>

namespace rw {

namespace {

// The software raster's storage: one block per mip level.
constexpr uint32 kSoftRasterPlugin = 0x7F0001;
// Enough for the largest raster that create accepts: 16384 halves 14 times to reach 1, which makes
// 15 levels.
enum { kMaxLevels = 16 };

// Lives inside each raster as plugin data. It owns the level blocks; a null entry means the level
// has no storage.
struct SoftRaster {
    int32 numLevels;
    int32 bytesPerPixel;
    uint8* levels[kMaxLevels];
};

// Stays -1 until registerSoftRaster succeeds; soft() needs the real offset, so no raster may use
// this storage before then.
int32 gSoftOffset = -1;

SoftRaster* soft(Raster* r) { return static_cast<SoftRaster*>(pluginData(r, gSoftOffset)); }

// The driver of the current platform, used only for creating. Later calls look up the driver by
// the raster's own platform field.
Driver* driver() { return getDriver(Engine::platform()); }

char gImagePath[256];

}  // namespace

// ---------------------------------------------------------------------------------
// Format helpers

int32 Raster::formatBytesPerPixel(int32 format)
{
    switch (format & PIXELFORMATMASK) {
    case C1555:
    case C565:
    case C4444: return 2;
    case LUM8: return 1;
    case C8888: return 4;
    case C888: return 3;
    default: return 0;
    }
}

int32 Raster::formatDepth(int32 format) { return formatBytesPerPixel(format) * 8; }

// Counts the full size and each halving down to 1 x 1, with a side that reaches 1 staying there. 8
// x 2 goes to 4 x 1, 2 x 1 and 1 x 1, which makes 4 levels.
int32 Raster::calculateNumLevels(int32 width, int32 height)
{
    int32 n = 1;
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        n++;
    }
    return n;
}

// Answers from the format alone, without looking at pixels as Image::hasAlpha does.
bool Raster::hasAlpha() const
{
    int32 f = format & PIXELFORMATMASK;
    return f == C1555 || f == C4444 || f == C8888;
}

// ---------------------------------------------------------------------------------
// Software storage (the driver's defaults)

namespace internal {

// Registered without hooks, so plugins::destruct does not release the level blocks. The driver's
// destroy call has to do that before the object goes.
bool registerSoftRaster()
{
    gSoftOffset = registerPlugin(PLUGINKIND_RASTER, sizeof(SoftRaster), kSoftRasterPlugin, nullptr, nullptr, nullptr);
    return gSoftOffset >= 0;
}

// Settles the format, depth, stride and level count, then allocates the levels. Returns the raster
// itself on success and null on failure, when the caller still has to free the object.
Raster* softRasterCreate(Raster* r)
{
    SoftRaster* s = soft(r);
    s->numLevels = 1;
    // An empty raster is valid: it succeeds without storage, and softRasterLock later refuses it
    // because its first level is null.
    if (r->width == 0 || r->height == 0) {
        r->flags |= Raster::DONTALLOCATE;
        r->stride = 0;
        return r;
    }
    int32 fmt = r->format & Raster::PIXELFORMATMASK;
    if (r->format & (Raster::PAL4 | Raster::PAL8)) {
        RWERROR(ERR_FORMAT, "Could not create texture");
        return nullptr;
    }
    if (fmt == Raster::DEFAULT) {
        // Depth rasters keep no pixel format; others take one from the depth, 32-bit
        // colour when the depth says nothing.
        bool depthOnly = r->type == Raster::ZBUFFER || r->type == Raster::DEPTHTEXTURE;
        switch (depthOnly ? 0 : r->depth) {
        case 24: fmt = Raster::C888; break;
        case 16: fmt = Raster::C1555; break;
        case 8: fmt = Raster::LUM8; break;
        default: fmt = depthOnly ? 0 : Raster::C8888; break;
        }
        r->format |= fmt;
    }
    // A depth raster without a pixel format gets 4 bytes per pixel.
    int32 bpp = fmt ? Raster::formatBytesPerPixel(fmt) : 4;
    if (bpp == 0) {
        RWERROR(ERR_FORMAT, "Invalid raster format");
        return nullptr;
    }
    // The format wins over the depth the caller asked for: C8888 with depth 16 ends up with depth
    // 32.
    r->depth = bpp * 8;
    r->stride = r->width * bpp;
    s->bytesPerPixel = bpp;
    // A full chain is made only when the caller fills the levels itself, so 256 x 64 gets 9; with
    // AUTOMIPMAP one level is kept.
    if ((r->format & Raster::MIPMAP) && !(r->format & Raster::AUTOMIPMAP))
        s->numLevels = Raster::calculateNumLevels(r->width, r->height);
    if (s->numLevels > kMaxLevels)
        s->numLevels = kMaxLevels;
    // The sizes are filled in but the levels stay null, so such a raster cannot be locked here.
    if (r->flags & Raster::DONTALLOCATE)
        return r;
    int32 w = r->width, h = r->height;
    for (int32 l = 0; l < s->numLevels; l++) {
        s->levels[l] = static_cast<uint8*>(engineCalloc(size_t(w) * bpp, size_t(h), MEMHINT_EVENT));
        if (!s->levels[l]) {
            // Releases the levels allocated so far. It visits every slot, so the ones not reached
            // must already be null, as they are when the plugin bytes start zeroed.
            softRasterDestroy(r);
            return nullptr;
        }
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return r;
}

// While locked, the raster describes the chosen level rather than the whole. Level 2 of a 64 x 32
// raster with 4 bytes per pixel shows 16 x 8 and a stride of 64; softRasterUnlock puts the saved
// values back.
uint8* softRasterLock(Raster* r, int32 level, int32 mode)
{
    SoftRaster* s = soft(r);
    if (r->parent != r || level < 0 || level >= s->numLevels || !s->levels[level]) {
        RWERROR(ERR_INVALIDARG, "Raster level %d cannot be locked", level);
        return nullptr;
    }
    int32 w = r->width, h = r->height;
    for (int32 l = 0; l < level; l++) {
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    r->width = w;
    r->height = h;
    r->stride = w * s->bytesPerPixel;
    r->pixels = s->levels[level];
    // The mode must not be 0, because Raster::lock and Raster::unlock take 0 to mean unlocked.
    r->lockMode = mode;
    r->lockedLevel = level;
    return r->pixels;
}

void softRasterUnlock(Raster* r, int32)
{
    r->width = r->originalWidth;
    r->height = r->originalHeight;
    r->stride = r->originalStride;
    r->pixels = r->originalPixels;
    r->lockMode = 0;
}

int32 softRasterNumLevels(Raster* r) { return soft(r)->numLevels; }

void softRasterDestroy(Raster* r)
{
    SoftRaster* s = soft(r);
    for (auto& level : s->levels) {
        engineFree(level);
        level = nullptr;
    }
}

}  // namespace internal

// ---------------------------------------------------------------------------------
// Rasters

Raster* Raster::create(int32 width, int32 height, int32 depth, int32 flags)
{
    if (width < 0 || height < 0 || width > 16384 || height > 16384) {
        RWERROR(ERR_INVALIDARG, "Raster size %d x %d out of range", width, height);
        return nullptr;
    }
    auto* r = static_cast<Raster*>(internal::allocObject(PLUGINKIND_RASTER, MEMHINT_EVENT));
    if (!r)
        return nullptr;
    r->platform = Engine::platform();
    r->type = flags & TYPEMASK;
    r->flags = flags & FLAGSMASK;
    r->format = flags & FORMATMASK;
    r->width = width;
    r->height = height;
    r->depth = depth;
    // Being its own parent marks a raster that owns its storage; locking, destroying and
    // recreating test for this.
    r->parent = r;
    // Must come before the driver call, since the software driver keeps its level table in the
    // plugin data.
    plugins::construct(PLUGINKIND_RASTER, r);
    Driver* d = driver();
    if (!d->rasterCreate || !d->rasterCreate(r)) {
        if (!d->rasterCreate)
            RWERROR(ERR_PLATFORM, "Platform %d creates no rasters", r->platform);
        plugins::destruct(PLUGINKIND_RASTER, r);
        internal::freeObject(r);
        return nullptr;
    }
    // Saved after the driver has run, because it sets the stride. Unlocking restores the raster
    // from these copies.
    r->originalWidth = r->width;
    r->originalHeight = r->height;
    r->originalStride = r->stride;
    r->originalPixels = r->pixels;
    return r;
}

// Makes a view into part of the parent with no pixels of its own. The rectangle is relative to the
// parent, while the stored offsets add up to the root: (10,10) inside a view at (5,0) becomes
// (15,10).
Raster* Raster::createSubRaster(Raster* parent, const Rect& rect)
{
    if (!parent || rect.x < 0 || rect.y < 0 || rect.w < 0 || rect.h < 0 || rect.x + rect.w > parent->width ||
        rect.y + rect.h > parent->height) {
        RWERROR(ERR_INVALIDARG, "Sub-raster outside its parent");
        return nullptr;
    }
    auto* r = static_cast<Raster*>(internal::allocObject(PLUGINKIND_RASTER, MEMHINT_EVENT));
    if (!r)
        return nullptr;
    *r = *parent;
    r->flags |= DONTALLOCATE;
    r->width = r->originalWidth = rect.w;
    r->height = r->originalHeight = rect.h;
    r->offsetX = parent->offsetX + rect.x;
    r->offsetY = parent->offsetY + rect.y;
    // Points at the root even for a view of a view. The pointer is not counted, so the root has to
    // outlive its views.
    r->parent = parent->parent;
    r->pixels = r->originalPixels = nullptr;
    r->lockMode = 0;
    // Plugin data starts fresh: the parent's extension owns the parent's objects.
    size_t base = sizeof(Raster);
    std::memset(reinterpret_cast<uint8*>(r) + base, 0, plugins::objectSize(PLUGINKIND_RASTER) - base);
    plugins::construct(PLUGINKIND_RASTER, r);
    return r;
}

void Raster::destroy()
{
    // Only the owner releases storage, and it does so first, while the plugin data that holds the
    // level table is still there. A view just drops its own object.
    if (parent == this) {
        Driver* d = getDriver(platform);
        if (d && d->rasterDestroy)
            d->rasterDestroy(this);
    }
    plugins::destruct(PLUGINKIND_RASTER, this);
    internal::freeObject(this);
}

// Rebuilds the raster at the same address, so pointers held elsewhere stay valid. The old storage
// goes first, so a failure does not bring the old contents back, and the object must still be
// destroyed by its owner.
bool Raster::recreate(int32 w, int32 h, int32 d, int32 f)
{
    if (parent != this || lockMode) {
        RWERROR(ERR_INVALIDARG, "Only an unlocked raster of its own can be recreated");
        return false;
    }
    Driver* drv = getDriver(platform);
    if (drv && drv->rasterDestroy)
        drv->rasterDestroy(this);
    plugins::destruct(PLUGINKIND_RASTER, this);
    size_t base = sizeof(Raster);
    // Clears pointers left by the old plugin data, so the constructors and the driver start from
    // zeroed bytes as for a new raster.
    std::memset(reinterpret_cast<uint8*>(this) + base, 0, plugins::objectSize(PLUGINKIND_RASTER) - base);
    type = f & TYPEMASK;
    flags = f & FLAGSMASK;
    format = f & FORMATMASK;
    width = w;
    height = h;
    depth = d;
    stride = 0;
    pixels = palette = nullptr;
    plugins::construct(PLUGINKIND_RASTER, this);
    if (!drv || !drv->rasterCreate || !drv->rasterCreate(this)) {
        // Left as an empty raster that owns nothing.
        width = height = stride = 0;
        flags |= DONTALLOCATE;
        originalWidth = originalHeight = originalStride = 0;
        originalPixels = nullptr;
        return false;
    }
    originalWidth = width;
    originalHeight = height;
    originalStride = stride;
    originalPixels = pixels;
    return true;
}

uint8* Raster::lock(int32 level, int32 mode)
{
    // A second lock would overwrite the level size and pixel pointer that the first holder is
    // using.
    if (lockMode) {
        RWERROR(ERR_INVALIDARG, "Raster locked twice");
        return nullptr;
    }
    Driver* d = getDriver(platform);
    if (!d || !d->rasterLock) {
        RWERROR(ERR_PLATFORM, "Platform %d cannot lock rasters", platform);
        return nullptr;
    }
    return d->rasterLock(this, level, mode);
}

void Raster::unlock(int32 level)
{
    // Unlocking a raster that is not locked does nothing.
    if (!lockMode)
        return;
    Driver* d = getDriver(platform);
    if (d && d->rasterUnlock)
        d->rasterUnlock(this, level);
}

int32 Raster::getNumLevels()
{
    Driver* d = getDriver(platform);
    return d && d->rasterNumLevels ? d->rasterNumLevels(this) : 1;
}

// ---------------------------------------------------------------------------------
// Images

Image* Image::create(int32 width, int32 height, int32 depth)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
        (depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)) {
        RWERROR(ERR_INVALIDARG, "Image %d x %d of depth %d refused", width, height, depth);
        return nullptr;
    }
    auto* img = static_cast<Image*>(engineCalloc(1, sizeof(Image), MEMHINT_EVENT));
    if (!img)
        return nullptr;
    img->width = width;
    img->height = height;
    img->depth = depth;
    // 4-bit images still use a whole byte per pixel, so a width of 10 gives a stride of 10 at
    // depth 4 and 30 at depth 24.
    img->bpp = depth < 8 ? 1 : depth / 8;
    img->stride = width * img->bpp;
    return img;
}

void Image::destroy()
{
    free();
    engineFree(this);
}

bool Image::allocate()
{
    // Existing pixels are kept as they are, so a second call does not clear them.
    if (pixels)
        return true;
    pixels = static_cast<uint8*>(engineCalloc(size_t(stride), size_t(height), MEMHINT_EVENT));
    if (!pixels)
        return false;
    if (depth <= 8) {
        // Each palette entry takes 4 bytes, so the table is 64 bytes for depth 4 and 1024 for
        // depth 8.
        palette = static_cast<uint8*>(engineCalloc(depth == 4 ? 16 : 256, 4, MEMHINT_EVENT));
        if (!palette) {
            // This is Image::free, which drops the pixels too, so a failed call leaves the image
            // without storage rather than half made.
            free();
            return false;
        }
    }
    return true;
}

void Image::free()
{
    engineFree(pixels);
    engineFree(palette);
    pixels = palette = nullptr;
}

// Stops at the first pixel that is not fully opaque. For palettes only entries that some pixel
// uses count, so an unused transparent entry does not matter.
bool Image::hasAlpha() const
{
    if (!pixels)
        return false;
    for (int32 y = 0; y < height; y++) {
        const uint8* row = pixels + size_t(y) * stride;
        for (int32 x = 0; x < width; x++) {
            switch (depth) {
            case 4:
            case 8:
                if (palette[row[x] * 4 + 3] != 0xFF)
                    return true;
                break;
            case 16:
                // The top bit of the second byte is the one-bit alpha; when it is clear the pixel
                // is transparent.
                if (!(row[x * 2 + 1] & 0x80))
                    return true;
                break;
            case 32:
                if (row[x * 4 + 3] != 0xFF)
                    return true;
                break;
            default:
                return false;
            }
        }
    }
    return false;
}

// Turns 4-bit and 8-bit images into 32-bit ones, and succeeds without change on deeper images. If
// the new block cannot be allocated the image keeps its old data.
bool Image::unpalettize()
{
    if (depth > 8)
        return true;
    if (!pixels)
        return false;
    int32 newStride = width * 4;
    auto* out = static_cast<uint8*>(engineCalloc(size_t(newStride), size_t(height), MEMHINT_EVENT));
    if (!out)
        return false;
    int32 entries = depth == 4 ? 16 : 256;
    for (int32 y = 0; y < height; y++)
        for (int32 x = 0; x < width; x++) {
            // Keeps the index inside the palette: in a 4-bit image a byte of 18 reads entry 2.
            int32 index = pixels[size_t(y) * stride + x] % entries;
            std::memcpy(out + size_t(y) * newStride + x * 4, palette + index * 4, 4);
        }
    // The loop needs the old pixels and palette until here. free() also nulls both pointers, so
    // the new block must be stored afterwards.
    free();
    pixels = out;
    depth = 32;
    bpp = 4;
    stride = newStride;
    return true;
}

void Image::setSearchPath(const char* path) { internal::copyName(gImagePath, path, sizeof gImagePath); }

// Returns the shared buffer itself, so a later setSearchPath changes the text behind a pointer
// obtained earlier.
const char* Image::getSearchPath() { return gImagePath; }

}  // namespace rw
