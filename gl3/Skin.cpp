// Skinning on GL3.
//   1. Registration and the pipeline's life
//   2. Instancing: the skinned vertex record
//   3. Bone matrices
//   4. Drawing

#include "gl3/Skin.h"

#include "gl3/CMTBuffer.h"
#include "gl3/Device.h"
#include "gl3/Pipeline.h"
#include "gl3/RenderCommands.h"
#include "gl3/RenderQueue.h"
#include "gl3/Shader.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/Skin.h"
#include "src/core/DebugLog.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>

namespace rw::gl3 {

int32 u_boneMatrices = -1;
int32 u_meshAmbient = -1;
int32 u_meshEnds = -1;

namespace {

bool gMeshesTogether = true;

}  // namespace

void setSkinMeshesDrawnTogether(bool together) { gMeshesTogether = together; }

// ---- 1. Registration and the pipeline's life ----------------------------------------------

void initSkin()
{
    u_boneMatrices = registerUniform("u_boneMatrices", kUniformMat4, kShaderBones);
    u_meshAmbient = registerUniform("u_meshAmbient", kUniformVec4, kSkinMeshRuns);
    u_meshEnds = registerUniform("u_meshEnds", kUniformVec4, kSkinMeshRuns / 4);
    registerDriverPlugin(PLATFORM_GL3, 0, PLUGIN_SKIN, skinOpen, skinClose);
}

void* skinOpen(void* object, int32, int32)
{
    ObjPipeline* pipe = makeDefaultPipeline();
    if (pipe) {
        pipe->instanceCB = skinInstanceCB;
        pipe->uninstanceCB = skinUninstanceCB;
        pipe->renderCB = skinRenderCB;
        pipe->pluginId = PLUGIN_SKIN;
        pipe->pluginData = 1;
    }
    Skin::setPipeline(PLATFORM_GL3, pipe);
    return object;
}

void* skinClose(void* object, int32, int32)
{
    engineFree(Skin::getPipeline(PLATFORM_GL3));
    Skin::setPipeline(PLATFORM_GL3, nullptr);
    return object;
}

void skinUninstanceCB(Geometry*, InstanceDataHeader*) {}

// ---- 2. Instancing ---------------------------------------------------------------------------

uint16 floatToHalf(float32 value)
{
    uint32 bits;
    std::memcpy(&bits, &value, 4);
    const uint32 sign = (bits >> 16) & 0x8000;
    const uint32 exponent = (bits >> 23) & 0xFF;
    uint32 mantissa = bits & 0x7FFFFF;
    if (exponent == 0xFF)
        return uint16(sign | 0x7C00 | (mantissa ? 0x200 : 0));
    const int32 e = int32(exponent) - 127 + 15;
    if (e >= 31)
        return uint16(sign | 0x7C00);
    if (e <= 0) {
        if (e < -10)
            return uint16(sign);
        // Subnormal: the implicit bit joins the mantissa, shifted down to 2^-24 units.
        mantissa |= 0x800000;
        const uint32 shift = uint32(14 - e);
        uint32 half = mantissa >> shift;
        const uint32 rest = mantissa & ((1u << shift) - 1);
        const uint32 halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1)))
            ++half;
        return uint16(sign | half);
    }
    uint32 half = (uint32(e) << 10) | (mantissa >> 13);
    const uint32 rest = mantissa & 0x1FFF;
    // A carry out of the mantissa correctly bumps the exponent (up to infinity).
    if (rest > 0x1000 || (rest == 0x1000 && (half & 1)))
        ++half;
    return uint16(sign | half);
}

