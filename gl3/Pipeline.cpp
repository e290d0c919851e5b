// Pipelines and draws.
//   1. Per-object uniforms, lights and materials
//   2. Vertex input and draw commands
//   3. Instance headers: build and release
//   4. The default instance callback (vertex packing)
//   5. Pipelines and the default render callback

#include "gl3/Pipeline.h"

#include "gl3/CMTBuffer.h"
#include "gl3/Device.h"
#include "gl3/Immediate.h"
#include "gl3/RenderCommands.h"
#include "gl3/RenderQueue.h"
#include "gl3/Shader.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Geometry.h"
#include "src/core/DebugLog.h"

#include <GLES3/gl3.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace rw::gl3 {

// ---- 1. Per-object uniforms, lights and materials --------------------------------------

namespace {

// Size of the shader's matrix block. setWorldMatrixInstances clamps to it and drawInstInstanced
// refuses anything larger, so both must change together with the block behind u_worldInstancing.
constexpr int32 kInstancingMatrices = 40;
// Ambient light of the last setLights call that was given lights. materialAmbient multiplies it
// in, so the lights of an atomic have to be set before its materials.
float32 gAmbientLight[4] = {0, 0, 0, 0};

}  // namespace

// The engine keeps its axes and position as rows, and GL reads each group of four floats as a
// column, so writing the rows one after another needs no transpose. Only the position gets w = 1;
// it lands in out[12] to out[14].
void toGlMatrix(const Matrix& m, float32 out[16])
{
    const V3d* rows[4] = {&m.right, &m.up, &m.at, &m.pos};
    for (int i = 0; i < 4; ++i) {
        out[i * 4 + 0] = rows[i]->x;
        out[i * 4 + 1] = rows[i]->y;
        out[i * 4 + 2] = rows[i]->z;
        out[i * 4 + 3] = i == 3 ? 1.0f : 0.0f;
    }
}

// Only adds bits to shaderFlags and clears none, so bits set beforehand survive. The caller has to
// zero shaderFlags after the draw, as defaultRenderCB does; otherwise a state that is now off
// would still pick its shader variant for the next mesh.
void getShaderFlags()
{
    if (getFogEnable())
        shaderFlags |= kShaderFog;
    if (getSphereProjection())
        shaderFlags |= kShaderSphereProjection;
    if (getDepthOnly())
        shaderFlags |= kShaderDepthOnly;
    if (getShadowMapLookup())
        shaderFlags |= kShaderShadowMap;
    if (getClipPlane())
        shaderFlags |= kShaderClipPlane;
    if (getSunDiffuse())
        shaderFlags |= kShaderSunDiffuse;
}

void setWorldMatrix(const Matrix* matrix)
{
    float32 world[16];
    toGlMatrix(matrix ? *matrix : Matrix::identity(), world);
    setUniform(u_world, world);
}

// The whole block of 40 matrices (640 floats) is handed over whatever the count. Slots past the
// count, or all of them when matrices is null, are zero rather than left over from the previous
// batch. A count of 50 is cut to 40 here, while drawInstInstanced would refuse to draw 50.
void setWorldMatrixInstances(const Matrix* matrices, int32 count)
{
    static float32 block[kInstancingMatrices * 16];
    std::memset(block, 0, sizeof block);
    if (count > kInstancingMatrices)
        count = kInstancingMatrices;
    for (int32 i = 0; i < count && matrices; ++i)
        toGlMatrix(matrices[i], block + i * 16);
    setUniform(u_worldInstancing, block);
}

// Colour bytes are scaled to 0..1 and multiplied by the stored light and the surface's ambient
// factor: red 51 with ambient light 0.5 and factor 1 gives 0.2 * 0.5 = 0.1. Alpha is only scaled,
// so the light cannot change a material's transparency.
void materialAmbient(RGBA color, const SurfaceProperties& surfaceProps, float32 out[4])
{
    out[0] = float32(color.red) / 255.0f * gAmbientLight[0] * surfaceProps.ambient;
    out[1] = float32(color.green) / 255.0f * gAmbientLight[1] * surfaceProps.ambient;
    out[2] = float32(color.blue) / 255.0f * gAmbientLight[2] * surfaceProps.ambient;
    out[3] = float32(color.alpha) / 255.0f;
}

