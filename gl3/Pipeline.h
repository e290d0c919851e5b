#pragma once
// Pipelines and draws: engine geometries become GL buffers (an instance header per
// geometry) and are drawn through object pipelines whose instance, uninstance and
// render callbacks can be exchanged. The program's own pipelines reuse the pieces
// (instanceGeometry, setWorldMatrix, lightingCB, setMaterial, setupVertexInput,
// drawInst, drawInstInstanced). mainThread only.
//
// A geometry's CPU copies (positions, normals, triangles, indices) are released
// once its buffers are recorded; re-instancing after that (a lock since
// instancing) is refused with a log line and the buffers keep their contents.

#include "platform/rw/Engine.h"

namespace rw {
struct Atomic;
struct Geometry;
struct Material;
struct SurfaceProperties;
struct WorldLights;
}  // namespace rw

namespace rw::gl3 {

class CMTIndexBuffer;
class CMTVertexBuffer;

// One vertex attribute: the record enableVertexAttribs consumes. `offset` is a byte
// offset into the bound vertex buffer, or a client address (immediate mode).
struct AttribDesc {
    uint32 index;
    int32 type;
    uint32 normalized;
    int32 size;
    uint32 stride;
    uint64 offset;
};

// Per mesh of an instanced geometry.
struct InstanceData {
    uint32 numIndex;
    uint32 minVert;      // lowest vertex index used
    int32 numVertices;   // vertices spanned from minVert
    Material* material;
    bool vertexAlpha;    // some pre-lit colour of the mesh has alpha below 255
    uint32 offset;       // byte offset of the first index in the index buffer
};

struct InstanceDataHeader : rw::InstanceDataHeader {
    uint32 serialNumber;   // the mesh header's, to see rebuilt meshes
    uint32 numMeshes;
    uint16* indexBuffer;   // CPU copy; released after upload
    uint32 primType;       // GL_TRIANGLES or GL_TRIANGLE_STRIP
    uint8* vertexBuffer;   // CPU copy; released after upload
    int32 numAttribs;
    AttribDesc* attribDesc;
    uint32 totalNumIndex;
    uint32 totalNumVertex;
    CMTIndexBuffer* ibo;
    CMTVertexBuffer* vbo;
    uint32* vao;           // vertex-array cell
    InstanceData* inst;
};

struct ObjPipeline : rw::ObjPipeline {
    void (*instanceCB)(Geometry* geometry, InstanceDataHeader* header, bool32 reinstance);
    void (*uninstanceCB)(Geometry* geometry, InstanceDataHeader* header);
    void (*renderCB)(Atomic* atomic, InstanceDataHeader* header);
};

// A bare GL3 pipeline (instance and render steps set, callbacks empty).
ObjPipeline* makeDefaultPipeline();
// The platform's default pipeline: instanceGeometry and defaultRenderCB.
ObjPipeline* createDefaultObjPipeline();
void instancePipeline(rw::ObjPipeline* pipe, Atomic* atomic);
void renderPipeline(rw::ObjPipeline* pipe, Atomic* atomic);

void instanceGeometry(Geometry* geometry, InstanceDataHeader* header, bool32 reinstance);
// For instance callbacks: true (logged) when a re-instance finds the CPU copies
// already released, so nothing is left to pack from; the buffers keep what they hold.
bool reinstanceRefused(const Geometry* geometry, const InstanceDataHeader* header);
// For instance callbacks: binds the header's vertex array and buffers and records the
// upload of its vertex data (the command carries a copy).
void uploadVertexBuffer(InstanceDataHeader* header);
// After the first upload: frees the header's and the geometry's CPU copies (the GPU
// holds the only one), then records the attribute set-up and unbinds the vertex array.
void releaseCpuCopies(Geometry* geometry, InstanceDataHeader* header);
// A mesh's material for the draw: colour (white unless the geometry modulates),
// surface properties, texture on stage 0 and vertex alpha; false without a material.
bool setMeshMaterial(const Geometry* geometry, const InstanceData& inst);
void defaultRenderCB(Atomic* atomic, InstanceDataHeader* header);
// Releases the geometry's GL3 instance data (other platforms' is left alone).
Geometry* destroyInstanceHeader(Geometry* geometry);

// An engine matrix as a GL mat4: its rows with the fourth components forced to
// 0, 0, 0, 1 (the flag word and padding never reach a shader).
void toGlMatrix(const Matrix& m, float32 out[16]);
// ORs the render states' program bits into shaderFlags; never clears any.
void getShaderFlags();
void setWorldMatrix(const Matrix* matrix);
// Up to 40 matrices into the instancing block (the rest of it zeroed).
void setWorldMatrixInstances(const Matrix* matrices, int32 count);
// The material's colour under the kept ambient light, as setMaterial sends it in
// u_materialAmbient.
void materialAmbient(RGBA color, const SurfaceProperties& surfaceProps, float32 out[4]);
void setMaterial(RGBA color, const SurfaceProperties& surfaceProps, float32 extra);
// Keeps the ambient colour; returns light bits: 8 ambient, 1 directional, 2 point,
// 4 spot.
int32 setLights(const WorldLights* lights);
int32 lightingCB(Atomic* atomic);
void setupVertexInput(InstanceDataHeader* header);
void teardownVertexInput(InstanceDataHeader* header);
void enableVertexAttribs(const AttribDesc* attribs, int32 count);
void disableVertexAttribs(const AttribDesc* attribs, int32 count);
void drawInst(InstanceDataHeader* header, InstanceData* mesh);
// One draw of up to 40 copies; more (or none) is refused with a log line.
void drawInstInstanced(InstanceDataHeader* header, InstanceData* mesh, int32 count);

// The packed normal: x, y, z as 10-bit two's complement of value x 511 rounded
// down, in bits 0-9, 10-19, 20-29; a triple with a NaN packs as 0.
uint32 packNormal(V3d normal);

}  // namespace rw::gl3
