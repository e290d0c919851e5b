// Entity visibility.
//  1. The neighbours' default answers (VisibilityServices)
//  2. Extensions: registration and access
//  3. Camera and vehicle values
//  4. Sorted lists
//  5. Drawing helpers: clump alpha, the facing test
//  6. Atomic render callbacks
//  7. Clump visibility callbacks
//  8. Fading atomics and the fading-entity lists

#include "src/rw/EntityVisibility.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/rw/Clump.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/rw/Lights.h"
#include "src/rw/VisibilityServices.h"
#include "streaming/ColModel.h"

// ---- 1. The neighbours' default answers ----

int32_t VisibilityServices::CameraActiveMode() { return gCamera.ActiveMode(); }
float VisibilityServices::CameraLodMultiplier() { return gCamera.lodMultiplier; }
float VisibilityServices::CameraPedMultiplier() { return 1.0f; }
// While this answers null, AddToAlphaSortedList queues nothing and the fading pass skips every
// entity.
rw::Object* VisibilityServices::EntityRwObject(CEntity*) { return nullptr; }
int32_t VisibilityServices::EntityKind(CEntity*) { return 0; }
uint32_t VisibilityServices::EntitySecondFlags(CEntity*) { return 0; }
void VisibilityServices::SetEntitySecondFlags(CEntity*, uint32_t) {}
int32_t VisibilityServices::EntityModelIndex(CEntity*) { return -1; }
void VisibilityServices::RenderEntity(CEntity*) {}
bool VisibilityServices::SkipVehiclesAndPeds() { return false; }
int32_t VisibilityServices::VehicleClass(CBaseModelInfo*) { return -1; }
// With a limit of zero, the draw-distance callback hides a clump unless the camera stands exactly
// on it.
float VisibilityServices::VisibilityDistance(CBaseModelInfo*) { return 0.0f; }
rw::Texture* VisibilityServices::PlayerSkinTexture() { return nullptr; }

namespace {

VisibilityServices gVisibilityDefaultServices;
// Starts at the defaults, and the setter swaps null for them, so callers use the reference without
// a check.
VisibilityServices* gVisibilityServices = &gVisibilityDefaultServices;
GAME_HOOK_OBJECT("VisibilityServices", VisibilityServices, gVisibilityServices, &gVisibilityDefaultServices,
                 CameraActiveMode, CameraLodMultiplier, CameraPedMultiplier, EntityRwObject, EntityKind,
                 EntitySecondFlags, SetEntitySecondFlags, EntityModelIndex, RenderEntity, SkipVehiclesAndPeds,
                 VehicleClass, VisibilityDistance, PlayerSkinTexture);

}  // namespace

// The object is held by pointer and not owned, so it must live for as long as it is set. Null puts
// the defaults back.
void VisibilityServices_Set(VisibilityServices* services)
{
    gVisibilityServices = services ? services : &gVisibilityDefaultServices;
}

VisibilityServices& VisibilityServices_Get() { return *gVisibilityServices; }

// ---- 2. Extensions ----

namespace {

// The model info and the flag word have a field each: simple-model instances get flag
// bits while carrying their model info, so one shared slot would corrupt the pointer.
struct AtomicVisibility {
    CBaseModelInfo* modelInfo;
    uint32_t flags;
};

// Likewise a clump's root frame may carry a hierarchy id besides the model info.
struct FrameVisibility {
    CBaseModelInfo* modelInfo;
    int32_t hierarchyId;
};

// The callback answers IsClumpVisible; the alpha, 0 to 255, is the fade that the part callbacks
// apply when they draw.
struct ClumpVisibility {
    ClumpVisibilityCallBack visibilityCB;
    int32_t alpha;
};

// While an offset is -1, VisRegistered says no and the accessors below give null.
int32_t gVisAtomicOffset = -1;
int32_t gVisFrameOffset = -1;
int32_t gVisClumpOffset = -1;

void* VisAtomicConstruct(void* object, int32_t offset, int32_t)
{
    *static_cast<AtomicVisibility*>(rw::pluginData(object, offset)) = {nullptr, 0};
    return object;
}

void* VisFrameConstruct(void* object, int32_t offset, int32_t)
{
    *static_cast<FrameVisibility*>(rw::pluginData(object, offset)) = {nullptr, 0};
    return object;
}

// A new clump counts as visible and opaque until SetClumpModelInfo picks a stricter test or an
// alpha is set.
void* VisClumpConstruct(void* object, int32_t offset, int32_t)
{
    *static_cast<ClumpVisibility*>(rw::pluginData(object, offset)) = {EntityVisibility_DefaultClumpVisibilityCB,
                                                                       255};
    return object;
}

// A clone shares the source's model info pointer. The records own nothing, which is why they are
// registered without a destructor.
template <typename T>
void* VisCopy(void* dst, const void* src, int32_t offset, int32_t)
{
    *static_cast<T*>(rw::pluginData(dst, offset)) = *static_cast<const T*>(rw::pluginData(src, offset));
    return dst;
}

// The engine forgets registrations when it terminates; a stale offset is never used.
bool VisRegistered(rw::PluginKind kind, uint32_t id, int32_t offset)
{
    return offset >= 0 && rw::getPluginOffset(kind, id) == offset;
}

// The setters and getters for atomics go through here. On null a setter does nothing and a getter
// answers with a default, so they can be called before registration.
AtomicVisibility* VisAtomic(const RpAtomic* atomic)
{
    if (!atomic || !VisRegistered(rw::PLUGINKIND_ATOMIC, kVisibilityAtomicPluginId, gVisAtomicOffset))
        return nullptr;
    return static_cast<AtomicVisibility*>(rw::pluginData(const_cast<RpAtomic*>(atomic), gVisAtomicOffset));
}

FrameVisibility* VisFrame(const RwFrame* frame)
{
    if (!frame || !VisRegistered(rw::PLUGINKIND_FRAME, kVisibilityFramePluginId, gVisFrameOffset))
        return nullptr;
    return static_cast<FrameVisibility*>(rw::pluginData(const_cast<RwFrame*>(frame), gVisFrameOffset));
}

ClumpVisibility* VisClump(const RpClump* clump)
{
    if (!clump || !VisRegistered(rw::PLUGINKIND_CLUMP, kVisibilityClumpPluginId, gVisClumpOffset))
        return nullptr;
    return static_cast<ClumpVisibility*>(rw::pluginData(const_cast<RpClump*>(clump), gVisClumpOffset));
}

}  // namespace

