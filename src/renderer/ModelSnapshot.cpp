// Previews of models for the app's screens.
//   1. The light, the camera and the targets
//   2. Begin and end of a snapshot
//   3. The entity renderers
//   4. Textures
//   5. The preview queue's renderer

#include "src/renderer/ModelSnapshot.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "gl3/Device.h"
#include "hud/ModelSnapshots.h"
#include "hud/Sprite2d.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Raster.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/DebugLog.h"
#include "src/core/GameSettings.h"
#include "src/core/Rect.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PedType.h"
#include "src/renderer/CustomPipelines.h"
#include "src/renderer/PlateTextures.h"
#include "src/renderer/Renderer.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/RwHelper.h"
#include "src/skel/apple/MainThread.h"
#include "src/tdb/TextureDatabaseRuntime.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Bike.h"
#include "src/vehicles/Boat.h"
#include "src/vehicles/MonsterTruck.h"
#include "src/vehicles/Plane.h"
#include "src/vehicles/QuadBike.h"
#include "src/vehicles/Trailer.h"
#include "src/world/Building.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "streaming/Streaming.h"

// ---- 1. The light, the camera and the targets --------------------------------------------

namespace {

enum : int32_t {
    kSnapshotPlateModel = 1754,
    kSnapshotTallPedModel = 162,
    kSnapshotLoadAttempts = 100,
    kSnapshotTextureSide = 512,
};

// Made by ModelSnapshot_Initialise and kept until Shutdown. It belongs to the world just between
// SnapshotBegin and SnapshotEnd, so it does not light the game's own frames.
rw::Light* gSnapshotLight = nullptr;
rw::Camera* gSnapshotCamera = nullptr;
// Once an entity is stored here SnapshotRemoveEntity owns it, and both SnapshotEnd and
// SnapshotFail call that. An entity not stored yet must be deleted by the function that made it.
CEntity* gSnapshotEntity = nullptr;  // the temporary entity between begin and end
bool gSnapshotEntityAdded = false;   // in the world

void* SnapshotState(uint32_t value) { return reinterpret_cast<void*>(static_cast<uintptr_t>(value)); }

}  // namespace

// May be called again: what exists is kept and what failed before is tried once more. The light is
// optional, while without the camera SnapshotBegin refuses every snapshot.
void ModelSnapshot_Initialise()
{
    if (!gSnapshotLight) {
        gSnapshotLight = rw::Light::create(rw::Light::AMBIENT);
        if (gSnapshotLight) {
            gSnapshotLight->setColor(1.0f, 1.0f, 1.0f);
            gSnapshotLight->setFlags(rw::Light::LIGHTATOMICS | rw::Light::LIGHTWORLD);
        }
    }
    if (gSnapshotCamera)
        return;
    rw::Frame* frame = rw::Frame::create();
    rw::Camera* camera = frame ? rw::Camera::create() : nullptr;
    if (!camera) {
        if (frame)
            frame->destroy();
        DebugLog("[Debug]: the snapshot camera cannot be made; previews answer \"cannot render\"\n");
        return;
    }
    camera->setFrame(frame);
    // At (0, 0, 50), turned a quarter about x: it looks along -y with +z up.
    RwV3d xAxis = {1.0f, 0.0f, 0.0f};
    RwMatrixRotate(frame->getMatrix(), &xAxis, 90.0f, rwCOMBINEREPLACE);
    frame->getMatrix()->pos = {0.0f, 0.0f, 50.0f};
    frame->updateObjects();
    // The window is half the visible width at distance 1, so at distance d the camera sees d / 2
    // to each side of its axis. The entity renderers choose their distances from this: 7 units
    // away shows 3.5 units each way.
    camera->setViewWindow({0.5f, 0.5f});
    camera->setNearPlane(0.01f);
    camera->setFarPlane(150.0f);
    camera->setProjection(rw::Camera::PERSPECTIVE);
    if (rw::World* world = Skel_GetMainWorld())
        world->addCamera(camera);
    gSnapshotCamera = camera;
}

