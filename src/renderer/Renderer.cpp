// The world renderer.
//  1. The default services (camera, frustum, streaming)
//  2. The sorted lists and the second flag word
//  3. Start-up: pools and big entities first
//  4. The render list: the scan of the sector grid
//  5. Visibility verdicts and the level of detail
//  6. Requests ahead of the camera and the draw range
//  7. Pre-render and the passes
//  8. Point lights
#include "src/renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gl3/Device.h"
#include "src/camera/Camera.h"
#include "src/core/Clock.h"
#include "src/core/DebugLog.h"
#include "src/core/Game.h"
#include "src/core/HookRegistry.h"
#include "src/core/PlayerInfo.h"
#include "src/core/PtrNode.h"
#include "src/core/Timer.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Raster.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/modelinfo/TimeModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/renderer/RendererServices.h"
#include "src/renderer/Shadows.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/Lights.h"
#include "src/renderer/BoxOcclusion.h"
#include "src/renderer/CustomPipelines.h"
#include "src/rw/RwHelper.h"
#include "src/rw/VisibilityServices.h"
#include "src/skel/apple/MainThread.h"
#include "src/vehicles/Heli.h"
#include "src/world/Entity.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "streaming/Streaming.h"

// ---- 1. The default services ----

bool RendererServices::CameraView(RendererView& view)
{
    // Without a camera or its frame the view is not filled in. The scans then do nothing, and
    // GetLargeEntityVisibility falls back to a detail distance of 300 units.
    rw::Camera* camera = gCamera.rwCamera;
    RwFrame* frame = camera ? RwCameraGetFrame(camera) : nullptr;
    if (!frame)
        return false;
    // The LTM is the frame's matrix in world space, so the axes and position hold even if the
    // frame has a parent.
    const RwMatrix* m = RwFrameGetLTM(frame);
    view.right = CVector(m->right.x, m->right.y, m->right.z);
    view.up = CVector(m->up.x, m->up.y, m->up.z);
    view.at = CVector(m->at.x, m->at.y, m->at.z);
    view.position = CVector(m->pos.x, m->pos.y, m->pos.z);
    view.farClip = camera->farPlane;
    view.viewWindowX = camera->viewWindow.x;
    view.viewWindowY = camera->viewWindow.y;
    view.lodMultiplier = gCamera.lodMultiplier;
    view.activeMode = gCamera.ActiveMode();
    view.cameraPosition = gCamera.GetPosition();
    // Screen size and field of view are written only when the camera can supply them; otherwise
    // the view keeps the values it came with.
    if (camera->frameBuffer) {
        int32_t width = 0, height = 0;
        rw::gl3::screenSpaceSize(camera, &width, &height);
        view.screenWidth = static_cast<float>(width);
        view.screenHeight = static_cast<float>(height);
    }
    if (gCamera.fov > 0.0f)
        view.fieldOfView = gCamera.fov;
    return true;
}

bool RendererServices::IsEntityOnScreen(CEntity* entity)
{
    return gCamera.IsSphereVisible(entity->GetBoundCentre(), entity->GetBoundRadius());
}

// Either test is enough. The eight box corners are worked out only when the cheaper sphere test
// has failed.
bool RendererServices::IsEntityOnScreenComplex(CEntity* entity)
{
    if (IsEntityOnScreen(entity))
        return true;
    CVector corners[8];
    entity->GetBoundBoxCorners(corners);
    return gCamera.IsBoxVisible(corners, gCamera.viewMatrix);
}

bool RendererServices::IsEntityOccluded(CEntity* entity) { return CBoxOcclusion::IsEntityHidden(entity); }
bool RendererServices::StreamingDisabled() { return CStreaming::ms_streamingDisabled; }
int32_t RendererServices::PendingRequests() { return CStreaming::ms_queuedCount; }
bool RendererServices::IsModelLoaded(int32_t modelId) { return CStreaming::IsLoaded(modelId); }
void RendererServices::RequestModel(int32_t modelId, int32_t flags) { CStreaming::RequestModel(modelId, flags); }
// No entity equals null, so with the default services GetEntityVisibility picks no first-person
// vehicle.
CEntity* RendererServices::LocalPlayerVehicle() { return nullptr; }
int32_t RendererServices::CurrentArea() { return CGame::currArea; }
int32_t RendererServices::Hour() { return CClock::GetHours(); }
uint32_t RendererServices::FrameCounter() { return CTimer::GetFrameCounter(); }
// With mode 0 here and a false level flag below, ScanWorld visits big building list 0 and no
// other.
int32_t RendererServices::LevelMode() { return 0; }
bool RendererServices::LevelListFlag() { return false; }
int32_t RendererServices::CurrentLevel() { return CGame::currLevel; }

namespace {

RendererServices gRendererDefaultServices;
RendererServices* gRendererServices = &gRendererDefaultServices;
GAME_HOOK_OBJECT("RendererServices", RendererServices, gRendererServices, &gRendererDefaultServices, CameraView,
                 IsEntityOnScreen, IsEntityOnScreenComplex, IsEntityOccluded, StreamingDisabled, PendingRequests,
                 IsModelLoaded, RequestModel, LocalPlayerVehicle, CurrentArea, Hour, FrameCounter, LevelMode,
                 LevelListFlag, CurrentLevel);

}  // namespace

void RendererServices_Set(RendererServices* services)
{
    // Null selects the defaults, which is why the renderer can use the pointer without testing it.
    gRendererServices = services ? services : &gRendererDefaultServices;
}

RendererServices& RendererServices_Get() { return *gRendererServices; }

// ---- 2. The sorted lists and the second flag word ----

static_assert(sizeof(CEntityFlags) >= 6, "the second flag word follows the first");

// The word sits in bytes 4 and 5 of m_flags. Copying it with memcpy avoids reading the bit-field
// struct through a pointer of another type. The result is a copy, so a change takes effect only
// through Renderer_SetSecondFlags.
uint16_t Renderer_GetSecondFlags(const CEntity* entity)
{
    uint16_t word = 0;
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(&entity->m_flags) + 4, sizeof word);
    return word;
}

// Replaces all sixteen bits. A caller that wants to change one bit must read the word, alter it
// and write it back, or it wipes the others.
void Renderer_SetSecondFlags(CEntity* entity, uint16_t flags)
{
    std::memcpy(reinterpret_cast<unsigned char*>(&entity->m_flags) + 4, &flags, sizeof flags);
}

// Allocates once. A second call without Shutdown in between returns at once, keeping the first
// capacity and the current contents.
void RendererSortedList::Init(int32_t capacity)
{
    if (pool_)
        return;
    pool_ = new Node[static_cast<size_t>(capacity)];
    capacity_ = capacity;
    order_.reserve(static_cast<size_t>(capacity));
    Clear();
}

// Clearing pool_ lets Init allocate again, and the null free list makes Insert return false until
// then.
void RendererSortedList::Shutdown()
{
    delete[] pool_;
    pool_ = nullptr;
    free_ = nullptr;
    order_.clear();
    order_.shrink_to_fit();
    capacity_ = 0;
    count_ = 0;
    head_.next = &tail_;
    tail_.prev = &head_;
}

void RendererSortedList::Clear()
{
    head_.next = &tail_;
    tail_.prev = &head_;
    count_ = 0;
    order_.clear();
    free_ = nullptr;
    // Chains the nodes from last to first, so the first one handed out is pool_[0]: with capacity
    // 3 the free list reads 0, 1, 2. With capacity 0 it stays null and the pool is not touched.
    for (int32_t i = capacity_ - 1; i >= 0; --i) {
        pool_[i].next = free_;
        free_ = &pool_[i];
    }
}