// Must run before the first atomic, clump or frame is created, because the engine lays out plugin
// space at creation. All three registrations are tried even if one fails, and true means that all
// three succeeded.
bool EntityVisibility_PluginAttach()
{
    const int32_t atomicOffset = RpAtomicRegisterPlugin(int32_t(sizeof(AtomicVisibility)), kVisibilityAtomicPluginId,
                                                        VisAtomicConstruct, nullptr, VisCopy<AtomicVisibility>);
    const int32_t clumpOffset = RpClumpRegisterPlugin(int32_t(sizeof(ClumpVisibility)), kVisibilityClumpPluginId,
                                                      VisClumpConstruct, nullptr, VisCopy<ClumpVisibility>);
    const int32_t frameOffset = RwFrameRegisterPlugin(int32_t(sizeof(FrameVisibility)), kVisibilityFramePluginId,
                                                      VisFrameConstruct, nullptr, VisCopy<FrameVisibility>);
    // A refused second registration keeps the first one's offset.
    if (atomicOffset >= 0)
        gVisAtomicOffset = atomicOffset;
    if (clumpOffset >= 0)
        gVisClumpOffset = clumpOffset;
    if (frameOffset >= 0)
        gVisFrameOffset = frameOffset;
    return atomicOffset >= 0 && clumpOffset >= 0 && frameOffset >= 0;
}

void StoreAtomicModelInfo(RpAtomic* atomic, CBaseModelInfo* modelInfo)
{
    if (AtomicVisibility* v = VisAtomic(atomic))
        v->modelInfo = modelInfo;
}

CBaseModelInfo* EntityVisibility_GetAtomicModelInfo(const RpAtomic* atomic)
{
    const AtomicVisibility* v = VisAtomic(atomic);
    return v ? v->modelInfo : nullptr;
}

// Bits add up: a new facing flag does not replace an older one. VisFacing looks at FRONT and REAR
// before the SIDE flags, so clear the old bits first when a part changes its direction.
void EntityVisibility_SetAtomicFlag(RpAtomic* atomic, uint32_t bits)
{
    if (AtomicVisibility* v = VisAtomic(atomic))
        v->flags |= bits;
}

void EntityVisibility_ClearAtomicFlag(RpAtomic* atomic, uint32_t bits)
{
    if (AtomicVisibility* v = VisAtomic(atomic))
        v->flags &= ~bits;
}

uint32_t EntityVisibility_GetAtomicFlags(const RpAtomic* atomic)
{
    const AtomicVisibility* v = VisAtomic(atomic);
    return v ? v->flags : 0;
}

void EntityVisibility_SetFrameHierarchyId(RwFrame* frame, int32_t id)
{
    if (FrameVisibility* v = VisFrame(frame))
        v->hierarchyId = id;
}

int32_t EntityVisibility_GetFrameHierarchyId(const RwFrame* frame)
{
    const FrameVisibility* v = VisFrame(frame);
    return v ? v->hierarchyId : 0;
}

// The alpha is later narrowed to a byte, so it must stay in range: -1 would wrap to 255 and show a
// vanished clump as opaque.
void EntityVisibility_SetClumpAlpha(RpClump* clump, int32_t alpha)
{
    if (ClumpVisibility* v = VisClump(clump))
        v->alpha = std::clamp(alpha, 0, 255);
}

// Without the extension the answer is 255, which the drawing helpers take as no fade at all.
int32_t EntityVisibility_GetClumpAlpha(const RpClump* clump)
{
    const ClumpVisibility* v = VisClump(clump);
    return v ? v->alpha : 255;
}

void EntityVisibility_SetAtomicRenderCallback(RpAtomic* atomic, RpAtomicCallBackRender callback)
{
    if (atomic)
        RpAtomicSetRenderCallBack(atomic, callback ? callback : AtomicDefaultRenderCallBack);
}

// The model info goes on the clump's root frame and the callback on the clump itself. If either
// record is missing, neither is changed.
void EntityVisibility_SetClumpModelInfo(RpClump* clump, CBaseModelInfo* modelInfo)
{
    FrameVisibility* frame = VisFrame(clump ? RpClumpGetFrame(clump) : nullptr);
    ClumpVisibility* v = VisClump(clump);
    if (!frame || !v)
        return;
    frame->modelInfo = modelInfo;
    // Clearing the model leaves the visibility callback as it was, and so does a model of a type
    // not handled below.
    if (!modelInfo)
        return;
    if (modelInfo->m_type == MITYPE_VEHICLE) {
        // Classes 2 to 4 are tested against the frustum alone. The other classes are also hidden
        // beyond step20, the distance at which the BigVehicleLow callbacks start to draw.
        const int32_t vehicleClass = VisibilityServices_Get().VehicleClass(modelInfo);
        v->visibilityCB = vehicleClass >= 2 && vehicleClass <= 4 ? EntityVisibility_FrustumVisibilityCB
                                                                 : EntityVisibility_VehicleVisibilityCB;
    } else if (modelInfo->m_type == 2) {
        v->visibilityCB = EntityVisibility_ClumpVisibilityByDrawDistanceCB;
    }
}

// Reads the root frame, so a clump given a different frame answers with that frame's model info.
CBaseModelInfo* EntityVisibility_GetClumpModelInfo(const RpClump* clump)
{
    const FrameVisibility* v = VisFrame(clump ? RpClumpGetFrame(clump) : nullptr);
    return v ? v->modelInfo : nullptr;
}

// ---- 3. Camera and vehicle values ----