namespace {

constexpr uint32 kPositionBytes = 12;
constexpr uint32 kNormalBytes = 4;
constexpr uint32 kColorBytes = 4;
constexpr uint32 kTexCoordBytes = 8;
constexpr uint32 kWeightBytes = 8;
constexpr uint32 kIndexBytes = 4;
constexpr int32 kMaxSkinAttribs = 5 + Geometry::MAXTEXCOORDSETS;
// Beyond the geometry's lock bits: the skin's weights and indices.
constexpr uint32 kFillSkin = 0x10000;

int32 DescribeSkinLayout(const Geometry* geometry, AttribDesc* out)
{
    int32 n = 0;
    uint64 offset = 0;
    auto add = [&](uint32 index, int32 type, uint32 normalized, int32 size, uint32 bytes) {
        out[n++] = {index, type, normalized, size, 0, offset};
        offset += bytes;
    };
    add(0, GL_FLOAT, 0, 3, kPositionBytes);
    if (geometry->flags & Geometry::NORMALS)
        add(1, GL_INT_2_10_10_10_REV, 1, 4, kNormalBytes);
    if (geometry->flags & Geometry::PRELIT)
        add(2, GL_UNSIGNED_BYTE, 1, 4, kColorBytes);
    for (int32 set = 0; set < geometry->numTexCoordSets && set < Geometry::MAXTEXCOORDSETS; ++set)
        add(uint32(5 + set), GL_FLOAT, 0, 2, kTexCoordBytes);
    add(3, GL_HALF_FLOAT, 0, 4, kWeightBytes);
    add(4, GL_UNSIGNED_BYTE, 0, 4, kIndexBytes);
    for (int32 i = 0; i < n; ++i)
        out[i].stride = uint32(offset);
    return n;
}

// The shader holds 32 bone matrices and reads all four of a vertex's, weighted or
// not: an index past them with a weight cannot be drawn; without a weight it is
// written as bone 0 (the product is zero either way).
bool BonesFitTheShader(const Geometry* geometry, const Skin* skin)
{
    for (int32 v = 0; v < geometry->numVertices; ++v)
        for (int32 k = 0; k < 4; ++k) {
            const uint8 bone = skin->indices[v * 4 + k];
            if (bone >= kShaderBones && skin->weights[v * 4 + k] != 0.0f) {
                DebugLog("[Error]: gl3: skinned vertex %d weights bone %u; bones 0 to %d reach the shader; the "
                         "geometry is not drawn\n",
                         v, bone, kShaderBones - 1);
                return false;
            }
        }
    return true;
}

// Writes the attributes `fill` names (lock bits, kFillSkin) into the header's
// vertex data.
void FillVertices(Geometry* geometry, InstanceDataHeader* header, const Skin* skin, uint32 fill)
{
    const MorphTarget& target = geometry->morphTargets[0];
    const uint32 count = header->totalNumVertex;
    for (int32 a = 0; a < header->numAttribs; ++a) {
        const AttribDesc& desc = header->attribDesc[a];
        uint8* base = header->vertexBuffer + desc.offset;
        auto each = [&](auto write) {
            for (uint32 v = 0; v < count; ++v)
                write(v, base + size_t(v) * desc.stride);
        };
        switch (desc.index) {
        case 0:
            if ((fill & Geometry::LOCKVERTICES) && target.vertices)
                each([&](uint32 v, uint8* out) { std::memcpy(out, &target.vertices[v], kPositionBytes); });
            break;
        case 1:
            if ((fill & Geometry::LOCKNORMALS) && target.normals)
                each([&](uint32 v, uint8* out) {
                    const uint32 packed = packNormal(target.normals[v]);
                    std::memcpy(out, &packed, kNormalBytes);
                });
            break;
        case 2:
            if ((fill & Geometry::LOCKPRELIGHT) && geometry->colors) {
                each([&](uint32 v, uint8* out) { std::memcpy(out, &geometry->colors[v], kColorBytes); });
                // What the render step's vertex-alpha rule reads, per mesh.
                for (uint32 m = 0; m < header->numMeshes; ++m) {
                    InstanceData& inst = header->inst[m];
                    for (uint32 v = inst.minVert; v < inst.minVert + uint32(inst.numVertices) && v < count; ++v)
                        if (geometry->colors[v].alpha != 255)
                            inst.vertexAlpha = true;
                }
            }
            break;
        case 3:
            if (fill & kFillSkin)
                each([&](uint32 v, uint8* out) {
                    uint16 halves[4];
                    for (int k = 0; k < 4; ++k)
                        halves[k] = floatToHalf(skin->weights[v * 4 + k]);
                    std::memcpy(out, halves, kWeightBytes);
                });
            break;
        case 4:
            if (fill & kFillSkin)
                each([&](uint32 v, uint8* out) {
                    for (int k = 0; k < 4; ++k) {
                        const uint8 bone = skin->indices[v * 4 + k];
                        out[k] = bone < kShaderBones ? bone : 0;
                    }
                });
            break;
        default: {
            const uint32 set = desc.index - 5;
            const V2d* coords = set < uint32(Geometry::MAXTEXCOORDSETS) ? geometry->texCoords[set] : nullptr;
            if ((fill & (Geometry::LOCKTEXCOORDS << set)) && coords)
                each([&](uint32 v, uint8* out) { std::memcpy(out, &coords[v], kTexCoordBytes); });
            break;
        }
        }
    }
}


}  // namespace