// Light and camera leave the world before they are destroyed, and the camera lets go of its frame
// before the frame goes. The pointers end up null, so a second call does nothing and Initialise
// can build them again.
void ModelSnapshot_Shutdown()
{
    if (gSnapshotLight) {
        if (gSnapshotLight->world)
            gSnapshotLight->world->removeLight(gSnapshotLight);
        gSnapshotLight->destroy();
        gSnapshotLight = nullptr;
    }
    if (!gSnapshotCamera)
        return;
    gSnapshotCamera->frameBuffer = nullptr;
    gSnapshotCamera->zBuffer = nullptr;
    if (gSnapshotCamera->world)
        gSnapshotCamera->world->removeCamera(gSnapshotCamera);
    rw::Frame* frame = gSnapshotCamera->getFrame();
    gSnapshotCamera->setFrame(nullptr);
    if (frame)
        frame->destroy();
    gSnapshotCamera->destroy();
    gSnapshotCamera = nullptr;
}

// The caller owns the result, and destroying the texture releases its raster too. The raster is
// destroyed by hand just when no texture could be made to hold it. Null means failure.
rw::Texture* ModelSnapshot_CreateTarget()
{
    rw::Raster* raster = rw::Raster::create(kModelSnapshotSide, kModelSnapshotSide, 0,
                                            rw::Raster::CAMERATEXTURE | rw::Raster::C8888);
    rw::Texture* texture = raster ? rw::Texture::create(raster) : nullptr;
    if (!texture && raster)
        raster->destroy();
    if (texture)
        texture->setFilter(rw::Texture::LINEAR);
    return texture;
}

// Two models are drawn as another one. RenderVehicle maps the number before loading, so type,
// bounds and picture all come from the replacement.
int32_t ModelSnapshot_ShownVehicleModel(int32_t model)
{
    if (model == 570)
        return 538;
    if (model == 569)
        return 537;
    return model;
}

// ---- 2. Begin and end of a snapshot --------------------------------------------------------

namespace {

// What SnapshotBegin sets aside or makes for one picture and SnapshotEnd gives back. One pass
// serves one pair of calls.
struct SnapshotPass {
    rw::Camera* resumed = nullptr;  // the camera whose update was open
    rw::Raster* depth = nullptr;
};

// Points the snapshot camera at the target and opens its update. The checks that can fail come
// before any engine state is touched, so after false there is nothing to undo, while after true
// the caller must reach SnapshotEnd.
bool SnapshotBegin(SnapshotPass& pass, rw::Texture* target, const uint8_t clear[4])
{
    if (!gSnapshotCamera || !target || !target->raster)
        return false;
    // The depth buffer has to match the target's size, which differs between model pictures and
    // textures, so it is made anew for each picture.
    pass.depth = rw::Raster::create(target->raster->width, target->raster->height, 0, rw::Raster::ZBUFFER);
    if (!pass.depth)
        return false;
    TextureDatabaseRuntime::FlushStreaming();
    // Only one camera can be between beginUpdate and endUpdate. A snapshot asked for in the middle
    // of a frame closes the running camera here, and SnapshotEnd opens it again.
    pass.resumed = rw::Engine::currentCamera();
    if (pass.resumed)
        pass.resumed->endUpdate();
    rw::World* world = Skel_GetMainWorld();
    if (world && gSnapshotLight)
        world->addLight(gSnapshotLight);
    RwHelper_SetDefaultRenderStates();
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, SnapshotState(1));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, SnapshotState(1));
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, SnapshotState(0));
    gSnapshotCamera->frameBuffer = target->raster;
    gSnapshotCamera->zBuffer = pass.depth;
    EntityVisibility_SetCamera(gSnapshotCamera);
    gSnapshotCamera->beginUpdate();
    // The bytes are red, green, blue and alpha; four zeros leave a transparent background around
    // the model.
    rw::RGBA colour = {clear[0], clear[1], clear[2], clear[3]};
    gSnapshotCamera->clear(&colour, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ | rw::Camera::CLEARSTENCIL);
    return true;
}

