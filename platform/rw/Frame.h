#pragma once
// Engine objects and frames. Every engine object starts with its type byte and holds
// a parent pointer (an atomic's, light's or camera's frame; a clump's root frame).
// Frames form trees; each keeps its modelling matrix and a world matrix (LTM) that is
// recomputed lazily: changing a frame marks its subtree dirty, reading an LTM brings
// the dirty ancestors up to date first.

#include "platform/rw/Core.h"

namespace rw {

enum ObjectType : uint8 {
    OBJTYPE_FRAME = 0,
    OBJTYPE_ATOMIC = 1,
    OBJTYPE_CLUMP = 2,
    OBJTYPE_LIGHT = 3,
    OBJTYPE_CAMERA = 4,
};

struct Object {
    uint8 type;
    uint8 subType;
    uint8 flags;
    uint8 privateFlags;
    void* parent;
};

struct Frame;
struct ObjectWithFrame;

// An object that hangs on a frame (atomic, light, camera).
struct ObjectWithFrame {
    Object object;
    ObjectWithFrame* inFrameNext;
    ObjectWithFrame* inFramePrev;
    // Called when the frame's LTM changed (bounding spheres, frusta go stale).
    void (*frameChanged)(ObjectWithFrame* self);

    Frame* getFrame() const { return static_cast<Frame*>(object.parent); }
    // Links into the frame's object list (unlinking from the old one) and marks the
    // frame dirty. A null frame only unlinks.
    void setFrame(Frame* frame);
};

struct Frame {
    Object object;  // parent: the parent frame
    Frame* child;   // first child
    Frame* next;    // next sibling
    Frame* root;
    Matrix matrix;  // modelling matrix
    Matrix ltm;     // world matrix, valid when not dirty
    ObjectWithFrame* objectHead;
    ObjectWithFrame* objectTail;
    bool dirty;
    // This frame and every frame under it dirty, their objects told: marking it again
    // changes nothing. Cleared on the frame and its ancestors when any of them is
    // brought up to date.
    bool subtreeDirty;

    static Frame* create();  // identity; null (error reported) when out of memory
    // Destroys this frame only: it leaves its parent, its children become roots,
    // its objects lose their frame.
    void destroy();
    // Destroys the frame and its whole subtree.
    void destroyHierarchy();

    Frame* getParent() const { return static_cast<Frame*>(object.parent); }
    // Links the child at the head of this frame's child list (removing it from its
    // old parent first). Refused (error) when the child is this frame or an ancestor.
    Frame* addChild(Frame* child);
    Frame* removeChild();  // unlinks this frame from its parent
    int32 countHierarchy() const;  // this frame and all descendants

    Matrix* getMatrix() { return &matrix; }
    Matrix* getLTM();
    // Takes the world matrix as given (the frame counts as up to date; its objects are
    // not told, its ancestors not brought up to date).
    void setLTM(const Matrix& world);
    // Marks this frame's subtree dirty and tells every object on it.
    Frame* updateObjects();

    Frame* translate(V3d v, CombineOp op);
    Frame* rotate(V3d axis, float32 angleDegrees, CombineOp op);
    Frame* scale(V3d s, CombineOp op);
    Frame* transform(const Matrix& m, CombineOp op);
    Frame* setIdentity();

    // Iterators: the next item is fetched before the callback, so it may unlink the
    // current one; iteration stops at the first null result.
    Frame* forAllChildren(Frame* (*cb)(Frame*, void*), void* data);
    Frame* forAllObjects(ObjectWithFrame* (*cb)(ObjectWithFrame*, void*), void* data);

    // Clones the whole subtree (matrices and plugin data); children keep their order.
    // Objects are not cloned. The frame-tree hooks run on the clone.
    Frame* cloneHierarchy();

    // Pre-order list of the subtree (this frame first, children in list order).
    // Writes at most `capacity` entries and returns the count of the whole subtree.
    int32 collect(Frame** out, int32 capacity);
};

// Hooks run on a frame tree that was just built (read from a stream or cloned), so
// plugins that hold references between frames (the animation hierarchy) can bind.
using FrameTreeHook = void (*)(Frame* root);
void addFrameTreeHook(FrameTreeHook hook);
void runFrameTreeHooks(Frame* root);

}  // namespace rw
