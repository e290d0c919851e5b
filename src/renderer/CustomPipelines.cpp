// The custom building and vehicle pipelines.
//   1. Services: the default neighbours
//   2. Day/night balance
//   3. Pipelines, attaching and choosing one
//   4. The day/night instance callback (vertex layout with two colours)
//   5. Queueing: the render callbacks
//   6. Building list draws
//   7. Vehicle list draws

#include "src/renderer/CustomPipelines.h"

#include <cstring>

#include "gl3/CMTBuffer.h"
#include "gl3/Device.h"
#include "gl3/NativeRaster.h"
#include "gl3/Pipeline.h"
#include "gl3/RenderCommands.h"
#include "gl3/Shader.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Raster.h"
#include "src/core/Clock.h"
#include "src/core/DebugLog.h"
#include "src/core/GameSettings.h"
#include "src/core/HookRegistry.h"
#include "src/modelinfo/ModelInfoServices.h"
#include "src/renderer/CustomPipelineServices.h"
#include "src/renderer/ReflectionPass.h"
#include "src/rw/CustomBuildingDNPipeline.h"
#include "src/rw/RwHelper.h"
#include "src/fakerw/fake.h"
#include "src/vehicles/Automobile.h"

#include <GLES3/gl3.h>

// ---- 1. Services ----

bool CustomPipelineServices::MaterialReflection(rw::Material*, uint8_t&, float&) { return false; }
rw::Texture* CustomPipelineServices::VehicleReflectionTexture() { return ReflectionPass_GetTexture(); }
bool CustomPipelineServices::IsLateRoundPart(rw::Atomic*) { return false; }

namespace {

CustomPipelineServices gPipelineDefaultServices;
// Starts at the default object, and the setter turns null back into it, so the code below calls
// through it without a null check.
CustomPipelineServices* gPipelineServices = &gPipelineDefaultServices;
GAME_HOOK_OBJECT("CustomPipelineServices", CustomPipelineServices, gPipelineServices, &gPipelineDefaultServices,
                 MaterialReflection, VehicleReflectionTexture, IsLateRoundPart);

}  // namespace

// Only the pointer is kept: the object must outlive its use here, or be replaced by passing null
// first.
void CustomPipelines_SetServices(CustomPipelineServices* services)
{
    gPipelineServices = services ? services : &gPipelineDefaultServices;
}

CustomPipelineServices& CustomPipelines_GetServices() { return *gPipelineServices; }

// ---- 2. Day/night balance ----

namespace {

float gDayNightBalance = 0.0f;

}  // namespace

// 1 is full night and 0 full day. It falls from 06:00 to 07:00 and rises from 20:00 to 21:00:
// 06:15 is minute 375 and gives 45 / 60 = 0.75, and 20:45 is minute 1245 and gives 0.75 too. The
// 64-bit sum keeps huge hours from wrapping.
float CustomPipelines_BalanceForTime(uint32_t hours, uint32_t minutes)
{
    const uint64_t m = uint64_t(hours) * 60 + minutes;
    if (m < 360)
        return 1.0f;
    if (m < 420)
        return float(420 - m) / 60.0f;
    if (m < 1200)
        return 0.0f;
    if (m < 1260)
        return float(m - 1200) / 60.0f;
    return 1.0f;
}

// The draws read the stored value and not the clock, so this has to run before the building passes
// for them to follow the time.
void CustomPipelines_UpdateDayNightBalance()
{
    gDayNightBalance = CustomPipelines_BalanceForTime(CClock::GetHours(), CClock::GetMinutes());
}

float CustomPipelines_GetDayNightBalance() { return gDayNightBalance; }

// ---- 3. Pipelines ----

namespace {

rw::gl3::ObjPipeline* gBuildingPipeline = nullptr;
rw::gl3::ObjPipeline* gBuildingDNPipeline = nullptr;
rw::gl3::ObjPipeline* gVehiclePipeline = nullptr;
// Negative until registered, which CustomPipelines_Create treats as a failure.
int32_t gColorInterpUniform = -1;

void BuildingRenderCB(rw::Atomic* atomic, rw::gl3::InstanceDataHeader* header);
void BuildingDNRenderCB(rw::Atomic* atomic, rw::gl3::InstanceDataHeader* header);
void VehicleRenderCB(rw::Atomic* atomic, rw::gl3::InstanceDataHeader* header);
void DayNightInstanceCB(rw::Geometry* geometry, rw::gl3::InstanceDataHeader* header, rw::bool32 reinstance);

// Takes the default pipeline and swaps its callbacks. Rendering an atomic then draws nothing by
// itself: the render callback only files its meshes in a queue, and a later pass draws them. The
// caller gets null when no pipeline could be made.
rw::gl3::ObjPipeline* MakeQueueingPipeline(void (*instanceCB)(rw::Geometry*, rw::gl3::InstanceDataHeader*, rw::bool32),
                                           void (*renderCB)(rw::Atomic*, rw::gl3::InstanceDataHeader*))
{
    rw::gl3::ObjPipeline* pipe = rw::gl3::makeDefaultPipeline();
    if (!pipe)
        return nullptr;
    pipe->instanceCB = instanceCB;
    pipe->uninstanceCB = nullptr;
    pipe->renderCB = renderCB;
    return pipe;
}

rw::Atomic* AttachVehiclePipelineCB(rw::Atomic* atomic, void*)
{
    VehiclePipeline_Attach(atomic);
    return atomic;
}

rw::Atomic* SetupAtomicPipelineCB(rw::Atomic* atomic, void*)
{
    SetupAtomicPipeline(atomic);
    return atomic;
}

}  // namespace