// The ambient factor goes out twice: already multiplied into u_materialAmbient, and raw as the
// first component of u_surfProps. Since the product uses the current ambient light, a material set
// before setLights carries the previous atomic's light.
void setMaterial(RGBA color, const SurfaceProperties& surfaceProps, float32 extra)
{
    float32 ambient[4];
    materialAmbient(color, surfaceProps, ambient);
    setUniform(u_materialAmbient, ambient);
    const float32 surface[4] = {surfaceProps.ambient, surfaceProps.specular, surfaceProps.diffuse, extra};
    setUniform(u_surfProps, surface);
}

// Returns a mask of the light kinds present: 1 directional, 2 point, 4 spot or soft spot, 8
// ambient. It also stores the ambient colour for later setMaterial calls. Null lights return 0 and
// leave the stored ambient as it was.
int32 setLights(const WorldLights* lights)
{
    int32 bits = 0;
    if (!lights)
        return bits;
    if (lights->numAmbients > 0)
        bits |= 8;
    gAmbientLight[0] = lights->ambient.red;
    gAmbientLight[1] = lights->ambient.green;
    gAmbientLight[2] = lights->ambient.blue;
    gAmbientLight[3] = lights->ambient.alpha;
    // Directional and local lights share one budget of eight, and directionals are counted first.
    // Once eight of them have counted, a spot light adds no bit. Null locals and locals of another
    // type use up none of the budget.
    int32 considered = 0;
    for (int32 i = 0; i < lights->numDirectionals && i < WorldLights::MAXLIGHTS && considered < 8; ++i) {
        bits |= 1;
        ++considered;
    }
    for (int32 i = 0; i < lights->numLocals && i < WorldLights::MAXLIGHTS && considered < 8; ++i) {
        const Light* light = lights->locals[i];
        if (!light)
            continue;
        if (light->type == Light::POINT)
            bits |= 2;
        else if (light->type == Light::SPOT || light->type == Light::SOFTSPOT)
            bits |= 4;
        else
            continue;
        ++considered;
    }
    return bits;
}

namespace {

// An unlit geometry ends up with a freshly reset light set, which lightingCB still passes on, so
// the ambient of the previously drawn atomic does not carry over.
void BuildLightList(Atomic* atomic, WorldLights* lights)
{
    *lights = WorldLights{};
    Geometry* geometry = atomic->geometry;
    if (!geometry || !(geometry->flags & Geometry::LIGHT))
        return;
    if (World* world = Engine::currentWorld())
        world->enumerateLights(atomic, lights);
    // Directional and local lighting needs normals, so without them only the ambient light is
    // kept.
    if (!(geometry->flags & Geometry::NORMALS)) {
        lights->numDirectionals = 0;
        lights->numLocals = 0;
    }
}

}  // namespace

int32 lightingCB(Atomic* atomic)
{
    WorldLights lights;
    BuildLightList(atomic, &lights);
    return setLights(&lights);
}

// ---- 2. Vertex input and draw commands ---------------------------------------------

void setupVertexInput(InstanceDataHeader* header)
{
    // The vertex array already holds the attribute pointers and the element buffer binding,
    // recorded when the geometry was instanced. The GL_ARRAY_BUFFER binding is not part of it and
    // is set separately.
    bindVertexArray(header->vao);
    bindBuffer(GL_ARRAY_BUFFER, header->vbo);
}

void teardownVertexInput(InstanceDataHeader*)
{
    // With the geometry's vertex array no longer bound, later element buffer binds or attribute
    // changes cannot alter it.
    bindVertexArray(nullptr);
    bindBuffer(GL_ARRAY_BUFFER, nullptr);
}