// Keeps the list in ascending key order. A new entity goes in front of those with an equal key:
// adding 5 to 2, 5, 9 places it between 2 and the old 5. When the pool is used up the entity is
// refused, and the caller learns it from the false result.
bool RendererSortedList::Insert(CEntity* entity, float key)
{
    if (!free_)
        return false;
    Node* node = free_;
    free_ = node->next;
    // In front of the first node whose key is at least key, found by a binary search of
    // the nodes in list order: the scan meets entities in no useful order, and a walk of
    // the list made filling it quadratic.
    auto at = std::lower_bound(order_.begin(), order_.end(), key, [](const Node* n, float k) { return n->key < k; });
    // The neighbour is read before order_ changes, because the insertion invalidates the iterator.
    // Past the end it is the tail sentinel, so an empty list needs no case of its own.
    Node* before = at == order_.end() ? &tail_ : *at;
    order_.insert(at, node);
    node->entity = entity;
    node->key = key;
    node->next = before;
    node->prev = before->prev;
    before->prev->next = node;
    before->prev = node;
    ++count_;
    return true;
}

// Holds the entities that the scan found fit to draw, nearest first. PreRender splits it into the
// building, ped and vehicle lists that the passes draw.
RendererSortedList CRenderer::ms_opaqueList;
RendererSortedList CRenderer::ms_buildingList;
RendererSortedList CRenderer::ms_pedList;
void (*CRenderer::ms_renderPedWeapon)(CEntity* ped) = nullptr;
GAME_HOOK("CRenderer::ms_renderPedWeapon", CRenderer::ms_renderPedWeapon);
RendererSortedList CRenderer::ms_vehicleList;
// Entities near the camera that the scan did not put in the opaque list but that still need their
// pre-render step. It holds plain pointers, valid for the frame whose scan filled it.
CEntity* CRenderer::ms_nearList[kRendererNearCapacity];
int32_t CRenderer::ms_nearCount = 0;
CEntity* CRenderer::ms_firstPersonVehicle = nullptr;
// The distances behind the verdicts are measured from this point, so it has to be set before a
// scan. ConstructRenderList and RequestModelsInView do that.
CVector CRenderer::ms_cameraPosition;
// Set while scanning the narrow triangle when a model asked for there is not loaded yet; it then
// holds back requests from the wide triangle.
bool CRenderer::ms_priorityRequestsPending = false;
bool CRenderer::ms_reflectionPass = false;

// ---- 3. Start-up ----

namespace {

// Entity visibility's fading and alpha lists read the entities through the renderer.
class RendererVisibilityServices : public VisibilityServices {
public:
    rw::Object* EntityRwObject(CEntity* entity) override { return entity ? entity->m_rwObject : nullptr; }
    int32_t EntityKind(CEntity* entity) override { return entity ? entity->GetType() : 0; }
    uint32_t EntitySecondFlags(CEntity* entity) override { return entity ? Renderer_GetSecondFlags(entity) : 0; }
    // The interface carries 32 bits, but only the low sixteen are stored.
    void SetEntitySecondFlags(CEntity* entity, uint32_t flags) override
    {
        if (entity)
            Renderer_SetSecondFlags(entity, static_cast<uint16_t>(flags));
    }
    int32_t EntityModelIndex(CEntity* entity) override { return entity ? entity->m_modelIndex : -1; }
    void RenderEntity(CEntity* entity) override
    {
        if (entity)
            CRenderer::RenderOneEntity(entity);
    }
    bool SkipVehiclesAndPeds() override { return CRenderer::ms_reflectionPass; }
    // The peds' distance grows with the camera's second copy of its multiplier.
    float CameraPedMultiplier() override { return gCamera.lodMultiplierCopy; }
    int32_t VehicleClass(CBaseModelInfo* modelInfo) override
    {
        return modelInfo && modelInfo->m_type == MITYPE_VEHICLE
                   ? static_cast<CVehicleModelInfo*>(modelInfo)->m_vehicleClass
                   : -1;
    }
    rw::Texture* PlayerSkinTexture() override { return CPlayerInfo::Players[0].texture; }
};

RendererVisibilityServices gRendererVisibilityServices;

}  // namespace

// The world's sector lists must be filled before this runs, because the last step reorders only
// the entities that are in them at that moment.
void CRenderer::Init()
{
    VisibilityServices_Set(&gRendererVisibilityServices);
    ms_opaqueList.Init(kRendererOpaqueCapacity);
    ms_buildingList.Init(kRendererBuildingCapacity);
    ms_pedList.Init(kRendererPedCapacity);
    ms_vehicleList.Init(kRendererVehicleCapacity);
    ms_nearCount = 0;
    ms_firstPersonVehicle = nullptr;
    MoveLargeEntitiesToFront();
}

void CRenderer::Shutdown()
{
    VisibilityServices_Set(nullptr);
    for (RendererSortedList* list : {&ms_opaqueList, &ms_buildingList, &ms_pedList, &ms_vehicleList})
        list->Shutdown();
    ms_nearCount = 0;
    ms_firstPersonVehicle = nullptr;
}

void CRenderer::MoveLargeEntitiesToFront()
{
    // Moves big buildings to the head of their list, so a sector scan meets them first. Each goes
    // in front of those moved before it: with capitals for big ones, a, B, c, D becomes D, B, a,
    // c.
    for (int32_t y = 0; y < kNumSectorsY; ++y)
        for (int32_t x = 0; x < kNumSectorsX; ++x)
            for (int32_t l : {SECTOR_BUILDINGS, SECTOR_BUILDINGS_OVERLAP}) {
                CPtrList& list = CWorld::GetSector(x, y)->m_lists[l];
                for (CPtrNode* node = list.first; node;) {
                    // Saved before the relinking, which points the node's own m_next at the old
                    // head of the list.
                    CPtrNode* next = node->m_next;
                    if (static_cast<CEntity*>(node->m_item)->m_flags.isBigBuilding && node != list.first) {
                        // The node is not the first one, so its m_prev is set and can be followed.
                        node->m_prev->m_next = node->m_next;
                        if (node->m_next)
                            node->m_next->m_prev = node->m_prev;
                        node->m_prev = nullptr;
                        node->m_next = list.first;
                        list.first->m_prev = node;
                        list.first = node;
                    }
                    node = next;
                }
            }
}

// ---- 4. The render list ----