// Can be called again: pipelines already made are kept, so a retry after a failure makes only what
// is lacking.
bool CustomPipelines_Create()
{
    if (!gBuildingPipeline)
        gBuildingPipeline = MakeQueueingPipeline(rw::gl3::instanceGeometry, BuildingRenderCB);
    if (!gBuildingDNPipeline)
        gBuildingDNPipeline = MakeQueueingPipeline(DayNightInstanceCB, BuildingDNRenderCB);
    // Before any program is linked, so that every variant knows it.
    gColorInterpUniform = rw::gl3::registerUniform("u_colorInterp", rw::gl3::kUniformFloat, 1);
    if (!gBuildingPipeline || !gBuildingDNPipeline || gColorInterpUniform < 0) {
        DebugLog("[Error]: the building pipelines could not be made\n");
        return false;
    }
    // Handed out only once both pipelines exist; before that, the setup would put a null pipeline
    // on atomics.
    ModelInfoServices_SetPipelineSetup(SetupAtomicPipeline, SetupClumpPipelines);
    return true;
}

bool VehiclePipeline_Create()
{
    if (!gVehiclePipeline)
        gVehiclePipeline = MakeQueueingPipeline(rw::gl3::instanceGeometry, VehicleRenderCB);
    if (!gVehiclePipeline) {
        DebugLog("[Error]: the vehicle pipeline could not be made\n");
        return false;
    }
    ModelInfoServices_SetVehiclePipelineSetup(VehiclePipeline_Attach);
    // Gives the automobile code its way to queue hull masks, which are drawn after the opaque
    // vehicle meshes.
    gAutomobileEffectServices.queueHullWaterMask = VehiclePipeline_QueueHullMask;
    return true;
}

rw::ObjPipeline* BuildingPipeline_Get() { return gBuildingPipeline; }
rw::ObjPipeline* BuildingDNPipeline_Get() { return gBuildingDNPipeline; }
rw::ObjPipeline* VehiclePipeline_Get() { return gVehiclePipeline; }

void BuildingPipeline_Attach(rw::Atomic* atomic)
{
    if (atomic)
        atomic->pipeline = gBuildingPipeline;
}

void BuildingDNPipeline_Attach(rw::Atomic* atomic)
{
    if (atomic)
        atomic->pipeline = gBuildingDNPipeline;
}

void VehiclePipeline_Attach(rw::Atomic* atomic)
{
    if (atomic)
        atomic->pipeline = gVehiclePipeline;
}

void VehiclePipeline_AttachToClump(rw::Clump* clump)
{
    if (clump)
        clump->forAllAtomics(AttachVehiclePipelineCB, nullptr);
}

void SetupAtomicPipeline(rw::Atomic* atomic)
{
    if (!atomic)
        return;
    rw::Geometry* geometry = atomic->geometry;
    const ExtraVertColourData* extra = geometry ? ExtraVertColour_Get(geometry) : nullptr;
    // The day/night pipeline needs both colour sets: prelit day colours and the extra night
    // colours. An atomic lacking either one, or without geometry, takes the plain building
    // pipeline.
    if (geometry && (geometry->flags & rw::Geometry::PRELIT) && geometry->colors && extra && extra->nightColours)
        BuildingDNPipeline_Attach(atomic);
    else
        BuildingPipeline_Attach(atomic);
}

void SetupClumpPipelines(rw::Clump* clump)
{
    if (clump)
        clump->forAllAtomics(SetupAtomicPipelineCB, nullptr);
}

// ---- 4. The day/night instance callback ----

