// The RW-style interface: materials, lights, geometries, clumps, atomics, worlds,
// material effects, animation hierarchies, skinning and the debug character set.

#include "src/fakerw/fake.h"

#include "gl3/Platform.h"
#include "platform/rw/Clump.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/MatFX.h"
#include "platform/rw/Skin.h"
#include "platform/rw/Stream.h"
#include "src/fakerw/fake_internal.h"

// ---- Materials, lights, geometry -----------------------------------------------------------

RwTexture* RpMaterialGetTexture(const RpMaterial* material) { return material->texture; }

// The result is whatever the engine's setter returns, unlike the colour and surface setters below,
// which write the field and return the material themselves.
RpMaterial* RpMaterialSetTexture(RpMaterial* material, RwTexture* texture) { return material->setTexture(texture); }

// Points into the material, not at a copy: it is valid only while the material lives, and a later
// RpMaterialSetColor changes what it shows.
const RwRGBA* RpMaterialGetColor(const RpMaterial* material) { return &material->color; }

RpMaterial* RpMaterialSetColor(RpMaterial* material, const RwRGBA* colour)
{
    // Copied by value, so the caller's colour may be a temporary.
    material->color = *colour;
    return material;
}

RpMaterial* RpMaterialSetSurfaceProperties(RpMaterial* material, const RwSurfaceProperties* properties)
{
    // Replaces the whole struct, so a caller changing one coefficient must fill in the others as
    // well.
    material->surfaceProps = *properties;
    return material;
}

// kind goes to the engine unchecked; callers pass an RpLightType value.
RpLight* RpLightCreate(RwInt32 kind) { return rw::Light::create(kind); }

RwBool RpLightDestroy(RpLight* light)
{
    light->destroy();
    return 1;
}

RpLight* RpLightSetFrame(RpLight* light, RwFrame* frame)
{
    light->setFrame(frame);
    return light;
}

RwFrame* RpLightGetFrame(const RpLight* light) { return light->getFrame(); }

RpLight* RpLightSetFlags(RpLight* light, RwUInt32 flags)
{
    // Only the low eight bits survive: 0x102 would arrive as 0x02. Both RpLightFlag values
    // together make 3, which fits.
    light->setFlags(RwUInt8(flags));
    return light;
}

RpLight* RpLightSetRadius(RpLight* light, RwReal radius)
{
    light->radius = radius;
    return light;
}

RpLight* RpLightSetColor(RpLight* light, const RwRGBAReal* colour)
{
    // Only red, green and blue are handed on; a light takes no alpha from the caller's colour.
    light->setColor(colour->red, colour->green, colour->blue);
    return light;
}

// The 1 says nothing about whether the geometry is gone, since other references may keep it alive.
// The caller must stop using its pointer unless it holds another reference.
RwBool RpGeometryDestroy(RpGeometry* geometry)
{
    geometry->destroy();
    return 1;
}

RwUInt32 RpGeometryGetFlags(const RpGeometry* geometry) { return geometry->flags; }

RpGeometry* RpGeometrySetFlags(RpGeometry* geometry, RwUInt32 flags)
{
    // Overwrites the whole word instead of adding to it. On a geometry with 0x0A, passing 0x40
    // leaves 0x40; to get 0x4A the caller must OR in RpGeometryGetFlags first.
    geometry->flags = flags;
    return geometry;
}

RwInt32 RpGeometryGetNumVertices(const RpGeometry* geometry) { return geometry->numVertices; }
RwInt32 RpGeometryGetNumTriangles(const RpGeometry* geometry) { return geometry->numTriangles; }

RpMaterial* RpGeometryGetMaterial(const RpGeometry* geometry, RwInt32 index)
{
    // Valid indices run from 0 to numMaterials - 1. With 3 materials, both -1 and 3 give null, so
    // a caller can count upwards until null.
    if (index < 0 || index >= geometry->numMaterials)
        return nullptr;
    return geometry->materials[index];
}

