/*
 * Keeps a list of effects in a pointer-sized plugin slot of a geometry and fills it from the
 * geometry's extension chunk. Read goes through the chunk record by record, decodes lights with
 * ReadLight and kinds 1 to 4 with Model2dReadOtherKind, and appends the results; the other known
 * kinds are passed over by a fixed length. The list owns its effects and their texture references,
 * and Destruct releases them with the geometry. Model2dEffect_PluginAttach has to succeed before
 * RpGeometryGet2dFx can return a list, because the lookup depends on the slot offset stored there.
 */
#include "src/rw/Model2dEffect.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/rw/Geometry.h"
#include "platform/rw/Plugins.h"
#include "platform/rw/Stream.h"
#include "src/core/DebugLog.h"
#include "src/fakerw/fake.h"

namespace {

// Negative until registration succeeds, which makes RpGeometryGet2dFx answer null until then.
int32_t gOffset = -1;

// The light record as stored: colour, four floats, four mode bytes, flags, two names.
enum { kLightNameSize = 24, kLightBytes = 76, kLightBytesLong = 80 };

// Returns a reference to the slot itself, so callers can replace the list pointer as well as read
// it.
Model2dEffectList*& ListOf(void* geometry, int32_t offset)
{
    return *static_cast<Model2dEffectList**>(rw::pluginData(geometry, offset));
}

// The pointer array comes from realloc and goes back through free, while the effects and the list
// come from new; the two must not be mixed. The texture references are dropped by hand because
// Model2dEffect has no destructor that would do it.
void FreeList(Model2dEffectList* list)
{
    if (!list)
        return;
    for (Model2dEffect** e = list->begin; e != list->end; ++e) {
        if ((*e)->coronaTexture)
            RwTextureDestroy((*e)->coronaTexture);
        if ((*e)->shadowTexture)
            RwTextureDestroy((*e)->shadowTexture);
        delete *e;
    }
    free(list->begin);
    delete list;
}

// Takes over the effect only when it returns true. On false the list is unchanged and the effect
// still belongs to the caller.
bool Append(Model2dEffectList* list, Model2dEffect* effect)
{
    if (list->end == list->capacity) {
        const size_t count = size_t(list->end - list->begin);
        // Capacity goes 4, 8, 16 and so on: the fifth effect finds 4 of 4 places taken and doubles
        // the array to 8.
        const size_t capacity = count ? count * 2 : 4;
        // The result goes into a local first: when realloc fails, the old array is still valid and
        // must stay reachable through list->begin.
        auto* grown = static_cast<Model2dEffect**>(realloc(list->begin, capacity * sizeof(Model2dEffect*)));
        if (!grown)
            return false;
        list->begin = grown;
        // realloc may have moved the array, so the end is rebuilt from the count taken before the
        // call.
        list->end = grown + count;
        list->capacity = grown + capacity;
    }
    *list->end++ = effect;
    return true;
}

void* Construct(void* geometry, int32_t offset, int32_t)
{
    ListOf(geometry, offset) = nullptr;
    return geometry;
}

void* Destruct(void* geometry, int32_t offset, int32_t)
{
    FreeList(ListOf(geometry, offset));
    // Cleared because Read also calls this on a live geometry; a pointer left behind would lead to
    // a freed list.
    ListOf(geometry, offset) = nullptr;
    return geometry;
}

// The copy keeps the null that Construct put in its slot and so has no effects. Copying the
// pointer would make both geometries free the same list.
void* Copy(void* dst, const void*, int32_t, int32_t) { return dst; }

rw::Texture* ReadTexture(const uint8_t* name)
{
    char text[kLightNameSize + 1];
    // A stored name may fill all 24 bytes without a terminator, hence the extra byte in the
    // buffer.
    std::memcpy(text, name, kLightNameSize);
    text[kLightNameSize] = '\0';
    return text[0] ? RwTextureRead(text, "") : nullptr;
}

// Decodes the first 73 bytes: 4 of colour, 16 of floats, 5 single bytes, then the names at 25 and
// 49. Both accepted record lengths, 76 and 80, therefore decode alike.
Model2dEffect* ReadLight(const float position[3], const uint8_t* data)
{
    auto* effect = new Model2dEffect{};
    std::memcpy(effect->position, position, sizeof effect->position);
    std::memcpy(effect->colour, data, 4);
    effect->kind = 0;
    std::memcpy(&effect->coronaFarDistance, data + 4, 4);
    std::memcpy(&effect->pointLightRange, data + 8, 4);
    std::memcpy(&effect->coronaSize, data + 12, 4);
    std::memcpy(&effect->shadowSize, data + 16, 4);
    effect->coronaShowMode = data[20];
    effect->coronaReflection = data[21];
    effect->flareKind = data[22];
    effect->shadowColourMultiplier = data[23];
    effect->flags = data[24];
    effect->coronaTexture = ReadTexture(data + 25);
    effect->shadowTexture = ReadTexture(data + 49);
    return effect;
}

// The records of the other kinds we keep, as stored (little-endian):
//   particle, 24 bytes: u32 emitter type, 3 floats direction, float strength, 4 unused;
//   ped effect, 16 bytes: 3 floats the direction a ped there faces, u8 behaviour (0 or 1),
//     u8 probability, 2 unused;
//   use point, 56 bytes: u32 type, 3 floats the direction its user faces, 40 unused;
//   sun glint: no data.
enum {
    kModel2dParticleBytes = 24,
    kModel2dPedBytes = 16,
    kModel2dUsePointBytes = 56,
    kModel2dMaxUsePointType = 5,
    kModel2dMaxPedBehaviour = 1,
};
// Model files are outside input: a direction or strength this large is no effect of ours.
constexpr float kModel2dValueLimit = 1000.0f;

// The limit is inclusive: 1000 passes and 1000.5 does not. NaN and the infinities fail the first
// test.
bool Model2dValueSane(float v) { return std::isfinite(v) && std::fabs(v) <= kModel2dValueLimit; }

bool Model2dPositionSane(const float position[3])
{
    // A position only has to be finite; kModel2dValueLimit is not applied to it.
    return std::isfinite(position[0]) && std::isfinite(position[1]) && std::isfinite(position[2]);
}

Model2dEffect* Model2dNewEffect(const float position[3], uint8_t kind)
{
    // The empty braces zero the whole record, which is what leaves the fields of other kinds at
    // zero.
    auto* effect = new Model2dEffect{};
    std::memcpy(effect->position, position, sizeof effect->position);
    effect->kind = kind;
    return effect;
}

// A particle, ped-effect, use-point or sun-glint record, or null (one log line) when its values are
// not sane; data holds the kind's fixed length.
Model2dEffect* Model2dReadOtherKind(uint32_t kind, const float position[3], const uint8_t* data)
{
    const char* refused = nullptr;
    Model2dEffect* effect = nullptr;
    if (!Model2dPositionSane(position)) {
        refused = "position";
    } else if (kind == kModel2dEffectParticle) {
        float values[4];
        std::memcpy(values, data + 4, sizeof values);
        if (!Model2dValueSane(values[0]) || !Model2dValueSane(values[1]) || !Model2dValueSane(values[2]) ||
            !Model2dValueSane(values[3]) || values[3] < 0.0f) {
            refused = "direction or strength";
        } else {
            effect = Model2dNewEffect(position, kModel2dEffectParticle);
            std::memcpy(&effect->particleType, data, 4);
            std::memcpy(effect->direction, values, sizeof effect->direction);
            effect->strength = values[3];
        }
    } else if (kind == kModel2dEffectPed) {
        float direction[3];
        std::memcpy(direction, data, sizeof direction);
        if (data[12] > kModel2dMaxPedBehaviour) {
            refused = "ped behaviour";
        } else if (!Model2dValueSane(direction[0]) || !Model2dValueSane(direction[1]) || !Model2dValueSane(direction[2])) {
            refused = "direction";
        } else {
            effect = Model2dNewEffect(position, kModel2dEffectPed);
            std::memcpy(effect->direction, direction, sizeof effect->direction);
            effect->pedBehaviour = data[12];
            effect->pedProbability = data[13];
        }
    } else if (kind == kModel2dEffectUsePoint) {
        uint32_t type = 0;
        float direction[3];
        std::memcpy(&type, data, 4);
        std::memcpy(direction, data + 4, sizeof direction);
        // The full 32-bit value is compared before it is narrowed: 256 cast to uint8_t would
        // become 0 and pass for a known type.
        if (type > kModel2dMaxUsePointType) {
            refused = "use-point type";
        } else if (!Model2dValueSane(direction[0]) || !Model2dValueSane(direction[1]) || !Model2dValueSane(direction[2])) {
            refused = "direction";
        } else {
            effect = Model2dNewEffect(position, kModel2dEffectUsePoint);
            effect->usePointType = uint8_t(type);
            std::memcpy(effect->direction, direction, sizeof effect->direction);
        }
    } else {
        // Read passes only kinds 1 to 4, so what arrives here is a sun glint, which has nothing
        // beyond its position.
        effect = Model2dNewEffect(position, kModel2dEffectSunGlint);
    }
    if (refused)
        DebugLog("[Debug]: Model2dEffect: an effect of kind %u with a bad %s is skipped\n", kind, refused);
    return effect;
}

// Bytes skipped for each kind other than lights, whatever size the header states;
// -1: a kind this game does not know.
int32_t SkipForKind(uint32_t kind)
{
    // Kind 5 has no entry and yields -1, like anything above 10. Kind 0 would too, but Read
    // handles lights before it asks.
    switch (kind) {
    case 1: return kModel2dParticleBytes;
    case 2: return kModel2dPedBytes;
    case 3: return kModel2dUsePointBytes;
    case 4: return 0;
    case 6: return 48;
    case 7: return 88;
    case 8: return 4;
    case 9: return 12;
    case 10: return 40;
    default: return -1;
    }
}

// Returns null when the stream runs short or the list cannot grow. Effects appended before that
// stay in the geometry's slot.
rw::Stream* Read(rw::Stream* stream, int32_t, void* geometry, int32_t offset, int32_t)
{
    uint32_t count = 0;
    if (!stream->readU32(&count))
        return nullptr;
    if (count == 0)
        return stream;
    // A second chunk replaces the first list.
    Destruct(geometry, offset, 0);
    auto* list = new Model2dEffectList{nullptr, nullptr, nullptr};
    // The list is attached before the first record is read, so an early return leaves a partial
    // list for Destruct to free instead of leaking it.
    ListOf(geometry, offset) = list;
    // The count is untrusted: the stream ends at the chunk's end, so a count beyond the
    // data fails on the first missing header.
    for (uint32_t i = 0; i < count; ++i) {
        float position[3];
        uint32_t kind = 0, size = 0;
        if (!stream->readExact(position, sizeof position) || !stream->readU32(&kind) || !stream->readU32(&size))
            return nullptr;
        if (kind == 0) {
            if (size != kLightBytes && size != kLightBytesLong) {
                AssertFailed("0", "src/rw/Model2dEffect", 120, "Model2dEffectStreamRead");
                continue;
            }
            // Sized for the longer form; a 76-byte record leaves the last 4 bytes unset, and
            // ReadLight does not look at them.
            uint8_t data[kLightBytesLong];
            if (!stream->readExact(data, size))
                return nullptr;
            Model2dEffect* effect = ReadLight(position, data);
            if (!Append(list, effect)) {
                delete effect;
                return nullptr;
            }
            continue;
        }
        const int32_t skip = SkipForKind(kind);
        if (skip < 0) {
            AssertFailed("0", "src/rw/Model2dEffect", 150, "Model2dEffectStreamRead");
            continue;
        }
        if (kind == kModel2dEffectParticle || kind == kModel2dEffectPed || kind == kModel2dEffectUsePoint ||
            kind == kModel2dEffectSunGlint) {
            // The use point's 56 bytes are the longest of the four kinds, so this buffer holds any
            // of them. A sun glint has length 0 and reads nothing.
            uint8_t data[kModel2dUsePointBytes] = {};
            if (skip > 0 && !stream->readExact(data, uint32_t(skip)))
                return nullptr;
            Model2dEffect* effect = Model2dReadOtherKind(kind, position, data);
            // A null effect means refused values, not a failed read: its bytes are already
            // consumed, so the loop can go on with the next header.
            if (effect && !Append(list, effect)) {
                delete effect;
                return nullptr;
            }
            continue;
        }
        if (skip > 0 && !stream->seek(skip))
            return nullptr;
    }
    return stream;
}

// No write callback is registered for this extension, so there is no chunk length to report.
int32_t GetSize(const void*, int32_t, int32_t) { return -1; }

}  // namespace

bool Model2dEffect_PluginAttach()
{
    const int32_t offset = rw::registerPlugin(rw::PLUGINKIND_GEOMETRY, sizeof(Model2dEffectList*), kModel2dEffectPluginId,
                                 Construct, Destruct, Copy);
    // A refused second registration keeps the first one's offset.
    if (offset < 0)
        return false;
    gOffset = offset;
    return rw::registerPluginStream(rw::PLUGINKIND_GEOMETRY, kModel2dEffectPluginId, Read, nullptr, GetSize) >= 0;
}

Model2dEffectList* RpGeometryGet2dFx(const rw::Geometry* geometry)
{
    // The stored offset is used only while the engine still reports the same one for this plugin;
    // a stale offset would point at memory that is not this slot.
    if (gOffset < 0 || !geometry || rw::getPluginOffset(rw::PLUGINKIND_GEOMETRY, kModel2dEffectPluginId) != gOffset)
        return nullptr;
    return *static_cast<Model2dEffectList* const*>(rw::pluginData(geometry, gOffset));
}
