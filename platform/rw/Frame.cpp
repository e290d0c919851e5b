// Frames: the tree, lazily synchronised world matrices, object lists and cloning.

#include "platform/rw/Frame.h"

#include "platform/rw/Internal.h"
#include "platform/rw/Plugins.h"

namespace rw {

namespace {

// Capacity of the table filled by addFrameTreeHook. Eight distinct hooks fit; once it is full a
// further one is ignored without an error.
enum { kMaxFrameTreeHooks = 8 };
FrameTreeHook gTreeHooks[kMaxFrameTreeHooks];
int32 gNumTreeHooks = 0;

// A subtree marked already and not read since is left as it is: a moving car's or ped's
// tree is marked several times a frame and, out of view, read by nobody.
void markSubtreeDirty(Frame* f)
{
    // A marked frame has only marked frames under it, so returning here skips nothing that has
    // been read since.
    if (f->subtreeDirty)
        return;
    f->dirty = true;
    // The next link is read after the callback returns, so a frameChanged handler must not unlink
    // its object.
    for (ObjectWithFrame* o = f->objectHead; o; o = o->inFrameNext)
        if (o->frameChanged)
            o->frameChanged(o);
    for (Frame* c = f->child; c; c = c->next)
        markSubtreeDirty(c);
    f->subtreeDirty = true;
}

// Each frame stores its root directly, so relinking a frame must rewrite the whole subtree or its
// descendants keep naming the old tree's root.
void setRoot(Frame* f, Frame* root)
{
    f->root = root;
    for (Frame* c = f->child; c; c = c->next)
        setRoot(c, root);
}

}  // namespace

namespace internal {
// Zeroing the count is enough: entries past it are not read and get overwritten as hooks are added
// again.
void resetFrameGlobals() { gNumTreeHooks = 0; }
}  // namespace internal

void addFrameTreeHook(FrameTreeHook hook)
{
    for (int32 i = 0; i < gNumTreeHooks; i++)
        if (gTreeHooks[i] == hook)
            return;
    if (gNumTreeHooks < kMaxFrameTreeHooks)
        gTreeHooks[gNumTreeHooks++] = hook;
}

void runFrameTreeHooks(Frame* root)
{
    for (int32 i = 0; i < gNumTreeHooks; i++)
        gTreeHooks[i](root);
}

// ---------------------------------------------------------------------------------
// Objects on frames

void ObjectWithFrame::setFrame(Frame* frame)
{
    // Unlinking patches both neighbours, or the frame's head or tail where a neighbour is missing.
    // Setting an object to the frame it is already on therefore moves it to the end of the list.
    Frame* old = getFrame();
    if (old) {
        if (inFramePrev)
            inFramePrev->inFrameNext = inFrameNext;
        else
            old->objectHead = inFrameNext;
        if (inFrameNext)
            inFrameNext->inFramePrev = inFramePrev;
        else
            old->objectTail = inFramePrev;
    }
    inFrameNext = inFramePrev = nullptr;
    object.parent = frame;
    if (!frame)
        return;
    inFramePrev = frame->objectTail;
    if (frame->objectTail)
        frame->objectTail->inFrameNext = this;
    else
        frame->objectHead = this;
    frame->objectTail = this;
    // The frame may be marked already, before this object came.
    if (frameChanged)
        frameChanged(this);
    // On a frame not yet marked this tells the new object a second time, so frameChanged has to
    // tolerate repeated calls.
    frame->updateObjects();
}

// ---------------------------------------------------------------------------------
// Frames

Frame* Frame::create()
{
    auto* f = static_cast<Frame*>(internal::allocObject(PLUGINKIND_FRAME, MEMHINT_EVENT));
    if (!f)
        return nullptr;
    f->object.type = OBJTYPE_FRAME;
    f->root = f;
    f->matrix.setIdentity();
    f->ltm.setIdentity();
    // Dirty from the start, so the first getLTM computes the world matrix; the subtree mark stays
    // off so that the first marking still reaches the frame's objects.
    f->dirty = true;
    f->subtreeDirty = false;
    plugins::construct(PLUGINKIND_FRAME, f);
    return f;
}

void Frame::destroy()
{
    // Plugins are destructed first, while the frame still has its parent, children and objects.
    plugins::destruct(PLUGINKIND_FRAME, this);
    if (getParent())
        removeChild();
    for (Frame* c = child; c;) {
        Frame* next = c->next;
        c->object.parent = nullptr;
        c->next = nullptr;
        // The orphan's world matrix included this frame's, so it needs a new root and a fresh
        // mark.
        setRoot(c, c);
        markSubtreeDirty(c);
        c = next;
    }
    child = nullptr;
    // Each setFrame(nullptr) moves objectHead on to the next object, which ends the loop.
    while (objectHead)
        objectHead->setFrame(nullptr);
    internal::freeObject(this);
}

void Frame::destroyHierarchy()
{
    // Each child is cut loose before it is destroyed, so its own destroy finds no parent to unlink
    // from. The child list is cleared before destroy() so that it does not walk freed frames.
    for (Frame* c = child; c;) {
        Frame* next = c->next;
        c->object.parent = nullptr;
        c->next = nullptr;
        c->destroyHierarchy();
        c = next;
    }
    child = nullptr;
    destroy();
}

Frame* Frame::addChild(Frame* c)
{
    // Walking up from this frame catches both the frame itself and any ancestor; either would
    // close the tree into a loop and make the recursive walks endless.
    for (Frame* a = this; a; a = a->getParent())
        if (a == c) {
            RWERROR(ERR_INVALIDARG, "A frame cannot become a child of itself or its descendant");
            return this;
        }
    if (c->getParent())
        c->removeChild();
    c->object.parent = this;
    c->next = child;
    child = c;
    setRoot(c, root);
    markSubtreeDirty(c);
    return this;
}

Frame* Frame::removeChild()
{
    Frame* p = getParent();
    if (!p)
        return this;
    // Siblings are linked one way only, so the predecessor has to be searched for from the
    // parent's first child.
    if (p->child == this)
        p->child = next;
    else
        for (Frame* s = p->child; s; s = s->next)
            if (s->next == this) {
                s->next = next;
                break;
            }
    object.parent = nullptr;
    next = nullptr;
    setRoot(this, this);
    markSubtreeDirty(this);
    return this;
}

int32 Frame::countHierarchy() const
{
    int32 n = 1;
    for (Frame* c = child; c; c = c->next)
        n += c->countHierarchy();
    return n;
}

// Recurses upwards until it meets a clean ancestor, then combines matrices on the way back down.
// The result points into the frame and is overwritten by a later update.
Matrix* Frame::getLTM()
{
    if (dirty) {
        Frame* p = getParent();
        if (p)
            mult(&ltm, matrix, *p->getLTM());
        else
            ltm = matrix;
        // The parent is up to date now, and so every ancestor's subtree mark is off.
        dirty = false;
        subtreeDirty = false;
    }
    return &ltm;
}

void Frame::setLTM(const Matrix& world)
{
    ltm = world;
    dirty = false;
    // This frame is now clean, so no ancestor may still claim a wholly dirty subtree; otherwise
    // the next change above would return early and leave this matrix stale. The walk can stop at
    // the first unmarked frame, as those above it are unmarked too.
    for (Frame* f = this; f && f->subtreeDirty; f = f->getParent())
        f->subtreeDirty = false;
}

Frame* Frame::updateObjects()
{
    markSubtreeDirty(this);
    return this;
}

// Like the other modifiers below, changes the local matrix and then marks the subtree. Code that
// writes through getMatrix must call updateObjects itself.
Frame* Frame::translate(V3d v, CombineOp op)
{
    matrix.translate(v, op);
    return updateObjects();
}

Frame* Frame::rotate(V3d axis, float32 angleDegrees, CombineOp op)
{
    matrix.rotate(axis, angleDegrees, op);
    return updateObjects();
}

Frame* Frame::scale(V3d s, CombineOp op)
{
    matrix.scale(s, op);
    return updateObjects();
}

Frame* Frame::transform(const Matrix& m, CombineOp op)
{
    matrix.transform(m, op);
    return updateObjects();
}

Frame* Frame::setIdentity()
{
    matrix.setIdentity();
    return updateObjects();
}

Frame* Frame::forAllChildren(Frame* (*cb)(Frame*, void*), void* data)
{
    for (Frame* c = child; c;) {
        Frame* next = c->next;
        if (!cb(c, data))
            break;
        c = next;
    }
    return this;
}

Frame* Frame::forAllObjects(ObjectWithFrame* (*cb)(ObjectWithFrame*, void*), void* data)
{
    for (ObjectWithFrame* o = objectHead; o;) {
        ObjectWithFrame* next = o->inFrameNext;
        if (!cb(o, data))
            break;
        o = next;
    }
    return this;
}

namespace {

Frame* cloneSubtree(const Frame* src)
{
    Frame* f = Frame::create();
    if (!f)
        return nullptr;
    // The world matrix is not copied: the new frame is dirty and computes its own when read.
    f->matrix = src->matrix;
    plugins::copy(PLUGINKIND_FRAME, f, src);
    // Children are linked at the head, so walk them backwards to keep their order.
    int32 n = 0;
    for (Frame* c = src->child; c; c = c->next)
        n++;
    // With children A, B, C the clones are linked as C, then B, then A, which leaves the list A,
    // B, C.
    for (int32 i = n - 1; i >= 0; i--) {
        Frame* c = src->child;
        for (int32 k = 0; k < i; k++)
            c = c->next;
        Frame* cc = cloneSubtree(c);
        if (!cc) {
            // Frees the children cloned so far along with their parent, so a failure at any depth
            // leaves nothing behind.
            f->destroyHierarchy();
            return nullptr;
        }
        f->addChild(cc);
    }
    return f;
}

int32 collectInto(Frame* f, Frame** out, int32 capacity, int32 n)
{
    // Counting goes on past the capacity: with room for 2 and a tree of 5, two entries are written
    // and 5 is returned. A capacity of 0 leaves the array untouched.
    if (n < capacity)
        out[n] = f;
    n++;
    for (Frame* c = f->child; c; c = c->next)
        n = collectInto(c, out, capacity, n);
    return n;
}

}  // namespace

// The hooks run once, on the finished tree, since they may look up frames anywhere in it. The
// clone is a root of its own, not attached to the source's parent.
Frame* Frame::cloneHierarchy()
{
    Frame* f = cloneSubtree(this);
    if (f)
        runFrameTreeHooks(f);
    return f;
}

int32 Frame::collect(Frame** out, int32 capacity) { return collectInto(this, out, capacity, 0); }

}  // namespace rw