// Forgets the pointer first, so a second call finds nothing. The entity leaves the world before
// its model object and then the entity itself are deleted; the world would otherwise keep a
// pointer to freed memory.
void SnapshotRemoveEntity()
{
    CEntity* entity = gSnapshotEntity;
    gSnapshotEntity = nullptr;
    if (!entity)
        return;
    if (gSnapshotEntityAdded)
        CWorld::Remove(entity);
    gSnapshotEntityAdded = false;
    entity->DeleteRwObject();
    delete entity;
}

// Undoes SnapshotBegin. The update ends while the buffers are still attached, and the depth raster
// is destroyed after the camera has let go of it. The interrupted camera resumes once the light is
// out of the world and the main camera is set for visibility again. The temporary entity goes
// last; a texture snapshot has none.
void SnapshotEnd(SnapshotPass& pass)
{
    gSnapshotCamera->endUpdate();
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, SnapshotState(1));
    if (gSnapshotLight && gSnapshotLight->world)
        gSnapshotLight->world->removeLight(gSnapshotLight);
    EntityVisibility_SetCamera(Skel_GetMainCamera());
    gSnapshotCamera->frameBuffer = nullptr;
    gSnapshotCamera->zBuffer = nullptr;
    if (pass.depth)
        pass.depth->destroy();
    pass.depth = nullptr;
    if (pass.resumed)
        pass.resumed->beginUpdate();
    pass.resumed = nullptr;
    SnapshotRemoveEntity();
}

// The model loaded now; false when it does not exist or does not come.
bool SnapshotLoadModel(int32_t model, uint8_t type)
{
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
    // The type is checked because callers go on to treat the model as that type; RenderVehicle
    // casts the info to CVehicleModelInfo.
    if (!info || info->m_type != type) {
        DebugLog("[Debug]: snapshot: model %d is no %s\n", model,
                 type == MITYPE_PED ? "ped" : type == MITYPE_VEHICLE ? "vehicle" : "object");
        return false;
    }
    // Blocks until the model is there, for at most 100 rounds of request and flush. A model
    // already loaded skips the loop.
    for (int32_t attempt = 0; attempt < kSnapshotLoadAttempts && !CStreaming::IsLoaded(model); ++attempt) {
        CStreaming::RequestModel(model, 8);
        CStreaming::FlushRequests(false);
    }
    if (!CStreaming::IsLoaded(model)) {
        DebugLog("[Debug]: snapshot: model %d did not load\n", model);
        return false;
    }
    return true;
}

bool SnapshotIsObjectType(uint8_t type)
{
    return type == MITYPE_SIMPLE || type == MITYPE_TIME || type == MITYPE_WEAPON || type == MITYPE_CLUMP;
}

// Accepts the object types above and passes the model's own type on, so the type check in
// SnapshotLoadModel holds.
bool SnapshotLoadObject(int32_t model)
{
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
    if (!info || !SnapshotIsObjectType(info->m_type)) {
        DebugLog("[Debug]: snapshot: model %d is no object\n", model);
        return false;
    }
    return SnapshotLoadModel(model, info->m_type);
}

// Turned by the angles (degrees) about x, then y, then z, each pre-concatenated, and
// placed at `position`.
void SnapshotPlace(CEntity* entity, const float angles[3], const CVector& position)
{
    RwMatrix m;
    RwMatrixSetIdentity(&m);
    const RwV3d axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    // Null angles count as zero and leave the model unturned.
    for (int i = 0; i < 3; ++i)
        RwMatrixRotate(&m, &axes[i], angles ? angles[i] : 0.0f, rwCOMBINEPRECONCAT);
    CMatrix& matrix = entity->GetMatrix();
    matrix.right = CVector(m.right.x, m.right.y, m.right.z);
    matrix.at = CVector(m.at.x, m.at.y, m.at.z);
    matrix.up = CVector(m.up.x, m.up.y, m.up.z);
    // The position is set apart from the rotation, so the model turns about its own origin and not
    // about the camera. The two updates after it carry the result into the frame the model is
    // drawn with.
    matrix.position = position;
    matrix.UpdateRW();
    entity->UpdateRwFrame();
}