RpGeometry* RpGeometryForAllMaterials(RpGeometry* geometry, RpMaterialCallBack callback, void* data)
{
    // Walks by index and rereads numMaterials on each pass. The callback's result only decides
    // whether to go on: returning a different material does not put it into the slot.
    for (int32_t i = 0; i < geometry->numMaterials; ++i)
        if (!callback(geometry->materials[i], data))
            break;
    return geometry;
}

RpGeometry* RpGeometryStreamRead(RwStream* stream)
{
    if (!stream)
        return nullptr;
    // When RwStreamFindChunk has just found a geometry chunk, the read is confined to its body,
    // and a chunk that overruns its container gives null. Without such a record the engine reads
    // from the current position with no bound set here. The lambda may capture stream by reference
    // because it runs before this function returns.
    return fakerw::ReadInFoundChunk(stream, rwID_GEOMETRY, [&] { return rw::Geometry::streamRead(stream); });
}

// ---- Clumps, atomics and worlds ---------------------------------------------------------------

RpClump* RpClumpCreate() { return rw::Clump::create(); }

// Pointers obtained earlier through RpClumpGetFrame or RpClumpForAllAtomics are dead after this
// call.
RwBool RpClumpDestroy(RpClump* clump)
{
    clump->destroy();
    return 1;
}

RpClump* RpClumpClone(RpClump* clump) { return clump->clone(); }

RwFrame* RpClumpGetFrame(const RpClump* clump) { return clump->getFrame(); }

RpClump* RpClumpSetFrame(RpClump* clump, RwFrame* frame)
{
    clump->setFrame(frame);
    return clump;
}

RpClump* RpClumpAddAtomic(RpClump* clump, RpAtomic* atomic)
{
    clump->addAtomic(atomic);
    return clump;
}

RpClump* RpClumpRemoveAtomic(RpClump* clump, RpAtomic* atomic)
{
    clump->removeAtomic(atomic);
    return clump;
}

RpClump* RpClumpForAllAtomics(RpClump* clump, RpAtomicCallBack callback, void* data)
{
    for (rw::Atomic* atomic = clump->atomicHead; atomic;) {
        // Read before the callback, which may unlink or destroy the current atomic and with it
        // this link. With atomics A, B, C, a callback that removes A still continues at B. It must
        // not destroy B while handling A, because next already points there.
        rw::Atomic* next = atomic->inClumpNext;
        if (!callback(atomic, data))
            break;
        atomic = next;
    }
    return clump;
}

RpClump* RpClumpRender(RpClump* clump) { return clump->render(); }

RpClump* RpClumpStreamRead(RwStream* stream)
{
    // Lets the result of a failed RwStreamOpen be passed straight in.
    if (!stream)
        return nullptr;
    // The type has to match the chunk that was found. Calling this after finding a geometry chunk
    // uses up that record and reads unbounded.
    return fakerw::ReadInFoundChunk(stream, rwID_CLUMP, [&] { return rw::Clump::streamRead(stream); });
}

RwInt32 RpClumpRegisterPlugin(RwInt32 size, RwUInt32 pluginId, RwPluginObjectConstructor constructor,
                              RwPluginObjectDestructor destructor, RwPluginObjectCopy copy)
{
    return rw::registerPlugin(rw::PLUGINKIND_CLUMP, size, pluginId, constructor, destructor, copy);
}

RwInt32 RpClumpRegisterPluginStream(RwUInt32 pluginId, RwPluginDataChunkReadCallBack read,
                                    RwPluginDataChunkWriteCallBack write, RwPluginDataChunkGetSizeCallBack getSize)
{
    // pluginId is the only link to the data registered through RpClumpRegisterPlugin, so both
    // calls must use the same id.
    return rw::registerPluginStream(rw::PLUGINKIND_CLUMP, pluginId, read, write, getSize);
}

RpAtomic* RpAtomicCreate() { return rw::Atomic::create(); }

RwBool RpAtomicDestroy(RpAtomic* atomic)
{
    atomic->destroy();
    return 1;
}

// As the geometry is shared, changing its flags or materials through the clone also changes the
// original.
RpAtomic* RpAtomicClone(RpAtomic* atomic) { return atomic->clone(); }

RpAtomic* RpAtomicSetFrame(RpAtomic* atomic, RwFrame* frame)
{
    atomic->setFrame(frame);
    return atomic;
}