// GL ties each attribute pointer to the buffer bound to GL_ARRAY_BUFFER at that moment and stores
// it in the bound vertex array, so both must be bound before this call.
void enableVertexAttribs(const AttribDesc* attribs, int32 count)
{
    for (int32 i = 0; i < count; ++i) {
        const AttribDesc& a = attribs[i];
        RenderQueue::BeginCommand(kCmdEnableVertexAttrib);
        RenderQueue::AddUint32(a.index);
        RenderQueue::EndCommand();
        RenderQueue::BeginCommand(kCmdVertexAttribPointer);
        RenderQueue::AddUint32(a.index);
        RenderQueue::AddUint32(uint32(a.size));
        RenderQueue::AddUint32(uint32(a.type));
        RenderQueue::AddUint32(a.normalized);
        RenderQueue::AddUint32(a.stride);
        // A byte offset into the bound vertex buffer, carried in a pointer argument as GL expects;
        // it is never dereferenced here.
        RenderQueue::AddPointer(reinterpret_cast<const void*>(uintptr_t(a.offset)));
        RenderQueue::EndCommand();
    }
}

void disableVertexAttribs(const AttribDesc* attribs, int32 count)
{
    for (int32 i = 0; i < count; ++i) {
        RenderQueue::BeginCommand(kCmdDisableVertexAttrib);
        RenderQueue::AddUint32(attribs[i].index);
        RenderQueue::EndCommand();
    }
}

// Pending fog and uniform values are flushed first so that they come before the draw that depends
// on them. mesh->offset is a byte offset into the element buffer of the bound vertex array, so
// setupVertexInput has to come first.
void drawInst(InstanceDataHeader* header, InstanceData* mesh)
{
    flushFogAndUniforms();
    drawElements(header->primType, int32(mesh->numIndex), GL_UNSIGNED_SHORT,
                 reinterpret_cast<const void*>(uintptr_t(mesh->offset)));
}

void drawInstInstanced(InstanceDataHeader* header, InstanceData* mesh, int32 count)
{
    DebugLog("num %d\n", count);
    // The instancing block holds 40 matrices: a bigger batch would read past it.
    if (count < 1 || count > kInstancingMatrices) {
        DebugLog("[Error]: gl3: instanced draw of %d copies refused (1 to %d)\n", count, kInstancingMatrices);
        return;
    }
    flushFogAndUniforms();
    RenderQueue::BeginCommand(kCmdDrawElementsInstanced);
    RenderQueue::AddUint32(header->primType);
    RenderQueue::AddUint32(mesh->numIndex);
    RenderQueue::AddUint32(GL_UNSIGNED_SHORT);
    RenderQueue::AddUint32(uint32(count));
    RenderQueue::AddPointer(reinterpret_cast<const void*>(uintptr_t(mesh->offset)));
    RenderQueue::EndCommand();
}

// ---- 3. Instance headers --------------------------------------------------------------