namespace {

RwCamera* gVisCamera = nullptr;
RwV3d gVisCameraPos = {0.0f, 0.0f, 0.0f};
// Squared distances, all zero until SetCamera runs. Until then the near-part callbacks draw
// nothing, since no squared distance is below zero.
VisibilityDistances gVisDistances = {};
// This, the angle and the alpha describe one vehicle at a time. SetupVehicleVariables fills them
// and the vehicle part callbacks read them.
float gVisVehicleDistSq = 0.0f;
float gVisVehicleAngle = 0.0f;
// The fade of the vehicle being drawn (its clump alpha): every part it draws takes it.
int32_t gVisVehicleAlpha = 255;

constexpr float kVisBaseDistance = 25.0f;
constexpr float kVisFacingAngle = 0.2f;  // radians of camera elevation

float VisSquare(float v) { return v * v; }

RwV3d VisSub(const RwV3d& a, const RwV3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float VisDot(const RwV3d& a, const RwV3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// World position of a frame; the origin without one.
RwV3d VisFramePos(RwFrame* frame)
{
    if (!frame)
        return {0.0f, 0.0f, 0.0f};
    return *RwMatrixGetPos(RwFrameGetLTM(frame));
}

float VisDistSqFromCamera(const RwV3d& p) { return EntityVisibility_GetDistanceSquaredFromCamera(&p); }

}  // namespace

// Call this before SetupVehicleVariables and before any clump is tested or drawn: they measure
// from the position and limits stored here. A null camera leaves the earlier values standing.
void EntityVisibility_SetCamera(RwCamera* camera)
{
    if (!camera)
        return;
    gVisCamera = camera;
    // A copy: the distances of this camera's render are measured from where it stands now.
    gVisCameraPos = VisFramePos(RwCameraGetFrame(camera));
    VisibilityServices& services = VisibilityServices_Get();
    const float l = services.CameraLodMultiplier();
    const float g = services.CameraPedMultiplier();
    const int32_t mode = services.CameraActiveMode();
    // Limits are squared so that they compare with squared distances without a root. With a
    // multiplier of 1, nearDist is 40 * 40 = 1600, step20 is 2025, step30 is 3025 and step40 is
    // 4225.
    gVisDistances.nearDist = VisSquare(kVisBaseDistance + 15.0f * l);
    // In modes 1 and 37 the facing test starts only beyond 1000 units (1000 squared is 1000000).
    // In the other modes it starts at nearDist.
    gVisDistances.cullStart = (mode == 1 || mode == 37) ? 1000000.0f : gVisDistances.nearDist;
    gVisDistances.step20 = VisSquare(kVisBaseDistance + 20.0f * l);
    gVisDistances.step30 = VisSquare(kVisBaseDistance + 30.0f * l);
    gVisDistances.step40 = VisSquare(kVisBaseDistance + 40.0f * l);
    gVisDistances.ped = VisSquare(kVisBaseDistance + 30.0f * g);
    gVisDistances.farPed = VisSquare(kVisBaseDistance + 40.0f * g);
}

RwCamera* EntityVisibility_GetCamera() { return gVisCamera; }
const VisibilityDistances& EntityVisibility_GetDistances() { return gVisDistances; }

// Must run for each vehicle before its parts are drawn. Anything but a clump is ignored, and the
// values of the vehicle before it remain.
void EntityVisibility_SetupVehicleVariables(RpClump* clump)
{
    if (!clump || RwObjectGetType(clump) != rpCLUMP)
        return;
    const RwV3d d = VisSub(gVisCameraPos, VisFramePos(RpClumpGetFrame(clump)));
    gVisVehicleDistSq = VisDot(d, d);
    // The camera's elevation as seen from the vehicle, in radians: 10 units up and 50 away gives
    // about 0.197. It is negative when the camera is lower than the vehicle.
    gVisVehicleAngle = std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y));
    gVisVehicleAlpha = EntityVisibility_GetClumpAlpha(clump);
}

float EntityVisibility_GetVehicleDistanceSquared() { return gVisVehicleDistSq; }
float EntityVisibility_GetVehicleAngle() { return gVisVehicleAngle; }

// A null point answers 0, which a caller will take as being right at the camera.
float EntityVisibility_GetDistanceSquaredFromCamera(const RwV3d* point)
{
    if (!point)
        return 0.0f;
    const RwV3d d = VisSub(*point, gVisCameraPos);
    return VisDot(d, d);
}

// ---- 4. Sorted lists ----

// A doubly linked list of (item, key) nodes between two sentinels, kept in ascending
// key order, with its spare nodes on a free list.
struct VisibilitySortedList {
    struct Node {
        void* item;
        float key;
        Node* prev;
        Node* next;
    };
    // The sentinels are members, so the end nodes point into the list object itself. A copy would
    // link back to the original, hence the deleted copy operations.
    Node head;
    Node tail;
    Node* freeList;
    // Sized only by Init and Free. Growing it at any other time could move the nodes and leave
    // every link dangling.
    std::vector<Node> nodes;

    // No nodes exist yet, so the free list is empty and Insert refuses everything until Init gives
    // the list a capacity.
    VisibilitySortedList() { Clear(); }
    VisibilitySortedList(const VisibilitySortedList&) = delete;
    VisibilitySortedList& operator=(const VisibilitySortedList&) = delete;

    // Replaces the nodes, so anything queued is dropped. Clear must follow, because the fresh
    // nodes are not yet on the free list.
    void Init(int32_t capacity)
    {
        nodes.assign(size_t(capacity), Node{});
        Clear();
    }

    void Free()
    {
        nodes.clear();
        nodes.shrink_to_fit();
        Clear();
    }

    // Forgets the queued items without touching them and puts every node back on the free list.
    // The memory is kept, so this is cheap enough to repeat.
    void Clear()
    {
        head = {nullptr, 1.0e8f, nullptr, &tail};
        tail = {nullptr, 0.0f, &head, nullptr};
        freeList = nullptr;
        for (Node& node : nodes) {
            node.next = freeList;
            freeList = &node;
        }
    }

    // Before the first node whose key is not smaller, so equal keys run newest first.
    bool Insert(void* item, float key)
    {
        // Nothing is allocated here: an empty free list means the list is full, and the caller
        // decides what to do with the item.
        Node* node = freeList;
        if (!node)
            return false;
        freeList = node->next;
        Node* at = head.next;
        // The end is found by address, so the sentinels' own keys are not compared. With keys 10
        // and 30 in the list, 20 goes between them, and another 30 goes ahead of the first.
        while (at != &tail && at->key < key)
            at = at->next;
        node->item = item;
        node->key = key;
        node->next = at;
        node->prev = at->prev;
        at->prev->next = node;
        at->prev = node;
        return true;
    }
};