// Without a collision model the answer is a unit sphere at the origin, so the distance formulas
// still get a radius above zero.
void SnapshotBounds(int32_t model, CVector* centre, float* radius)
{
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
    const CColModel* col = info ? info->m_colModel : nullptr;
    *centre = col ? col->boundingSphere.center : CVector(0.0f, 0.0f, 0.0f);
    *radius = col ? col->boundingSphere.radius : 1.0f;
}

// The target passed, or a new one (owned: released when the snapshot fails).
rw::Texture* SnapshotTarget(rw::Texture* target, bool* made)
{
    *made = target == nullptr;
    return target ? target : ModelSnapshot_CreateTarget();
}

// The common way out of a failed snapshot: destroys the target if it was made here, leaves a
// caller's target alone and deletes the recorded entity, if there is one. It returns null so that
// callers can return its result directly.
rw::Texture* SnapshotFail(rw::Texture* target, bool made)
{
    if (made && target)
        target->destroy();
    SnapshotRemoveEntity();
    return nullptr;
}

// The queues are emptied first so that the two passes draw what this entity put in them and
// nothing from an earlier draw.
void SnapshotDrawBuildingQueues(CEntity* entity)
{
    CustomPipelines_ResetQueues();
    CRenderer::RenderOneEntity(entity);
    CustomPipelines_RenderFirstPass();
    CustomPipelines_RenderSecondPass();
}

// An object or the plate model drawn as a building; the entity is made by the caller.
rw::Texture* SnapshotDrawBuilding(CBuilding* building, const uint8_t clear[4], rw::Texture* target, bool made)
{
    // From here the building is deleted by SnapshotEnd or SnapshotFail, whichever comes, so
    // callers must not touch it after this function returns.
    gSnapshotEntity = building;
    SnapshotPass pass;
    if (!SnapshotBegin(pass, target, clear))
        return SnapshotFail(target, made);
    // Added after SnapshotBegin has succeeded; the failure path above therefore has nothing to
    // take out of the world.
    CWorld::Add(building);
    gSnapshotEntityAdded = true;
    // A picture's building is no part of the map: it starts no particle emitters.
    building->m_flags.particleEffectsAdded = true;
    building->PreRender();
    SnapshotDrawBuildingQueues(building);
    SnapshotEnd(pass);
    return target;
}

CBuilding* SnapshotMakeBuilding(int32_t model, const float angles[3], float zoom, const CVector& centre)
{
    CVector ignored;
    float radius = 1.0f;
    // Just the radius is used here, for the distance. The centre comes from the caller, who may
    // want another point in the middle of the picture.
    SnapshotBounds(model, &ignored, &radius);
    auto* building = new CBuilding;
    if (!building) {
        DebugLog("[Debug]: snapshot: the building pool is full\n");
        return nullptr;
    }
    building->SetModelIndex(model);
    // The building is not recorded in gSnapshotEntity yet, so it is deleted here.
    if (!building->m_rwObject) {
        delete building;
        DebugLog("[Debug]: snapshot: model %d has nothing to draw\n", model);
        return nullptr;
    }
    // Moves the centre onto the camera's axis, which runs along -y at height 50; the centre's y is
    // not used. With radius 2 and zoom 1 the model stands 4.6 units away, where 2.3 units are
    // visible each way. A larger zoom moves it further off and makes it smaller. A centre of (1,
    // 0, 3) gives x -1 and z 47.
    SnapshotPlace(building, angles, CVector(-centre.x, (-2.25f * radius - 0.1f) * zoom, 50.0f - centre.z));
    return building;
}

}  // namespace

// ---- 3. The entity renderers ---------------------------------------------------------------