RwFrame* RpAtomicGetFrame(const RpAtomic* atomic) { return atomic->getFrame(); }

RpClump* RpAtomicGetClump(const RpAtomic* atomic) { return atomic->clump; }

RpAtomic* RpAtomicSetGeometry(RpAtomic* atomic, RpGeometry* geometry, RwUInt32 flags)
{
    atomic->setGeometry(geometry, flags);
    return atomic;
}

RpGeometry* RpAtomicGetGeometry(const RpAtomic* atomic) { return atomic->geometry; }

RpAtomic* RpAtomicSetFlags(RpAtomic* atomic, RwUInt32 flags)
{
    // Narrowed to eight bits: 0x104 would arrive as 0x04. The RpAtomicFlag values 1 and 4 both
    // fit.
    atomic->setFlags(RwUInt8(flags));
    return atomic;
}

RwUInt32 RpAtomicGetFlags(const RpAtomic* atomic) { return atomic->getFlags(); }

RpAtomic* RpAtomicSetRenderCallBack(RpAtomic* atomic, RpAtomicCallBackRender callback)
{
    atomic->setRenderCallBack(callback);
    return atomic;
}

RpAtomicCallBackRender RpAtomicGetRenderCallBack(const RpAtomic* atomic) { return atomic->renderCB; }

RpAtomic* RpAtomicRender(RpAtomic* atomic) { return atomic->render(); }

// Calls the engine's default directly without consulting the atomic's renderCB, so a custom render
// callback can finish with it and not re-enter itself.
RpAtomic* AtomicDefaultRenderCallBack(RpAtomic* atomic) { return rw::Atomic::defaultRenderCallBack(atomic); }

RwInt32 RpAtomicRegisterPlugin(RwInt32 size, RwUInt32 pluginId, RwPluginObjectConstructor constructor,
                               RwPluginObjectDestructor destructor, RwPluginObjectCopy copy)
{
    return rw::registerPlugin(rw::PLUGINKIND_ATOMIC, size, pluginId, constructor, destructor, copy);
}

RpWorld* RpWorldCreate() { return rw::World::create(); }

RwBool RpWorldDestroy(RpWorld* world)
{
    world->destroy();
    return 1;
}

RwBool RpWorldPluginAttach() { return rw::World::pluginAttach() ? 1 : 0; }

RpWorld* RpWorldAddCamera(RpWorld* world, RwCamera* camera)
{
    world->addCamera(camera);
    return world;
}

RpWorld* RpWorldRemoveCamera(RpWorld* world, RwCamera* camera)
{
    world->removeCamera(camera);
    return world;
}

RpWorld* RpWorldAddLight(RpWorld* world, RpLight* light)
{
    world->addLight(light);
    return world;
}

RpWorld* RpWorldRemoveLight(RpWorld* world, RpLight* light)
{
    world->removeLight(light);
    return world;
}

// ---- Material effects, animation hierarchies, skinning, debug text ----------------------------

RwBool RpMatFXPluginAttach()
{
    // On failure nothing of the GL3 side is set up. The platform is read during this call, so it
    // must already be selected, or the GL3 part is skipped while the result is still 1.
    if (!rw::MatFX::pluginAttach())
        return 0;
    // The GL3 side of the effects: its uniforms and driver plugin.
    if (rw::Engine::platform() == rw::PLATFORM_GL3)
        rw::gl3::initMatFX();
    return 1;
}

RpAtomic* RpMatFXAtomicEnableEffects(RpAtomic* atomic)
{
    rw::MatFX::enableEffects(atomic);
    return atomic;
}

RwInt32 RpMatFXMaterialGetEffects(const RpMaterial* material) { return rw::MatFX::getEffects(material); }

RpMaterial* RpMatFXMaterialSetEffects(RpMaterial* material, RwInt32 kind)
{
    rw::MatFX::setEffects(material, kind);
    return material;
}

RpMaterial* RpMatFXMaterialSetEnvMapTexture(RpMaterial* material, RwTexture* texture)
{
    rw::MatFX::setEnvTexture(material, texture);
    return material;
}