namespace {

// Capacities, fixed when Initialise runs. When a list is full, atomics are drawn at once instead,
// and an underwater entity is tried in the fading list.
enum {
    kVisAlphaAtomics = 100,
    kVisBoatAlphaAtomics = 20,
    kVisFadingEntities = 600,
    kVisUnderwaterEntities = 30,
    kVisVehicleDeferredAtomics = 40,
};

VisibilitySortedList gVisAlphaAtomics;
// One vehicle's parts for the alpha pass while gVisVehicleOpen.
VisibilitySortedList gVisVehicleDeferred;
// Decides which list VisQueueAlpha fills: the vehicle's own while true, the shared one otherwise.
bool gVisVehicleOpen = false;
VisibilitySortedList gVisBoatAlphaAtomics;
VisibilitySortedList gVisFadingEntities;
VisibilitySortedList gVisUnderwaterEntities;

}  // namespace

// Until this has run every list has room for nothing, so queued atomics are drawn at once and
// entities are refused.
void EntityVisibility_Initialise()
{
    gVisAlphaAtomics.Init(kVisAlphaAtomics);
    gVisBoatAlphaAtomics.Init(kVisBoatAlphaAtomics);
    gVisFadingEntities.Init(kVisFadingEntities);
    gVisUnderwaterEntities.Init(kVisUnderwaterEntities);
    gVisVehicleDeferred.Init(kVisVehicleDeferredAtomics);
}

// Items still queued are dropped undrawn. With the camera forgotten, the frustum test lets every
// clump through until SetCamera is called again.
void EntityVisibility_Shutdown()
{
    gVisAlphaAtomics.Free();
    gVisBoatAlphaAtomics.Free();
    gVisFadingEntities.Free();
    gVisUnderwaterEntities.Free();
    gVisVehicleDeferred.Free();
    gVisVehicleOpen = false;
    gVisCamera = nullptr;
}

void EntityVisibility_InitAlphaAtomicList() { gVisAlphaAtomics.Clear(); }

// The shared atomic list is left alone here, since it has its own reset above; the two can be
// cleared at different moments.
void EntityVisibility_InitAlphaEntityLists()
{
    gVisBoatAlphaAtomics.Clear();
    gVisFadingEntities.Clear();
    gVisUnderwaterEntities.Clear();
}

// False means that the entity should have been queued but found no room. True also covers an
// entity that is null or has no render object, where there is nothing to queue.
bool AddToAlphaSortedList(CEntity* entity, float distance)
{
    VisibilityServices& services = VisibilityServices_Get();
    if (!entity || !services.EntityRwObject(entity))
        return true;
    // An underwater entity that finds its own list full falls through to the fading list, so it is
    // still drawn, though in the other pass.
    if ((services.EntitySecondFlags(entity) & 0x2000) && gVisUnderwaterEntities.Insert(entity, distance))
        return true;
    return gVisFadingEntities.Insert(entity, distance);
}

VisibilitySortedList* EntityVisibility_GetAlphaAtomicList() { return &gVisAlphaAtomics; }
VisibilitySortedList* EntityVisibility_GetBoatAlphaList() { return &gVisBoatAlphaAtomics; }
VisibilitySortedList* EntityVisibility_GetFadingEntityList() { return &gVisFadingEntities; }
VisibilitySortedList* EntityVisibility_GetUnderwaterEntityList() { return &gVisUnderwaterEntities; }

// Copies from the front, smallest key first, and returns how many entries it visited. Either array
// may be null, and with both null it just counts, up to max.
int32_t EntityVisibility_ListItems(const VisibilitySortedList* list, void** items, float* keys, int32_t max)
{
    int32_t n = 0;
    if (!list)
        return 0;
    for (const VisibilitySortedList::Node* node = list->head.next; node != &list->tail && n < max;
         node = node->next, ++n) {
        if (items)
            items[n] = node->item;
        if (keys)
            keys[n] = node->key;
    }
    return n;
}


namespace {

RpAtomic* VisDraw(RpAtomic* atomic);
RpAtomic* VisDrawVehiclePart(RpAtomic* atomic);

// Only reads the list and leaves it filled. The draw function must not clear it, as the next link
// is read after the draw.
void VisDrawAtomicList(const VisibilitySortedList& list, RpAtomic* (*draw)(RpAtomic*) = VisDraw)
{
    for (const VisibilitySortedList::Node* node = list.head.next; node != &list.tail; node = node->next)
        draw(static_cast<RpAtomic*>(node->item));
}

}  // namespace

// The atomics stay queued, so a second call draws them again until InitAlphaAtomicList. They go
// through VisDraw, without any vehicle fade, because that value belongs to one vehicle only.
void EntityVisibility_RenderAlphaAtomics() { VisDrawAtomicList(gVisAlphaAtomics); }

// From here until RenderVehicleDeferredAtomics, the alpha parts of one vehicle gather in their own
// list. Parts left from a vehicle that was never finished are dropped.
void EntityVisibility_BeginVehicleDeferredAtomics()
{
    gVisVehicleDeferred.Clear();
    gVisVehicleOpen = true;
}

// Call this before SetupVehicleVariables moves on to another vehicle: the parts are drawn with the
// current gVisVehicleAlpha, which is not stored with them.
void EntityVisibility_RenderVehicleDeferredAtomics()
{
    if (!gVisVehicleOpen)
        return;
    // Closed before drawing, so that a part queued during the draw would go to the shared list and
    // not into the one being walked.
    gVisVehicleOpen = false;
    VisDrawAtomicList(gVisVehicleDeferred, VisDrawVehiclePart);
    gVisVehicleDeferred.Clear();
}
void EntityVisibility_RenderBoatAlphaAtomics() { VisDrawAtomicList(gVisBoatAlphaAtomics); }

// ---- 5. Drawing helpers ----

