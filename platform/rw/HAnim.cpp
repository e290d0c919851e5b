// Animation hierarchies: the frame extension, hierarchies and their matrices.

#include "platform/rw/HAnim.h"

#include "platform/rw/Frame.h"
#include "platform/rw/Internal.h"
#include "platform/rw/Plugins.h"
#include "platform/rw/Stream.h"

#include <cstring>

namespace rw {

namespace {

// Gives each frame an id and an optional hierarchy of animated nodes, kept in plugin memory at
// gOffset, so pluginAttach has to run before the accessors do anything. Hierarchies arrive through
// streaming, cloning or `set`, and the carrying frame then owns them. A frame-tree hook calls
// `attach`, which searches the carrier's subtree and binds nodes to frames by id. Animation code
// fills the interpolated keyframes, and updateMatrices turns them into matrices in pre-order,
// optionally passing the results on to the bound frames.
struct HAnimFrameExt {
    int32 id;
    HAnimHierarchy* hierarchy;
};

// Negative means the extension is not registered. The public accessors test for this, while `ext`
// does not.
int32 gOffset = -1;
// Sizes the local arrays in frameRead and updateMatrices, so `create` and frameRead must both
// refuse larger hierarchies.
constexpr int32 kMaxNodes = 256;

HAnimFrameExt* ext(Frame* f) { return static_cast<HAnimFrameExt*>(pluginData(f, gOffset)); }
const HAnimFrameExt* ext(const Frame* f) { return static_cast<const HAnimFrameExt*>(pluginData(f, gOffset)); }

// An id of -1 with no hierarchy makes frameSize report 0 bytes.
void* frameCtor(void* o, int32 off, int32)
{
    auto* e = static_cast<HAnimFrameExt*>(pluginData(o, off));
    e->id = -1;
    e->hierarchy = nullptr;
    return o;
}

// The frame owns its hierarchy, so the hierarchy dies with it.
void* frameDtor(void* o, int32 off, int32)
{
    auto* e = static_cast<HAnimFrameExt*>(pluginData(o, off));
    if (e->hierarchy)
        e->hierarchy->destroy();
    e->hierarchy = nullptr;
    return o;
}

// The copy is unattached; the frame-tree hook binds it once the clone is whole.
void* frameCopy(void* dst, const void* src, int32 off, int32)
{
    auto* d = static_cast<HAnimFrameExt*>(pluginData(dst, off));
    auto* s = static_cast<const HAnimFrameExt*>(pluginData(src, off));
    d->id = s->id;
    if (s->hierarchy) {
        // If the clone fails, the new frame keeps its id but carries no hierarchy. parentFrame
        // must name the new frame, because `attach` starts its search there.
        d->hierarchy = s->hierarchy->clone();
        if (d->hierarchy)
            d->hierarchy->parentFrame = static_cast<Frame*>(dst);
    }
    return dst;
}

// Chunk: i32 id, u32 node count; with nodes: u32 flags, then per node i32 id,
// i32 index, u32 flags.
Stream* frameRead(Stream* stream, int32 length, void* o, int32 off, int32)
{
    auto* e = static_cast<HAnimFrameExt*>(pluginData(o, off));
    int32 id;
    uint32 numNodes;
    if (length < 8 || !stream->readI32(&id) || !stream->readU32(&numNodes))
        return nullptr;
    // The length must match the node count exactly: 0 nodes take 8 bytes and 3 nodes take 12 + 36
    // = 48. The bound on numNodes also keeps the loop below inside its local arrays.
    if (numNodes > uint32(kMaxNodes) || uint64(length) != (numNodes ? 12 + 12 * uint64(numNodes) : 8)) {
        RWERROR(ERR_CHUNK, "Animation hierarchy chunk of %d bytes claims %u nodes", length, numNodes);
        return nullptr;
    }
    e->id = id;
    if (numNodes == 0)
        return stream;
    int32 flags;
    if (!stream->readI32(&flags))
        return nullptr;
    int32 ids[kMaxNodes], nodeFlags[kMaxNodes];
    for (uint32 i = 0; i < numNodes; i++) {
        int32 index;
        if (!stream->readI32(&ids[i]) || !stream->readI32(&index) || !stream->readI32(&nodeFlags[i]))
            return nullptr;
        // The stored index has to equal the position in the chunk, since only the position is
        // kept. Bits other than PUSH and POP are refused.
        if (index != int32(i) || (nodeFlags[i] & ~(HAnimHierarchy::PUSH | HAnimHierarchy::POP))) {
            RWERROR(ERR_CHUNK, "Animation node %u has index %d and flags 0x%X", i, index, nodeFlags[i]);
            return nullptr;
        }
    }
    HAnimHierarchy* h = HAnimHierarchy::create(int32(numNodes), nodeFlags, ids, flags);
    if (!h)
        return nullptr;
    // The old hierarchy goes only after the new one exists, so a failed read leaves it in place.
    if (e->hierarchy)
        e->hierarchy->destroy();
    e->hierarchy = h;
    // Nodes stay unbound here; they get their frames when `attach` runs.
    h->parentFrame = static_cast<Frame*>(o);
    return stream;
}

// Mirrors frameRead: the loop position is written as the index, which is what the reader checks
// for.
Stream* frameWrite(Stream* stream, int32, const void* o, int32 off, int32)
{
    auto* e = static_cast<const HAnimFrameExt*>(pluginData(o, off));
    HAnimHierarchy* h = e->hierarchy;
    stream->writeI32(e->id);
    stream->writeU32(h ? uint32(h->numNodes) : 0);
    if (h) {
        stream->writeI32(h->flags);
        for (int32 i = 0; i < h->numNodes; i++) {
            stream->writeI32(h->nodeInfo[i].id);
            stream->writeI32(i);
            stream->writeI32(h->nodeInfo[i].flags);
        }
    }
    return stream;
}

// Must agree with the bytes frameWrite produces. A hierarchy is reported even when the frame's own
// id is negative; a bare id takes 8 bytes.
int32 frameSize(const void* o, int32 off, int32)
{
    auto* e = static_cast<const HAnimFrameExt*>(pluginData(o, off));
    if (e->hierarchy)
        return 12 + 12 * e->hierarchy->numNodes;
    return e->id >= 0 ? 8 : 0;
}

// Children must already be linked, because each `attach` looks through the subtree below its
// carrier.
void attachInTree(Frame* f)
{
    if (HAnimHierarchy* h = ext(f)->hierarchy)
        h->attach();
    for (Frame* c = f->child; c; c = c->next)
        attachInTree(c);
}

// Depth-first search that includes `f` itself, so with duplicate ids the first frame in pre-order
// wins.
Frame* findById(Frame* f, int32 id)
{
    if (ext(f)->id == id)
        return f;
    for (Frame* c = f->child; c; c = c->next)
        if (Frame* found = findById(c, id))
            return found;
    return nullptr;
}

}  // namespace

namespace internal {
void resetHAnimGlobals() { gOffset = -1; }
}  // namespace internal

// The offset comes first, as the callbacks and the hook depend on it; if registration fails,
// neither is added.
bool HAnimHierarchy::pluginAttach()
{
    gOffset = registerPlugin(PLUGINKIND_FRAME, sizeof(HAnimFrameExt), PLUGIN_HANIM, frameCtor, frameDtor, frameCopy);
    if (gOffset < 0)
        return false;
    registerPluginStream(PLUGINKIND_FRAME, PLUGIN_HANIM, frameRead, frameWrite, frameSize);
    addFrameTreeHook(attachInTree);
    return true;
}

// ---------------------------------------------------------------------------------
// Animations

HAnimAnimation* HAnimAnimation::create(int32 interpolatorType, int32 numFrames, int32 flags, float32 duration)
{
    if (interpolatorType != 1 || numFrames < 0) {
        RWERROR(ERR_INVALIDARG, "Animation of interpolator %d with %d keyframes", interpolatorType, numFrames);
        return nullptr;
    }
    auto* a = static_cast<HAnimAnimation*>(engineCalloc(1, sizeof(HAnimAnimation), MEMHINT_EVENT));
    if (!a)
        return nullptr;
    // The spare element keeps the request above zero bytes when numFrames is 0, so a null result
    // still means failure.
    a->keyframes = static_cast<HAnimKeyFrame*>(engineCalloc(size_t(numFrames) + 1, sizeof(HAnimKeyFrame), MEMHINT_EVENT));
    if (!a->keyframes) {
        engineFree(a);
        return nullptr;
    }
    a->interpolatorType = interpolatorType;
    a->numFrames = numFrames;
    a->flags = flags;
    a->duration = duration;
    // A zeroed quaternion is no rotation, so each keyframe gets the identity (0, 0, 0, 1).
    for (int32 i = 0; i < numFrames; i++)
        a->keyframes[i].q = {0, 0, 0, 1};
    return a;
}

// Hierarchies that have this as currentAnim are not told, so they must not use it afterwards.
void HAnimAnimation::destroy()
{
    engineFree(keyframes);
    engineFree(this);
}

// ---------------------------------------------------------------------------------
// Hierarchies

HAnimHierarchy* HAnimHierarchy::create(int32 numNodes, const int32* nodeFlags, const int32* nodeIds, int32 flags)
{
    if (numNodes < 1 || numNodes > kMaxNodes) {
        RWERROR(ERR_INVALIDARG, "Animation hierarchy of %d nodes", numNodes);
        return nullptr;
    }
    auto* h = static_cast<HAnimHierarchy*>(engineCalloc(1, sizeof(HAnimHierarchy), MEMHINT_EVENT));
    if (!h)
        return nullptr;
    h->matrices = static_cast<Matrix*>(engineCalloc(size_t(numNodes), sizeof(Matrix), MEMHINT_EVENT));
    h->nodeInfo = static_cast<HAnimNodeInfo*>(engineCalloc(size_t(numNodes), sizeof(HAnimNodeInfo), MEMHINT_EVENT));
    h->interpolated = static_cast<HAnimKeyFrame*>(engineCalloc(size_t(numNodes), sizeof(HAnimKeyFrame), MEMHINT_EVENT));
    if (!h->matrices || !h->nodeInfo || !h->interpolated) {
        // The zeroed allocation leaves failed arrays null, so destroy can release whatever was
        // obtained.
        h->destroy();
        return nullptr;
    }
    h->numNodes = numNodes;
    h->flags = flags;
    for (int32 i = 0; i < numNodes; i++) {
        // Without nodeIds a node's id is its index, and without nodeFlags its flags are 0. The
        // frame stays null until `attach`.
        h->nodeInfo[i] = {nodeIds ? nodeIds[i] : i, i, nodeFlags ? nodeFlags[i] : 0, nullptr};
        h->matrices[i].setIdentity();
        h->interpolated[i].q = {0, 0, 0, 1};
    }
    return h;
}

// currentAnim is borrowed and is not freed here. A frame's pointer to this hierarchy is not
// cleared either.
void HAnimHierarchy::destroy()
{
    engineFree(matrices);
    engineFree(nodeInfo);
    engineFree(interpolated);
    engineFree(this);
}

// One scratch buffer holds the ids followed by the flags: with 3 nodes, ids sit at 0 to 2 and
// flags at 3 to 5. The current pose is copied, but the clone starts with no current animation and
// no bound frames.
HAnimHierarchy* HAnimHierarchy::clone() const
{
    auto* ids = static_cast<int32*>(engineCalloc(size_t(numNodes) * 2, sizeof(int32), MEMHINT_FUNCTION));
    if (!ids)
        return nullptr;
    for (int32 i = 0; i < numNodes; i++) {
        ids[i] = nodeInfo[i].id;
        ids[numNodes + i] = nodeInfo[i].flags;
    }
    HAnimHierarchy* h = create(numNodes, ids + numNodes, ids, flags);
    engineFree(ids);
    if (h) {
        std::memcpy(h->interpolated, interpolated, sizeof(HAnimKeyFrame) * size_t(numNodes));
        std::memcpy(h->matrices, matrices, sizeof(Matrix) * size_t(numNodes));
    }
    return h;
}

int32 HAnimHierarchy::getIndex(int32 id) const
{
    for (int32 i = 0; i < numNodes; i++)
        if (nodeInfo[i].id == id)
            return i;
    return -1;
}

// Overwrites every binding, so it can be run again after ids or the frame tree change. Nodes
// without a match become null.
void HAnimHierarchy::attach()
{
    for (int32 i = 0; i < numNodes; i++)
        nodeInfo[i].frame = parentFrame && gOffset >= 0 ? findById(parentFrame, nodeInfo[i].id) : nullptr;
}

bool HAnimHierarchy::setCurrentAnim(HAnimAnimation* anim)
{
    // Keyframe i supplies the starting pose of node i, so a hierarchy of 4 nodes refuses an
    // animation of 3 keyframes.
    if (!anim || anim->numFrames < numNodes) {
        RWERROR(ERR_INVALIDARG, "Animation has fewer keyframes than the hierarchy has nodes");
        return false;
    }
    // Only the pointer is kept, so the animation must outlive its use here.
    currentAnim = anim;
    currentTime = 0;
    for (int32 i = 0; i < numNodes; i++) {
        interpolated[i].q = anim->keyframes[i].q;
        interpolated[i].t = anim->keyframes[i].t;
        interpolated[i].time = 0;
        interpolated[i].prev = nullptr;
    }
    return true;
}

// Walks the nodes in pre-order, with `parent` holding the matrix the next node hangs from. PUSH
// saves the node's own parent for a later sibling, and POP returns to the last one saved. For
// flags 0, PUSH, POP, POP, node 1 hangs from node 0, node 2 from node 1, and node 3 from node 0
// again.
void HAnimHierarchy::updateMatrices()
{
    Matrix rootMatrix = Matrix::identity();
    // Copied by value, so frame updates in the loop cannot change the root partway through.
    if (!(flags & LOCALSPACEMATRICES) && parentFrame)
        rootMatrix = *parentFrame->getLTM();
    Matrix stack[kMaxNodes];
    int32 depth = 0;
    Matrix parent = rootMatrix;
    for (int32 i = 0; i < numNodes; i++) {
        Matrix local = Matrix::fromQuatTranslation(interpolated[i].q, interpolated[i].t);
        mult(&matrices[i], local, parent);
        if (Frame* f = nodeInfo[i].frame) {
            // The modelling matrix is relative to the parent and so takes `local`, while the LTM
            // takes the combined matrix. If both flags are set, only the modelling matrix is
            // written.
            if (flags & UPDATEMODELLINGMATRICES) {
                f->matrix = local;
                f->updateObjects();
            } else if (flags & UPDATELTMS) {
                f->setLTM(matrices[i]);
            }
        }
        // Has to come before `parent` is replaced, or the node's own matrix would be saved instead
        // of its parent's.
        if (nodeInfo[i].flags & PUSH) {
            if (depth < kMaxNodes)
                stack[depth++] = parent;
        }
        parent = matrices[i];
        // A POP with nothing saved, as on the last node of a tree, goes back to the root matrix.
        if (nodeInfo[i].flags & POP)
            parent = depth > 0 ? stack[--depth] : rootMatrix;
    }
}

HAnimHierarchy* HAnimHierarchy::get(Frame* frame) { return gOffset >= 0 && frame ? ext(frame)->hierarchy : nullptr; }

// Destroys the previous hierarchy unless it is the same one; a null `hier` just removes it. A
// hierarchy must not be set on two frames, since each would destroy it.
void HAnimHierarchy::set(Frame* frame, HAnimHierarchy* hier)
{
    if (gOffset < 0 || !frame)
        return;
    HAnimFrameExt* e = ext(frame);
    if (e->hierarchy && e->hierarchy != hier)
        e->hierarchy->destroy();
    e->hierarchy = hier;
    if (hier) {
        hier->parentFrame = frame;
        hier->attach();
    }
}

int32 HAnimHierarchy::getId(const Frame* frame) { return gOffset >= 0 && frame ? ext(frame)->id : -1; }

// Existing bindings do not follow the new id until `attach` runs again.
void HAnimHierarchy::setId(Frame* frame, int32 id)
{
    if (gOffset >= 0 && frame)
        ext(frame)->id = id;
}

// The result still belongs to the frame that carries it.
HAnimHierarchy* HAnimHierarchy::find(Frame* root)
{
    if (gOffset < 0 || !root)
        return nullptr;
    if (HAnimHierarchy* h = ext(root)->hierarchy)
        return h;
    for (Frame* c = root->child; c; c = c->next)
        if (HAnimHierarchy* h = find(c))
            return h;
    return nullptr;
}

}  // namespace rw