RwBool RpHAnimPluginAttach() { return rw::HAnimHierarchy::pluginAttach() ? 1 : 0; }

// Check for -1 before using the result as an array index.
RwInt32 RpHAnimIDGetIndex(RpHAnimHierarchy* hierarchy, RwInt32 id) { return hierarchy->getIndex(id); }

RpHAnimHierarchy* RpHAnimFrameGetHierarchy(RwFrame* frame) { return rw::HAnimHierarchy::get(frame); }

RpHAnimHierarchy* RpHAnimHierarchySetFlags(RpHAnimHierarchy* hierarchy, RwInt32 flags)
{
    // Replaces all flags, so those wanted together must be passed together: 0x1000 and 0x2000 as
    // 0x3000.
    hierarchy->flags = flags;
    return hierarchy;
}

// The hierarchy's own array, not a copy, so it must not be freed or kept beyond the hierarchy.
RwMatrix* RpHAnimHierarchyGetMatrixArray(RpHAnimHierarchy* hierarchy) { return hierarchy->matrices; }

// A 0 means the animation was not taken. For a hierarchy of 32 nodes, 31 keyframes are too few.
RwBool RpHAnimHierarchySetCurrentAnim(RpHAnimHierarchy* hierarchy, RpHAnimAnimation* animation)
{
    // The engine refuses an animation with fewer keyframes than the hierarchy has nodes.
    return hierarchy->setCurrentAnim(animation) ? 1 : 0;
}

RwBool RpHAnimHierarchyUpdateMatrices(RpHAnimHierarchy* hierarchy)
{
    hierarchy->updateMatrices();
    return 1;
}

RpHAnimAnimation* RpHAnimAnimationCreate(RwInt32 interpolatorKind, RwInt32 numFrames, RwInt32 flags,
                                         RwReal duration)
{
    // numFrames counts keyframes over the whole animation, not per node;
    // RpHAnimHierarchySetCurrentAnim needs at least one for each node.
    return rw::HAnimAnimation::create(interpolatorKind, numFrames, flags, duration);
}

RpHAnimAnimation* RpHAnimAnimationDestroy(RpHAnimAnimation* animation)
{
    animation->destroy();
    return animation;
}

RwBool RpSkinPluginAttach() { return rw::Skin::pluginAttach() ? 1 : 0; }

RpSkin* RpSkinGetSkinData(const RpGeometry* geometry) { return rw::Skin::get(geometry); }

// This getter and the two below read through skin without a null test, so the caller checks the
// result of RpSkinGetSkinData first.
RwUInt32 RpSkinGetNumBones(const RpSkin* skin) { return RwUInt32(skin->numBones); }

const RwMatrix* RpSkinGetSkinToBoneMatrices(const RpSkin* skin) { return skin->inverseMatrices; }

const RwMatrixWeights* RpSkinGetVertexBoneWeights(const RpSkin* skin)
{
    // Guards the cast below: padding or an extra member would shift every vertex after the first.
    // At four floats each, the weights of vertex 3 start at float 12.
    static_assert(sizeof(RwMatrixWeights) == 4 * sizeof(float), "four weights a vertex");
    return reinterpret_cast<const RwMatrixWeights*>(skin->weights);
}

RpAtomic* RpSkinAtomicSetHAnimHierarchy(RpAtomic* atomic, RpHAnimHierarchy* hierarchy)
{
    // The hierarchy is set per atomic while the skin is looked up per geometry, so clones sharing
    // one geometry can follow different hierarchies.
    rw::Skin::setHierarchy(atomic, hierarchy);
    return atomic;
}

RpHAnimHierarchy* RpSkinAtomicGetHAnimHierarchy(const RpAtomic* atomic) { return rw::Skin::getHierarchy(atomic); }

// The engine library has no character-set module and the game never creates a set, so
// there is never anything queued to draw.
RtCharset* RtCharsetPrint(RtCharset* charset, const RwChar*, RwInt32, RwInt32, RwBool) { return charset; }
RwBool RtCharsetBufferFlush() { return 1; }
// The pointer is never touched, so null is accepted.
RwBool RtCharsetDestroy(RtCharset*) { return 1; }
RwBool RtCharsetClose() { return 1; }