rw::Texture* ModelSnapshot_RenderPed(int32_t model, const uint8_t clear[4], const float angles[3],
                                     rw::Texture* target, float zoom)
{
    bool made = false;
    target = SnapshotTarget(target, &made);
    // The target is settled before the other checks, so each failure can go through SnapshotFail,
    // which releases a target made here.
    if (!target || !gSnapshotCamera || !SnapshotLoadModel(model, MITYPE_PED))
        return SnapshotFail(target, made);
    auto* ped = new CCivilianPed(PEDTYPE_SPECIAL, model);
    if (!ped) {
        DebugLog("[Debug]: snapshot: the ped pool is full\n");
        return SnapshotFail(target, made);
    }
    gSnapshotEntity = ped;
    // The animation step below casts the object to a clump, so anything else ends the snapshot.
    if (!ped->m_rwObject || ped->m_rwObject->type != rw::OBJTYPE_CLUMP) {
        AssertFailed("RwObjectGetType(m_rwObject) == rpCLUMP", "src/entities/Entity", __LINE__, "GetClump");
        return SnapshotFail(target, made);
    }
    ped->m_flags.usesCollision = 0;
    ped->m_flags.isBeingRendered = 0;
    // At zoom 1 the ped stands 2.25 units away and the picture covers 2.25 units of height; zoom 2
    // doubles the distance and halves the ped. One model is placed 0.1 higher than the others.
    SnapshotPlace(ped, angles, CVector(0.0f, -2.25f * zoom, model == kSnapshotTallPedModel ? 50.15f : 50.05f));
    SnapshotPass pass;
    if (!SnapshotBegin(pass, target, clear))
        return SnapshotFail(target, made);
    CWorld::Add(ped);
    gSnapshotEntityAdded = true;
    // One step of 100 fiftieths of a second poses the ped in its animation.
    RpAnimBlendClumpUpdateAnimations(reinterpret_cast<rw::Clump*>(ped->m_rwObject), true, 100.0f / 50.0f);
    ped->PreRender();
    CRenderer::RenderOneEntity(ped);
    SnapshotEnd(pass);
    return target;
}

rw::Texture* ModelSnapshot_RenderVehicle(int32_t model, const uint8_t clear[4], const float angles[3],
                                         int32_t colour1, int32_t colour2, rw::Texture* target, float zoom)
{
    model = ModelSnapshot_ShownVehicleModel(model);
    bool made = false;
    target = SnapshotTarget(target, &made);
    if (!target || !gSnapshotCamera || !SnapshotLoadModel(model, MITYPE_VEHICLE))
        return SnapshotFail(target, made);
    auto* info = static_cast<CVehicleModelInfo*>(CModelInfo::GetModelInfo(model));
    CVehicle* vehicle = nullptr;
    // The class has to fit the model's vehicle type; cars and helicopters share one. A type
    // without a case fails before any entity exists.
    switch (info->m_vehicleType) {
    case VEHICLE_TYPE_CAR:
    case VEHICLE_TYPE_HELI: vehicle = new CAutomobile(model, 1, true); break;
    case VEHICLE_TYPE_BIKE: vehicle = new CBike(model, 1); break;
    case VEHICLE_TYPE_TRAILER: vehicle = new CTrailer(model, 1); break;
    case VEHICLE_TYPE_QUAD: vehicle = new CQuadBike(model, 1); break;
    case VEHICLE_TYPE_MTRUCK: vehicle = new CMonsterTruck(model, 1); break;
    case VEHICLE_TYPE_BOAT: vehicle = new CBoat(model, 1); break;
    case VEHICLE_TYPE_PLANE: vehicle = new CPlane(model, 1); break;
    default:
        DebugLog("[Debug]: snapshot: vehicle model %d of type %d is not made by this client\n", model,
                 info->m_vehicleType);
        return SnapshotFail(target, made);
    }
    if (!vehicle) {
        DebugLog("[Debug]: snapshot: the vehicle pool is full\n");
        return SnapshotFail(target, made);
    }
    gSnapshotEntity = vehicle;
    // Seen at once, not faded in over the frames a vehicle new to the world takes.
    if (vehicle->m_rwObject && vehicle->m_rwObject->type == rw::OBJTYPE_CLUMP)
        EntityVisibility_SetClumpAlpha(reinterpret_cast<rw::Clump*>(vehicle->m_rwObject), 255);
    // A colour number that is not known leaves the vehicle with the colour it was constructed
    // with.
    if (CVehicleModelInfo::IsKnownColour(colour1))
        vehicle->m_colour1 = static_cast<uint8_t>(colour1);
    if (CVehicleModelInfo::IsKnownColour(colour2))
        vehicle->m_colour2 = static_cast<uint8_t>(colour2);
    CVector centre;
    float radius = 1.0f;
    SnapshotBounds(model, &centre, &radius);
    // At zoom 1 a radius of 3 gives a distance of 7, where 3.5 units are visible each way: the
    // bounding sphere plus half a unit. Boats stand further off, at 13 units for the same radius,
    // and ignore the zoom.
    const float y = info->m_vehicleType == VEHICLE_TYPE_BOAT ? -2.5f * radius - 5.5f : (-1.0f - 2.0f * radius) * zoom;
    SnapshotPlace(vehicle, angles, CVector(0.0f, y, 50.0f));
    const int32_t reflection = GameSettings::reflectionQuality;
    // Reflections are off for this picture. The setting is global, so both ways out below put it
    // back; a new return between here and the end has to do the same.
    GameSettings::reflectionQuality = 0;
    SnapshotPass pass;
    if (!SnapshotBegin(pass, target, clear)) {
        GameSettings::reflectionQuality = reflection;
        return SnapshotFail(target, made);
    }
    CWorld::Add(vehicle);
    gSnapshotEntityAdded = true;
    vehicle->PreRender();
    // Both sets of queues are emptied, then filled by the one render call. The vehicle's opaque
    // queue is drawn before its alpha queue, so that see-through parts blend over the finished
    // body.
    CustomPipelines_ResetQueues();
    VehiclePipeline_ResetQueues();
    CRenderer::RenderOneEntity(vehicle);
    CustomPipelines_RenderFirstPass();
    VehiclePipeline_RenderOpaqueQueue();
    CustomPipelines_RenderSecondPass();
    VehiclePipeline_RenderAlphaQueue();
    SnapshotEnd(pass);
    GameSettings::reflectionQuality = reflection;
    return target;
}

