#pragma once
// Shadows on the ground: textured horizontal rectangles under vehicles, peds, lamps and
// light pools, laid onto the collision triangles of the buildings beneath them.
// Three fixed stores: per-frame records (48, emptied by RenderStoredShadows), static slots
// (48, projected once into polygons from a pool of 380 and refreshed by their producer
// every frame) and permanent marks (48, fading over their last quarter). A full store
// drops the request. Shadows.cpp holds the stores and producers, ShadowProjection.cpp the
// projection and the two render passes. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

namespace rw {
struct Texture;
}
class CEntity;
class CPed;
class CVehicle;

enum class ShadowBlend : uint8_t {
    Darken = 1,        // source alpha / inverse source alpha
    Add = 2,           // one / one: light pools
    InvertColour = 3,  // zero / inverse source colour
};

struct CStoredShadow {
    CVector position;
    float frontX, frontY, sideX, sideY;
    float zDistance;
    float textureScale;
    rw::Texture* texture;
    int16_t intensity;
    uint8_t blend;
    uint8_t red, green, blue;
    uint8_t flags;  // bit 0 caller's, bit 1 drawn this frame, bit 2 the local player's
};

struct CShadowPoly {
    CVector vertices[7];
    CShadowPoly* next;
    int16_t count;  // 3..7
    uint8_t u[7], v[7];  // texture coordinates x 200
};

struct CStaticShadow {
    uint32_t id;
    CShadowPoly* polygons;  // null: the slot is free
    uint32_t time;          // ms of the last store or refresh
    CVector position;
    float frontX, frontY, sideX, sideY;
    float zDistance;
    float textureScale;
    rw::Texture* texture;
    int16_t intensity;
    uint8_t blend, red, green, blue;
    uint8_t refreshed;
    uint8_t drawn;
    uint8_t temporary;  // survives 5000 ms without a refresh
};

struct CPermanentShadow {
    CVector position;
    float frontX, frontY, sideX, sideY;
    float zDistance;
    uint32_t creationTime;
    uint32_t lifetime;
    rw::Texture* texture;
    int16_t intensity;
    uint8_t blend;  // 0: free
    uint8_t red, green, blue;
};

class CShadows
{
public:
    enum : int32_t {
        kStoredCapacity = 48,
        kStaticCapacity = 48,
        kPermanentCapacity = 48,
        kPolyCapacity = 380,
        kSunSlots = 16,
    };
    enum TextureIndex : int32_t {
        kCar, kPed, kHeli, kBike, kRcBaron, kExplosion, kHeadlight, kHeadlight1, kBloodPool,
        kReflection, kWalkDont, kWinCrack, kLamp, kTextureCount
    };

    // With "particle" current: the thirteen textures, the fan indices, empty stores and the
    // polygon pool chained into its free list.
    static void Initialise();
    // Releases the textures and empties the stores.
    static void Shutdown();
    static rw::Texture* GetTexture(int32_t index);
    // The texture of a name of the set, or null.
    static rw::Texture* FindTexture(const char* name);

    static void StoreShadowForFrame(uint8_t blend, rw::Texture* texture, const CVector& position, int16_t intensity,
                                    uint8_t red, uint8_t green, uint8_t blue, uint8_t extraFlags, float frontX,
                                    float frontY, float sideX, float sideY, float zDistance, float textureScale,
                                    bool isPlayers);
    static bool StoreStaticShadow(uint32_t id, uint8_t blend, rw::Texture* texture, const CVector& position,
                                  float frontX, float frontY, float sideX, float sideY, int16_t intensity,
                                  uint8_t red, uint8_t green, uint8_t blue, float zDistance, float textureScale,
                                  float drawDistance, float tolerance, bool temporary);
    static void AddPermanentShadow(uint8_t blend, rw::Texture* texture, const CVector& position, float frontX,
                                   float frontY, float sideX, float sideY, int16_t intensity, uint8_t red,
                                   uint8_t green, uint8_t blue, float zDistance, uint32_t lifetime);

    // Producers. Kinds: 0 car, 1 bike (with its lean in radians), 2 helicopter, 3 boat,
    // 4 the model 464.
    static void StoreShadowForVehicle(CVehicle* vehicle, int32_t kind, float bikeLean = 0.0f);
    static void StoreVehicleLightShadow(CVehicle* vehicle, rw::Texture* texture, const CVector& position,
                                        uint8_t red, uint8_t green, uint8_t blue, float frontX, float frontY,
                                        float sideX, float sideY, float behindMargin);
    static void StoreShadowForPed(CPed* ped, float offsetX, float offsetY, float frontX, float frontY, float sideX,
                                  float sideY);
    // The ped's pre-render call: the current sun slot's vectors.
    static void StoreSunShadowForPed(CPed* ped);
    static void StoreLampShadow(CEntity* entity, int32_t effect, float localX, float localY, float heightOffset,
                                float length, float widthScale);
    static void StoreLightShadowsForPlayerVehicle();
    static void CalcSunShadowVectors(float* frontX, float* frontY, float* sideX, float* sideY, float* offsetX,
                                     float* offsetY, float sunX, float sunY);
    // The time cycle's sink: the vectors of the sun slot just advanced.
    static void SetSunShadowVectors(int32_t sunSlot, float sunX, float sunY);

    static void UpdateStaticShadows();
    static void UpdatePermanentShadows();
    static void RemoveAllPermanentShadows();

    // Projection and drawing (ShadowProjection.cpp).
    static void ProjectShadowOntoEntity(CEntity* building, const CVector& position, int16_t intensity, uint8_t red,
                                        uint8_t green, uint8_t blue, CShadowPoly** polygons, float frontX,
                                        float frontY, float sideX, float sideY, float zDistance, float textureScale);
    static void BuildStaticShadowPolygons(int32_t slot);
    static void RenderStaticShadows();
    static void RenderStoredShadows();

    // Polygons left in the pool's free list.
    static int32_t FreePolygonCount();

    inline static CStoredShadow ms_stored[kStoredCapacity] = {};
    inline static int16_t ms_storedCount = 0;
    inline static CStaticShadow ms_static[kStaticCapacity] = {};
    inline static CPermanentShadow ms_permanent[kPermanentCapacity] = {};
    inline static CShadowPoly ms_polygons[kPolyCapacity] = {};
    inline static CShadowPoly* ms_freePolygons = nullptr;
    inline static int16_t ms_fanIndices[24] = {};
    inline static float ms_sunFrontX[kSunSlots] = {}, ms_sunFrontY[kSunSlots] = {};
    inline static float ms_sunSideX[kSunSlots] = {}, ms_sunSideY[kSunSlots] = {};
    inline static float ms_sunOffsetX[kSunSlots] = {}, ms_sunOffsetY[kSunSlots] = {};
    inline static bool ms_countPolysDebug = false;  // the debug menu's "Count polys in shadow"

private:
    static void FreeSlotPolygons(CStaticShadow& slot);
};