namespace {

// Frees the header itself as well, so the caller must drop its own pointer to it. It also handles
// partly filled headers: the vertex buffer exists only once the instance callback has created it,
// and the CPU copies are null after releaseCpuCopies.
void ReleaseHeader(InstanceDataHeader* header)
{
    // Vertex array 0 first: an element-buffer unbind goes into whichever vertex
    // array is bound, and must not strip another geometry's.
    bindVertexArray(nullptr);
    bindBuffer(GL_ARRAY_BUFFER, nullptr);
    bindBuffer(GL_ELEMENT_ARRAY_BUFFER, nullptr);
    if (header->ibo)
        header->ibo->Release();
    if (header->vbo)
        header->vbo->Release();
    deleteVertexArray(header->vao);
    engineFree(header->indexBuffer);
    engineFree(header->vertexBuffer);
    engineFree(header->attribDesc);
    engineFree(header->inst);
    engineFree(header);
}

// Stored in header->destroy so that code knowing only the base header can release it. The platform
// is checked before the downcast because another platform's header has a different layout.
void DestroyHeaderHook(rw::InstanceDataHeader* header)
{
    if (header && header->platform == PLATFORM_GL3)
        ReleaseHeader(static_cast<InstanceDataHeader*>(header));
}

// A header for the geometry's meshes with its index buffer recorded; null (logged)
// when an index names a vertex the geometry does not have: GL would read past the
// vertex buffer.
InstanceDataHeader* BuildHeader(Geometry* geometry, const MeshHeader* meshHeader)
{
    // This first pass checks every mesh and totals the indices before anything is allocated, so a
    // rejected geometry leaves nothing to clean up.
    uint32 totalIndices = 0;
    for (uint32 m = 0; m < meshHeader->numMeshes; ++m) {
        const Mesh& mesh = meshHeader->meshes[m];
        if (mesh.numIndices && !mesh.indices)
            return nullptr;
        for (uint32 i = 0; i < mesh.numIndices; ++i)
            if (int32(mesh.indices[i]) >= geometry->numVertices) {
                DebugLog("[Error]: gl3: index %u of a geometry of %d vertices; it is not drawn\n", mesh.indices[i],
                         geometry->numVertices);
                return nullptr;
            }
        totalIndices += mesh.numIndices;
    }
    auto* header = static_cast<InstanceDataHeader*>(engineCalloc(1, sizeof(InstanceDataHeader), MEMHINT_EVENT));
    if (!header)
        return nullptr;
    header->platform = PLATFORM_GL3;
    header->destroy = DestroyHeaderHook;
    header->serialNumber = meshHeader->serialNum;
    header->numMeshes = meshHeader->numMeshes;
    header->primType = (meshHeader->flags & MeshHeader::TRISTRIP) ? GL_TRIANGLE_STRIP : GL_TRIANGLES;
    header->totalNumIndex = totalIndices;
    header->totalNumVertex = uint32(geometry->numVertices);
    // At least one element is requested even for zero meshes or indices, so a null result can be
    // treated as a failed allocation.
    header->inst = static_cast<InstanceData*>(engineCalloc(header->numMeshes ? header->numMeshes : 1,
                                                           sizeof(InstanceData), MEMHINT_EVENT));
    header->indexBuffer = static_cast<uint16*>(engineCalloc(totalIndices ? totalIndices : 1, sizeof(uint16),
                                                            MEMHINT_EVENT));
    if (!header->inst || !header->indexBuffer) {
        engineFree(header->inst);
        engineFree(header->indexBuffer);
        engineFree(header);
        return nullptr;
    }
    uint32 offset = 0;
    uint16* indices = header->indexBuffer;
    for (uint32 m = 0; m < header->numMeshes; ++m) {
        const Mesh& mesh = meshHeader->meshes[m];
        InstanceData& inst = header->inst[m];
        inst.numIndex = mesh.numIndices;
        inst.material = mesh.material;
        inst.offset = offset;
        inst.vertexAlpha = false;
        // Offsets are in bytes, at two per index: meshes of 6 and 9 indices start at 0 and 12, and
        // the upload below is 30 bytes.
        offset += 2 * mesh.numIndices;
        // Finds the span of vertices the mesh refers to: indices 4, 7 and 5 give minVert 4 and
        // numVertices 4, with vertex 6 included although unused. An empty mesh gets 0 and 0. The
        // colour pass of instanceGeometry walks this span.
        uint32 lowest = 0xFFFF, highest = 0;
        for (uint32 i = 0; i < mesh.numIndices; ++i) {
            lowest = mesh.indices[i] < lowest ? mesh.indices[i] : lowest;
            highest = mesh.indices[i] > highest ? mesh.indices[i] : highest;
        }
        inst.minVert = mesh.numIndices ? lowest : 0;
        inst.numVertices = mesh.numIndices ? int32(highest - lowest + 1) : 0;
        std::memcpy(indices, mesh.indices, sizeof(uint16) * mesh.numIndices);
        indices += mesh.numIndices;
    }
    header->vao = createVertexArray();
    // The element buffer binding is stored in the bound vertex array, so the array is bound first
    // and the buffer stays attached for later draws. Below, the array is unbound before the
    // buffer; the other way round would detach the buffer again.
    bindVertexArray(header->vao);
    header->ibo = CMTIndexBuffer::Create();
    bindBuffer(GL_ELEMENT_ARRAY_BUFFER, header->ibo);
    RenderQueue_AddCommand(GL_ELEMENT_ARRAY_BUFFER, totalIndices * 2, header->indexBuffer, GL_STATIC_DRAW);
    bindVertexArray(nullptr);
    bindBuffer(GL_ELEMENT_ARRAY_BUFFER, nullptr);
    return header;
}

}  // namespace

