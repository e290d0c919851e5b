#pragma once
// The GL3 side of skinning. Skinned geometries (those the engine's skin plugin
// gives skin data) are drawn through a pipeline of their own: each vertex carries
// four bone weights and four bone indices next to the usual attributes, the bone
// matrices of an atomic are computed every time it is drawn, and the skinned shader
// variant blends position and normal from four of them. mainThread only.
//
// Vertex record, interleaved, attributes in this order at running offsets:
// position (3 floats), packed normal (4 bytes, with normals), prelit colour (4 bytes,
// prelit only), one pair of floats per texture set, four half-float weights, four
// byte bone indices.
//
// An atomic whose geometry is two to eight triangle-list meshes, each on a run of
// vertices of its own, whose materials differ only in colour (the same texture,
// surface properties and vertex alpha), is drawn in one draw: the runs' ends and
// colours under the ambient light go in u_meshEnds and u_meshAmbient, and each vertex
// takes its run's colour. Any other skinned atomic takes one draw a mesh.
//
// Limits: 64 bone matrices are computed, the first 32 reach the shader. A geometry
// whose vertices weight a bone of index 32 or more is not drawn (logged); a hierarchy
// of more nodes than 64, or than the skin has bones, computes only those (logged).

#include "platform/rw/Core.h"

namespace rw {
struct Atomic;
struct Geometry;
}  // namespace rw

namespace rw::gl3 {

struct InstanceDataHeader;

inline constexpr int32 kSkinMatrices = 64;  // computed per draw
inline constexpr int32 kShaderBones = 32;   // the shader's u_boneMatrices

inline constexpr int32 kSkinMeshRuns = 8;  // meshes drawn together at most

// Handle of u_boneMatrices (32 mat4).
extern int32 u_boneMatrices;
// Handles of u_meshAmbient (8 vec4: the colours of the runs of vertices of a draw of
// several meshes) and u_meshEnds (2 vec4: the vertex number each run ends before,
// 1e9 past the last).
extern int32 u_meshAmbient;
extern int32 u_meshEnds;

// Called by the skin plugin as it attaches on the GL3 platform: registers
// u_boneMatrices and the driver hooks skinOpen and skinClose (plugin 0x116).
void initSkin();
// Driver hooks: the skin pipeline is made when the engine opens and destroyed when
// it closes; the skin plugin hands it to skinned atomics.
void* skinOpen(void* object, int32 offset, int32 size);
void* skinClose(void* object, int32 offset, int32 size);

void skinInstanceCB(Geometry* geometry, InstanceDataHeader* header, bool32 reinstance);
void skinUninstanceCB(Geometry* geometry, InstanceDataHeader* header);
// Computes the atomic's bone matrices and sets u_boneMatrices.
void uploadSkinMatrices(Atomic* atomic);
void skinRenderCB(Atomic* atomic, InstanceDataHeader* header);
// For tests: false draws every mesh on its own.
void setSkinMeshesDrawnTogether(bool together);

// IEEE half float, rounded to nearest even (the weights' format).
uint16 floatToHalf(float32 value);

}  // namespace rw::gl3
