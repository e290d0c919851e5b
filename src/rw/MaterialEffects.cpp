// The reflection and specular material plugins.
//  1. The pools and the accessors
//  2. Reflection callbacks
//  3. Specular callbacks
//  4. Registration

#include "src/rw/MaterialEffects.h"

#include <cstring>
#include <memory>

#include "platform/rw/Geometry.h"
#include "platform/rw/Plugins.h"
#include "platform/rw/Raster.h"
#include "platform/rw/Stream.h"
#include "src/core/templates.h"

// ---- 1. The pools and the accessors ---------------------------------------------------

namespace {

// Sizes of the chunks in the stream, not of the records in memory: six floats of 4 bytes here, and
// one float plus a 24-byte name for the specular chunk. The read, write and size callbacks must
// agree on them.
constexpr uint32_t kReflectionBytes = 24;
constexpr uint32_t kSpecularBytes = 28;
constexpr uint32_t kSpecularNameBytes = 24;

// Where each plugin's pointer lies inside a material; -1 until RegisterMaterialEffectPlugins
// succeeds in registering both, and the accessors answer null until then.
int32_t gReflectionOffset = -1;
int32_t gSpecularOffset = -1;

// Built on first use, which may be a material being read or just a count being asked for. The pool
// has a fixed size, so New can return null and each caller checks for it.
CPool<CReflectionMaterialRecord>& ReflectionPool()
{
    static CPool<CReflectionMaterialRecord> pool(kMaterialEffectPoolSize);
    return pool;
}

CPool<CSpecularMaterialRecord>& SpecularPool()
{
    static CPool<CSpecularMaterialRecord> pool(kMaterialEffectPoolSize);
    return pool;
}

// The material itself holds only a pointer to a pool record. Returning a reference to that pointer
// lets the callbacks replace or clear it in place.
template <typename T>
T*& RecordOf(void* material, int32_t offset)
{
    return *static_cast<T**>(rw::pluginData(material, offset));
}

template <typename T>
T* RecordOf(const void* material, int32_t offset)
{
    return *static_cast<T* const*>(rw::pluginData(material, offset));
}

// Fixed point in steps of 1/8, with the rest cut off towards zero: 0.3 gives 2.4, stored as 2, and
// is written back as 0.25. The signed byte holds -16 to 15.875, and values must stay in that
// range.
int8_t ToEighths(float value) { return static_cast<int8_t>(value * 8.0f); }

}  // namespace

// Null also when the material carries no reflection data or the pool was full when it was read or
// copied. The record still belongs to the material, so callers must not delete it.
CReflectionMaterialRecord* GetReflectionRecord(const rw::Material* material)
{
    return material && gReflectionOffset >= 0 ? RecordOf<CReflectionMaterialRecord>(material, gReflectionOffset)
                                              : nullptr;
}

CSpecularMaterialRecord* GetSpecularRecord(const rw::Material* material)
{
    return material && gSpecularOffset >= 0 ? RecordOf<CSpecularMaterialRecord>(material, gSpecularOffset) : nullptr;
}

int32_t MaterialEffects_ReflectionRecordsInUse()
{
    return ReflectionPool().GetUsedCount();
}

int32_t MaterialEffects_SpecularRecordsInUse()
{
    return SpecularPool().GetUsedCount();
}

// ---- 2. Reflection callbacks -------------------------------------------------------------