Geometry* destroyInstanceHeader(Geometry* geometry)
{
    if (!geometry || !geometry->instData || geometry->instData->platform != PLATFORM_GL3)
        return geometry;
    auto* header = static_cast<InstanceDataHeader*>(geometry->instData);
    // Cleared before the release so that the geometry never points at a freed header. Headers of
    // other platforms are left alone by the test above.
    geometry->instData = nullptr;
    ReleaseHeader(header);
    return geometry;
}

// ---- 4. The default instance callback -----------------------------------------------------

uint32 packNormal(V3d n)
{
    if (std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z))
        return 0;
    auto component = [](float32 c) {
        float32 scaled = std::floor(c * 511.0f);
        // Past +-1 the value would wrap around the 10 bits.
        scaled = scaled > 511.0f ? 511.0f : scaled < -512.0f ? -512.0f : scaled;
        return uint32(int32(scaled)) & 0x3FF;
    };
    return component(n.x) | component(n.y) << 10 | component(n.z) << 20;
}

namespace {

constexpr uint32 kPositionBytes = 12;
constexpr uint32 kNormalBytes = 4;
constexpr uint32 kColorBytes = 4;
constexpr uint32 kTexCoordBytes = 8;

// The default layout: position, packed normal, colour (pre-lit only), then one
// pair of texture coordinates per set.
int32 DescribeDefaultLayout(const Geometry* geometry, AttribDesc* out)
{
    const bool prelit = (geometry->flags & Geometry::PRELIT) != 0;
    const int32 sets = geometry->numTexCoordSets;
    const uint32 stride = kPositionBytes + kNormalBytes + (prelit ? kColorBytes : 0) + kTexCoordBytes * uint32(sets);
    int32 n = 0;
    uint64 offset = 0;
    out[n++] = {0, GL_FLOAT, 0, 3, stride, offset};
    offset += kPositionBytes;
    // Four components because GL accepts this packed type only with size 4; normalised, so the
    // shader receives fractions rather than integers.
    out[n++] = {1, GL_INT_2_10_10_10_REV, 1, 4, stride, offset};
    offset += kNormalBytes;
    if (prelit) {
        out[n++] = {2, GL_UNSIGNED_BYTE, 1, 4, stride, offset};
        offset += kColorBytes;
    }
    for (int32 i = 0; i < sets; ++i) {
        out[n++] = {uint32(5 + i), GL_FLOAT, 0, 2, stride, offset};
        offset += kTexCoordBytes;
    }
    return n;
}

const AttribDesc* FindAttrib(const InstanceDataHeader* header, uint32 index)
{
    for (int32 i = 0; i < header->numAttribs; ++i)
        if (header->attribDesc[i].index == index)
            return &header->attribDesc[i];
    return nullptr;
}

// Calls write with each vertex number and the address of that attribute in the interleaved buffer.
// An attribute missing from the layout is skipped silently, and the range is cut at totalNumVertex
// so that writes stay inside the buffer.
template <typename Write>
void ForEachVertex(InstanceDataHeader* header, uint32 index, uint32 first, uint32 count, Write write)
{
    const AttribDesc* a = FindAttrib(header, index);
    if (!a)
        return;
    uint8* base = header->vertexBuffer + a->offset;
    for (uint32 v = first; v < first + count && v < header->totalNumVertex; ++v)
        write(v, base + size_t(v) * a->stride);
}

// Area-weighted smooth normals from consecutive index triples.
V3d* GenerateNormals(const Geometry* geometry, const InstanceDataHeader* header)
{
    const MorphTarget& target = geometry->morphTargets[0];
    auto* normals = static_cast<V3d*>(engineCalloc(size_t(geometry->numVertices ? geometry->numVertices : 1),
                                                   sizeof(V3d), MEMHINT_FUNCTION));
    if (!normals || !target.vertices || !header->indexBuffer)
        return normals;
    const uint16* idx = header->indexBuffer;
    for (uint32 i = 0; i + 2 < header->totalNumIndex; i += 3) {
        const V3d& a = target.vertices[idx[i]];
        const V3d& b = target.vertices[idx[i + 1]];
        const V3d& c = target.vertices[idx[i + 2]];
        // The cross product is left unnormalised: its length is twice the triangle's area, so
        // larger faces pull the shared normal further towards their own.
        const V3d face = cross(sub(b, a), sub(c, a));
        for (int k = 0; k < 3; ++k)
            normals[idx[i + k]] = add(normals[idx[i + k]], face);
    }
    for (int32 v = 0; v < geometry->numVertices; ++v)
        normals[v] = normalize(normals[v]);
    return normals;
}

}  // namespace