namespace {

constexpr uint32_t kDNPositionBytes = 12;
constexpr uint32_t kDNNormalBytes = 4;
constexpr uint32_t kDNColourBytes = 4;
constexpr uint32_t kDNTexCoordBytes = 8;
constexpr int32_t kDNNightColourAttrib = 2;
constexpr int32_t kDNDayColourAttrib = 3;  // the shader's weights input

bool HasDayColours(const rw::Geometry* geometry)
{
    return (geometry->flags & rw::Geometry::PRELIT) && geometry->colors;
}

// Position, packed normal, night colour, day colour, then the texture coordinate sets.
// A geometry without prelight has both colours too (opaque white): the shader takes
// the day colour from its own input, which would read black without an array.
int32_t DescribeDayNightLayout(const rw::Geometry* geometry, rw::gl3::AttribDesc* out)
{
    const int32_t sets = geometry->numTexCoordSets;
    // 24 bytes plus 8 for each coordinate set. With one set the stride is 32: position at 0,
    // normal at 12, night colour at 16, day colour at 20, coordinates at 24.
    const uint32_t stride = kDNPositionBytes + kDNNormalBytes + 2 * kDNColourBytes + kDNTexCoordBytes * uint32_t(sets);
    int32_t n = 0;
    uint64_t offset = 0;
    out[n++] = {0, GL_FLOAT, 0, 3, stride, offset};
    offset += kDNPositionBytes;
    // The normal is one 32-bit word; GL demands four components for this packed type.
    out[n++] = {1, GL_INT_2_10_10_10_REV, 1, 4, stride, offset};
    offset += kDNNormalBytes;
    out[n++] = {kDNNightColourAttrib, GL_UNSIGNED_BYTE, 1, 4, stride, offset};
    offset += kDNColourBytes;
    out[n++] = {kDNDayColourAttrib, GL_UNSIGNED_BYTE, 1, 4, stride, offset};
    offset += kDNColourBytes;
    for (int32_t i = 0; i < sets; ++i) {
        // Coordinate sets start at attribute 5; DayNightInstanceCB looks them up by the same
        // number, so the two must change together.
        out[n++] = {uint32_t(5 + i), GL_FLOAT, 0, 2, stride, offset};
        offset += kDNTexCoordBytes;
    }
    return n;
}

// Where attribute `index` of vertex v lives in the header's vertex data; null when the
// layout has no such attribute.
uint8_t* DayNightSlot(rw::gl3::InstanceDataHeader* header, uint32_t index, uint32_t v)
{
    // Searched by attribute number, not by place in the table. Callers copy straight into the
    // result, so they must pass only numbers that DescribeDayNightLayout has written.
    for (int32_t i = 0; i < header->numAttribs; ++i) {
        const rw::gl3::AttribDesc& a = header->attribDesc[i];
        if (a.index == index)
            return header->vertexBuffer + a.offset + size_t(v) * a.stride;
    }
    return nullptr;
}

// Smooth normals: each triple of the index copy adds its face's cross product to its
// three vertices; the sums are normalised.
rw::V3d* ComputeDayNightNormals(const rw::Geometry* geometry, const rw::gl3::InstanceDataHeader* header)
{
    const rw::MorphTarget& target = geometry->morphTargets[0];
    // Zeroed memory, since the faces are summed into it. The caller frees it. Without positions or
    // indices the normals come back as zeros.
    auto* normals = static_cast<rw::V3d*>(rw::engineCalloc(
        size_t(geometry->numVertices > 0 ? geometry->numVertices : 1), sizeof(rw::V3d), rw::MEMHINT_FUNCTION));
    if (!normals || !target.vertices || !header->indexBuffer)
        return normals;
    const uint16_t* idx = header->indexBuffer;
    for (uint32_t i = 0; i + 2 < header->totalNumIndex; i += 3) {
        const rw::V3d& a = target.vertices[idx[i]];
        const rw::V3d b = rw::sub(target.vertices[idx[i + 1]], a);
        // The cross product is left at its full length, which grows with the triangle's area, so
        // large faces weigh more in a shared vertex's normal.
        const rw::V3d face = rw::cross(b, rw::sub(target.vertices[idx[i + 2]], a));
        for (int k = 0; k < 3; ++k)
            normals[idx[i + k]] = rw::add(normals[idx[i + k]], face);
    }
    for (int32_t v = 0; v < geometry->numVertices; ++v)
        normals[v] = rw::normalize(normals[v]);
    return normals;
}

void DayNightInstanceCB(rw::Geometry* geometry, rw::gl3::InstanceDataHeader* header, rw::bool32 reinstance)
{
    // On a re-instance these bits choose which attributes are packed again; the others keep their
    // bytes in the vertex buffer.
    const uint32_t locked = geometry->lockedSinceInst;
    // The first upload released what a re-instance would pack from.
    if (reinstance && rw::gl3::reinstanceRefused(geometry, header))
        return;
    if (geometry->numMorphTargets < 1 || !geometry->morphTargets)
        return;
    // Has to be read before the next line sets the flag, or normals would never be computed for a
    // geometry that came without them.
    const bool computeNormals = !(geometry->flags & rw::Geometry::NORMALS);
    geometry->flags |= rw::Geometry::NORMALS;
    rw::MorphTarget& target = geometry->morphTargets[0];
    const uint32_t vertices = header->totalNumVertex;

    if (!reinstance) {
        // Room for the four fixed attributes and the largest number of coordinate sets.
        header->attribDesc = static_cast<rw::gl3::AttribDesc*>(rw::engineCalloc(
            4 + rw::Geometry::MAXTEXCOORDSETS, sizeof(rw::gl3::AttribDesc), rw::MEMHINT_EVENT));
        if (!header->attribDesc)
            return;
        header->numAttribs = DescribeDayNightLayout(geometry, header->attribDesc);
        const uint32_t stride = header->attribDesc[0].stride;
        // Zero-filled, so an attribute with no source array reads as 0. At least one vertex is
        // allocated even for an empty geometry.
        header->vertexBuffer = static_cast<uint8_t*>(
            rw::engineCalloc(size_t(stride), size_t(vertices ? vertices : 1), rw::MEMHINT_EVENT));
        if (!header->vertexBuffer)
            return;
        // An existing buffer is kept and refilled.
        GAME_ASSERT(header->vbo == 0);
        if (!header->vbo)
            header->vbo = rw::gl3::CMTVertexBuffer::Create();
    }

    if ((!reinstance || (locked & rw::Geometry::LOCKVERTICES)) && target.vertices)
        for (uint32_t v = 0; v < vertices; ++v)
            std::memcpy(DayNightSlot(header, 0, v), &target.vertices[v], kDNPositionBytes);

    rw::V3d* computed = computeNormals ? ComputeDayNightNormals(geometry, header) : nullptr;
    const rw::V3d* normals = computed ? computed : target.normals;
    if ((!reinstance || (locked & rw::Geometry::LOCKNORMALS)) && normals)
        for (uint32_t v = 0; v < vertices; ++v) {
            const uint32_t packed = rw::gl3::packNormal(normals[v]);
            std::memcpy(DayNightSlot(header, 1, v), &packed, kDNNormalBytes);
        }
    rw::engineFree(computed);

    if (!reinstance || (locked & rw::Geometry::LOCKPRELIGHT)) {
        if (HasDayColours(geometry)) {
            const ExtraVertColourData* extra = ExtraVertColour_Get(geometry);
            // Without night colours the day colours fill both inputs, and the balance then has no
            // visible effect on this geometry.
            const rw::RGBA* night = extra && extra->nightColours ? extra->nightColours : geometry->colors;
            for (uint32_t v = 0; v < vertices; ++v) {
                std::memcpy(DayNightSlot(header, kDNNightColourAttrib, v), &night[v], kDNColourBytes);
                std::memcpy(DayNightSlot(header, kDNDayColourAttrib, v), &geometry->colors[v], kDNColourBytes);
            }
            // Each mesh looks at its own vertex range and at both colour sets: a vertex opaque by
            // day may be translucent by night, and the flag is not worked out again as the balance
            // moves. MeshNeedsAlphaList reads it to choose the queue.
            for (uint32_t m = 0; m < header->numMeshes; ++m) {
                rw::gl3::InstanceData& inst = header->inst[m];
                inst.vertexAlpha = false;
                for (uint32_t v = inst.minVert; v < inst.minVert + uint32_t(inst.numVertices) && v < vertices; ++v)
                    if (night[v].alpha != 255 || geometry->colors[v].alpha != 255)
                        inst.vertexAlpha = true;
            }
        } else {
            const rw::RGBA white = {255, 255, 255, 255};
            for (uint32_t v = 0; v < vertices; ++v) {
                std::memcpy(DayNightSlot(header, kDNNightColourAttrib, v), &white, kDNColourBytes);
                std::memcpy(DayNightSlot(header, kDNDayColourAttrib, v), &white, kDNColourBytes);
            }
            for (uint32_t m = 0; m < header->numMeshes; ++m)
                header->inst[m].vertexAlpha = false;
        }
    }

    for (int32_t set = 0; set < geometry->numTexCoordSets; ++set) {
        const rw::V2d* coords = geometry->texCoords[set];
        // Each coordinate set has its own lock bit, found by shifting the first one.
        if (coords && (!reinstance || (locked & (rw::Geometry::LOCKTEXCOORDS << set))))
            for (uint32_t v = 0; v < vertices; ++v)
                std::memcpy(DayNightSlot(header, uint32_t(5 + set), v), &coords[v], kDNTexCoordBytes);
    }

    // The upload reads the CPU copies, so it must come before their release.
    rw::gl3::uploadVertexBuffer(header);
    rw::gl3::releaseCpuCopies(geometry, header);
}

}  // namespace