namespace {

// The nine points of the view in world space (see ScanWorld) and their sector units.
struct RendererScanPoints {
    // Point 0 is the eye and 1 to 4 are the corners of the far plane. Points 5 and 6 lie at the
    // detail distance, and 7 and 8 are the same two pulled in towards the view axis. Consecutive
    // triples with point 0 form the triangles that get scanned.
    CVector world[9];
    float sector[9][2];
};

CVector RendererToWorld(const RendererView& v, float x, float y, float z)
{
    return v.position + v.right * x + v.up * y + v.at * z;
}

void RendererBuildPoints(const RendererView& v, RendererScanPoints& p)
{
    const float f = v.farClip, wx = v.viewWindowX, wy = v.viewWindowY;
    const float camera[5][3] = {{0, 0, 0}, {-wx * f, wy * f, f}, {wx * f, wy * f, f}, {wx * f, -wy * f, f},
                                {-wx * f, -wy * f, f}};
    // Scales a far corner back to the detail distance. With a far clip of 600 and a multiplier of
    // 1, s is 300 / 600 = 0.5 and the corner lands at depth 300. A far clip of zero gives s = 0,
    // which folds points 5 to 8 onto the eye.
    const float lod = 300.0f * v.lodMultiplier;
    const float s = f > 0.0f ? lod / f : 0.0f;
    // Picks the edge of the view that reaches farther over the map: the lower corners when the
    // camera looks up, the upper ones when it is level or looks down.
    const bool up = v.at.z > 0.0f;
    const float* a = up ? camera[4] : camera[1];
    const float* b = up ? camera[3] : camera[2];
    const float p5[3] = {a[0] * s, a[1] * s, a[2] * s};
    const float p6[3] = {b[0] * s, b[1] * s, b[2] * s};
    // Sideways and vertical offsets shrink to a fifth while the depth stays, which gives a narrow
    // triangle around the middle of the view.
    const float p7[3] = {0.2f * p5[0], 0.2f * p5[1], p5[2]};
    const float p8[3] = {0.2f * p6[0], 0.2f * p6[1], p6[2]};
    const float* all[9] = {camera[0], camera[1], camera[2], camera[3], camera[4], p5, p6, p7, p8};
    for (int i = 0; i < 9; ++i) {
        p.world[i] = RendererToWorld(v, all[i][0], all[i][1], all[i][2]);
        // Sector units are fractional; the whole part is the column or row index. They are not
        // clamped here, so points outside the map give values outside the grid.
        p.sector[i][0] = (p.world[i].x - kWorldMin) / kSectorSize;
        p.sector[i][1] = (p.world[i].y - kWorldMin) / kSectorSize;
    }
}

// Gives an index from 0 to 159: 12.7 becomes 12 and 200 becomes 159. The negated comparison also
// sends NaN to 0, and both tests come before the cast because converting a float that does not fit
// an int is undefined.
int32_t RendererClampSector(float v)
{
    if (!(v > 0.0f))
        return 0;
    return v >= 159.0f ? 159 : static_cast<int32_t>(v);
}

// Camera modes 1, 2 and 37 look down on the map: the view's corners projected onto the
// plane z = -100 bound the sectors to visit.
void RendererScanProjectedRectangle(const RendererScanPoints& p, CRenderer::SectorCallback visit)
{
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    const CVector& eye = p.world[0];
    for (int i = 1; i <= 4; ++i) {
        const CVector& q = p.world[i];
        const float dz = q.z - eye.z;
        // The position along the line from eye to corner where z reaches -100. With the eye at 50
        // and the corner at -250, t is -150 / -300 = 0.5. A level line has no such point, and t =
        // 0 then uses the eye itself.
        const float t = dz != 0.0f ? (-100.0f - eye.z) / dz : 0.0f;
        const CVector r = eye + (q - eye) * t;
        minX = std::min(minX, r.x);
        maxX = std::max(maxX, r.x);
        minY = std::min(minY, r.y);
        maxY = std::max(maxY, r.y);
    }
    // The rectangle encloses the projected corners, so it can include sectors that the view does
    // not touch; the verdict for each entity sorts that out.
    const int32_t x0 = RendererClampSector((minX - kWorldMin) / kSectorSize);
    const int32_t x1 = RendererClampSector((maxX - kWorldMin) / kSectorSize);
    const int32_t y0 = RendererClampSector((minY - kWorldMin) / kSectorSize);
    const int32_t y1 = RendererClampSector((maxY - kWorldMin) / kSectorSize);
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t y = y0; y <= y1; ++y)
            visit(CWorld::GetSector(x, y)->m_lists);
}

bool RendererIsTopDownMode(int32_t mode) { return mode == 1 || mode == 2 || mode == 37; }

// Starts a new scan. An entity can be in the lists of several sectors, and its stored code tells
// whether this scan has met it already. Two scans that shared a code would make the second skip
// what the first had visited.
void RendererAdvanceScanCode()
{
    CWorld::AdvanceScanCode();
}

}  // namespace

void CRenderer::ConstructRenderList()
{
    // Comes before the scan because the verdicts ask whether an entity is occluded.
    CBoxOcclusion::PrepareFrame();
    // The list is emptied here and not in ScanWorld, so a direct call of ScanWorld adds to what is
    // already there.
    ms_opaqueList.Clear();
    ms_nearCount = 0;
    RendererView view;
    if (gRendererServices->CameraView(view))
        ms_cameraPosition = view.cameraPosition;
    ScanWorld();
}

void CRenderer::ScanWorld()
{
    RendererView view;
    if (!gRendererServices->CameraView(view))
        return;
    RendererScanPoints p;
    RendererBuildPoints(view, p);
    // These are reset before sectors are visited, since the verdicts given during the scan set the
    // first-person vehicle and fill the alpha lists.
    ms_firstPersonVehicle = nullptr;
    EntityVisibility_InitAlphaAtomicList();
    EntityVisibility_InitAlphaEntityLists();
    RendererAdvanceScanCode();
    ms_priorityRequestsPending = false;

    // The top-down modes visit the projected rectangle only and leave the big building lists out.
    if (RendererIsTopDownMode(view.activeMode)) {
        RendererScanProjectedRectangle(p, ScanSectorList);
        return;
    }
    const float lod = 300.0f * view.lodMultiplier;
    // When the view reaches past the detail distance, the narrow middle triangle goes first so
    // that its models are requested first. The wide triangle covers that ground again, but the
    // shared scan code makes it skip entities already met. With a multiplier of 1 and a far clip
    // of 200 the whole view lies within 300 units, and a single triangle to the far corners is
    // enough.
    if (view.farClip > lod) {
        const float near[3][2] = {{p.sector[0][0], p.sector[0][1]}, {p.sector[7][0], p.sector[7][1]},
                                  {p.sector[8][0], p.sector[8][1]}};
        ScanPolygonSectors(near, 3, ScanSectorListAndRequest);
        const float far[3][2] = {{p.sector[0][0], p.sector[0][1]}, {p.sector[5][0], p.sector[5][1]},
                                 {p.sector[6][0], p.sector[6][1]}};
        ScanPolygonSectors(far, 3, ScanSectorList);
    } else {
        const float whole[3][2] = {{p.sector[0][0], p.sector[0][1]}, {p.sector[1][0], p.sector[1][1]},
                                   {p.sector[2][0], p.sector[2][1]}};
        ScanPolygonSectors(whole, 3, ScanSectorList);
    }
    if (gRendererServices->LevelMode() == 2) {
        ScanLargeEntityList(CWorld::GetBigBuildingList(1));
        ScanLargeEntityList(CWorld::GetBigBuildingList(2));
    } else if (gRendererServices->LevelListFlag()) {
        const int32_t level = gRendererServices->CurrentLevel();
        // Level 0 is excluded because its list is scanned below in any case. These lists do not
        // use the scan code, so a second visit could insert the same entity twice.
        if (level > 0 && level < kNumLevels)
            ScanLargeEntityList(CWorld::GetBigBuildingList(level));
    }
    ScanLargeEntityList(CWorld::GetBigBuildingList(0));
}