// A null vertexBuffer is the mark that releaseCpuCopies has run. From then on a lock on the
// geometry changes nothing on screen, and the buffers already uploaded go on being drawn.
bool reinstanceRefused(const Geometry* geometry, const InstanceDataHeader* header)
{
    // The CPU copies went after the first upload.
    if (header->vertexBuffer)
        return false;
    DebugLog("[Error]: gl3: geometry locked (0x%x) after its CPU copies were released; its buffers are kept\n",
             geometry->lockedSinceInst);
    return true;
}

// Fills the interleaved CPU buffer attribute by attribute, uploads it and then frees the CPU
// copies. A first pass creates the layout and buffers and writes everything; a reinstance writes
// only the attributes whose lock bits are set.
void instanceGeometry(Geometry* geometry, InstanceDataHeader* header, bool32 reinstance)
{
    const uint32 locked = geometry->lockedSinceInst;
    if (reinstance && reinstanceRefused(geometry, header))
        return;
    if (geometry->numMorphTargets < 1 || !geometry->morphTargets)
        return;
    // The old flags are kept because the next line sets NORMALS unconditionally, and the code
    // below must still know whether the geometry came with normals. The new flag also makes
    // BuildLightList keep directional and local lights for this geometry.
    const uint32 oldFlags = geometry->flags;
    geometry->flags |= Geometry::NORMALS;
    MorphTarget& target = geometry->morphTargets[0];

    if (!reinstance) {
        header->attribDesc = static_cast<AttribDesc*>(
            engineCalloc(2 + 1 + Geometry::MAXTEXCOORDSETS, sizeof(AttribDesc), MEMHINT_EVENT));
        if (!header->attribDesc)
            return;
        header->numAttribs = DescribeDefaultLayout(geometry, header->attribDesc);
        const uint32 stride = header->attribDesc[0].stride;
        header->vertexBuffer = static_cast<uint8*>(
            engineCalloc(size_t(stride), size_t(header->totalNumVertex ? header->totalNumVertex : 1), MEMHINT_EVENT));
        if (!header->vertexBuffer)
            return;
        header->vbo = CMTVertexBuffer::Create();
    }
    if ((!reinstance || (locked & Geometry::LOCKVERTICES)) && target.vertices)
        ForEachVertex(header, 0, 0, header->totalNumVertex,
                      [&](uint32 v, uint8* out) { std::memcpy(out, &target.vertices[v], kPositionBytes); });

    V3d* generated = !(oldFlags & Geometry::NORMALS) ? GenerateNormals(geometry, header) : nullptr;
    if (!reinstance || (locked & Geometry::LOCKNORMALS)) {
        const V3d* normals = generated ? generated : target.normals;
        if (normals)
            ForEachVertex(header, 1, 0, header->totalNumVertex, [&](uint32 v, uint8* out) {
                const uint32 packed = packNormal(normals[v]);
                std::memcpy(out, &packed, kNormalBytes);
            });
    }
    engineFree(generated);

    // Colours are copied mesh by mesh, not in one run, so that each mesh learns whether it needs
    // blending. One vertex with alpha 128 marks every mesh whose span contains it, even if none of
    // that mesh's triangles uses it.
    if ((geometry->flags & Geometry::PRELIT) && geometry->colors && (!reinstance || (locked & Geometry::LOCKPRELIGHT))) {
        for (uint32 m = 0; m < header->numMeshes; ++m) {
            InstanceData& inst = header->inst[m];
            ForEachVertex(header, 2, inst.minVert, uint32(inst.numVertices), [&](uint32 v, uint8* out) {
                std::memcpy(out, &geometry->colors[v], kColorBytes);
                if (geometry->colors[v].alpha != 255)
                    inst.vertexAlpha = true;
            });
        }
    }
    for (int32 set = 0; set < geometry->numTexCoordSets; ++set) {
        const V2d* coords = geometry->texCoords[set];
        // Each set has its own lock bit, found by shifting the first: set 1 uses LOCKTEXCOORDS <<
        // 1.
        if (coords && (!reinstance || (locked & (Geometry::LOCKTEXCOORDS << set))))
            ForEachVertex(header, uint32(5 + set), 0, header->totalNumVertex,
                          [&](uint32 v, uint8* out) { std::memcpy(out, &coords[v], kTexCoordBytes); });
    }

    // The upload must be recorded first, since the next call frees the buffer it reads from.
    uploadVertexBuffer(header);
    releaseCpuCopies(geometry, header);
}

