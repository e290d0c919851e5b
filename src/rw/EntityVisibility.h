#pragma once
// Entity visibility: whether and how each atomic and clump of the world is drawn this
// frame. Distance limits grow with the camera's distance multipliers, vehicle parts
// turned away from the camera are hidden, models coming into view fade in, and
// transparent parts and fading entities are drawn after the opaque scene from lists
// sorted by distance. The data lives in three engine extensions (atomic, frame, clump);
// the model infos install the render callbacks on their atomics, the world renderer sets
// the camera, fills and drains the lists and asks the clump visibility callbacks.
// Distances named "squared" are squared world units. mainThread only.

#include "src/fakerw/fake.h"

class CEntity;
class CBaseModelInfo;

enum : uint32_t {
    kVisibilityAtomicPluginId = 0x253F200,
    kVisibilityClumpPluginId = 0x253F201,
    kVisibilityFramePluginId = 0x253F202,
};

// Atomic flag bits (set by the vehicle model infos).
enum : uint32_t {
    VISIBILITY_SIDE_REVERSED = 0x04,    // facing on the first matrix row, negated
    VISIBILITY_SIDE = 0x08,             // facing on the first matrix row
    VISIBILITY_FRONT = 0x10,            // facing on the second matrix row
    VISIBILITY_REAR = 0x20,             // facing on the second matrix row, negated
    VISIBILITY_DRAW_ALPHA = 0x40,       // alpha key from distance only; boat parts queue
    VISIBILITY_HIDE_FACING_AWAY = 0x100,
    VISIBILITY_SECOND_REVERSED = 0x200, // second term from the second row, negated
    VISIBILITY_SECOND = 0x400,          // second term from the second row
    VISIBILITY_NO_FACING_TEST = 0x800,
};

// Registers the three extensions; false when the engine refuses one.
bool EntityVisibility_PluginAttach();

// ---- Extension data -------------------------------------------------------------------
// Each does nothing (getters answer 0, null or 255) while the extensions are not
// registered or the object is null.

void StoreAtomicModelInfo(RpAtomic* atomic, CBaseModelInfo* modelInfo);
CBaseModelInfo* EntityVisibility_GetAtomicModelInfo(const RpAtomic* atomic);
void EntityVisibility_SetAtomicFlag(RpAtomic* atomic, uint32_t bits);
void EntityVisibility_ClearAtomicFlag(RpAtomic* atomic, uint32_t bits);
uint32_t EntityVisibility_GetAtomicFlags(const RpAtomic* atomic);
void EntityVisibility_SetFrameHierarchyId(RwFrame* frame, int32_t id);
int32_t EntityVisibility_GetFrameHierarchyId(const RwFrame* frame);  // 0 when none
// The clump's alpha, 0 (hidden) to 255 (opaque); values outside are clamped.
void EntityVisibility_SetClumpAlpha(RpClump* clump, int32_t alpha);
int32_t EntityVisibility_GetClumpAlpha(const RpClump* clump);
// Null installs AtomicDefaultRenderCallBack.
void EntityVisibility_SetAtomicRenderCallback(RpAtomic* atomic, RpAtomicCallBackRender callback);

// Stores the model info on the clump's root frame and picks the clump's visibility
// callback: vehicles of classes 2, 3 and 4 the frustum test, other vehicles the vehicle
// test, kind 2 the draw-distance test; other kinds keep theirs.
void EntityVisibility_SetClumpModelInfo(RpClump* clump, CBaseModelInfo* modelInfo);
CBaseModelInfo* EntityVisibility_GetClumpModelInfo(const RpClump* clump);

// ---- Camera and vehicle values ----------------------------------------------------------

// The squared distance limits of the current camera.
struct VisibilityDistances {
    float cullStart;  // facing test from here; 1000000 in camera modes 1 and 37
    float nearDist;   // (25 + 15 L)^2
    float step20;     // (25 + 20 L)^2
    float step30;     // (25 + 30 L)^2
    float step40;     // (25 + 40 L)^2
    float ped;        // (25 + 30 G)^2
    float farPed;     // (25 + 40 G)^2
};

// Once per camera render: the camera, its position and the distance limits. A null
// camera changes nothing.
void EntityVisibility_SetCamera(RwCamera* camera);
RwCamera* EntityVisibility_GetCamera();
const VisibilityDistances& EntityVisibility_GetDistances();
// Before a vehicle clump is drawn: its squared distance from the camera and the camera's
// elevation above it (radians). Anything but a clump is ignored.
void EntityVisibility_SetupVehicleVariables(RpClump* clump);
float EntityVisibility_GetVehicleDistanceSquared();
float EntityVisibility_GetVehicleAngle();
float EntityVisibility_GetDistanceSquaredFromCamera(const RwV3d* point);

// ---- Render callbacks (installed by the model infos) --------------------------------------

RpAtomic* EntityVisibility_VehiclePartCB(RpAtomic* atomic);
RpAtomic* EntityVisibility_AddedPartCB(RpAtomic* atomic);
RpAtomic* EntityVisibility_VehicleAlphaPartCB(RpAtomic* atomic);
RpAtomic* EntityVisibility_BigVehiclePartCB(RpAtomic* atomic);
RpAtomic* EntityVisibility_BigVehicleAlphaPartCB(RpAtomic* atomic);
RpAtomic* EntityVisibility_BigVehicleLowPartCB(RpAtomic* atomic);
RpAtomic* EntityVisibility_BigVehicleLowAlphaPartCB(RpAtomic* atomic);
RpAtomic* EntityVisibility_BigVehicleFarPartCB(RpAtomic* atomic);
RpAtomic* EntityVisibility_BoatPartCB(RpAtomic* atomic);
RpAtomic* EntityVisibility_BoatAlphaPartCB(RpAtomic* atomic);
RpAtomic* EntityVisibility_FarPartCB(RpAtomic* atomic);
RpAtomic* EntityVisibility_FarPartCB2(RpAtomic* atomic);
RpAtomic* EntityVisibility_MainRotorCB(RpAtomic* atomic);
RpAtomic* EntityVisibility_TailRotorCB(RpAtomic* atomic);
RpAtomic* EntityVisibility_WeaponCB(RpAtomic* atomic);
RpAtomic* EntityVisibility_PedCB(RpAtomic* atomic);
RpAtomic* EntityVisibility_PlayerTextureCB(RpAtomic* atomic);