// Walks the polygon row by row and visits the columns between its leftmost and rightmost point in
// each row. Points are column and row in sector units. The triangle (2.5, 0.5), (0.5, 2.5), (4.5,
// 2.5) gives columns 2 to 3 in row 0, 1 to 4 in row 1 and 0 to 4 in row 2.
void CRenderer::ScanPolygonSectors(const float (*points)[2], int32_t count, SectorCallback visit)
{
    if (!points || count <= 0 || !visit)
        return;
    float minRow = points[0][1], maxRow = points[0][1];
    for (int32_t i = 1; i < count; ++i) {
        minRow = std::min(minRow, points[i][1]);
        maxRow = std::max(maxRow, points[i][1]);
    }
    // Rows that are not finite cannot be converted to an int, so the scan stops before the casts.
    if (!std::isfinite(minRow) || !std::isfinite(maxRow))
        return;
    const int32_t firstRow = static_cast<int32_t>(std::floor(minRow));
    const int32_t lastRow = std::min(static_cast<int32_t>(std::floor(maxRow)), kNumSectorsY - 1);
    // Rows outside the grid are skipped, and a polygon wholly above or below the map leaves the
    // loop empty.
    for (int32_t r = std::max(firstRow, 0); r <= lastRow; ++r) {
        const float low = static_cast<float>(r), high = static_cast<float>(r + 1);
        // The polygon's extent in columns between the lines row = r and row = r + 1:
        // the vertices inside the strip and every edge's crossings of its two lines.
        float minCol = 1e30f, maxCol = -1e30f;
        auto take = [&](float column) {
            minCol = std::min(minCol, column);
            maxCol = std::max(maxCol, column);
        };
        for (int32_t i = 0; i < count; ++i) {
            const float* a = points[i];
            // Both bounds are inclusive, so a vertex exactly on a grid line counts for the rows on
            // either side of it.
            if (a[1] >= low && a[1] <= high)
                take(a[0]);
            if (count < 2)
                continue;
            const float* b = points[(i + 1) % count];
            for (float line : {low, high}) {
                // The strict comparisons leave out level edges, which would divide by zero. Edges
                // that merely end on the line lose nothing, as the vertex test has taken that end.
                if ((a[1] < line && b[1] > line) || (a[1] > line && b[1] < line))
                    take(a[0] + (b[0] - a[0]) * (line - a[1]) / (b[1] - a[1]));
            }
        }
        if (count < 2 && minCol > maxCol)
            take(points[0][0]);
        if (minCol > maxCol || !std::isfinite(minCol) || !std::isfinite(maxCol))
            continue;
        // Columns are clamped where rows are skipped, so an extent of -3.2 to -1.5 still visits
        // column 0.
        const int32_t c0 = std::clamp(static_cast<int32_t>(std::floor(minCol)), 0, kNumSectorsX - 1);
        const int32_t c1 = std::clamp(static_cast<int32_t>(std::floor(maxCol)), 0, kNumSectorsX - 1);
        for (int32_t c = c0; c <= c1; ++c)
            visit(CWorld::GetSector(c, r)->m_lists);
    }
}

namespace {

float RendererDistanceTo(const CEntity* entity)
{
    return (entity->GetPosition() - CRenderer::ms_cameraPosition).Magnitude();
}

// Guards the cast: only simple, time and weapon models are treated as CSimpleModelInfo here, and
// anything else, null included, gives null.
CSimpleModelInfo* RendererSimpleModel(CBaseModelInfo* info)
{
    if (!info || (info->m_type != MITYPE_SIMPLE && info->m_type != MITYPE_TIME && info->m_type != MITYPE_WEAPON))
        return nullptr;
    return static_cast<CSimpleModelInfo*>(info);
}

// Near means within 30 units along x and along y, with height left out. An entity farther off, or
// one that finds the list full, gets no pre-render this frame.
void RendererAddToNearList(CEntity* entity)
{
    const CVector& camera = CRenderer::ms_cameraPosition;
    const CVector& at = entity->GetPosition();
    if (std::fabs(camera.x - at.x) < 30.0f && std::fabs(camera.y - at.y) < 30.0f &&
        CRenderer::ms_nearCount < kRendererNearCapacity)
        CRenderer::ms_nearList[CRenderer::ms_nearCount++] = entity;
}

// A full list costs the entity its place: it is logged and not drawn this frame.
void RendererInsertOpaque(CEntity* entity)
{
    if (!CRenderer::ms_opaqueList.Insert(entity, RendererDistanceTo(entity)))
        DebugLog("[Debug]: opaque entity list run out of space\n");
}

// One sector's ten lists; request says how verdict 3 asks streaming.
enum class RendererRequestRule { Normal, Priority };

void RendererScanLists(CPtrList* lists, RendererRequestRule rule)
{
    const uint16_t code = CWorld::GetCurrentScanCode();
    for (int32_t l = 0; l < NUM_SECTOR_LISTS; ++l) {
        for (CPtrNode* node = lists[l].first; node; node = node->m_next) {
            CEntity* entity = static_cast<CEntity*>(node->m_item);
            if (entity->m_scanCode == code)
                continue;
            entity->m_scanCode = code;
            // The bit starts cleared for every entity met, so a value from an earlier scan does
            // not linger; the off-screen case below sets it again.
            Renderer_SetSecondFlags(entity, Renderer_GetSecondFlags(entity) & ~ENTITY2_OFF_SCREEN);
            int32_t verdict = CRenderer::GetEntityVisibility(entity);
            if (verdict == RENDERER_INVISIBLE) {
                // Some models need their pre-render step even while nothing of them is drawn.
                // Turning the verdict into the off-screen one sends them to the near list.
                CBaseModelInfo* info = CModelInfo::GetModelInfo(entity->m_modelIndex);
                if (info && (info->m_type == MITYPE_SIMPLE || info->m_type == MITYPE_TIME) &&
                    (static_cast<CSimpleModelInfo*>(info)->m_flags & RENDERER_MODEL_KEEP_PRERENDER))
                    verdict = RENDERER_ELSEWHERE;
            }
            switch (verdict) {
            case RENDERER_VISIBLE:
                // An entity can be judged visible before its engine object exists, and there is
                // nothing to draw until it does.
                if (entity->m_rwObject)
                    RendererInsertOpaque(entity);
                break;
            case RENDERER_ELSEWHERE:
                Renderer_SetSecondFlags(entity, Renderer_GetSecondFlags(entity) | ENTITY2_OFF_SCREEN);
                RendererAddToNearList(entity);
                break;
            case RENDERER_STREAM_ME:
                if (gRendererServices->StreamingDisabled())
                    break;
                // The narrow triangle asks for its model every time and notes when one is still
                // missing. While that note stands, the wide triangle asks only if at most 9
                // requests are queued: with 9 waiting it goes ahead, with 10 it holds back.
                if (rule == RendererRequestRule::Priority) {
                    gRendererServices->RequestModel(entity->m_modelIndex, 0);
                    if (!gRendererServices->IsModelLoaded(entity->m_modelIndex))
                        CRenderer::ms_priorityRequestsPending = true;
                } else if (!CRenderer::ms_priorityRequestsPending || gRendererServices->PendingRequests() <= 9) {
                    gRendererServices->RequestModel(entity->m_modelIndex, 0);
                }
                break;
            default:
                break;
            }
        }
    }
}

}  // namespace

void CRenderer::ScanSectorList(CPtrList* lists) { RendererScanLists(lists, RendererRequestRule::Normal); }
void CRenderer::ScanSectorListAndRequest(CPtrList* lists) { RendererScanLists(lists, RendererRequestRule::Priority); }