namespace {

void* ReflectionConstruct(void* material, int32_t offset, int32_t)
{
    // The plugin memory must become null before anything else looks at it, because the destructor
    // and the accessors take any other value for a live record.
    RecordOf<CReflectionMaterialRecord>(material, offset) = nullptr;
    return material;
}

// Also called by ReflectionRead to empty a material that lives on, which is why the pointer is
// cleared after the record goes back to the pool.
void* ReflectionDestruct(void* material, int32_t offset, int32_t)
{
    CReflectionMaterialRecord*& record = RecordOf<CReflectionMaterialRecord>(material, offset);
    if (record)
        ReflectionPool().Delete(record);
    record = nullptr;
    return material;
}

// A full pool leaves the copy without the extension.
void* ReflectionCopy(void* dst, const void* src, int32_t offset, int32_t)
{
    const CReflectionMaterialRecord* from = RecordOf<CReflectionMaterialRecord>(src, offset);
    // With nothing to copy, the destination keeps the null its constructor stored.
    if (!from)
        return dst;
    CReflectionMaterialRecord* record = ReflectionPool().New();
    if (record) {
        // Copies just the first five bytes of the record, the two scales, two offsets and the
        // intensity at one byte each. The rest is cleared, so the copy does not share the source's
        // texture pointer.
        std::memcpy(record, from, 5);
        std::memset(record->unused, 0, sizeof record->unused);
        record->texture = nullptr;
    }
    RecordOf<CReflectionMaterialRecord>(dst, offset) = record;
    return dst;
}

rw::Stream* ReflectionRead(rw::Stream* stream, int32_t, void* material, int32_t offset, int32_t)
{
    // A second chunk replaces the first.
    ReflectionDestruct(material, offset, 0);
    CReflectionMaterialRecord* record = ReflectionPool().New();
    float values[6];
    // The bytes are read even when the pool gave no record, so the stream still ends up behind
    // this chunk and the material loads without the effect. On a short read the new record goes
    // back to the pool and the material is left with none.
    if (!stream->readExact(values, kReflectionBytes)) {
        if (record)
            ReflectionPool().Delete(record);
        return nullptr;
    }
    if (record) {
        record->scaleX = ToEighths(values[0]);
        record->scaleY = ToEighths(values[1]);
        record->offsetX = ToEighths(values[2]);
        record->offsetY = ToEighths(values[3]);
        // Maps 0..1 to 0..255, cutting off the fraction: 0.5 gives 127.5, stored as 127. The sixth
        // float, values[5], is read but not used.
        record->intensity = static_cast<uint8_t>(values[4] * 255.0f);
        std::memset(record->unused, 0, sizeof record->unused);
        record->texture = nullptr;
    }
    RecordOf<CReflectionMaterialRecord>(material, offset) = record;
    return stream;
}

rw::Stream* ReflectionWrite(rw::Stream* stream, int32_t, const void* material, int32_t offset, int32_t)
{
    const CReflectionMaterialRecord* r = RecordOf<CReflectionMaterialRecord>(material, offset);
    if (!r)
        return stream;
    // Undoes the packing, so what was rounded on reading stays rounded. The closing 0 fills the
    // sixth float and keeps the chunk at 24 bytes.
    const float values[6] = {r->scaleX / 8.0f, r->scaleY / 8.0f, r->offsetX / 8.0f, r->offsetY / 8.0f,
                             r->intensity / 255.0f, 0.0f};
    for (float v : values)
        if (!stream->writeF32(v))
            return nullptr;
    return stream;
}

int32_t ReflectionSize(const void* material, int32_t offset, int32_t)
{
    // Must match what ReflectionWrite puts out: nothing at all without a record, otherwise the
    // full chunk.
    return RecordOf<CReflectionMaterialRecord>(material, offset) ? int32_t(kReflectionBytes) : 0;
}

// ---- 3. Specular callbacks ------------------------------------------------------------------

void* SpecularConstruct(void* material, int32_t offset, int32_t)
{
    RecordOf<CSpecularMaterialRecord>(material, offset) = nullptr;
    return material;
}

void* SpecularDestruct(void* material, int32_t offset, int32_t)
{
    // Unlike a reflection record, this one holds a reference to its texture, which has to be given
    // up before the record returns to the pool and the pointer is lost.
    CSpecularMaterialRecord*& record = RecordOf<CSpecularMaterialRecord>(material, offset);
    if (record) {
        // The texture goes with its last reference.
        if (record->texture)
            record->texture->destroy();
        SpecularPool().Delete(record);
    }
    record = nullptr;
    return material;
}

void* SpecularCopy(void* dst, const void* src, int32_t offset, int32_t)
{
    const CSpecularMaterialRecord* from = RecordOf<CSpecularMaterialRecord>(src, offset);
    if (!from)
        return dst;
    CSpecularMaterialRecord* record = SpecularPool().New();
    if (record) {
        record->level = from->level;
        record->texture = from->texture;
        // Both records now point to the same texture, so the copy takes a reference of its own;
        // otherwise destroying one material would take the texture from the other.
        if (record->texture)
            record->texture->addRef();
    }
    RecordOf<CSpecularMaterialRecord>(dst, offset) = record;
    return dst;
}

rw::Stream* SpecularRead(rw::Stream* stream, int32_t, void* material, int32_t offset, int32_t)
{
    // Drops an earlier record and its texture reference first, so a repeated chunk replaces the
    // old data and a failed read leaves the material without any.
    SpecularDestruct(material, offset, 0);
    CSpecularMaterialRecord* record = SpecularPool().New();
    float level = 0.0f;
    // One byte longer than the field in the stream and zeroed, so a name that fills all 24 bytes
    // still ends in a zero.
    char name[kSpecularNameBytes + 1] = {};
    if (!stream->readF32(&level) || !stream->readExact(name, kSpecularNameBytes)) {
        if (record)
            SpecularPool().Delete(record);
        return nullptr;
    }
    if (record) {
        record->level = level;
        // A name only: no dictionary is searched.
        record->texture = rw::Texture::create(nullptr);
        // Creating the texture may fail; the record is kept with its level and a null texture,
        // which the destruct, copy and write callbacks allow for.
        if (record->texture)
            record->texture->setName(name);
    }
    RecordOf<CSpecularMaterialRecord>(material, offset) = record;
    return stream;
}

rw::Stream* SpecularWrite(rw::Stream* stream, int32_t, const void* material, int32_t offset, int32_t)
{
    const CSpecularMaterialRecord* r = RecordOf<CSpecularMaterialRecord>(material, offset);
    if (!r)
        return stream;
    char name[kSpecularNameBytes] = {};
    // Copies at most 24 bytes and leaves the remainder zero. A name of exactly 24 characters goes
    // out without a closing zero, which the longer buffer in SpecularRead makes up for. Without a
    // texture the field is all zeros, so the chunk keeps its size.
    if (r->texture)
        std::memcpy(name, r->texture->name, strnlen(r->texture->name, sizeof name));
    if (!stream->writeF32(r->level) || stream->write(name, sizeof name) != sizeof name)
        return nullptr;
    return stream;
}

int32_t SpecularSize(const void* material, int32_t offset, int32_t)
{
    return RecordOf<CSpecularMaterialRecord>(material, offset) ? int32_t(kSpecularBytes) : 0;
}

}  // namespace

