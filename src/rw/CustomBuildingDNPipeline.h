#pragma once
// Buildings lit for day and night: the per-vertex night colours every building
// geometry may carry (extension 0x253F2F9), with the day colours kept beside them.
// The pipeline that blends the two by the balance comes with the custom pipelines.

#include <cstdint>

namespace rw {
struct Geometry;
struct RGBA;
}  // namespace rw

enum : uint32_t { kExtraVertColourPluginId = 0x253F2F9 };

struct ExtraVertColourData {
    rw::RGBA* nightColours;  // one a vertex, or null
    rw::RGBA* dayColours;    // the prelit colours as read, or null
    float balance;           // 1.0 once read
};

bool ExtraVertColour_PluginAttach();
// The geometry's record; null while the extension is not registered.
ExtraVertColourData* ExtraVertColour_Get(rw::Geometry* geometry);
