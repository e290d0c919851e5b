// Material effects and texture anisotropy.

#include "platform/rw/MatFX.h"

#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Internal.h"
#include "platform/rw/Plugins.h"
#include "platform/rw/Raster.h"
#include "platform/rw/Stream.h"

namespace rw {

namespace {

// Attaches an effect record to materials, an enabled flag to atomics and an anisotropy level to
// textures, each in plugin memory with its own stream callbacks. The offsets below stay negative
// until the matching pluginAttach runs, and until then setters do nothing and getters return
// defaults. A material has no record until setEffects allocates one, so that call must precede the
// environment map setters. Enabling effects on an atomic also assigns the pipeline registered for
// the current platform, so setPipeline has to come earlier.
int32 gMaterialOffset = -1;
int32 gAtomicOffset = -1;
int32 gAnisotOffset = -1;
int32 gMaxAnisotropy = 1;
// Borrowed pointers indexed by platform; a null entry leaves an atomic's pipeline unchanged.
ObjPipeline* gPipelines[NUM_PLATFORMS];

// Returns the slot itself, so callers can replace the pointer; the const overload returns only its
// value.
MatFX*& fxOf(void* m, int32 off) { return *static_cast<MatFX**>(pluginData(m, off)); }
MatFX* fxOf(const void* m, int32 off) { return *static_cast<MatFX* const*>(pluginData(m, off)); }

// The texture is a counted reference, while the frame is merely borrowed and so is just forgotten.
// The type and coefficient are left alone.
void releaseEffect(MatFX* fx)
{
    if (fx->envTexture)
        fx->envTexture->destroy();
    fx->envTexture = nullptr;
    fx->envFrame = nullptr;
}

void* materialCtor(void* o, int32 off, int32)
{
    fxOf(o, off) = nullptr;
    return o;
}

// The texture reference has to be dropped before the record that holds it is freed.
void* materialDtor(void* o, int32 off, int32)
{
    if (MatFX* fx = fxOf(o, off)) {
        releaseEffect(fx);
        engineFree(fx);
    }
    fxOf(o, off) = nullptr;
    return o;
}

// Gives the copy its own record but shares the texture and frame. If the source has no record or
// allocation fails, `dst` is left as it was.
void* materialCopy(void* dst, const void* src, int32 off, int32)
{
    const MatFX* s = fxOf(src, off);
    if (!s)
        return dst;
    auto* d = static_cast<MatFX*>(engineCalloc(1, sizeof(MatFX), MEMHINT_EVENT));
    if (!d)
        return dst;
    *d = *s;
    // The struct copy duplicated the pointer without counting it, and both records will later drop
    // a reference.
    if (d->envTexture)
        d->envTexture->addRef();
    fxOf(dst, off) = d;
    return dst;
}

// Chunk: u32 kind; an environment map adds f32 coefficient, u32 frame-buffer alpha,
// u32 texture flag and, when set, a texture reference chunk.
Stream* materialRead(Stream* stream, int32, void* o, int32, int32)
{
    auto* m = static_cast<Material*>(o);
    uint32 type;
    if (!stream->readU32(&type))
        return nullptr;
    if (type != MatFX::NOTHING && type != MatFX::ENVMAP) {
        RWERROR(ERR_CHUNK, "Material effect %u is not supported", type);
        return nullptr;
    }
    // Creates the record if needed. It also drops an earlier texture and frame when the type
    // changes.
    MatFX::setEffects(m, int32(type));
    if (type != MatFX::ENVMAP)
        return stream;
    MatFX* fx = MatFX::get(m);
    uint32 fbAlpha, hasTexture;
    // A null record means setEffects could not allocate one. The texture flag must be exactly 0 or
    // 1.
    if (!fx || !stream->readF32(&fx->envCoefficient) || !stream->readU32(&fbAlpha) || !stream->readU32(&hasTexture) ||
        hasTexture > 1)
        return nullptr;
    fx->envFrameBufferAlpha = int32(fbAlpha);
    if (hasTexture) {
        Texture* t = internal::readTextureRef(stream);
        if (!t)
            return nullptr;
        // A repeated chunk replaces the earlier texture.
        if (fx->envTexture)
            fx->envTexture->destroy();
        // The record keeps the reference readTextureRef returned, so no addRef is needed.
        fx->envTexture = t;
    }
    return stream;
}

// Needs a material that has a record; materialSize returns 0 for those without one.
Stream* materialWrite(Stream* stream, int32, const void* o, int32 off, int32)
{
    const MatFX* fx = fxOf(o, off);
    stream->writeU32(uint32(fx->type));
    if (fx->type == MatFX::ENVMAP) {
        stream->writeF32(fx->envCoefficient);
        stream->writeU32(uint32(fx->envFrameBufferAlpha));
        stream->writeU32(fx->envTexture ? 1 : 0);
        if (fx->envTexture)
            internal::writeTextureRef(stream, fx->envTexture);
    }
    return stream;
}

// Must match what materialWrite emits: 4 bytes for the kind alone, or four 4-byte fields, 16 in
// all, plus the texture chunk if there is one.
int32 materialSize(const void* o, int32 off, int32)
{
    const MatFX* fx = fxOf(o, off);
    if (!fx)
        return 0;
    if (fx->type != MatFX::ENVMAP)
        return 4;
    return 16 + (fx->envTexture ? int32(internal::textureRefSize(fx->envTexture)) : 0);
}

int32& enabledOf(void* a, int32 off) { return *static_cast<int32*>(pluginData(a, off)); }
int32 enabledOf(const void* a, int32 off) { return *static_cast<const int32*>(pluginData(a, off)); }

void* atomicCtor(void* o, int32 off, int32)
{
    enabledOf(o, off) = 0;
    return o;
}

// Copies the flag alone; the pipeline pointer is not touched here.
void* atomicCopy(void* dst, const void* src, int32 off, int32)
{
    enabledOf(dst, off) = enabledOf(src, off);
    return dst;
}

Stream* atomicRead(Stream* stream, int32 length, void* o, int32, int32)
{
    uint32 enabled;
    if (length != 4 || !stream->readU32(&enabled))
        return nullptr;
    // Goes through enableEffects so that the atomic gets its pipeline as well as the flag. A zero
    // leaves the atomic unchanged.
    if (enabled)
        MatFX::enableEffects(static_cast<Atomic*>(o));
    return stream;
}

Stream* atomicWrite(Stream* stream, int32, const void* o, int32 off, int32)
{
    stream->writeU32(enabledOf(o, off) ? 1 : 0);
    return stream;
}

// A disabled atomic takes no bytes, as 0 is already the constructor's default.
int32 atomicSize(const void* o, int32 off, int32) { return enabledOf(o, off) ? 4 : 0; }

int32& levelOf(void* t, int32 off) { return *static_cast<int32*>(pluginData(t, off)); }
int32 levelOf(const void* t, int32 off) { return *static_cast<const int32*>(pluginData(t, off)); }

void* anisotCtor(void* o, int32 off, int32)
{
    levelOf(o, off) = 1;
    return o;
}

void* anisotCopy(void* dst, const void* src, int32 off, int32)
{
    levelOf(dst, off) = levelOf(src, off);
    return dst;
}

Stream* anisotRead(Stream* stream, int32 length, void* o, int32 off, int32)
{
    int32 level;
    // Levels outside 1 to 255 are refused along with chunks of the wrong length.
    if (length != 4 || !stream->readI32(&level) || level < 1 || level > 255) {
        RWERROR(ERR_CHUNK, "Anisotropy chunk of %d bytes is malformed", length);
        return nullptr;
    }
    levelOf(o, off) = level;
    return stream;
}

Stream* anisotWrite(Stream* stream, int32, const void* o, int32 off, int32)
{
    stream->writeI32(levelOf(o, off));
    return stream;
}

// Level 1 is what anisotCtor sets, so only higher levels need storing.
int32 anisotSize(const void* o, int32 off, int32) { return levelOf(o, off) > 1 ? 4 : 0; }

}  // namespace

namespace internal {
// Pipelines are forgotten, not destroyed, as this table does not own them.
void resetMatFXGlobals()
{
    gMaterialOffset = gAtomicOffset = gAnisotOffset = -1;
    gMaxAnisotropy = 1;
    for (auto& p : gPipelines)
        p = nullptr;
}
}  // namespace internal

// Stream callbacks are added only once both registrations have succeeded.
bool MatFX::pluginAttach()
{
    gMaterialOffset =
        registerPlugin(PLUGINKIND_MATERIAL, sizeof(MatFX*), PLUGIN_MATFX, materialCtor, materialDtor, materialCopy);
    gAtomicOffset = registerPlugin(PLUGINKIND_ATOMIC, sizeof(int32), PLUGIN_MATFX, atomicCtor, nullptr, atomicCopy);
    if (gMaterialOffset < 0 || gAtomicOffset < 0)
        return false;
    registerPluginStream(PLUGINKIND_MATERIAL, PLUGIN_MATFX, materialRead, materialWrite, materialSize);
    registerPluginStream(PLUGINKIND_ATOMIC, PLUGIN_MATFX, atomicRead, atomicWrite, atomicSize);
    return true;
}

// Also null for a material on which no effect was ever set.
MatFX* MatFX::get(const Material* material)
{
    return gMaterialOffset >= 0 && material ? fxOf(material, gMaterialOffset) : nullptr;
}

int32 MatFX::getEffects(const Material* material)
{
    MatFX* fx = get(material);
    return fx ? fx->type : NOTHING;
}

// A change of type drops the texture and frame but keeps the coefficient, so going from ENVMAP to
// NOTHING and back loses the map and not its strength. Setting the same type again changes
// nothing.
void MatFX::setEffects(Material* material, int32 type)
{
    if (gMaterialOffset < 0 || !material)
        return;
    MatFX*& fx = fxOf(material, gMaterialOffset);
    if (!fx) {
        fx = static_cast<MatFX*>(engineCalloc(1, sizeof(MatFX), MEMHINT_EVENT));
        if (!fx)
            return;
        // The zeroed allocation would otherwise leave the coefficient at 0.
        fx->envCoefficient = 1.0f;
    } else if (fx->type != type) {
        releaseEffect(fx);
    }
    fx->type = type;
}

void MatFX::setEnvTexture(Material* material, Texture* tex)
{
    MatFX* fx = get(material);
    if (!fx)
        return;
    // The new reference is taken before the old one is dropped, so setting the same texture again
    // cannot release its last reference. A null `tex` just clears the slot.
    if (tex)
        tex->addRef();
    if (fx->envTexture)
        fx->envTexture->destroy();
    fx->envTexture = tex;
}

// No reference is taken, so the frame must outlive its use here or be replaced first.
void MatFX::setEnvFrame(Material* material, Frame* frame)
{
    if (MatFX* fx = get(material))
        fx->envFrame = frame;
}

void MatFX::setEnvCoefficient(Material* material, float32 coefficient)
{
    if (MatFX* fx = get(material))
        fx->envCoefficient = coefficient;
}

// Uses the pipeline registered at this moment; a later setPipeline does not reach atomics already
// enabled. With none registered, the flag is still set.
void MatFX::enableEffects(Atomic* atomic)
{
    if (gAtomicOffset < 0 || !atomic)
        return;
    enabledOf(atomic, gAtomicOffset) = 1;
    if (ObjPipeline* pipe = gPipelines[Engine::platform()])
        atomic->pipeline = pipe;
}

bool MatFX::getEffectsEnabled(const Atomic* atomic)
{
    return gAtomicOffset >= 0 && atomic && enabledOf(atomic, gAtomicOffset) != 0;
}

// Platforms out of range are ignored. A null `pipe` removes the entry.
void MatFX::setPipeline(int32 platform, ObjPipeline* pipe)
{
    if (platform >= 0 && platform < NUM_PLATFORMS)
        gPipelines[platform] = pipe;
}

ObjPipeline* MatFX::getPipeline(int32 platform)
{
    return platform >= 0 && platform < NUM_PLATFORMS ? gPipelines[platform] : nullptr;
}

namespace Anisotropy {

// Separate from MatFX::pluginAttach, so anisotropy works whether or not material effects are
// registered.
bool pluginAttach()
{
    gAnisotOffset = registerPlugin(PLUGINKIND_TEXTURE, sizeof(int32), PLUGIN_ANISOT, anisotCtor, nullptr, anisotCopy);
    if (gAnisotOffset < 0)
        return false;
    registerPluginStream(PLUGINKIND_TEXTURE, PLUGIN_ANISOT, anisotRead, anisotWrite, anisotSize);
    return true;
}

int32 getMaxSupported() { return gMaxAnisotropy; }
void setMaxSupported(int32 level) { gMaxAnisotropy = level < 1 ? 1 : level; }

// Raises levels below 1 to 1 but does not compare them with gMaxAnisotropy: 0 becomes 1, while 16
// stays 16 even if the supported maximum is 4.
void setMaxAnisotropy(Texture* texture, int32 level)
{
    if (gAnisotOffset >= 0 && texture)
        levelOf(texture, gAnisotOffset) = level < 1 ? 1 : level;
}

int32 getMaxAnisotropy(const Texture* texture)
{
    return gAnisotOffset >= 0 && texture ? levelOf(texture, gAnisotOffset) : 1;
}

}  // namespace Anisotropy

}  // namespace rw