// ---- 5. Queueing ----

namespace {

// The material colour is taken when the mesh is queued (white unless the geometry
// modulates): a fading entity's alpha is put on its materials only while it is queued.
struct BuildingQueueEntry {
    rw::gl3::InstanceDataHeader* header;
    rw::gl3::InstanceData* mesh;
    rw::Atomic* atomic;
    rw::RGBA colour;
};

// The entries hold bare pointers to the header, mesh and atomic, which must stay alive until the
// queue is drawn or reset.
struct BuildingQueue {
    BuildingQueueEntry entries[kBuildingQueueCapacity];
    int32_t count;
};

// The material as it was when the mesh was queued.
struct VehicleQueueEntry {
    rw::gl3::InstanceDataHeader* header;
    rw::gl3::InstanceData* mesh;
    rw::Atomic* atomic;
    rw::Texture* texture;
    rw::RGBA colour;
    rw::SurfaceProperties surfaceProps;
};

struct VehicleQueue {
    VehicleQueueEntry entries[kVehicleQueueCapacity];
    int32_t count;
};

// Opaque and blended meshes are kept apart so that the blended ones can be drawn later, over
// finished scenery.
BuildingQueue gBuildingOpaque, gBuildingAlpha, gBuildingDNOpaque, gBuildingDNAlpha;
VehicleQueue gVehicleOpaque, gVehicleAlpha;
int32_t gOpaqueDraws = 0;
int32_t gAlphaDraws = 0;

// One sign of transparency is enough: vertex colours, material alpha or a texture with alpha. The
// material's alpha is read as it stands when the mesh is queued, so a fading entity moves to the
// alpha list. A mesh without a material, or whose texture has no native raster, counts as opaque
// unless its vertices say otherwise.
bool MeshNeedsAlphaList(const rw::gl3::InstanceData& mesh)
{
    if (mesh.vertexAlpha)
        return true;
    const rw::Material* material = mesh.material;
    if (!material)
        return false;
    if (material->color.alpha != 255)
        return true;
    if (material->texture && material->texture->raster) {
        const rw::gl3::NativeRaster* native = rw::gl3::getNativeRaster(material->texture->raster);
        return native && native->hasAlpha;
    }
    return false;
}

void QueueBuildingMeshes(rw::Atomic* atomic, rw::gl3::InstanceDataHeader* header, BuildingQueue& opaque,
                         BuildingQueue& alpha)
{
    const bool modulate = atomic->geometry && (atomic->geometry->flags & rw::Geometry::MODULATE);
    for (uint32_t m = 0; m < header->numMeshes; ++m) {
        rw::gl3::InstanceData& mesh = header->inst[m];
        BuildingQueue& queue = MeshNeedsAlphaList(mesh) ? alpha : opaque;
        const rw::RGBA colour =
            modulate && mesh.material ? mesh.material->color : rw::RGBA{255, 255, 255, 255};
        // The queue never grows: once it is full, further meshes are left out for the frame.
        if (queue.count < kBuildingQueueCapacity)
            queue.entries[queue.count++] = {header, &mesh, atomic, colour};
    }
}

void BuildingRenderCB(rw::Atomic* atomic, rw::gl3::InstanceDataHeader* header)
{
    QueueBuildingMeshes(atomic, header, gBuildingOpaque, gBuildingAlpha);
}

void BuildingDNRenderCB(rw::Atomic* atomic, rw::gl3::InstanceDataHeader* header)
{
    QueueBuildingMeshes(atomic, header, gBuildingDNOpaque, gBuildingDNAlpha);
}

void VehicleRenderCB(rw::Atomic* atomic, rw::gl3::InstanceDataHeader* header)
{
    for (uint32_t m = 0; m < header->numMeshes; ++m) {
        rw::gl3::InstanceData& mesh = header->inst[m];
        VehicleQueue& queue = MeshNeedsAlphaList(mesh) ? gVehicleAlpha : gVehicleOpaque;
        // Moves on to the next mesh and does not return, because the other queue may still have
        // room.
        if (queue.count >= kVehicleQueueCapacity)
            continue;
        VehicleQueueEntry& entry = queue.entries[queue.count++];
        // These defaults stand for a mesh without a material: white, no texture, full surface
        // properties.
        entry = {header, &mesh, atomic, nullptr, {255, 255, 255, 255}, {1.0f, 1.0f, 1.0f}};
        if (const rw::Material* material = mesh.material) {
            entry.texture = material->texture;
            // Stored as it is, whether or not the geometry modulates: VehiclePipeline_MeshTexture
            // needs the raw colour, and the choice of white is made when drawing.
            entry.colour = material->color;
            entry.surfaceProps = material->surfaceProps;
        }
    }
}

}  // namespace

