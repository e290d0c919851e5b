// The clouds' drift.
#include "src/renderer/Clouds.h"

#include <cmath>

#include "src/camera/Camera.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/renderer/Weather.h"
#include "src/rw/TxdStore.h"

namespace {

// The order fixes which index of ms_textures each texture gets.
const char* const kCloudTextureNames[CClouds::kTextureCount] = {"cloud1", "cloud2", "cloud3", "cloudhilit",
                                                                 "cloudmasked"};

}  // namespace

void CClouds::Initialise()
{
    // Releases the textures of an earlier call, so calling this again does not leak them.
    Shutdown();
    RwTexDictionary* previous = RwTexDictionaryGetCurrent();
    const int32_t slot = CTxdStore::FindSlotByName("particle");
    if (slot >= 0)
        CTxdStore::MakeCurrent(slot);
    for (int32_t i = 0; i < kTextureCount; ++i)
        ms_textures[i] = RwTextureRead(kCloudTextureNames[i], nullptr);
    // The dictionary is switched only for the reads above; later reads must find the caller's
    // again.
    RwTexDictionarySetCurrent(previous);
    ms_driftAngle = 0.0f;
    ms_driftOffset = 0;
}

void CClouds::Shutdown()
{
    for (rw::Texture*& texture : ms_textures) {
        if (texture)
            RwTextureDestroy(texture);
        texture = nullptr;
    }
}

void CClouds::UpdateWith(float wind, float heading, float timeStep)
{
    const float frames = timeStep / 1.6666666f;
    // The angle stands still at a heading of 0.85, where the sine is zero, and turns opposite ways
    // on either side of it.
    ms_driftAngle += wind * std::sin(heading - 0.85f) * 0.001f * frames;
    // With no wind, a time step of 1.6666666 is one frame and adds 0.3 * 60 = 18; a wind of 1
    // makes it about 68.
    const float offset = static_cast<float>(ms_driftOffset) + (wind * timeStep * 0.5f + frames * 0.3f) * 60.0f;
    // Wraps like the counter it is; a negative wind never drives it below zero.
    ms_driftOffset = offset > 0.0f ? static_cast<uint32_t>(std::fmod(offset, 4294967296.0f)) : 0u;
}

void CClouds::Update() { UpdateWith(CWeather::Wind, gCamera.orientation, CTimer::GetTimeStep()); }
