#pragma once
// Animation hierarchies: a frame extension that gives frames node ids and lets one
// frame carry a hierarchy of nodes (bones). Each node has an id, flags that describe
// the tree in pre-order (push: the node has children after it; pop: it ends a
// branch), a matrix, and an interpolated keyframe (rotation and translation) that
// animation code writes and `updateMatrices` turns into matrices.

#include "platform/rw/Core.h"

namespace rw {

struct Frame;

enum : uint32 {
    PLUGIN_HANIM = 0x11E,
};

struct HAnimKeyFrame {
    HAnimKeyFrame* prev;
    float32 time;
    Quat q;
    V3d t;
};

struct HAnimAnimation {
    int32 interpolatorType;  // 1: rotation and translation keyframes
    int32 numFrames;
    int32 flags;
    float32 duration;
    HAnimKeyFrame* keyframes;

    static HAnimAnimation* create(int32 interpolatorType, int32 numFrames, int32 flags, float32 duration);
    void destroy();
};

struct HAnimNodeInfo {
    int32 id;
    int32 index;
    int32 flags;
    Frame* frame;  // bound by `attach`; null when no frame carries the id
};

struct HAnimHierarchy {
    enum Flags : int32 {
        UPDATEMODELLINGMATRICES = 0x1000,
        UPDATELTMS = 0x2000,
        LOCALSPACEMATRICES = 0x4000,
    };
    enum NodeFlags : int32 {
        POP = 1,
        PUSH = 2,
    };

    int32 flags;
    int32 numNodes;
    Matrix* matrices;
    HAnimNodeInfo* nodeInfo;
    Frame* parentFrame;  // the frame that carries the hierarchy
    // The interpolator: the current animation and one interpolated keyframe per node.
    HAnimAnimation* currentAnim;
    float32 currentTime;
    HAnimKeyFrame* interpolated;

    // Node ids and flags in pre-order; keyframes start as the identity.
    static HAnimHierarchy* create(int32 numNodes, const int32* nodeFlags, const int32* nodeIds, int32 flags);
    void destroy();
    HAnimHierarchy* clone() const;  // unattached

    int32 getIndex(int32 id) const;  // -1 when no node has the id
    // Binds each node to the frame carrying its id in `parentFrame`'s subtree.
    void attach();
    // Keyframes of the first `numNodes` animation frames become the interpolated ones.
    bool setCurrentAnim(HAnimAnimation* anim);
    // Matrices from the interpolated keyframes: in the hierarchy's own space with
    // LOCALSPACEMATRICES, else in world space under the parent frame's LTM.
    void updateMatrices();

    // The frame extension.
    static HAnimHierarchy* get(Frame* frame);
    static void set(Frame* frame, HAnimHierarchy* hier);  // takes ownership
    static int32 getId(const Frame* frame);  // -1 when none
    static void setId(Frame* frame, int32 id);
    // The first hierarchy in a depth-first walk of the frame's subtree.
    static HAnimHierarchy* find(Frame* root);

    static bool pluginAttach();
};

}  // namespace rw
