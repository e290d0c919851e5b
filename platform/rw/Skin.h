#pragma once
// Skin data of a geometry: bone count, the inverse bind matrix of each bone, and per
// vertex four bone indices with four weights; the bones a geometry really uses. An
// atomic's skin extension names the animation hierarchy that drives its bones. Each
// platform may give skinned atomics a pipeline of its own.

#include "platform/rw/Core.h"

namespace rw {

struct Geometry;
struct Atomic;
struct HAnimHierarchy;
struct ObjPipeline;

enum : uint32 {
    PLUGIN_SKIN = 0x116,
};

struct Skin {
    int32 numBones;
    int32 numUsedBones;
    int32 numWeights;  // most weights any vertex uses (0-4)
    int32 numVertices;
    uint8* usedBones;
    Matrix* inverseMatrices;  // numBones, 64 bytes each
    uint8* indices;           // 4 per vertex
    float32* weights;         // 4 per vertex

    static Skin* create(int32 numBones, int32 numUsedBones, int32 numVertices);
    void destroy();

    static Skin* get(const Geometry* geometry);
    static void set(Geometry* geometry, Skin* skin);  // takes ownership, frees the old one
    static HAnimHierarchy* getHierarchy(const Atomic* atomic);
    static void setHierarchy(Atomic* atomic, HAnimHierarchy* hier);

    static void setPipeline(int32 platform, ObjPipeline* pipe);
    static ObjPipeline* getPipeline(int32 platform);
    // A platform's own skin set-up (its uniforms, its driver hooks that make the
    // pipeline), run by pluginAttach on that platform. The platform registers it
    // when the engine initialises it, before plugins attach.
    static void setPlatformAttach(int32 platform, void (*attach)());

    static bool pluginAttach();
};

}  // namespace rw