void skinInstanceCB(Geometry* geometry, InstanceDataHeader* header, bool32 reinstance)
{
    const Skin* skin = Skin::get(geometry);
    if (reinstance) {
        if (reinstanceRefused(geometry, header) || !skin)
            return;
        // Weights and indices never change after the first upload.
        FillVertices(geometry, header, skin, geometry->lockedSinceInst & ~kFillSkin);
        uploadVertexBuffer(header);
        bindVertexArray(nullptr);
        return;
    }
    // Refusals leave the header without a vertex buffer: the render step skips it.
    if (!skin || skin->numVertices < geometry->numVertices) {
        DebugLog("[Error]: gl3: skinned geometry of %d vertices without skin data for each; it is not drawn\n",
                 geometry->numVertices);
        return;
    }
    if (geometry->numMorphTargets < 1 || !geometry->morphTargets || !geometry->morphTargets[0].vertices) {
        DebugLog("[Error]: gl3: skinned geometry without positions; it is not drawn\n");
        return;
    }
    if (!BonesFitTheShader(geometry, skin))
        return;

    AttribDesc layout[kMaxSkinAttribs];
    const int32 numAttribs = DescribeSkinLayout(geometry, layout);
    const uint32 stride = layout[0].stride;
    header->attribDesc = static_cast<AttribDesc*>(engineCalloc(size_t(numAttribs), sizeof(AttribDesc), MEMHINT_EVENT));
    header->vertexBuffer = static_cast<uint8*>(
        engineCalloc(size_t(stride), size_t(header->totalNumVertex ? header->totalNumVertex : 1), MEMHINT_EVENT));
    if (!header->attribDesc || !header->vertexBuffer) {
        engineFree(header->attribDesc);
        engineFree(header->vertexBuffer);
        header->attribDesc = nullptr;
        header->vertexBuffer = nullptr;
        return;
    }
    std::memcpy(header->attribDesc, layout, sizeof(AttribDesc) * size_t(numAttribs));
    header->numAttribs = numAttribs;
    header->vbo = CMTVertexBuffer::Create();

    FillVertices(geometry, header, skin, Geometry::LOCKALL | kFillSkin);
    uploadVertexBuffer(header);

    releaseCpuCopies(geometry, header);
}

// ---- 3. Bone matrices ------------------------------------------------------------------------

namespace {

Matrix gSkinMatrices[kSkinMatrices];
float32 gBoneUniform[kShaderBones * 16];

// Bone matrices from the hierarchy; the number computed.
int32 ComputeFromHierarchy(Atomic* atomic, Skin* skin, const HAnimHierarchy* hier)
{
    const int32 count = std::min({hier->numNodes, skin->numBones, kSkinMatrices});
    if (count < hier->numNodes) {
        // Once per hierarchy: this runs every draw.
        static const HAnimHierarchy* reported = nullptr;
        if (reported != hier) {
            reported = hier;
            DebugLog("[Error]: gl3: hierarchy of %d nodes for a skin of %d bones; %d bone matrices computed\n",
                     hier->numNodes, skin->numBones, count);
        }
    }
    if (hier->flags & HAnimHierarchy::LOCALSPACEMATRICES) {
        for (int32 i = 0; i < count; ++i) {
            skin->inverseMatrices[i].flags = 0;
            mult(&gSkinMatrices[i], skin->inverseMatrices[i], hier->matrices[i]);
        }
        return count;
    }
    // World-space node matrices: bring them back into the atomic's space, which
    // u_world then applies.
    Matrix inverseWorld = Matrix::identity();
    if (Frame* frame = atomic->getFrame())
        invert(&inverseWorld, *frame->getLTM());
    for (int32 i = 0; i < count; ++i) {
        skin->inverseMatrices[i].flags = 0;
        Matrix node;
        mult(&node, hier->matrices[i], inverseWorld);
        mult(&gSkinMatrices[i], skin->inverseMatrices[i], node);
    }
    return count;
}

}  // namespace

void uploadSkinMatrices(Atomic* atomic)
{
    Skin* skin = atomic ? Skin::get(atomic->geometry) : nullptr;
    if (!skin)
        return;
    const HAnimHierarchy* hier = Skin::getHierarchy(atomic);
    int32 computed = 0;
    if (hier && hier->matrices && hier->numNodes > 0)
        computed = ComputeFromHierarchy(atomic, skin, hier);
    // Without a hierarchy the bind pose; bones the hierarchy does not reach keep it
    // too, rather than another atomic's pose.
    for (int32 i = computed; i < kSkinMatrices; ++i)
        gSkinMatrices[i].setIdentity();
    for (int32 i = 0; i < kShaderBones; ++i)
        toGlMatrix(gSkinMatrices[i], gBoneUniform + i * 16);
    setUniform(u_boneMatrices, gBoneUniform);
}

// ---- 4. Drawing ------------------------------------------------------------------------------