rw::Texture* ModelSnapshot_RenderObjectCentred(int32_t model, const uint8_t clear[4], const float angles[3],
                                               rw::Texture* target, float zoom, const float centre[3])
{
    bool made = false;
    target = SnapshotTarget(target, &made);
    if (!target || !gSnapshotCamera || !SnapshotLoadObject(model))
        return SnapshotFail(target, made);
    // The caller's centre replaces the one of the bounding sphere, while the distance still
    // follows the model's own radius.
    CBuilding* building = SnapshotMakeBuilding(model, angles, zoom, CVector(centre[0], centre[1], centre[2]));
    if (!building)
        return SnapshotFail(target, made);
    return SnapshotDrawBuilding(building, clear, target, made);
}

rw::Texture* ModelSnapshot_RenderObject(int32_t model, const uint8_t clear[4], const float angles[3],
                                        rw::Texture* target, float zoom)
{
    CVector centre;
    float radius = 1.0f;
    SnapshotBounds(model, &centre, &radius);
    // The same picture as the centred version, with the middle of the model's bounding sphere as
    // the centre.
    const float c[3] = {centre.x, centre.y, centre.z};
    return ModelSnapshot_RenderObjectCentred(model, clear, angles, target, zoom, c);
}

rw::Texture* ModelSnapshot_RenderPlateModel(rw::Texture* plate, const float angles[3], rw::Texture* target,
                                            float zoom)
{
    static const uint8_t kClear[4] = {0, 0, 0, 0};
    bool made = false;
    target = SnapshotTarget(target, &made);
    if (!target || !plate || !gSnapshotCamera || !SnapshotLoadObject(kSnapshotPlateModel))
        return SnapshotFail(target, made);
    CVector centre;
    float radius = 1.0f;
    SnapshotBounds(kSnapshotPlateModel, &centre, &radius);
    CBuilding* building = SnapshotMakeBuilding(kSnapshotPlateModel, angles, zoom, centre);
    if (!building)
        return SnapshotFail(target, made);
    // The cast below needs an atomic. The building has not been handed to SnapshotDrawBuilding
    // yet, so it is taken apart here and SnapshotFail is left with just the target.
    if (building->m_rwObject->type != rw::OBJTYPE_ATOMIC) {
        AssertFailed("RwObjectGetType(m_rwObject) == rpATOMIC", "src/entities/Entity", __LINE__, "GetAtomic");
        building->DeleteRwObject();
        delete building;
        return SnapshotFail(target, made);
    }
    // The shared model wears the plate for this draw only.
    rw::Geometry* geometry = reinterpret_cast<rw::Atomic*>(building->m_rwObject)->geometry;
    // Without a geometry the count is 0 and both loops do nothing.
    const int32_t count = geometry ? geometry->numMaterials : 0;
    std::vector<rw::Texture*> worn(size_t(count), nullptr);
    for (int32_t i = 0; i < count; ++i) {
        rw::Material* material = geometry->materials[i];
        if (material && material->texture) {
            worn[size_t(i)] = material->texture;
            // Setting a new texture drops the material's reference to the old one. This extra
            // reference keeps the old texture alive until it is put back. Materials without a
            // texture are left as they are.
            material->texture->addRef();
            material->setTexture(plate);
        }
    }
    rw::Texture* result = SnapshotDrawBuilding(building, kClear, target, made);
    // Runs whether or not the draw succeeded, or the shared model would go on wearing this plate.
    // The material takes its own reference again and the extra one is dropped, so the counts end
    // where they began. The building itself is already deleted by now.
    for (int32_t i = 0; i < count; ++i)
        if (worn[size_t(i)]) {
            geometry->materials[i]->setTexture(worn[size_t(i)]);
            worn[size_t(i)]->destroy();
        }
    return result;
}

