// Atomics, clumps, lights and the world.

#include "platform/rw/Clump.h"

#include "platform/rw/Camera.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Internal.h"
#include "platform/rw/Plugins.h"

#include <cmath>
#include <initializer_list>

namespace rw {

namespace {

// World::create refuses to work until World::pluginAttach sets this, and resetWorldGlobals clears
// it again.
bool gWorldAttached = false;

// Only marks the cached sphere; getWorldBoundingSphere does the work on the next request, so
// several frame changes in a row cost one recomputation. The cast relies on owf being the first
// member of Atomic.
void atomicFrameChanged(ObjectWithFrame* o) { reinterpret_cast<Atomic*>(o)->worldSphereStale = true; }
// Lights cache nothing derived from their frame: enumerateLights reads the LTM afresh, so there is
// nothing to mark stale.
void nothingChanged(ObjectWithFrame*) {}

}  // namespace

namespace internal {
void resetWorldGlobals() { gWorldAttached = false; }

void resetPluginGlobals()
{
    resetWorldGlobals();
    resetSkinGlobals();
    resetHAnimGlobals();
    resetMatFXGlobals();
}
}  // namespace internal

// ---------------------------------------------------------------------------------
// Atomics

Atomic* Atomic::create()
{
    // Geometry, clump and pipeline are not set here, yet setGeometry, addAtomic and getPipeline
    // test them, so the allocation has to come back with them null.
    auto* a = static_cast<Atomic*>(internal::allocObject(PLUGINKIND_ATOMIC, MEMHINT_EVENT));
    if (!a)
        return nullptr;
    a->owf.object.type = OBJTYPE_ATOMIC;
    a->owf.object.flags = COLLISIONTEST | RENDER;
    a->owf.frameChanged = atomicFrameChanged;
    a->worldSphereStale = true;
    a->renderCB = defaultRenderCallBack;
    plugins::construct(PLUGINKIND_ATOMIC, a);
    return a;
}

void Atomic::destroy()
{
    // Plugin data goes first, while the clump, frame and geometry are still attached.
    plugins::destruct(PLUGINKIND_ATOMIC, this);
    if (clump)
        clump->removeAtomic(this);
    owf.setFrame(nullptr);
    if (geometry)
        geometry->destroy();
    internal::freeObject(this);
}

// The copy has neither frame nor clump; Clump::clone supplies both afterwards.
Atomic* Atomic::clone()
{
    Atomic* a = create();
    if (!a)
        return nullptr;
    a->owf.object.flags = owf.object.flags;
    // The flag stops setGeometry from loading the geometry's own sphere, since the next line
    // copies this atomic's, which may differ.
    a->setGeometry(geometry, SAMEBOUNDINGSPHERE);
    a->boundingSphere = boundingSphere;
    a->renderCB = renderCB;
    a->pipeline = pipeline;
    plugins::copy(PLUGINKIND_ATOMIC, a, this);
    return a;
}

void Atomic::setFrame(Frame* frame)
{
    owf.setFrame(frame);
    worldSphereStale = true;
}

void Atomic::setGeometry(Geometry* geo, uint32 setFlags)
{
    // The new reference is taken before the old one is dropped. With the same geometry passed in
    // and only one reference held, the reverse order would free it before it is stored again.
    if (geo)
        geo->addRef();
    if (geometry)
        geometry->destroy();
    geometry = geo;
    if (geo && !(setFlags & SAMEBOUNDINGSPHERE))
        boundingSphere = geo->morphTargets[0].boundingSphere;
    worldSphereStale = true;
}

const Sphere* Atomic::getWorldBoundingSphere()
{
    if (worldSphereStale) {
        Frame* f = getFrame();
        if (f) {
            const Matrix* m = f->getLTM();
            // A sphere has to stay a sphere under uneven scaling, so the radius grows by the
            // longest axis. With axis lengths 1, 2 and 3 the largest squared length is 9, s is 3,
            // and a radius of 2 becomes 6.
            float32 s = std::sqrt(std::fmax(dot(m->right, m->right), std::fmax(dot(m->up, m->up), dot(m->at, m->at))));
            worldBoundingSphere = {transformPoint(boundingSphere.center, *m), boundingSphere.radius * s};
        } else {
            worldBoundingSphere = boundingSphere;
        }
        worldSphereStale = false;
    }
    return &worldBoundingSphere;
}

// renderCB is never set to null here, as Atomic::render calls it without a test.
void Atomic::setRenderCallBack(Atomic* (*cb)(Atomic*)) { renderCB = cb ? cb : defaultRenderCallBack; }

ObjPipeline* Atomic::getPipeline()
{
    if (pipeline)
        return pipeline;
    Driver* d = getDriver(Engine::platform());
    return d ? d->defaultPipeline : nullptr;
}

Atomic* Atomic::defaultRenderCallBack(Atomic* atomic)
{
    ObjPipeline* pipe = atomic->getPipeline();
    if (pipe && pipe->render)
        pipe->render(pipe, atomic);
    return atomic;
}

// ---------------------------------------------------------------------------------
// Clumps

Clump* Clump::create()
{
    auto* c = static_cast<Clump*>(internal::allocObject(PLUGINKIND_CLUMP, MEMHINT_EVENT));
    if (!c)
        return nullptr;
    c->object.type = OBJTYPE_CLUMP;
    plugins::construct(PLUGINKIND_CLUMP, c);
    return c;
}

void Clump::destroy()
{
    plugins::destruct(PLUGINKIND_CLUMP, this);
    // Each atomic unlinks itself through removeAtomic as it is destroyed, which moves atomicHead
    // on and ends the loop. The frames go after this, once no atomic of the clump is attached to
    // them.
    while (atomicHead)
        atomicHead->destroy();
    if (Frame* root = getFrame())
        root->destroyHierarchy();
    internal::freeObject(this);
}

void Clump::addAtomic(Atomic* a)
{
    // Also covers an atomic already in this clump: it is unlinked first and so moves to the tail
    // instead of being linked twice.
    if (a->clump)
        a->clump->removeAtomic(a);
    a->clump = this;
    a->inClumpPrev = atomicTail;
    a->inClumpNext = nullptr;
    if (atomicTail)
        atomicTail->inClumpNext = a;
    else
        atomicHead = a;
    atomicTail = a;
}

void Clump::removeAtomic(Atomic* a)
{
    if (a->clump != this)
        return;
    if (a->inClumpPrev)
        a->inClumpPrev->inClumpNext = a->inClumpNext;
    else
        atomicHead = a->inClumpNext;
    if (a->inClumpNext)
        a->inClumpNext->inClumpPrev = a->inClumpPrev;
    else
        atomicTail = a->inClumpPrev;
    a->clump = nullptr;
    a->inClumpNext = a->inClumpPrev = nullptr;
}

int32 Clump::countAtomics() const
{
    int32 n = 0;
    for (Atomic* a = atomicHead; a; a = a->inClumpNext)
        n++;
    return n;
}

Clump* Clump::forAllAtomics(Atomic* (*cb)(Atomic*, void*), void* data)
{
    for (Atomic* a = atomicHead; a;) {
        // The successor is read before the callback runs, so the callback may remove or destroy
        // the atomic it is given, but not the one after it.
        Atomic* next = a->inClumpNext;
        if (!cb(a, data))
            break;
        a = next;
    }
    return this;
}

Clump* Clump::render()
{
    for (Atomic* a = atomicHead; a;) {
        Atomic* next = a->inClumpNext;
        if (a->getFlags() & Atomic::RENDER)
            a->render();
        a = next;
    }
    return this;
}

Clump* Clump::clone()
{
    Clump* c = create();
    if (!c)
        return nullptr;
    Frame* root = getFrame();
    if (!root) {
        plugins::copy(PLUGINKIND_CLUMP, c, this);
        return c;
    }
    int32 n = root->countHierarchy();
    // One block holds two arrays of n pointers: the original frames, then their copies. With 3
    // frames, copies starts at index 3 and orig[1] pairs with copies[1].
    auto** orig = static_cast<Frame**>(engineCalloc(size_t(n) * 2, sizeof(Frame*), MEMHINT_FUNCTION));
    Frame* newRoot = orig ? root->cloneHierarchy() : nullptr;
    if (!newRoot) {
        engineFree(orig);
        c->destroy();
        return nullptr;
    }
    Frame** copies = orig + n;
    // The pairing by index holds only because both trees have the same shape and are collected in
    // the same order.
    root->collect(orig, n);
    newRoot->collect(copies, n);
    // The new tree is attached before any atomic is cloned, so that c->destroy() on a later
    // failure releases it too.
    c->setFrame(newRoot);
    for (Atomic* a = atomicHead; a; a = a->inClumpNext) {
        Atomic* na = a->clone();
        if (!na) {
            engineFree(orig);
            c->destroy();
            return nullptr;
        }
        // Finds the atomic's frame among the originals and takes the copy at the same index. An
        // atomic whose frame is not in the tree gets no frame.
        for (int32 i = 0; i < n; i++)
            if (orig[i] == a->getFrame()) {
                na->setFrame(copies[i]);
                break;
            }
        c->addAtomic(na);
    }
    engineFree(orig);
    plugins::copy(PLUGINKIND_CLUMP, c, this);
    return c;
}

// ---------------------------------------------------------------------------------
// Lights

Light* Light::create(int32 type)
{
    if (type != DIRECTIONAL && type != AMBIENT && type != POINT && type != SPOT && type != SOFTSPOT) {
        RWERROR(ERR_INVALIDARG, "Light type %d", type);
        return nullptr;
    }
    auto* l = static_cast<Light*>(internal::allocObject(PLUGINKIND_LIGHT, MEMHINT_EVENT));
    if (!l)
        return nullptr;
    l->owf.object.type = OBJTYPE_LIGHT;
    l->owf.object.flags = LIGHTATOMICS | LIGHTWORLD;
    l->owf.frameChanged = nothingChanged;
    l->type = type;
    l->color = {1, 1, 1, 1};
    plugins::construct(PLUGINKIND_LIGHT, l);
    return l;
}

void Light::destroy()
{
    plugins::destruct(PLUGINKIND_LIGHT, this);
    if (world)
        world->removeLight(this);
    owf.setFrame(nullptr);
    internal::freeObject(this);
}

void Light::setColor(float32 r, float32 g, float32 b) { color = {r, g, b, 1.0f}; }

// ---------------------------------------------------------------------------------
// World

bool World::pluginAttach()
{
    gWorldAttached = true;
    return true;
}

World* World::create()
{
    if (!gWorldAttached) {
        RWERROR(ERR_PLUGIN, "World plugin not attached");
        return nullptr;
    }
    // The zeroed block gives three empty lists.
    return static_cast<World*>(engineCalloc(1, sizeof(World), MEMHINT_EVENT));
}

void World::destroy()
{
    // removeLight unlinks the head each time, so the loop ends with the list empty.
    while (globalLights)
        removeLight(globalLights);
    while (localLights)
        removeLight(localLights);
    while (cameras)
        removeCamera(cameras);
    if (Engine::currentWorld() == this)
        Engine::setCurrentWorld(nullptr);
    engineFree(this);
}

void World::addLight(Light* light)
{
    if (light->world)
        light->world->removeLight(light);
    // New lights go to the front of their list, so enumerateLights meets the latest added first.
    Light** list = (light->type == Light::AMBIENT || light->type == Light::DIRECTIONAL) ? &globalLights : &localLights;
    light->inWorldNext = *list;
    *list = light;
    light->world = this;
}

void World::removeLight(Light* light)
{
    if (light->world != this)
        return;
    // p points at the link that leads to the light, so the head and later entries are unlinked the
    // same way. Both lists are searched, so the light's type does not matter here.
    for (Light** p : {&globalLights, &localLights})
        for (; *p; p = &(*p)->inWorldNext)
            if (*p == light) {
                *p = light->inWorldNext;
                light->inWorldNext = nullptr;
                light->world = nullptr;
                return;
            }
}

void World::addCamera(Camera* camera)
{
    if (camera->world)
        camera->world->removeCamera(camera);
    camera->inWorldNext = cameras;
    cameras = camera;
    camera->world = this;
}

void World::removeCamera(Camera* camera)
{
    if (camera->world != this)
        return;
    for (Camera** p = &cameras; *p; p = &(*p)->inWorldNext)
        if (*p == camera) {
            *p = camera->inWorldNext;
            break;
        }
    camera->inWorldNext = nullptr;
    camera->world = nullptr;
}

void World::enumerateLights(Atomic* atomic, WorldLights* out)
{
    *out = WorldLights{};
    for (Light* l = globalLights; l; l = l->inWorldNext) {
        if (!(l->getFlags() & Light::LIGHTATOMICS))
            continue;
        // Ambient lights are summed without a limit, while directional lights past MAXLIGHTS are
        // left out.
        if (l->type == Light::AMBIENT) {
            out->numAmbients++;
            out->ambient.red += l->color.red;
            out->ambient.green += l->color.green;
            out->ambient.blue += l->color.blue;
        } else if (out->numDirectionals < WorldLights::MAXLIGHTS) {
            out->directionals[out->numDirectionals++] = l;
        }
    }
    const Sphere* s = atomic->getWorldBoundingSphere();
    for (Light* l = localLights; l; l = l->inWorldNext) {
        // A local light without a frame has no position to measure from. Once the array is full,
        // the remaining lights are skipped in list order, not by distance.
        if (!(l->getFlags() & Light::LIGHTATOMICS) || !l->getFrame() || out->numLocals >= WorldLights::MAXLIGHTS)
            continue;
        V3d d = sub(l->getFrame()->getLTM()->pos, s->center);
        float32 reach = l->radius + s->radius;
        // Compares squares to avoid a root. With light radius 10 and sphere radius 2, a distance
        // of 12 gives 144 <= 144 and the light counts; 13 gives 169 and it does not.
        if (dot(d, d) <= reach * reach)
            out->locals[out->numLocals++] = l;
    }
}

}  // namespace rw