void CRenderer::ScanLargeEntityList(CPtrList& list)
{
    // An entity that was shown last time skips its verdict in one frame out of four, spread by its
    // random seed. Seed 6 gives 6 & 3 = 2, so frame 10 (10 & 3 = 2) puts it straight back in the
    // list and frame 11 tests it again.
    const uint32_t phase = gRendererServices->FrameCounter() & 3;
    for (CPtrNode* node = list.first; node; node = node->m_next) {
        CEntity* entity = static_cast<CEntity*>(node->m_item);
        const uint16_t flags = Renderer_GetSecondFlags(entity);
        if ((flags & ENTITY2_OFF_SCREEN) || phase != (entity->m_randomSeed & 3u)) {
            // Marked off screen before the verdict, so that leaving the loop body early keeps the
            // mark and forces a new test next frame. Only an entity that gets through to the end
            // has it cleared.
            Renderer_SetSecondFlags(entity, flags | ENTITY2_OFF_SCREEN);
            const int32_t verdict = GetLargeEntityVisibility(entity);
            if (verdict == RENDERER_STREAM_ME) {
                if (!gRendererServices->StreamingDisabled())
                    gRendererServices->RequestModel(entity->m_modelIndex, 0);
                continue;
            }
            if (verdict != RENDERER_VISIBLE)
                continue;
        }
        if (entity->m_rwObject)
            RendererInsertOpaque(entity);
        Renderer_SetSecondFlags(entity, Renderer_GetSecondFlags(entity) & ~ENTITY2_OFF_SCREEN);
    }
}

// ---- 5. Visibility verdicts and the level of detail ----

namespace {

// An entity of area 13 passes whatever the current area is.
bool RendererAreaMatches(const CEntity* entity)
{
    return entity->m_area == 13 || entity->m_area == gRendererServices->CurrentArea();
}

// The starting hour is included and the ending one is not. A range may pass midnight: with on at
// 20 and off at 6, hours 23 and 3 are inside and 6 is outside. Equal hours give false.
bool RendererHourInRange(const CTimeModelInfo* time)
{
    const int32_t hour = gRendererServices->Hour();
    const int32_t on = time->m_timeOn, off = time->m_timeOff;
    if (on == off)
        return false;
    return on < off ? hour >= on && hour < off : hour >= on || hour < off;
}

bool RendererModelHasRwObject(int32_t modelId)
{
    CBaseModelInfo* other = modelId >= 0 ? CModelInfo::GetModelInfo(modelId) : nullptr;
    return other && other->GetRwObject() != nullptr;
}

// Creates the engine object when missing (two attempts) and gives it the atomic's geometry.
void RendererTakeAtomic(CEntity* entity, rw::Atomic* atomic)
{
    for (int attempt = 0; attempt < 2 && !entity->m_rwObject; ++attempt)
        entity->CreateRwObject();
    if (entity->m_rwObject && entity->m_rwObject->type == rw::OBJTYPE_ATOMIC) {
        rw::Atomic* own = reinterpret_cast<rw::Atomic*>(entity->m_rwObject);
        // Swapping only the geometry lets the entity keep its own atomic. An object that is not an
        // atomic is left as it is.
        if (own->geometry != atomic->geometry)
            own->setGeometry(atomic->geometry, 0);
    }
}

bool RendererOnScreen(CEntity* entity)
{
    return gRendererServices->IsEntityOnScreen(entity) && !gRendererServices->IsEntityOccluded(entity);
}

// The common tail of kinds that keep their object: drawn, off screen, or alpha-sorted.
int32_t RendererPlainVerdict(CEntity* entity, float distance)
{
    if (!entity->m_rwObject || !entity->m_flags.isVisible)
        return RENDERER_INVISIBLE;
    if (!RendererOnScreen(entity))
        return RENDERER_ELSEWHERE;
    const uint16_t flags = Renderer_GetSecondFlags(entity);
    if (!(flags & ENTITY2_ALPHA_SORTED))
        return RENDERER_VISIBLE;
    // Alpha-sorted entities are drawn from their own list. Answering invisible keeps them out of
    // the opaque list, where they would be drawn a second time.
    AddToAlphaSortedList(entity, distance);
    Renderer_SetSecondFlags(entity, flags & ~ENTITY2_FADING);
    return RENDERER_INVISIBLE;
}

// Steps 5 of the verdict: the level of detail for the distance and the fade band.
int32_t RendererLodVerdict(CEntity* entity, CSimpleModelInfo* model, float d, bool keepDrawing)
{
    if (!RendererAreaMatches(entity))
        return RENDERER_INVISIBLE;
    // A stand-in whose detailed entity shows in full is not drawn.
    if (CEntity* detail = entity->m_hidingEntity) {
        CSimpleModelInfo* detailModel = RendererSimpleModel(CModelInfo::GetModelInfo(detail->m_modelIndex));
        if (detailModel && detailModel->GetAtomicForDistance(d) && detail->m_rwObject && detailModel->m_alpha == 255)
            return RENDERER_INVISIBLE;
    }
    // The model is shared by its entities, so the damage flag is raised just for this one lookup
    // and dropped straight after. Left on, it would make undamaged entities pick the damaged
    // atomic too.
    const bool damaged = entity->IsObject() && entity->m_flags.hasBeenDamaged;
    if (damaged)
        model->m_flags |= SIMPLE_DAMAGED;
    rw::Atomic* atomic = model->GetAtomicForDistance(d);
    if (damaged)
        model->m_flags &= static_cast<uint16_t>(~SIMPLE_DAMAGED);
    if (atomic) {
        RendererTakeAtomic(entity, atomic);
        model->IncreaseAlpha();
        if (!entity->m_rwObject || !entity->m_flags.isVisible)
            return RENDERER_INVISIBLE;
        if (!RendererOnScreen(entity)) {
            // Full alpha while out of view means the model does not fade in when the camera turns
            // towards it.
            model->m_alpha = 255;
            return RENDERER_ELSEWHERE;
        }
        return RENDERER_VISIBLE;
    }
    // No atomic fits the distance, or the model is not loaded. With a largest LOD distance of 100,
    // an entity at 115 can still use the atomic for 95 and is drawn fading. At 140 the rest is 90,
    // below 100, so the model is requested ahead of need. At 160 the rest is 110 and the entity is
    // left alone.
    float rest;
    if (model->m_flags & RENDERER_MODEL_NO_FADE_BAND) {
        rest = d - 30.0f;
    } else if (rw::Atomic* fading = model->GetAtomicForDistance(d - 20.0f)) {
        RendererTakeAtomic(entity, fading);
        model->IncreaseAlpha();
        if (!entity->m_rwObject || !entity->m_flags.isVisible)
            return RENDERER_INVISIBLE;
        if (!RendererOnScreen(entity)) {
            model->m_alpha = 255;
            return RENDERER_ELSEWHERE;
        }
        // The alpha list draws the fading entity, while the off-screen verdict keeps it out of the
        // opaque list and still lets it be pre-rendered when near.
        AddToAlphaSortedList(entity, d);
        Renderer_SetSecondFlags(entity, Renderer_GetSecondFlags(entity) | ENTITY2_FADING);
        return RENDERER_ELSEWHERE;
    } else {
        rest = d - 50.0f;
    }
    // With keepDrawing the time model is outside its hours and only waiting for its replacement,
    // so it is not requested.
    return rest < model->GetLargestLodDistance() && !keepDrawing ? RENDERER_STREAM_ME : RENDERER_INVISIBLE;
}

}  // namespace