namespace {

// Material alphas saved around a faded draw (mainThread only, reused between draws).
std::vector<RwUInt8> gVisSavedAlphas;

// Gives every material the same alpha, whatever its own was. The old value is pushed in the order
// of the material walk, and VisRestoreAlpha reads it back in that order.
RpMaterial* VisSaveAndSetAlpha(RpMaterial* material, void* data)
{
    RwRGBA colour = *RpMaterialGetColor(material);
    gVisSavedAlphas.push_back(colour.alpha);
    colour.alpha = RwUInt8(*static_cast<const int32_t*>(data));
    RpMaterialSetColor(material, &colour);
    return material;
}

// A material's own alpha scaled by the fade, so that a window stays as much clearer
// than the body as it was.
RpMaterial* VisSaveAndScaleAlpha(RpMaterial* material, void* data)
{
    RwRGBA colour = *RpMaterialGetColor(material);
    gVisSavedAlphas.push_back(colour.alpha);
    // With a fade of 128, a body at 255 becomes 128 and a window at 128 becomes 64. The product is
    // computed as an int, so it does not overflow a byte before the division.
    colour.alpha = RwUInt8(colour.alpha * *static_cast<const int32_t*>(data) / 255);
    RpMaterialSetColor(material, &colour);
    return material;
}

// The data is a running index into the saved alphas. It must start at 0 and walk the same geometry
// as the save did, or alphas would land on the wrong materials.
RpMaterial* VisRestoreAlpha(RpMaterial* material, void* data)
{
    size_t& next = *static_cast<size_t*>(data);
    RwRGBA colour = *RpMaterialGetColor(material);
    if (next < gVisSavedAlphas.size())
        colour.alpha = gVisSavedAlphas[next++];
    RpMaterialSetColor(material, &colour);
    return material;
}

// Draws the atomic through the default callback with every material's alpha given by
// apply (from alpha) and the geometry modulating by material colour; the materials' own
// alphas and the geometry's flags are put back after.
void VisDrawWithAlphaBy(RpAtomic* atomic, RpGeometry* geometry, int32_t alpha, RpMaterialCallBack apply)
{
    // An opaque draw needs no change to materials or flags, so it skips the save and restore.
    if (alpha >= 255 || !geometry) {
        AtomicDefaultRenderCallBack(atomic);
        return;
    }
    const RwUInt32 flags = RpGeometryGetFlags(geometry);
    // Without this flag the material colour, and with it the alpha set below, would not affect the
    // drawn geometry.
    RpGeometrySetFlags(geometry, flags | rpGEOMETRYMODULATEMATERIALCOLOR);
    // One buffer serves all faded draws, so a faded draw must not start inside another: the inner
    // one would wipe the outer one's saved alphas.
    gVisSavedAlphas.clear();
    RpGeometryForAllMaterials(geometry, apply, &alpha);
    AtomicDefaultRenderCallBack(atomic);
    size_t next = 0;
    RpGeometryForAllMaterials(geometry, VisRestoreAlpha, &next);
    RpGeometrySetFlags(geometry, flags);
}

void VisDrawWithAlpha(RpAtomic* atomic, RpGeometry* geometry, int32_t alpha)
{
    VisDrawWithAlphaBy(atomic, geometry, alpha, VisSaveAndSetAlpha);
}

// Takes the alpha from the atomic's own clump, not from gVisVehicleAlpha, so it also works for
// peds, which have no vehicle set up.
RpAtomic* VisDrawWithClumpAlpha(RpAtomic* atomic)
{
    VisDrawWithAlpha(atomic, RpAtomicGetGeometry(atomic), EntityVisibility_GetClumpAlpha(RpAtomicGetClump(atomic)));
    return atomic;
}

RpAtomic* VisDraw(RpAtomic* atomic)
{
    AtomicDefaultRenderCallBack(atomic);
    return atomic;
}

// A vehicle's part, at the vehicle's fade.
RpAtomic* VisDrawVehiclePart(RpAtomic* atomic)
{
    VisDrawWithAlphaBy(atomic, RpAtomicGetGeometry(atomic), gVisVehicleAlpha, VisSaveAndScaleAlpha);
    return atomic;
}

// Queued for the alpha pass; drawn at once when the list is full.
RpAtomic* VisQueueAlpha(RpAtomic* atomic, float key)
{
    // While a vehicle is open its parts stay apart from the shared list, so that they can be drawn
    // with its fade before the next vehicle.
    VisibilitySortedList& list = gVisVehicleOpen ? gVisVehicleDeferred : gVisAlphaAtomics;
    if (!list.Insert(atomic, key))
        VisDrawVehiclePart(atomic);
    return atomic;
}

RwV3d VisAtomicToCamera(RpAtomic* atomic) { return VisSub(VisFramePos(RpAtomicGetFrame(atomic)), gVisCameraPos); }

// The vehicle clump's world matrix; null for a part outside a clump.
RwMatrix* VisClumpMatrix(RpAtomic* atomic)
{
    RpClump* clump = RpAtomicGetClump(atomic);
    RwFrame* frame = clump ? RpClumpGetFrame(clump) : nullptr;
    return frame ? RwFrameGetLTM(frame) : nullptr;
}

// How far the part faces away from the camera (positive: away). Flags pick the row of
// the vehicle's matrix; a second term from the second row joins when it agrees in sign.
float VisFacing(RpAtomic* atomic, uint32_t flags)
{
    RwMatrix* m = VisClumpMatrix(atomic);
    if (!m)
        return 0.0f;
    // Not normalised, so the result grows with distance: it is the distance along the axis and not
    // a cosine. VisHiddenStrict allows for that.
    const RwV3d v = VisAtomicToCamera(atomic);
    const float alongUp = VisDot(*RwMatrixGetUp(m), v);
    float f = 0.0f;
    // FRONT and REAR use the matrix's up row and the SIDE flags its right row. With none of them f
    // stays 0, so the part does not count as facing away unless a later term changed that, and a
    // zero f lets none in.
    if (flags & (VISIBILITY_FRONT | VISIBILITY_REAR))
        f = alongUp;
    else if (flags & (VISIBILITY_SIDE | VISIBILITY_SIDE_REVERSED))
        f = VisDot(*RwMatrixGetRight(m), v);
    if (flags & (VISIBILITY_REAR | VISIBILITY_SIDE_REVERSED))
        f = -f;
    if (flags & (VISIBILITY_SECOND_REVERSED | VISIBILITY_SECOND)) {
        // The second term can only strengthen the first. With f = 3, a g of 2 gives 5, while a g
        // of -2 leaves 3; a zero f stays zero.
        const float g = (flags & VISIBILITY_SECOND_REVERSED) ? -alongUp : alongUp;
        if ((f > 0.0f && g > 0.0f) || (f < 0.0f && g < 0.0f))
            f += g;
    }
    return f;
}

// The facing test looks only at parts far enough away, seen from low enough.
bool VisFacingTestApplies(uint32_t flags)
{
    // With a multiplier of 1 the test starts beyond 40 units in most modes. The camera must also
    // be below about 11 degrees (0.2 radians), and a camera lower than the vehicle passes as well.
    return gVisVehicleDistSq > gVisDistances.cullStart && !(flags & VISIBILITY_NO_FACING_TEST) &&
           gVisVehicleAngle < kVisFacingAngle;
}

bool VisHiddenPlain(uint32_t flags, float f) { return VisFacingTestApplies(flags) && f > 0.0f; }

bool VisHiddenStrict(uint32_t flags, float f)
{
    // Facing away slightly is not enough unless HIDE_FACING_AWAY is set. At a squared distance of
    // 2000, f * f must exceed 200, so f must be over about 14.1. Squaring f keeps both sides in
    // the same units.
    return VisFacingTestApplies(flags) && f > 0.0f &&
           ((flags & VISIBILITY_HIDE_FACING_AWAY) || 0.1f * gVisVehicleDistSq < f * f);
}

}  // namespace