namespace {

bool MeshVertexAlpha(const InstanceData& inst) { return inst.vertexAlpha || inst.material->color.alpha != 255; }

bool SameSurface(const SurfaceProperties& a, const SurfaceProperties& b)
{
    return a.ambient == b.ambient && a.specular == b.specular && a.diffuse == b.diffuse;
}

// Whether one draw of the whole index buffer gives the meshes' pixels: triangle lists,
// two to kSkinMeshRuns meshes, each with indices and a material, on runs of vertices
// no two share, the materials differing only in colour (texture, surface properties
// and vertex alpha the same). If so, `order` lists the meshes by their runs.
bool MeshesDrawTogether(const InstanceDataHeader* header, uint32* order)
{
    const uint32 count = header->numMeshes;
    if (!gMeshesTogether || count < 2 || count > uint32(kSkinMeshRuns) || header->primType != GL_TRIANGLES)
        return false;
    const InstanceData& first = header->inst[0];
    for (uint32 m = 0; m < count; ++m) {
        const InstanceData& inst = header->inst[m];
        const Material* material = inst.material;
        if (!material || inst.numIndex == 0 || inst.numVertices <= 0)
            return false;
        if (m > 0 && (material->texture != first.material->texture ||
                      !SameSurface(material->surfaceProps, first.material->surfaceProps) ||
                      MeshVertexAlpha(inst) != MeshVertexAlpha(first)))
            return false;
        uint32 k = m;
        for (; k > 0 && header->inst[order[k - 1]].minVert > inst.minVert; --k)
            order[k] = order[k - 1];
        order[k] = m;
    }
    for (uint32 k = 1; k < count; ++k) {
        const InstanceData& before = header->inst[order[k - 1]];
        if (before.minVert + uint32(before.numVertices) > header->inst[order[k]].minVert)
            return false;
    }
    return true;
}

// The skinned draw's program bits from the render states. Skinned draws take no fog,
// shadow-map lookup or sphere projection.
void SkinShaderFlags()
{
    shaderFlags |= kShaderSkinned;
    if (getAlphaTest())
        shaderFlags |= kShaderAlphaTest;
    if (getNormalAsColor())
        shaderFlags |= kShaderNormalAsColor;
    if (getDepthOnly())
        shaderFlags |= kShaderDepthOnly;
    if (getClipPlane())
        shaderFlags |= kShaderClipPlane;
    if (getSunDiffuse())
        shaderFlags |= kShaderSunDiffuse;
}

// The meshes in one draw, each run of vertices coloured by its mesh's material; the
// last mesh's material stays set, as after drawing them one by one.
void DrawMeshesTogether(const Geometry* geometry, InstanceDataHeader* header, const uint32* order)
{
    const RGBA white = {255, 255, 255, 255};
    const bool modulate = (geometry->flags & Geometry::MODULATE) != 0;
    float32 ambients[kSkinMeshRuns * 4] = {};
    float32 ends[kSkinMeshRuns];
    for (uint32 k = 0; k < uint32(kSkinMeshRuns); ++k) {
        if (k >= header->numMeshes) {
            ends[k] = 1e9f;
            continue;
        }
        const InstanceData& inst = header->inst[order[k]];
        materialAmbient(modulate ? inst.material->color : white, inst.material->surfaceProps, ambients + k * 4);
        ends[k] = float32(inst.minVert + uint32(inst.numVertices));
    }
    setUniform(u_meshAmbient, ambients);
    setUniform(u_meshEnds, ends);
    setMeshMaterial(geometry, header->inst[header->numMeshes - 1]);
    SkinShaderFlags();
    // Normals as colours and depth alone read no material colour.
    if (!(shaderFlags & (kShaderNormalAsColor | kShaderDepthOnly)))
        shaderFlags |= kShaderMeshColors;
    useShaderForFlags();
    InstanceData whole = header->inst[0];
    whole.numIndex = header->totalNumIndex;
    whole.offset = 0;
    drawInst(header, &whole);
}

}  // namespace

void skinRenderCB(Atomic* atomic, InstanceDataHeader* header)
{
    // Refused at instancing: nothing was uploaded.
    if (!header->vbo)
        return;
    Geometry* geometry = atomic->geometry;
    Frame* frame = atomic->getFrame();
    setWorldMatrix(frame ? frame->getLTM() : nullptr);
    lightingCB(atomic);
    setupVertexInput(header);
    uploadSkinMatrices(atomic);
    uint32 order[kSkinMeshRuns];
    if (MeshesDrawTogether(header, order)) {
        DrawMeshesTogether(geometry, header, order);
    } else {
        for (uint32 m = 0; m < header->numMeshes; ++m) {
            InstanceData& inst = header->inst[m];
            if (!setMeshMaterial(geometry, inst))
                continue;
            SkinShaderFlags();
            useShaderForFlags();
            drawInst(header, &inst);
        }
    }
    teardownVertexInput(header);
    shaderFlags = 0;
}

}  // namespace rw::gl3