// ---- 4. Textures -----------------------------------------------------------------------------

void ModelSnapshot_TextureTargetSize(int32_t width, int32_t height, int32_t* outWidth, int32_t* outHeight)
{
    // Halves both sides together until neither is above 512, so the shape is kept apart from
    // rounding: 2048 x 256 becomes 1024 x 128 and then 512 x 64. A very thin texture can reach
    // zero: 2048 x 2 ends as 512 x 0.
    while (width > kSnapshotTextureSide || height > kSnapshotTextureSide) {
        const bool last = width <= 1025 && height <= 1025;
        width /= 2;
        height /= 2;
        if (last)
            break;
    }
    *outWidth = width;
    *outHeight = height;
}

rw::Texture* ModelSnapshot_RenderTexture(const char* name)
{
    rw::Texture* source = name && *name ? RwTextureRead(name, nullptr) : nullptr;
    if (!source || !source->raster) {
        if (source)
            source->destroy();
        DebugLog("[Debug]: snapshot: no texture \"%s\"\n", name ? name : "");
        return nullptr;
    }
    int32_t width = 0, height = 0;
    ModelSnapshot_TextureTargetSize(source->raster->width, source->raster->height, &width, &height);
    // A side that was halved down to zero makes no raster, and the function then returns null.
    rw::Raster* raster =
        width > 0 && height > 0 ? rw::Raster::create(width, height, 0, rw::Raster::CAMERATEXTURE | rw::Raster::C8888)
                                : nullptr;
    rw::Texture* target = raster ? rw::Texture::create(raster) : nullptr;
    if (!target) {
        if (raster)
            raster->destroy();
        source->destroy();
        return nullptr;
    }
    target->setFilter(rw::Texture::LINEAR);
    static const uint8_t kClear[4] = {0, 0, 0, 0};
    SnapshotPass pass;
    if (!SnapshotBegin(pass, target, kClear)) {
        target->destroy();
        source->destroy();
        return nullptr;
    }
    // Copied as it is: no blending over the cleared target.
    using namespace rw::gl3;
    // SnapshotBegin has switched depth test and depth writes on for models; a flat copy needs
    // neither. These changes must follow it, since it resets the states to their defaults.
    rw::Engine::setRenderState(VERTEXALPHA, SnapshotState(0));
    rw::Engine::setRenderState(ZTESTENABLE, SnapshotState(0));
    rw::Engine::setRenderState(ZWRITEENABLE, SnapshotState(0));
    rw::Engine::setRenderState(TEXTUREFILTER, SnapshotState(rw::Texture::LINEAR));
    Sprite2d sprite;
    sprite.texture = source;
    const Sprite2dColour white = {255, 255, 255, 255};
    // The rectangle covers the whole target, so the source is scaled to the reduced size. White
    // leaves its colours unchanged.
    Sprite2d_DrawImmediate(&sprite, CRect(0.0f, 0.0f, float(width), float(height)), white, white, white, white);
    // The states go back to their defaults before SnapshotEnd lets the interrupted camera go on
    // drawing.
    RwHelper_SetDefaultRenderStates();
    SnapshotEnd(pass);
    source->destroy();
    return target;
}