// ---- 6. Atomic render callbacks ----

RpAtomic* EntityVisibility_VehiclePartCB(RpAtomic* atomic)
{
    // The distance is checked first because it is one comparison, while the facing needs matrices.
    // From nearDist on, FarPartCB draws instead, so the two never overlap.
    if (gVisVehicleDistSq >= gVisDistances.nearDist)
        return atomic;
    const uint32_t flags = EntityVisibility_GetAtomicFlags(atomic);
    return VisHiddenStrict(flags, VisFacing(atomic, flags)) ? atomic : VisDrawVehiclePart(atomic);
}

RpAtomic* EntityVisibility_AddedPartCB(RpAtomic* atomic) { return EntityVisibility_VehiclePartCB(atomic); }

RpAtomic* EntityVisibility_VehicleAlphaPartCB(RpAtomic* atomic)
{
    if (gVisVehicleDistSq >= gVisDistances.nearDist)
        return atomic;
    const uint32_t flags = EntityVisibility_GetAtomicFlags(atomic);
    const float f = VisFacing(atomic, flags);
    if (VisHiddenStrict(flags, f))
        return atomic;
    // Adding f gives parts that face away a larger key than those that face the camera. A
    // DRAW_ALPHA part ignores f and takes a key based on the vehicle's distance alone.
    return VisQueueAlpha(atomic, (flags & VISIBILITY_DRAW_ALPHA) ? gVisVehicleDistSq - 0.0001f : gVisVehicleDistSq + f);
}

RpAtomic* EntityVisibility_BigVehiclePartCB(RpAtomic* atomic)
{
    // Big vehicles keep their near parts up to step20, 45 units at a multiplier of 1, where other
    // vehicles stop at nearDist, 40 units.
    if (gVisVehicleDistSq >= gVisDistances.step20)
        return atomic;
    const uint32_t flags = EntityVisibility_GetAtomicFlags(atomic);
    return VisHiddenPlain(flags, VisFacing(atomic, flags)) ? atomic : VisDrawVehiclePart(atomic);
}

RpAtomic* EntityVisibility_BigVehicleAlphaPartCB(RpAtomic* atomic)
{
    if (gVisVehicleDistSq >= gVisDistances.step20)
        return atomic;
    const uint32_t flags = EntityVisibility_GetAtomicFlags(atomic);
    const float f = VisFacing(atomic, flags);
    // The strict test keeps alpha parts that face only slightly away, while the solid parts above
    // are dropped as soon as f is positive.
    return VisHiddenStrict(flags, f) ? atomic : VisQueueAlpha(atomic, gVisVehicleDistSq + f);
}

RpAtomic* EntityVisibility_BigVehicleLowPartCB(RpAtomic* atomic)
{
    // The middle band, 45 to 65 units at a multiplier of 1. It includes its lower limit and
    // excludes its upper one, so it meets the near and far callbacks without a gap or an overlap.
    if (gVisVehicleDistSq < gVisDistances.step20 || gVisVehicleDistSq >= gVisDistances.step40)
        return atomic;
    const uint32_t flags = EntityVisibility_GetAtomicFlags(atomic);
    return VisHiddenPlain(flags, VisFacing(atomic, flags)) ? atomic : VisDrawVehiclePart(atomic);
}

RpAtomic* EntityVisibility_BigVehicleLowAlphaPartCB(RpAtomic* atomic)
{
    if (gVisVehicleDistSq < gVisDistances.step20 || gVisVehicleDistSq >= gVisDistances.step40)
        return atomic;
    const uint32_t flags = EntityVisibility_GetAtomicFlags(atomic);
    const float f = VisFacing(atomic, flags);
    // Unlike the near alpha parts, these use the plain test, so any positive f hides them once the
    // facing test applies.
    return VisHiddenPlain(flags, f) ? atomic : VisQueueAlpha(atomic, gVisVehicleDistSq + f);
}

RpAtomic* EntityVisibility_BigVehicleFarPartCB(RpAtomic* atomic)
{
    // No facing test is made at this range: from step40 on the part is drawn whichever way it
    // faces.
    return gVisVehicleDistSq >= gVisDistances.step40 ? VisDrawVehiclePart(atomic) : atomic;
}

RpAtomic* EntityVisibility_BoatPartCB(RpAtomic* atomic)
{
    // Boat parts skip the facing test, so only the distance decides.
    return gVisVehicleDistSq < gVisDistances.nearDist ? VisDrawVehiclePart(atomic) : atomic;
}

RpAtomic* EntityVisibility_BoatAlphaPartCB(RpAtomic* atomic)
{
    if (gVisVehicleDistSq >= gVisDistances.nearDist)
        return atomic;
    // Only parts flagged DRAW_ALPHA wait for the boat pass; the others are drawn now, at the
    // vehicle's fade.
    if (!(EntityVisibility_GetAtomicFlags(atomic) & VISIBILITY_DRAW_ALPHA))
        return VisDrawVehiclePart(atomic);
    // All parts of one boat share the same key, and equal keys run newest first, so they come out
    // in the reverse of the order they were queued in.
    if (!gVisBoatAlphaAtomics.Insert(atomic, gVisVehicleDistSq))
        VisDrawVehiclePart(atomic);
    return atomic;
}

