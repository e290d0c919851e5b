#include "src/rw/Model2dEffect.h"

#include <cstdlib>
#include <cstring>

#include "platform/rw/Geometry.h"
#include "platform/rw/Plugins.h"
#include "platform/rw/Stream.h"
#include "src/core/DebugLog.h"
#include "src/fakerw/fake.h"

namespace {

int32_t gOffset = -1;

// The light record as stored: colour, four floats, four mode bytes, flags, two names.
enum { kLightNameSize = 24, kLightBytes = 76, kLightBytesLong = 80 };

Model2dEffectList*& ListOf(void* geometry, int32_t offset)
{
    return *static_cast<Model2dEffectList**>(rw::pluginData(geometry, offset));
}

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

bool Append(Model2dEffectList* list, Model2dEffect* effect)
{
    if (list->end == list->capacity) {
        const size_t count = size_t(list->end - list->begin);
        const size_t capacity = count ? count * 2 : 4;
        auto* grown = static_cast<Model2dEffect**>(realloc(list->begin, capacity * sizeof(Model2dEffect*)));
        if (!grown)
            return false;
        list->begin = grown;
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
    ListOf(geometry, offset) = nullptr;
    return geometry;
}

void* Copy(void* dst, const void*, int32_t, int32_t) { return dst; }

rw::Texture* ReadTexture(const uint8_t* name)
{
    char text[kLightNameSize + 1];
    std::memcpy(text, name, kLightNameSize);
    text[kLightNameSize] = '\0';
    return text[0] ? RwTextureRead(text, "") : nullptr;
}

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

// Bytes skipped for each kind other than lights, whatever size the header states;
// -1: a kind this game does not know.
int32_t SkipForKind(uint32_t kind)
{
    switch (kind) {
    case 1: return 24;
    case 3: return 56;
    case 4: return 0;
    case 6: return 48;
    case 7: return 88;
    case 8: return 4;
    case 9: return 12;
    case 10: return 40;
    default: return -1;
    }
}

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
        if (skip > 0 && !stream->seek(skip))
            return nullptr;
    }
    return stream;
}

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
    if (gOffset < 0 || !geometry || rw::getPluginOffset(rw::PLUGINKIND_GEOMETRY, kModel2dEffectPluginId) != gOffset)
        return nullptr;
    return *static_cast<Model2dEffectList* const*>(rw::pluginData(geometry, gOffset));
}