int32_t CRenderer::GetEntityVisibility(CEntity* entity)
{
    CBaseModelInfo* info = CModelInfo::GetModelInfo(entity->m_modelIndex);
    if (!info)
        return RENDERER_INVISIBLE;
    const float d = RendererDistanceTo(entity);
    const uint16_t flags = Renderer_GetSecondFlags(entity);
    switch (info->m_type) {
    case MITYPE_SIMPLE:
    case MITYPE_WEAPON:
        // Entities that keep their engine object skip the choice of detail level, which could
        // exchange their geometry.
        if (flags & ENTITY2_KEEP_RW_OBJECT)
            return RendererPlainVerdict(entity, d);
        return RendererLodVerdict(entity, static_cast<CSimpleModelInfo*>(info), d, false);
    case MITYPE_TIME: {
        auto* time = static_cast<CTimeModelInfo*>(info);
        const bool otherLoaded = RendererModelHasRwObject(time->m_otherModel);
        // Inside its hours a model whose partner is loaded, or that has none, goes to full alpha
        // at once, so the change of hour does not show as a fade.
        if (RendererHourInRange(time)) {
            if (time->m_otherModel == -1 || otherLoaded)
                time->m_alpha = 255;
            return RendererLodVerdict(entity, time, d, false);
        }
        // Outside its hours the object is dropped only when the partner can take over or there is
        // none to wait for.
        if (time->m_otherModel == -1 || otherLoaded) {
            entity->DeleteRwObject();
            return RENDERER_INVISIBLE;
        }
        // Stays until its replacement is loaded.
        return RendererLodVerdict(entity, time, d, true);
    }
    default:
        if (entity->IsVehicle() && entity == gRendererServices->LocalPlayerVehicle() && gCamera.ActiveMode() == 16) {
            // Kept for RenderFirstPersonVehicle and left out of the normal lists. The off-screen
            // verdict still gives it a pre-render through the near list.
            ms_firstPersonVehicle = entity;
            Renderer_SetSecondFlags(entity, flags & ~ENTITY2_FIRST_PERSON);
            return RENDERER_ELSEWHERE;
        }
        return RendererPlainVerdict(entity, d);
    }
}

// Judges an entity of the big building lists, which are scanned whole and not by sector. It does
// not answer that an entity is off screen: such a one counts as invisible and gets no place in the
// near list.
int32_t CRenderer::GetLargeEntityVisibility(CEntity* entity)
{
    if (!RendererAreaMatches(entity))
        return RENDERER_INVISIBLE;
    CBaseModelInfo* info = CModelInfo::GetModelInfo(entity->m_modelIndex);
    if (!info)
        return RENDERER_INVISIBLE;
    // Vehicles in these lists have no distance levels here, so the visible flag alone decides.
    if (info->m_type == MITYPE_VEHICLE)
        return entity->m_flags.isVisible ? RENDERER_VISIBLE : RENDERER_INVISIBLE;
    CSimpleModelInfo* model = RendererSimpleModel(info);
    if (!model)
        return RENDERER_INVISIBLE;
    bool keepDrawing = false;
    if (info->m_type == MITYPE_TIME) {
        auto* time = static_cast<CTimeModelInfo*>(info);
        const bool otherLoaded = RendererModelHasRwObject(time->m_otherModel);
        if (RendererHourInRange(time)) {
            if (time->m_otherModel == -1 || otherLoaded)
                time->m_alpha = 255;
        } else if (time->m_otherModel == -1 || otherLoaded) {
            entity->DeleteRwObject();
            return RENDERER_INVISIBLE;
        } else {
            keepDrawing = true;
        }
    }
    const float d = RendererDistanceTo(entity);
    // Near enough for the detailed entity: the stand-in gives way once that one shows.
    RendererView view;
    const float lod = gRendererServices->CameraView(view) ? 300.0f * view.lodMultiplier : 300.0f;
    if (d < model->GetLodDistance2() && d < lod) {
        CEntity* detail = entity->m_hidingEntity;
        if (!detail)
            return RENDERER_INVISIBLE;
        CSimpleModelInfo* detailModel = RendererSimpleModel(CModelInfo::GetModelInfo(detail->m_modelIndex));
        if (detail->m_rwObject && detailModel && detailModel->m_alpha == 255)
            return RENDERER_INVISIBLE;
    }
    // Shared end for the two distances tried below. Entities handed to the alpha list are reported
    // invisible, because that list draws them; only an opaque one at full alpha comes back as
    // visible.
    auto show = [&](rw::Atomic* atomic, bool fadeBand) {
        RendererTakeAtomic(entity, atomic);
        model->IncreaseAlpha();
        if (!entity->m_flags.isVisible || !gRendererServices->IsEntityOnScreenComplex(entity) ||
            gRendererServices->IsEntityOccluded(entity)) {
            model->m_alpha = 255;
            return RENDERER_INVISIBLE;
        }
        const uint16_t flags = Renderer_GetSecondFlags(entity);
        // The fading bit tells the two alpha cases apart: set for a fade by distance or load,
        // cleared for a model that is alpha-sorted even at full strength.
        if (fadeBand || model->m_alpha < 255) {
            AddToAlphaSortedList(entity, d);
            Renderer_SetSecondFlags(entity, flags | ENTITY2_FADING);
            return RENDERER_INVISIBLE;
        }
        if (model->m_flags & RENDERER_MODEL_BIG_ALPHA) {
            AddToAlphaSortedList(entity, d);
            Renderer_SetSecondFlags(entity, flags & ~ENTITY2_FADING);
            return RENDERER_INVISIBLE;
        }
        return RENDERER_VISIBLE;
    };
    if (rw::Atomic* atomic = model->GetFirstAtomicIfNear(d))
        return show(atomic, false);
    if (model->m_flags & RENDERER_MODEL_NO_FADE_BAND) {
        // Out of range the engine object is given up, unlike in RendererLodVerdict, which leaves
        // it in place. RendererTakeAtomic makes it again on return.
        entity->DeleteRwObject();
        return RENDERER_INVISIBLE;
    }
    if (rw::Atomic* atomic = model->GetFirstAtomicIfNear(d - 20.0f))
        return show(atomic, true);
    // Asks for a short-range model a little before it is needed, and only while it is on screen.
    // With a LOD distance of 300, an entity at 325 is past the fade band (305) but inside this
    // margin (295).
    if (entity->m_flags.bigBuildingShortRange && d - 30.0f < model->GetLodDistance(0) && !keepDrawing)
        return gRendererServices->IsEntityOnScreen(entity) ? RENDERER_STREAM_ME : RENDERER_INVISIBLE;
    entity->DeleteRwObject();
    return RENDERER_INVISIBLE;
}

// ---- 6. Requests ahead of the camera and the draw range ----

namespace {

// Whether the model's largest LOD distance reaches a camera at distance d.
bool RendererInDrawRange(CEntity* entity, float d)
{
    if (!RendererAreaMatches(entity))
        return false;
    CSimpleModelInfo* model = RendererSimpleModel(CModelInfo::GetModelInfo(entity->m_modelIndex));
    if (!model || model->m_numAtomics == 0)
        return false;
    if (model->m_type == MITYPE_TIME && !RendererHourInRange(static_cast<CTimeModelInfo*>(model)))
        return false;
    // The margins match those of RendererLodVerdict, so what is requested ahead is what the render
    // scan would ask for: at 140 units with a LOD distance of 100, the rest of 90 is in range,
    // while a model without a fade band gets 110 and is not.
    const float rest = (model->m_flags & RENDERER_MODEL_NO_FADE_BAND) ? d - 30.0f : d - 50.0f;
    return rest < model->GetLargestLodDistance();
}

}  // namespace