// ---- 4. Registration ---------------------------------------------------------------------

bool RegisterMaterialEffectPlugins()
{
    // Each material gets room for one pointer per plugin. The engine has to know these before
    // materials are created, since plugin memory is laid out within the object when it is
    // allocated.
    const int32_t reflection = rw::registerPlugin(rw::PLUGINKIND_MATERIAL, sizeof(void*), kReflectionMaterialPluginId,
                                                  ReflectionConstruct, ReflectionDestruct, ReflectionCopy);
    const int32_t specular = rw::registerPlugin(rw::PLUGINKIND_MATERIAL, sizeof(void*), kSpecularMaterialPluginId,
                                                SpecularConstruct, SpecularDestruct, SpecularCopy);
    if (reflection < 0 || specular < 0)
        return false;
    // Both offsets are set together, so the two accessors start to answer at the same moment.
    gReflectionOffset = reflection;
    gSpecularOffset = specular;
    // The stream callbacks attach to the plugin ids registered above, so this step must come
    // second. The && skips the specular registration when the reflection one is refused.
    return rw::registerPluginStream(rw::PLUGINKIND_MATERIAL, kReflectionMaterialPluginId, ReflectionRead,
                                    ReflectionWrite, ReflectionSize) >= 0 &&
           rw::registerPluginStream(rw::PLUGINKIND_MATERIAL, kSpecularMaterialPluginId, SpecularRead, SpecularWrite,
                                    SpecularSize) >= 0;
}