// The draws empty their own queues; this drops what was queued but not drawn, along with its
// pointers, and restarts the draw counts. The vehicle queues have their own reset.
void CustomPipelines_ResetQueues()
{
    gOpaqueDraws = 0;
    gAlphaDraws = 0;
    gBuildingOpaque.count = 0;
    gBuildingAlpha.count = 0;
    gBuildingDNOpaque.count = 0;
    gBuildingDNAlpha.count = 0;
}

namespace {

// Boats' hull masks of this frame: drawn to depth only once the vehicles' opaque meshes
// are down (before them they would hide the decks), so the water drawn later stays out.
constexpr int32_t kHullMaskCapacity = 16;
// Four world positions in order round the quad; DrawHullMasks splits it into corners 0, 1, 2 and
// 0, 2, 3.
struct HullMask {
    CVector corners[4];
};
HullMask gHullMasks[kHullMaskCapacity];
int32_t gHullMaskCount = 0;

}  // namespace

void VehiclePipeline_ResetQueues()
{
    gVehicleOpaque.count = 0;
    gVehicleAlpha.count = 0;
    gHullMaskCount = 0;
}

// Clears just the two plain building queues; the day/night queues and the draw counts are left as
// they are.
void BuildingPipeline_ResetQueues()
{
    gBuildingOpaque.count = 0;
    gBuildingAlpha.count = 0;
}