// Leaves the vertex array and vertex buffer bound on purpose: releaseCpuCopies records the
// attribute pointers against them. The size is vertices times stride, so 100 vertices of 24 bytes
// make 2400.
void uploadVertexBuffer(InstanceDataHeader* header)
{
    bindVertexArray(header->vao);
    bindBuffer(GL_ELEMENT_ARRAY_BUFFER, header->ibo);
    bindBuffer(GL_ARRAY_BUFFER, header->vbo);
    RenderQueue_AddCommand(GL_ARRAY_BUFFER, header->totalNumVertex * header->attribDesc[0].stride,
                           header->vertexBuffer, GL_STATIC_DRAW);
}

// Must directly follow uploadVertexBuffer, whose bindings it uses. It also frees the geometry's
// own triangles, positions and normals, so nothing may read those afterwards; instancePipeline
// takes the null positions as the sign that a rebuild is impossible. The attribute descriptions
// and mesh records stay in the header.
void releaseCpuCopies(Geometry* geometry, InstanceDataHeader* header)
{
    // The upload carried a copy: the CPU side goes to keep memory low.
    MorphTarget& target = geometry->morphTargets[0];
    engineFree(header->vertexBuffer);
    header->vertexBuffer = nullptr;
    engineFree(header->indexBuffer);
    header->indexBuffer = nullptr;
    engineFree(geometry->triangles);
    geometry->triangles = nullptr;
    engineFree(target.vertices);
    target.vertices = nullptr;
    engineFree(target.normals);
    target.normals = nullptr;

    enableVertexAttribs(header->attribDesc, header->numAttribs);
    bindVertexArray(nullptr);
}

// ---- 5. Pipelines and the default render callback -------------------------------------------

namespace {

// Nothing to undo here: the GL objects belong to the header and go through its destroy hook or
// destroyInstanceHeader.
void NoUninstance(rw::ObjPipeline*, Atomic*) {}
void NoUninstanceCB(Geometry*, InstanceDataHeader*) {}

}  // namespace

// Brings the GL buffers in line with the geometry. A missing or foreign header, or a changed mesh
// serial number, leads to a full build; a matching header with pending locks leads to a
// reinstance; otherwise nothing is done. Native geometry is left untouched.
void instancePipeline(rw::ObjPipeline* base, Atomic* atomic)
{
    auto* pipe = static_cast<ObjPipeline*>(base);
    Geometry* geometry = atomic ? atomic->geometry : nullptr;
    if (!geometry || (geometry->flags & Geometry::NATIVE))
        return;
    const MeshHeader* meshHeader = geometry->meshHeader;
    if (!meshHeader)
        return;
    auto* header = static_cast<InstanceDataHeader*>(geometry->instData);
    const bool ours = header && header->platform == PLATFORM_GL3;
    if (ours && header->serialNumber != meshHeader->serialNum && geometry->morphTargets &&
        !geometry->morphTargets[0].vertices) {
        // New meshes, but the positions went with the first upload: a new header
        // would draw nothing. The buffers drawn so far are kept.
        DebugLog("[Error]: gl3: meshes rebuilt after the CPU copies were released; the old buffers are kept\n");
        // Taking over the new serial number keeps the test below from rebuilding, and keeps the
        // message from repeating on each draw.
        header->serialNumber = meshHeader->serialNum;
    }
    if (!ours || header->serialNumber != meshHeader->serialNum) {
        // Our own header is released directly; one from another platform has to go through the
        // geometry's generic destruction.
        if (ours)
            destroyInstanceHeader(geometry);
        else if (geometry->instData)
            geometry->destroyInstanceData();
        header = BuildHeader(geometry, meshHeader);
        if (!header) {
            geometry->lockedSinceInst = 0;
            return;
        }
        geometry->instData = header;
        if (pipe->instanceCB)
            pipe->instanceCB(geometry, header, 0);
    } else if (geometry->lockedSinceInst) {
        if (pipe->instanceCB)
            pipe->instanceCB(geometry, header, 1);
    }
    // Cleared last because the instance callback reads these bits to decide what to rewrite.
    geometry->lockedSinceInst = 0;
}