RpAtomic* EntityVisibility_FarPartCB(RpAtomic* atomic)
{
    // Starts exactly where the near callbacks stop. The clump's alpha replaces the materials' own
    // here, whereas VisDrawVehiclePart scales them.
    return gVisVehicleDistSq >= gVisDistances.nearDist ? VisDrawWithClumpAlpha(atomic) : atomic;
}

RpAtomic* EntityVisibility_FarPartCB2(RpAtomic* atomic) { return EntityVisibility_FarPartCB(atomic); }

RpAtomic* EntityVisibility_MainRotorCB(RpAtomic* atomic)
{
    if (gVisVehicleDistSq >= gVisDistances.step40)
        return atomic;
    RwMatrix* m = VisClumpMatrix(atomic);
    // How far the rotor lies from the camera along the vehicle's at row, with its sign. Outside a
    // clump there is no such row, and the key is the plain distance.
    const float along = m ? VisDot(VisAtomicToCamera(atomic), *RwMatrixGetAt(m)) : 0.0f;
    // The factor of 20 lets the side the rotor is seen from outweigh the small offsets of other
    // parts: 2 units along the row move the key by 40.
    return VisQueueAlpha(atomic, gVisVehicleDistSq + 20.0f * along);
}

RpAtomic* EntityVisibility_TailRotorCB(RpAtomic* atomic)
{
    if (gVisVehicleDistSq >= gVisDistances.step20)
        return atomic;
    RwMatrix* m = VisClumpMatrix(atomic);
    const RwV3d v = VisAtomicToCamera(atomic);
    const float along = m ? VisDot(v, *RwMatrixGetUp(m)) + VisDot(v, *RwMatrixGetRight(m)) : 0.0f;
    // The offset is subtracted here: a rotor lying further along the up and right rows, as seen
    // from the camera, gets a smaller key.
    return VisQueueAlpha(atomic, gVisVehicleDistSq - along);
}

RpAtomic* EntityVisibility_WeaponCB(RpAtomic* atomic)
{
    CBaseModelInfo* info = EntityVisibility_GetAtomicModelInfo(atomic);
    // Without its model there is no limit to keep.
    if (!info || (info->m_type != MITYPE_SIMPLE && info->m_type != MITYPE_TIME && info->m_type != MITYPE_WEAPON))
        return VisDraw(atomic);
    // The type check above must stay in step with this cast, as it is what makes the cast valid.
    // Only the first LOD distance counts, and at or beyond it nothing is drawn.
    const float limit = static_cast<CSimpleModelInfo*>(info)->GetLodDistance(0);
    if (VisDistSqFromCamera(VisFramePos(RpAtomicGetFrame(atomic))) < limit * limit)
        return VisDraw(atomic);
    return atomic;
}

RpAtomic* EntityVisibility_PedCB(RpAtomic* atomic)
{
    // Measured from the clump's root frame where there is one, so all parts of a ped appear and
    // vanish together and not one by one.
    RpClump* clump = RpAtomicGetClump(atomic);
    const RwV3d pos = VisFramePos(clump ? RpClumpGetFrame(clump) : RpAtomicGetFrame(atomic));
    return VisDistSqFromCamera(pos) < gVisDistances.ped ? VisDrawWithClumpAlpha(atomic) : atomic;
}

namespace {

RpMaterial* VisSetSkin(RpMaterial* material, void* skin)
{
    RpMaterialSetTexture(material, static_cast<RwTexture*>(skin));
    return material;
}

}  // namespace

// The skin is put on every material of the geometry and stays there after the draw, so anything
// else that uses this geometry shows it too. With no skin, the textures are left alone.
RpAtomic* EntityVisibility_PlayerTextureCB(RpAtomic* atomic)
{
    RwTexture* skin = VisibilityServices_Get().PlayerSkinTexture();
    RpGeometry* geometry = RpAtomicGetGeometry(atomic);
    if (skin && geometry)
        RpGeometryForAllMaterials(geometry, VisSetSkin, skin);
    return VisDraw(atomic);
}

// ---- 7. Clump visibility callbacks ----

namespace {

// The model's collision sphere moved by the clump's world matrix, against the camera.
bool VisSphereInFrustum(RpClump* clump)
{
    CBaseModelInfo* info = EntityVisibility_GetClumpModelInfo(clump);
    RwFrame* frame = RpClumpGetFrame(clump);
    // Without a model, a frame or a camera there is nothing to cull by.
    if (!info || !info->m_colModel || !frame || !gVisCamera)
        return true;
    // The sphere is in the model's space, so its centre has to pass through the clump's matrix
    // before it can be tested against the camera.
    const CSphere& bound = info->m_colModel->boundingSphere;
    RwSphere sphere;
    const RwV3d centre = {bound.center.x, bound.center.y, bound.center.z};
    RwV3dTransformPoints(&sphere.center, &centre, 1, RwFrameGetLTM(frame));
    sphere.radius = bound.radius;
    // A sphere that crosses the edge of the view still counts as visible; only one wholly outside
    // is culled.
    return RwCameraFrustumTestSphere(gVisCamera, &sphere) != rwSPHEREOUTSIDE;
}

float VisClumpDistSq(RpClump* clump) { return VisDistSqFromCamera(VisFramePos(RpClumpGetFrame(clump))); }

}  // namespace

bool EntityVisibility_DefaultClumpVisibilityCB(RpClump*) { return true; }

bool EntityVisibility_FrustumVisibilityCB(RpClump* clump) { return clump && VisSphereInFrustum(clump); }

// The distance comes first because it is the cheaper test. The limit itself is still visible here,
// while the near callbacks already stop at theirs.
bool EntityVisibility_VehicleVisibilityCB(RpClump* clump)
{
    return clump && VisClumpDistSq(clump) <= gVisDistances.step20 && VisSphereInFrustum(clump);
}

bool EntityVisibility_ClumpVisibilityByDrawDistanceCB(RpClump* clump)
{
    if (!clump)
        return false;
    CBaseModelInfo* info = EntityVisibility_GetClumpModelInfo(clump);
    // A clump without a model gets a limit of 0 and is hidden at any real distance.
    const float limit = info ? VisibilityServices_Get().VisibilityDistance(info) : 0.0f;
    // The service's limit is a plain distance, hence the root, unlike the squared limits set by
    // SetCamera.
    return std::sqrt(VisClumpDistSq(clump)) <= limit && VisSphereInFrustum(clump);
}