// The names the vehicle model infos and car parts hand the callbacks under.
inline constexpr RpAtomicCallBackRender VehicleRender_HiDetail = EntityVisibility_VehiclePartCB;
inline constexpr RpAtomicCallBackRender VehicleRender_HiDetailAlpha = EntityVisibility_VehicleAlphaPartCB;
inline constexpr RpAtomicCallBackRender VehicleRender_VeryLoDetail = EntityVisibility_FarPartCB;
inline constexpr RpAtomicCallBackRender PlaneRender_HiDetail = EntityVisibility_BigVehiclePartCB;
inline constexpr RpAtomicCallBackRender PlaneRender_HiDetailAlpha = EntityVisibility_BigVehicleAlphaPartCB;
inline constexpr RpAtomicCallBackRender PlaneRender_LoDetail = EntityVisibility_BigVehicleLowPartCB;
inline constexpr RpAtomicCallBackRender PlaneRender_LoDetailAlpha = EntityVisibility_BigVehicleLowAlphaPartCB;
inline constexpr RpAtomicCallBackRender PlaneRender_VeryLoDetail = EntityVisibility_BigVehicleFarPartCB;
inline constexpr RpAtomicCallBackRender BoatRender_Hi = EntityVisibility_BoatPartCB;
inline constexpr RpAtomicCallBackRender BoatRender_HiAlpha = EntityVisibility_BoatAlphaPartCB;
inline constexpr RpAtomicCallBackRender BoatRender_VeryLoDetail = EntityVisibility_FarPartCB2;
inline constexpr RpAtomicCallBackRender HeliRender_TopRotor = EntityVisibility_MainRotorCB;
inline constexpr RpAtomicCallBackRender HeliRender_RearRotor = EntityVisibility_TailRotorCB;
// Wheels and added parts are detail parts.
inline constexpr RpAtomicCallBackRender WheelRender = EntityVisibility_AddedPartCB;

// Around one vehicle's draw: Begin empties the vehicle's deferred list, and the parts its
// callbacks queue for the alpha pass go there instead of the shared alpha list; Render
// draws them in key order (while the vehicle's own look is still on its materials) and
// ends the vehicle's draw. Nesting is not supported.
void EntityVisibility_BeginVehicleDeferredAtomics();
void EntityVisibility_RenderVehicleDeferredAtomics();

// ---- Clump visibility callbacks (true when visible) -----------------------------------------

typedef bool (*ClumpVisibilityCallBack)(RpClump* clump);
bool EntityVisibility_DefaultClumpVisibilityCB(RpClump* clump);
bool EntityVisibility_FrustumVisibilityCB(RpClump* clump);
bool EntityVisibility_VehicleVisibilityCB(RpClump* clump);
bool EntityVisibility_ClumpVisibilityByDrawDistanceCB(RpClump* clump);
ClumpVisibilityCallBack EntityVisibility_GetClumpVisibilityCB(const RpClump* clump);
// Asks the clump's own callback; true for a null clump's absence of one.
bool EntityVisibility_IsClumpVisible(RpClump* clump);

// ---- Sorted lists ---------------------------------------------------------------------------

// Creates the four lists (alpha atomics 100, boat alpha parts 20, fading entities 600,
// underwater fading entities 30); Shutdown frees them. Without them every insertion
// fails, so parts are drawn at once and entities are refused.
void EntityVisibility_Initialise();
void EntityVisibility_Shutdown();

// Each frame before filling: the alpha atomic list; the boat, fading and underwater lists.
void EntityVisibility_InitAlphaAtomicList();
void EntityVisibility_InitAlphaEntityLists();

// Queues an entity at its camera distance: flag 0x2000 of its second word into the
// underwater list while it has room, else into the fading list. True when queued or
// when the entity has no engine object; false when the list is full.
bool AddToAlphaSortedList(CEntity* entity, float distance);

struct VisibilitySortedList;
VisibilitySortedList* EntityVisibility_GetAlphaAtomicList();
VisibilitySortedList* EntityVisibility_GetBoatAlphaList();
VisibilitySortedList* EntityVisibility_GetFadingEntityList();
VisibilitySortedList* EntityVisibility_GetUnderwaterEntityList();
// Items (atomics or entities) and keys in draw order, at most max of them (either
// array may be null); returns how many there are, up to max.
int32_t EntityVisibility_ListItems(const VisibilitySortedList* list, void** items, float* keys, int32_t max);

// Draws the queued alpha atomics nearest key first (equal keys: the last queued first);
// the list stays filled until the next init.
void EntityVisibility_RenderAlphaAtomics();
// The same for the boat alpha parts.
void EntityVisibility_RenderBoatAlphaAtomics();
void EntityVisibility_RenderFadingEntities(VisibilitySortedList* list);
void EntityVisibility_RenderFadingUnderwaterEntities();
// Draws the atomic's model at its level of detail for distance - 20, faded by how far
// that lies inside the largest LOD distance and by the model's own fade-in alpha.
void EntityVisibility_RenderFadingAtomic(RpAtomic* atomic, float distance);