void renderPipeline(rw::ObjPipeline* base, Atomic* atomic)
{
    auto* pipe = static_cast<ObjPipeline*>(base);
    if (!atomic || !atomic->geometry)
        return;
    // Instancing runs before each draw, so new geometry and pending locks are handled on demand.
    // The header is fetched only afterwards, because this call may have created or replaced it.
    pipe->instance(pipe, atomic);
    auto* header = static_cast<InstanceDataHeader*>(atomic->geometry->instData);
    if (pipe->renderCB && header && header->platform == PLATFORM_GL3)
        pipe->renderCB(atomic, header);
}

// The allocation is zeroed, so the three callbacks start out null. instancePipeline and
// renderPipeline test them before calling, which lets a caller fill in only those it wants.
ObjPipeline* makeDefaultPipeline()
{
    auto* pipe = static_cast<ObjPipeline*>(engineCalloc(1, sizeof(ObjPipeline), MEMHINT_GLOBAL));
    if (!pipe)
        return nullptr;
    pipe->platform = PLATFORM_GL3;
    pipe->instance = instancePipeline;
    pipe->uninstance = NoUninstance;
    pipe->render = renderPipeline;
    return pipe;
}

ObjPipeline* createDefaultObjPipeline()
{
    ObjPipeline* pipe = makeDefaultPipeline();
    if (!pipe)
        return nullptr;
    pipe->instanceCB = instanceGeometry;
    pipe->uninstanceCB = NoUninstanceCB;
    pipe->renderCB = defaultRenderCB;
    return pipe;
}

// Returns false for a mesh without a material, and the caller then skips the mesh. Without
// MODULATE the material colour is replaced by white, so it does not tint the ambient term.
bool setMeshMaterial(const Geometry* geometry, const InstanceData& inst)
{
    Material* material = inst.material;
    if (!material)
        return false;
    const RGBA white = {255, 255, 255, 255};
    setMaterial((geometry->flags & Geometry::MODULATE) ? material->color : white, material->surfaceProps, 0.0f);
    setRasterStage(0, material->texture);
    // Either source is enough: translucent vertex colours found while instancing, or a material
    // alpha below 255. The material's alpha counts even when MODULATE is off.
    const bool vertexAlpha = inst.vertexAlpha || material->color.alpha != 255;
    setRenderState(VERTEXALPHA, reinterpret_cast<void*>(uintptr_t(vertexAlpha ? 1 : 0)));
    return true;
}

// The order matters: lightingCB stores the ambient light that setMeshMaterial multiplies in, and
// the vertex array is bound once for all meshes. An atomic without a frame is drawn with the
// identity matrix.
void defaultRenderCB(Atomic* atomic, InstanceDataHeader* header)
{
    Geometry* geometry = atomic->geometry;
    Frame* frame = atomic->getFrame();
    setWorldMatrix(frame ? frame->getLTM() : nullptr);
    lightingCB(atomic);
    setupVertexInput(header);
    for (uint32 m = 0; m < header->numMeshes; ++m) {
        InstanceData& inst = header->inst[m];
        if (!setMeshMaterial(geometry, inst))
            continue;
        // The flags are gathered after the material's states are set and before the shader is
        // chosen from them; the draw then flushes the uniforms.
        getShaderFlags();
        useShaderForFlags();
        drawInst(header, &inst);
        // Reset for each mesh because getShaderFlags only adds bits.
        shaderFlags = 0;
    }
    teardownVertexInput(header);
}

}  // namespace rw::gl3