int32_t CustomPipelines_GetOpaqueDrawCount() { return gOpaqueDraws; }
int32_t CustomPipelines_GetAlphaDrawCount() { return gAlphaDraws; }

// Tells how many meshes are waiting, so it reads 0 again once the queue has been drawn.
int32_t CustomPipelines_QueuedCount(PipelineQueue queue)
{
    switch (queue) {
    case PipelineQueue::BuildingOpaque:
        return gBuildingOpaque.count;
    case PipelineQueue::BuildingAlpha:
        return gBuildingAlpha.count;
    case PipelineQueue::BuildingDNOpaque:
        return gBuildingDNOpaque.count;
    case PipelineQueue::BuildingDNAlpha:
        return gBuildingDNAlpha.count;
    case PipelineQueue::VehicleOpaque:
        return gVehicleOpaque.count;
    case PipelineQueue::VehicleAlpha:
        return gVehicleAlpha.count;
    }
    return 0;
}

// ---- 6. Building list draws ----

namespace {

// What changes only with the atomic: world matrix, vertex input, lights, cull mode.
void BeginQueuedAtomic(rw::Atomic* atomic, rw::gl3::InstanceDataHeader* header)
{
    rw::Frame* frame = atomic->getFrame();
    rw::gl3::setWorldMatrix(frame ? frame->getLTM() : nullptr);
    rw::gl3::setupVertexInput(header);
    rw::gl3::lightingCB(atomic);
    // Atomic flag 0x8: two-sided.
    RwHelper_SetCullMode((atomic->getFlags() & 0x8) ? rwCULLMODECULLNONE : rwCULLMODECULLBACK);
}

// Draws the queue in the order it was filled and empties it, so a second call draws nothing. The
// counter may be null for passes that should not show in the statistics.
void DrawBuildingQueue(BuildingQueue& queue, uint32_t passFlags, bool dayNight, int32_t* counter)
{
    if (queue.count == 0)
        return;
    rw::gl3::shaderFlags = passFlags;
    rw::gl3::getShaderFlags();
    if (dayNight)
        rw::gl3::setUniform(gColorInterpUniform, &gDayNightBalance);
    rw::Atomic* previous = nullptr;
    for (int32_t i = 0; i < queue.count; ++i) {
        BuildingQueueEntry& entry = queue.entries[i];
        // An atomic's meshes are queued one after another, so comparing with the previous entry is
        // enough to set up its matrix, vertex input and lights once.
        if (entry.atomic != previous) {
            BeginQueuedAtomic(entry.atomic, entry.header);
            previous = entry.atomic;
        }
        const rw::Material* material = entry.mesh->material;
        if (!material)
            continue;
        // The colour is the one saved at queueing, while the surface properties are read from the
        // material now.
        rw::gl3::setMaterial(entry.colour, material->surfaceProps, 0.0f);
        rw::gl3::setRasterStage(0, material->texture);
        rw::gl3::useShaderForFlags();
        rw::gl3::drawInst(entry.header, entry.mesh);
        if (counter)
            ++*counter;
    }
    // The last entry's input is the one still bound, even if its mesh was skipped for want of a
    // material, because the set-up comes before that test. The early return above ensures there is
    // an entry.
    rw::gl3::teardownVertexInput(queue.entries[queue.count - 1].header);
    queue.count = 0;
    // Cleared so that later draws do not inherit this pass's shader variant.
    rw::gl3::shaderFlags = 0;
}

}  // namespace