// ---- 5. The preview queue's renderer ---------------------------------------------------------

namespace {

// The picture's rows. A texture comes back from its top row; GL keeps rows from the bottom.
// A model's picture keeps GL's order: the screens turn models half a turn about the view
// axis (180 degrees about y), which that order sets upright again.
bool SnapshotReadPixels(rw::Texture* texture, bool fromTheTop, ModelSnapshotPicture& picture)
{
    rw::Raster* raster = texture ? texture->raster : nullptr;
    if (!raster)
        return false;
    const int32_t width = raster->width, height = raster->height;
    uint8_t* pixels = raster->lock(0, rw::Raster::LOCKREAD);
    if (!pixels)
        return false;
    const size_t row = size_t(width) * 4;
    // A locked raster may pad its rows, so the source advances by its stride, or by the packed
    // width when no stride is given. The picture's own rows are packed at four bytes a pixel.
    const size_t stride = raster->stride > 0 ? size_t(raster->stride) : row;
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(row * size_t(height));
    // From the top, the row order is reversed: with a height of 4, picture row 0 is copied from
    // raster row 3 and row 3 from raster row 0.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(picture.rgba.data() + size_t(y) * row, pixels + size_t(fromTheTop ? height - 1 - y : y) * stride,
                    row);
    raster->unlock(0);
    return true;
}

}  // namespace

// Draws one queued request and copies the result into the picture. Null is passed as the target,
// so each renderer makes its own, and this function owns it until the pixels are read. False means
// that nothing was drawn or the pixels could not be read, and the picture is then left untouched.
bool ModelSnapshot_DrawRequest(const ModelSnapshotRequest& request, ModelSnapshotPicture& picture)
{
    static const uint8_t kClear[4] = {0, 0, 0, 0};
    rw::Texture* drawn = nullptr;
    switch (request.kind) {
    case kSnapshotKindModel: {
        // A second vector of three zeros means that no centre was given, and the model's bounding
        // sphere supplies it.
        const bool turned = request.vectorB[0] != 0.0f || request.vectorB[1] != 0.0f || request.vectorB[2] != 0.0f;
        drawn = turned ? ModelSnapshot_RenderObjectCentred(request.modelId, kClear, request.vectorA, nullptr,
                                                           request.zoom, request.vectorB)
                       : ModelSnapshot_RenderObject(request.modelId, kClear, request.vectorA, nullptr, request.zoom);
        break;
    }
    case kSnapshotKindSkin:
        drawn = ModelSnapshot_RenderPed(request.modelId, kClear, request.vectorA, nullptr, request.zoom);
        break;
    case kSnapshotKindVehicle:
        drawn = ModelSnapshot_RenderVehicle(request.modelId, kClear, request.vectorA, request.colour1,
                                            request.colour2, nullptr, request.zoom);
        break;
    case kSnapshotKindPlate: {
        rw::Texture* plate = RenderPlateTexture(request.second, request.plateText, request.regionText);
        if (plate) {
            drawn = ModelSnapshot_RenderPlateModel(plate, request.vectorA, nullptr, request.zoom);
            // RenderPlateModel has put the model's own textures back by now, so this drops the
            // reference held here.
            plate->destroy();
        }
        break;
    }
    case kSnapshotKindTexture: drawn = ModelSnapshot_RenderTexture(request.textureName); break;
    default:
        DebugLog("[Debug]: snapshot: request %d of unknown kind %d\n", request.requestId, request.kind);
        break;
    }
    // Only a texture is read from its top row; the model kinds keep GL's row order.
    const bool read = drawn && SnapshotReadPixels(drawn, request.kind == kSnapshotKindTexture, picture);
    if (drawn)
        drawn->destroy();
    return read;
}