ClumpVisibilityCallBack EntityVisibility_GetClumpVisibilityCB(const RpClump* clump)
{
    const ClumpVisibility* v = VisClump(clump);
    return v ? v->visibilityCB : EntityVisibility_DefaultClumpVisibilityCB;
}

// A null clump is never visible, but a clump whose callback is null always is.
bool EntityVisibility_IsClumpVisible(RpClump* clump)
{
    if (!clump)
        return false;
    ClumpVisibilityCallBack cb = EntityVisibility_GetClumpVisibilityCB(clump);
    return cb ? cb(clump) : true;
}

// ---- 8. Fading atomics and the fading-entity lists ----

namespace {

constexpr float kVisFadeRange = 20.0f;

// Gives the model only for the three types that may be cast to CSimpleModelInfo, and null for the
// rest, so callers need no type check of their own.
CSimpleModelInfo* VisSimpleModelInfo(CBaseModelInfo* info)
{
    if (!info || (info->m_type != MITYPE_SIMPLE && info->m_type != MITYPE_TIME && info->m_type != MITYPE_WEAPON))
        return nullptr;
    return static_cast<CSimpleModelInfo*>(info);
}

}  // namespace

void EntityVisibility_RenderFadingAtomic(RpAtomic* atomic, float distance)
{
    if (!atomic)
        return;
    CSimpleModelInfo* info = VisSimpleModelInfo(EntityVisibility_GetAtomicModelInfo(atomic));
    // Without a simple model there is no LOD distance to fade by, so the atomic is drawn unfaded.
    if (!info) {
        AtomicDefaultRenderCallBack(atomic);
        return;
    }
    // The LOD is chosen 20 units nearer than the real distance, so a model can still be found
    // while it fades out beyond its largest LOD distance.
    const float x = distance - kVisFadeRange;
    RpAtomic* lod = info->GetAtomicForDistance(x);
    // Nothing of the model reaches this far.
    if (!lod)
        return;
    // Past the largest LOD distance the fraction turns negative: clamped, never wrapped.
    const float fraction = std::min((info->GetLargestLodDistance() - x) / kVisFadeRange, 1.0f);
    // With a largest LOD distance of 100, a model at 110 has x = 90 and a fraction of 0.5, so an
    // m_alpha of 255 gives 127. Up to 100 it is drawn at its full m_alpha, and at 120 it reaches
    // 0.
    const int32_t alpha = std::clamp(static_cast<int32_t>(fraction * float(info->m_alpha)), 0, 255);
    const bool additive = (info->m_flags & 0x80) != 0;
    // Set only after the early returns above, so that none of them can leave the changed blend
    // mode behind.
    if (additive)
        RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(uintptr_t(rwBLENDONE)));
    RpGeometry* geometry = RpAtomicGetGeometry(lod);
    // The atomic takes over the geometry of the chosen LOD and keeps it after the draw. The flag
    // spares the engine from working out the bounding sphere again.
    if (geometry && geometry != RpAtomicGetGeometry(atomic))
        RpAtomicSetGeometry(atomic, geometry, rpATOMICSAMEBOUNDINGSPHERE);
    VisDrawWithAlpha(atomic, geometry, alpha);
    // Goes back to a fixed mode and not to the one found on entry, so callers must expect inverse
    // source alpha afterwards.
    if (additive)
        RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(uintptr_t(rwBLENDINVSRCALPHA)));
}

void EntityVisibility_RenderFadingEntities(VisibilitySortedList* list)
{
    if (!list)
        return;
    VisibilityServices& services = VisibilityServices_Get();
    // The next link is read after the entity is drawn, so nothing called from here may clear or
    // refill this list.
    for (VisibilitySortedList::Node* node = list->head.next; node != &list->tail; node = node->next) {
        CEntity* entity = static_cast<CEntity*>(node->item);
        // Asked again here, as an entity may have lost its render object since it was queued.
        rw::Object* object = services.EntityRwObject(entity);
        if (!object)
            continue;
        const int32_t kind = services.EntityKind(entity);
        // The entity stays in the list, so a later pass that does not skip vehicles and peds can
        // still draw it.
        if (services.SkipVehiclesAndPeds() && (kind == 2 || kind == 3))
            continue;
        CBaseModelInfo* info = CModelInfo::GetModelInfo(services.EntityModelIndex(entity));
        // The type is checked before the cast, because m_flags is read here as a member of
        // CSimpleModelInfo.
        const bool noDepthWrite =
            info && info->m_type == MITYPE_SIMPLE && (static_cast<CSimpleModelInfo*>(info)->m_flags & 0x400);
        if (noDepthWrite)
            RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(uintptr_t(0)));
        const uint32_t flags2 = services.EntitySecondFlags(entity);
        // Only a lone atomic can be drawn here directly, with its list key as the distance. Clumps
        // and entities without this bit go through the service.
        if ((flags2 & 0x80) && RwObjectGetType(object) == rpATOMIC) {
            // The directional light comes back as it was.
            RpLight* sun = Lights_GetDirectional();
            // Read before the light is switched off, since afterwards there would be no telling
            // whether it had been on.
            const bool sunOn = sun && sun->getFlags() != 0;
            Lights_DisableDirectional();
            Lights_SetDefaultAmbient();
            services.SetEntitySecondFlags(entity, flags2 | 2);
            EntityVisibility_RenderFadingAtomic(reinterpret_cast<RpAtomic*>(object), node->key);
            // The flags are read afresh and not taken from flags2, so that other bits changed
            // during the draw survive.
            services.SetEntitySecondFlags(entity, services.EntitySecondFlags(entity) & ~2u);
            if (sunOn)
                Lights_EnableDirectional();
        } else {
            services.RenderEntity(entity);
        }
        // Switched back on for each entity, so the next one in the list does not inherit the
        // setting.
        if (noDepthWrite)
            RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(uintptr_t(1)));
    }
}

void EntityVisibility_RenderFadingUnderwaterEntities() { EntityVisibility_RenderFadingEntities(&gVisUnderwaterEntities); }