void CustomPipelines_RenderFirstPass()
{
    DrawBuildingQueue(gBuildingOpaque, kBuildingOpaqueFlags, false, &gOpaqueDraws);
    DrawBuildingQueue(gBuildingDNOpaque, kBuildingDNOpaqueFlags, true, &gOpaqueDraws);
}

void CustomPipelines_RenderSecondPass(bool keepFaint)
{
    // With keepFaint the alpha test bit is masked out of both flag sets, so faint texels are
    // blended and not cut away; without it the mask is 0 and the flags stay whole.
    const uint32_t dropped = keepFaint ? kAlphaTestFlag : 0u;
    DrawBuildingQueue(gBuildingAlpha, kBuildingAlphaFlags & ~dropped, false, &gAlphaDraws);
    DrawBuildingQueue(gBuildingDNAlpha, kBuildingDNAlphaFlags & ~dropped, true, &gAlphaDraws);
}

void BuildingPipeline_RenderOpaqueQueue()
{
    DrawBuildingQueue(gBuildingOpaque, kBuildingOpaqueFlags, false, &gOpaqueDraws);
}

void BuildingPipeline_RenderAlphaQueueUncounted()
{
    // No flags and no counter: the plain alpha queue is drawn with the basic shader variant, and
    // the draw statistics do not change.
    DrawBuildingQueue(gBuildingAlpha, 0, false, nullptr);
}

// ---- 7. Vehicle list draws ----

rw::Texture* VehiclePipeline_MeshTexture(rw::RGBA colour, rw::Texture* texture)
{
    // Pure yellow marks a mesh that is drawn without its texture. Alpha is not compared, so a
    // fading mesh still matches.
    if (colour.red == 255 && colour.green == 255 && colour.blue == 0)
        return nullptr;
    return texture;
}

float VehiclePipeline_ReflectionCoefficient(rw::Material* meshMaterial, const rw::Texture* texture)
{
    float coefficient = 0.0f;
    uint8_t intensity = 0;
    float value = 0.0f;
    // Reflection needs both material extensions and an intensity above 0.
    if (meshMaterial && gPipelineServices->MaterialReflection(meshMaterial, intensity, value) && intensity != 0)
        coefficient = value;
    if (texture) {
        const char* name = texture->name;
        // These parts never reflect, whatever their material says; the text may stand anywhere in
        // the texture's name.
        if (std::strstr(name, "_int") || std::strstr(name, "vehiclelights") || std::strstr(name, "grille_"))
            return 0.0f;
    }
    // The coefficient acts as a switch: intensity 40 with a coefficient of 0.3 gives 1, not 0.3.
    return coefficient != 0.0f ? 1.0f : 0.0f;
}

namespace {

void VehiclePipeline_DrawMesh(const VehicleQueueEntry& entry)
{
    const rw::RGBA white = {255, 255, 255, 255};
    const bool modulate = entry.atomic->geometry && (entry.atomic->geometry->flags & rw::Geometry::MODULATE);
    rw::gl3::setMaterial(modulate ? entry.colour : white, entry.surfaceProps, 0.0f);
    rw::gl3::setRasterStage(0, VehiclePipeline_MeshTexture(entry.colour, entry.texture));
    // Takes the texture as queued and not the one bound above, so a yellow mesh is still judged by
    // its texture's name.
    const float coefficient = VehiclePipeline_ReflectionCoefficient(entry.mesh->material, entry.texture);
    rw::gl3::setUniform(rw::gl3::u_envMapCoef, &coefficient);
    rw::gl3::useShaderForFlags();
    rw::gl3::drawInst(entry.header, entry.mesh);
}

enum class VehicleRound { All, Early, Late };

void DrawVehicleQueue(VehicleQueue& queue, bool twoRounds)
{
    if (queue.count == 0)
        return;
    uint32_t flags = kVehicleFlags;
    const bool reflections = GameSettings::reflectionQuality > 0;
    if (reflections)
        flags |= kVehicleReflectionFlag;
    rw::gl3::shaderFlags = flags;
    rw::gl3::getShaderFlags();
    // Bound once for the whole queue, as the meshes change only stage 0.
    if (reflections)
        rw::gl3::setRasterStage(2, gPipelineServices->VehicleReflectionTexture());
    const VehicleRound single[] = {VehicleRound::All};
    const VehicleRound both[] = {VehicleRound::Early, VehicleRound::Late};
    const VehicleRound* rounds = twoRounds ? both : single;
    const int32_t roundCount = twoRounds ? 2 : 1;
    rw::gl3::InstanceDataHeader* last = nullptr;
    // With two rounds the whole queue is walked twice: first the ordinary parts, then the late
    // ones, so the late parts blend over the others. Queue order holds within each round.
    for (int32_t r = 0; r < roundCount; ++r) {
        // Forgotten between rounds, so the first mesh of the second round always sets up its
        // atomic.
        rw::Atomic* previous = nullptr;
        for (int32_t i = 0; i < queue.count; ++i) {
            const VehicleQueueEntry& entry = queue.entries[i];
            // The service is asked in both rounds and must answer alike each time, or a mesh would
            // be drawn twice or not at all.
            if (rounds[r] != VehicleRound::All &&
                gPipelineServices->IsLateRoundPart(entry.atomic) != (rounds[r] == VehicleRound::Late))
                continue;
            if (entry.atomic != previous) {
                BeginQueuedAtomic(entry.atomic, entry.header);
                previous = entry.atomic;
            }
            VehiclePipeline_DrawMesh(entry);
            last = entry.header;
        }
    }
    if (last)
        rw::gl3::teardownVertexInput(last);
    queue.count = 0;
    rw::gl3::shaderFlags = 0;
}

}  // namespace