// Asks for models without giving verdicts, so no engine object, model alpha or draw list changes.
// Distances use ms_cameraPosition, which the caller has to set first.
void CRenderer::ScanSectorListForRequests(CPtrList* lists)
{
    const uint16_t code = CWorld::GetCurrentScanCode();
    for (int32_t l = 0; l < NUM_SECTOR_LISTS; ++l)
        for (CPtrNode* node = lists[l].first; node; node = node->m_next) {
            CEntity* entity = static_cast<CEntity*>(node->m_item);
            if (entity->m_scanCode == code)
                continue;
            entity->m_scanCode = code;
            if (RendererInDrawRange(entity, RendererDistanceTo(entity)))
                gRendererServices->RequestModel(entity->m_modelIndex, 0);
        }
}

// Covers the view out to the detail distance with the wide triangle alone. It takes a scan code of
// its own, so the render scan that follows has to advance the code again, as ScanWorld does.
void CRenderer::RequestModelsInView()
{
    RendererView view;
    if (!gRendererServices->CameraView(view))
        return;
    RendererScanPoints p;
    RendererBuildPoints(view, p);
    RendererAdvanceScanCode();
    ms_cameraPosition = view.cameraPosition;
    if (RendererIsTopDownMode(view.activeMode)) {
        RendererScanProjectedRectangle(p, ScanSectorListForRequests);
        return;
    }
    const float cone[3][2] = {{p.sector[0][0], p.sector[0][1]}, {p.sector[5][0], p.sector[5][1]},
                              {p.sector[6][0], p.sector[6][1]}};
    ScanPolygonSectors(cone, 3, ScanSectorListForRequests);
}

// Measures from the given point instead of the camera, and a null entity is out of range.
bool CRenderer::IsEntityInDrawRange(CEntity* entity, const CVector& point)
{
    return entity && RendererInDrawRange(entity, (entity->GetPosition() - point).Magnitude());
}

// ---- 7. Pre-render and the passes ----

void CRenderer::PreRender()
{
    ms_buildingList.Clear();
    ms_pedList.Clear();
    ms_vehicleList.Clear();
    // The walk runs from near to far, and the squared distance gives the same order without a
    // square root. An entity whose own list is full is missing from the pass but is still
    // pre-rendered.
    for (const RendererSortedList::Node* node = ms_opaqueList.First(); node; node = ms_opaqueList.Next(node)) {
        CEntity* entity = node->entity;
        const float key = (entity->GetPosition() - ms_cameraPosition).MagnitudeSqr();
        if (entity->IsPed())
            ms_pedList.Insert(entity, key);
        else if (entity->IsVehicle())
            ms_vehicleList.Insert(entity, key);
        else
            ms_buildingList.Insert(entity, key);
        entity->PreRender();
    }
    for (int32_t i = 0; i < ms_nearCount; ++i)
        ms_nearList[i]->PreRender();
    // The pre-render steps have added the frame's point lights by now.
    CHeli::PreRenderSearchLights();
    CShadows::StoreLightShadowsForPlayerVehicle();
}

void CRenderer::RenderOneEntity(CEntity* entity)
{
    // The result says whether the light colours were altered for this entity. It must reach
    // RemoveLighting unchanged, or the next entity could be drawn with this one's colours.
    const bool changed = entity->SetupLighting();
    CBaseModelInfo* info = CModelInfo::GetModelInfo(entity->m_modelIndex);
    const CSimpleModelInfo* simple = RendererSimpleModel(info);
    const bool doubleSided = simple && (simple->m_flags & RENDERER_MODEL_DOUBLE_SIDED);
    const bool vehicle = entity->IsVehicle();
    if (vehicle) {
        rw::Object* object = entity->m_rwObject;
        if (object && object->type == rw::OBJTYPE_CLUMP)
            EntityVisibility_SetupVehicleVariables(reinterpret_cast<RpClump*>(object));
        // Opens the collection of parts to be drawn late; it has to come before Render and be
        // closed by the deferred draw after it.
        EntityVisibility_BeginVehicleDeferredAtomics();
    }
    if (doubleSided) {
        // Culling goes off for this entity only. Back-face culling is put back at once, since the
        // entities that follow are drawn without setting it.
        RwHelper_SetCullMode(rwCULLMODECULLNONE);
        entity->Render();
        RwHelper_SetCullMode(rwCULLMODECULLBACK);
    } else {
        entity->Render();
    }
    if (vehicle) {
        // Kinds whose draw takes no look of their own leave their deferred parts to here.
        EntityVisibility_RenderVehicleDeferredAtomics();
        RwHelper_SetCullMode(rwCULLMODECULLBACK);
    }
    entity->RemoveLighting(changed);
}

namespace {

// A clump's own visibility test for the current camera: a vehicle's is its draw distance,
// (25 + 20 x the camera's LOD multiplier) units, and the frustum. Atomics always pass.
bool RendererClumpVisible(CEntity* entity)
{
    rw::Object* object = entity->m_rwObject;
    return !object || object->type != rw::OBJTYPE_CLUMP ||
           EntityVisibility_IsClumpVisible(reinterpret_cast<RpClump*>(object));
}

void RendererRenderList(const RendererSortedList& list, const char* group, bool skipInReflection)
{
    if (skipInReflection && CRenderer::ms_reflectionPass)
        return;
    // A marker, not a group: the game thread records commands and has no GL context of its own.
    RwHelper_DebugGroupMarker(group);
    // The nearest entities come first, so the depth test can reject the covered pixels of those
    // behind them.
    for (const RendererSortedList::Node* node = list.First(); node; node = list.Next(node))
        if (RendererClumpVisible(node->entity))
            CRenderer::RenderOneEntity(node->entity);
}

}  // namespace

void CRenderer::RenderBuildings() { RendererRenderList(ms_buildingList, "CRenderer::RenderBuildings", false); }
void CRenderer::RenderVehicles() { RendererRenderList(ms_vehicleList, "CRenderer::RenderVehicles", true); }
void CRenderer::RenderPeds() { RendererRenderList(ms_pedList, "CRenderer::RenderPeds", true); }

void CRenderer::RenderPedsWeapon()
{
    if (ms_reflectionPass)
        return;
    RwHelper_DebugGroupMarker("CRenderer::RenderPedsWeapon");
    // Without a callback no weapon is drawn, and the peds are not lit a second time for nothing.
    if (!ms_renderPedWeapon)
        return;
    // Each weapon is lit as the ped that holds it.
    for (const RendererSortedList::Node* node = ms_pedList.First(); node; node = ms_pedList.Next(node)) {
        const bool changed = node->entity->SetupLighting();
        ms_renderPedWeapon(node->entity);
        node->entity->RemoveLighting(changed);
    }
}

void CRenderer::RenderBoats()
{
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, reinterpret_cast<void*>(uintptr_t{1}));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, reinterpret_cast<void*>(uintptr_t{1}));
    RwHelper_SetCullMode(rwCULLMODECULLBACK);
}

