#pragma once
// Light glows (coronas) with their flares and light trails. 56 slots keyed by an id the
// owner chooses; the owner registers its corona again every frame it wants it lit and the
// corona fades in and out by itself. A new id finds no free slot when all 56 are in use
// and is dropped (the table never grows). mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

namespace rw {
struct Texture;
}
class CEntity;

struct CCoronaTrailPoint {
    int16_t x, y;
    uint8_t red, green, blue;
    bool valid;
};

struct CRegisteredCorona {
    CEntity* entity;  // set: position is an offset in the entity's frame
    CVector position;
    // Where an attached corona was when its entity last registered it: a corona whose
    // owner stopped registering (it may be gone) fades out there, never reading the entity.
    CVector lastWorldPosition;
    uint32_t id;      // 0: free
    uint32_t lastVisibilityTest;
    rw::Texture* texture;
    float size;
    float heading;
    float drawDistance;
    float depthBias;
    uint8_t red, green, blue;
    uint8_t targetIntensity;
    uint8_t intensity;
    bool registered;
    int8_t flareType;
    uint8_t reflectionType;
    uint8_t flags;
    CCoronaTrailPoint trail[6];  // newest first
};

class CCoronas
{
public:
    enum : int32_t { kCapacity = 56, kTextureCount = 9 };
    enum : uint8_t {
        kLineOfSight = 0x1,
        kOffScreen = 0x2,
        kNew = 0x4,
        kTrail = 0x8,
        kTrailSightClear = 0x10,
        kNearFade = 0x20,
    };

    // With "particle" current, reads each texture not read yet; frees every slot.
    static void Initialise();
    static void Shutdown();
    static rw::Texture* GetTexture(int32_t index);

    static void RegisterCorona(uint32_t id, uint8_t red, uint8_t green, uint8_t blue, uint8_t intensity,
                               const CVector& position, float size, float drawDistance, rw::Texture* texture,
                               int8_t flareType, float heading, float depthBias, uint8_t reflectionType,
                               bool lineOfSight, bool trail, bool nearFade);
    static void RegisterCoronaByIndex(uint32_t id, uint8_t red, uint8_t green, uint8_t blue, uint8_t intensity,
                                      const CVector& position, float size, float drawDistance, int32_t textureIndex,
                                      int8_t flareType, float heading, float depthBias, uint8_t reflectionType,
                                      bool lineOfSight, bool trail, bool nearFade);
    static void RegisterCoronaOnEntity(uint32_t id, CEntity* entity, uint8_t red, uint8_t green, uint8_t blue,
                                       uint8_t intensity, const CVector& offset, int32_t textureIndex, float size,
                                       float drawDistance, float heading, float depthBias, int8_t flareType,
                                       uint8_t reflectionType, bool lineOfSight, bool trail, bool nearFade);
    static void UpdateCoronaPosition(uint32_t id, const CVector& position, float drawDistance, float heading);

    static void Update();
    static void Render();

    // A slot's world position: through its entity while attached and registered this frame.
    static CVector WorldPosition(const CRegisteredCorona& corona);
    static int32_t CountUsed();

    inline static CRegisteredCorona ms_slots[kCapacity] = {};
    inline static float SceneLightScale = 1.0f;
    inline static int32_t ms_cameraCutCountdown = 0;
    inline static int32_t ms_lastLookState = 0;
};