// ---- Hull water masks ----

namespace {

void* HullMaskState(uintptr_t value) { return reinterpret_cast<void*>(value); }

void DrawHullMasks()
{
    if (gHullMaskCount == 0)
        return;
    static RwImVertexIndex indices[6] = {0, 1, 2, 0, 2, 3};
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, HullMaskState(1));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, HullMaskState(1));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, HullMaskState(1));
    // Zero times the source plus one times the target leaves the picture unchanged, so the quad
    // writes nothing but depth.
    RwRenderStateSet(rwRENDERSTATESRCBLEND, HullMaskState(rwBLENDZERO));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, HullMaskState(rwBLENDONE));
    // The corners may run either way round, so neither side is culled.
    RwRenderStateSet(rwRENDERSTATECULLMODE, HullMaskState(rwCULLMODECULLNONE));
    for (int32_t m = 0; m < gHullMaskCount; ++m) {
        RwIm3DVertex vertices[4];
        for (int32_t k = 0; k < 4; ++k) {
            const CVector& c = gHullMasks[m].corners[k];
            RwIm3DVertexSetPos(&vertices[k], c.x, c.y, c.z);
            RwIm3DVertexSetRGBA(&vertices[k], 255, 255, 255, 255);
            RwIm3DVertexSetU(&vertices[k], 0.0f);
            RwIm3DVertexSetV(&vertices[k], 0.0f);
        }
        // No matrix is passed, as the corners are already in world space. RwIm3DEnd is called only
        // after a transform that succeeded.
        if (RwIm3DTransform(vertices, 4, nullptr, 1)) {
            RwIm3DRenderIndexedPrimitive(rwPRIMTYPETRILIST, indices, 6);
            RwIm3DEnd();
        }
    }
    // Puts back the usual blend; with zero and one left in force, later blended draws would not
    // show.
    RwRenderStateSet(rwRENDERSTATESRCBLEND, HullMaskState(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, HullMaskState(rwBLENDINVSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, HullMaskState(0));
    gHullMaskCount = 0;
}

}  // namespace

void VehiclePipeline_QueueHullMask(const CVector corners[4])
{
    // Masks past the sixteenth are dropped for the frame.
    if (gHullMaskCount >= kHullMaskCapacity)
        return;
    // The corners are copied, so the caller's array need not outlive the call.
    for (int32_t k = 0; k < 4; ++k)
        gHullMasks[gHullMaskCount].corners[k] = corners[k];
    ++gHullMaskCount;
}

int32_t VehiclePipeline_QueuedHullMasks() { return gHullMaskCount; }

void VehiclePipeline_RenderOpaqueQueue()
{
    // This order matters to callers who use the two steps separately as well: a mask laid down
    // first would hide the deck beneath it.
    VehiclePipeline_RenderOpaqueMeshes();
    VehiclePipeline_RenderHullMasks();
}

void VehiclePipeline_RenderOpaqueMeshes() { DrawVehicleQueue(gVehicleOpaque, false); }
void VehiclePipeline_RenderHullMasks() { DrawHullMasks(); }
// Only the alpha list has two rounds; the opaque list is drawn in one, since the depth buffer
// sorts it out.
void VehiclePipeline_RenderAlphaQueue() { DrawVehicleQueue(gVehicleAlpha, true); }