void CRenderer::RenderFadingInUnderwaterEntities()
{
    // With the directional light off and the default ambient set, these entities do not take over
    // the lighting of whatever was drawn before.
    Lights_DisableDirectional();
    Lights_SetDefaultAmbient();
    EntityVisibility_RenderFadingUnderwaterEntities();
}

void CRenderer::RenderFirstPersonVehicle()
{
    if (!ms_firstPersonVehicle)
        return;
    const auto state = [](RwRenderState which, uintptr_t value) {
        RwRenderStateSet(which, reinterpret_cast<void*>(value));
    };
    RwHelper_SetDefaultRenderStates();
    // The queues are emptied first, so the two queue draws below show this vehicle's parts and not
    // those left from the main vehicle pass.
    VehiclePipeline_ResetQueues();
    RenderOneEntity(ms_firstPersonVehicle);
    // The car's own queues, drawn over everything the effects put in front of its glass.
    state(rwRENDERSTATEVERTEXALPHAENABLE, 0);
    state(rwRENDERSTATEZTESTENABLE, 1);
    state(rwRENDERSTATEZWRITEENABLE, 1);
    state(rwRENDERSTATEFOGENABLE, 1);
    RwHelper_SetCullMode(rwCULLMODECULLBACK);
    Lights_SetAlternateAmbient();
    VehiclePipeline_RenderOpaqueQueue();
    // The transparent parts follow the opaque ones so that they blend over them, and with culling
    // off both faces of the glass are drawn.
    state(rwRENDERSTATEVERTEXALPHAENABLE, 1);
    state(rwRENDERSTATEZTESTENABLE, 1);
    state(rwRENDERSTATEZWRITEENABLE, 0);
    RwHelper_SetCullMode(rwCULLMODECULLNONE);
    state(rwRENDERSTATEZWRITEENABLE, 1);
    VehiclePipeline_RenderAlphaQueue();
}

// ---- 8. Point lights ----

namespace {

CPointLight gPointLights[kPointLightCapacity];
int16_t gPointLightCount = 0;

}  // namespace

// Only the count goes back to zero. Old entries stay in the array until new lights overwrite them,
// so readers must stop at the count.
void PointLights_Reset() { gPointLightCount = 0; }
int32_t PointLights_GetCount() { return gPointLightCount; }
const CPointLight& PointLights_Get(int32_t index)
{
    // The index is clamped to the array and not to the count: -1 gives the first slot, and an
    // index past the lights in use gives whatever that slot last held.
    return gPointLights[std::clamp(index, 0, kPointLightCapacity - 1)];
}

// Keeps lights less than 22 units from the camera, up to the array's capacity; later ones are
// dropped. The test along x and y discards most distant lights before the square root is needed.
void AddPointLight(uint8_t kind, uint8_t fogKind, uint8_t castsShadows, const CVector& position,
                   const CVector& direction, float radius, float red, float green, float blue)
{
    if (gPointLightCount >= kPointLightCapacity)
        return;
    const CVector& camera = gCamera.GetPosition();
    if (std::fabs(position.x - camera.x) >= 22.0f || std::fabs(position.y - camera.y) >= 22.0f)
        return;
    const float distance = (position - camera).Magnitude();
    if (!(distance < 22.0f))
        return;
    // At 19.25 units the ratio is 0.875 and the colours are halved. The radius is unchanged, so a
    // light of kind 2, which works through its radius alone, does not weaken with distance from
    // the camera.
    if (distance >= 16.5f) {
        // Fades from full at 16.5 units to nothing at 22.
        const float fade = 1.0f - 4.0f * (distance / 22.0f - 0.75f);
        red *= fade;
        green *= fade;
        blue *= fade;
    }
    CPointLight& light = gPointLights[gPointLightCount++];
    light = {position, direction, radius, red, green, blue, kind, fogKind, castsShadows};
}

// Turns the frame's point lights into lighting for one position. Kinds 0 and 1 are added to the
// world as extra directional lights, which the caller must remove after drawing. Kind 2 adds no
// light but lowers the returned factor, where 1 means no darkening.
float PointLights_ApplyToPosition(const CVector& p)
{
    float darkness = 1.0f;
    for (int32_t i = 0; i < gPointLightCount; ++i) {
        const CPointLight& light = gPointLights[i];
        // Requiring a positive radius also protects the division by it further down.
        if (light.kind > 2 || !(light.radius > 0.0f))
            continue;
        const CVector offset = light.position - p;
        const float r = light.radius;
        if (std::fabs(offset.x) >= r || std::fabs(offset.y) >= r || std::fabs(offset.z) >= r)
            continue;
        const float dist = offset.Magnitude();
        if (!(dist < r))
            continue;
        const float f = dist / r;
        if (light.kind == 2) {
            // Darkening multiplies: two such lights, each at half its radius from the point, give
            // 0.5 * 0.5 = 0.25. At the very centre the factor is 0.
            darkness *= f;
            continue;
        }
        // At the light's own position there is no direction to shine from, and normalising the
        // offset would divide by zero.
        if (dist == 0.0f)
            continue;
        // Full strength out to half the radius, then a straight fall to zero at the edge: three
        // quarters of the way out gives 1 - 2 * 0.25 = 0.5.
        float strength = f < 0.5f ? 1.0f : 1.0f - 2.0f * (f - 0.5f);
        const CVector u = offset * (1.0f / dist);
        // Narrows the light to a cone. For a unit direction the dot product is -1 for a point
        // straight ahead of the light, which gives factor 1. At -0.75 the factor is 0.5, and from
        // -0.5 upwards, 60 degrees off the axis, it is 0.
        if (light.kind == 1)
            strength *= std::max(2.0f * (-0.5f - DotProduct(u, light.direction)), 0.0f);
        // The vector u points from the lit position to the light, so it is negated to give the
        // direction in which the light travels.
        if (strength > 0.0f)
            Lights_AddExtraDirectional(Skel_GetMainWorld(), -u.x, -u.y, -u.z, light.red * strength,
                                       light.green * strength, light.blue * strength);
    }
    return darkness;
}

void PointLights_RemoveExtraLights() { Lights_RemoveExtraDirectionals(); }

// Sets the lights for one entity before it is drawn. True means the colours were scaled and must
// be restored; Lights_RemoveForVehicle expects this value as its second argument.
bool Lights_SetupForEntity(CEntity* entity)
{
    Lights_EnableDirectional();
    Lights_SetAlternateAmbient();
    // These entities get a fixed dim ambient and no point lights. The removal tests the same bit,
    // so it must not change between the two calls.
    if (entity->m_flags.bit20) {
        Lights_SetAmbientGrey(0.1f);
        return false;
    }
    const float darkness = PointLights_ApplyToPosition(entity->GetPosition());
    // An exact comparison works because the factor starts at 1 and is multiplied only when a light
    // of kind 2 reaches the entity.
    if (darkness == 1.0f)
        return false;
    Lights_ScaleColours(darkness);
    return true;
}

void Lights_RemoveForVehicle(CEntity* vehicle, bool changed)
{
    // Undoes only what the setup did. With the bit set there were no extra lights and no scaled
    // colours to take back.
    if (!vehicle->m_flags.bit20) {
        PointLights_RemoveExtraLights();
        if (changed)
            Lights_RestoreColours();
    }
    // Runs for both cases, so the next draw starts from the default ambient with the directional
    // light off.
    Lights_SetDefaultAmbient();
    Lights_DisableDirectional();
}
