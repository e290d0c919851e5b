#pragma once
// Atomics (a geometry on a frame, drawn through a render callback and a pipeline),
// clumps (a frame tree with atomics), lights and the world that lists the lights
// and cameras of a scene.

#include "platform/rw/Frame.h"

namespace rw {

class Stream;
struct Geometry;
struct Clump;
struct World;
struct ObjPipeline;

struct Atomic {
    enum Flags : uint8 {
        COLLISIONTEST = 1,
        RENDER = 4,
    };
    enum SetGeometryFlags : uint32 {
        SAMEBOUNDINGSPHERE = 1,  // keep the bounding sphere
    };

    ObjectWithFrame owf;
    Geometry* geometry;  // one reference held
    Clump* clump;
    Atomic* inClumpNext;
    Atomic* inClumpPrev;
    Sphere boundingSphere;       // model space
    Sphere worldBoundingSphere;  // valid when not stale
    bool worldSphereStale;
    ObjPipeline* pipeline;  // null: the running platform's default
    Atomic* (*renderCB)(Atomic* atomic);

    static Atomic* create();
    void destroy();  // drops the geometry, leaves frame and clump
    // A new atomic sharing the geometry, with flags, callback, pipeline and plugin data.
    Atomic* clone();

    Frame* getFrame() const { return owf.getFrame(); }
    void setFrame(Frame* frame);
    void setGeometry(Geometry* geo, uint32 setFlags);
    uint8 getFlags() const { return owf.object.flags; }
    void setFlags(uint8 f) { owf.object.flags = f; }
    const Sphere* getWorldBoundingSphere();
    void setRenderCallBack(Atomic* (*cb)(Atomic*));  // null: the default
    Atomic* render() { return renderCB(this); }
    ObjPipeline* getPipeline();  // the atomic's or the platform default
    static Atomic* defaultRenderCallBack(Atomic* atomic);

    // The atomic chunk body after its header, inside a clump: the frame and geometry
    // indices refer to the given lists; with no geometries an embedded geometry
    // chunk follows the struct. Null (error) when malformed.
    static Atomic* streamReadInClump(Stream* stream, Frame** frames, int32 numFrames, Geometry** geometries,
                                     int32 numGeometries);
    bool streamWriteInClump(Stream* stream, Frame** frames, int32 numFrames, Geometry** geometries,
                            int32 numGeometries);
};

struct Clump {
    Object object;  // parent: the root frame
    Atomic* atomicHead;
    Atomic* atomicTail;

    static Clump* create();
    // Destroys the atomics and the whole frame tree.
    void destroy();
    // Frames, atomics (sharing geometries) and plugin data copied.
    Clump* clone();

    Frame* getFrame() const { return static_cast<Frame*>(object.parent); }
    void setFrame(Frame* frame) { object.parent = frame; }
    // Appends at the end of the atomic list (the list keeps reading order).
    void addAtomic(Atomic* atomic);
    void removeAtomic(Atomic* atomic);
    int32 countAtomics() const;
    Clump* forAllAtomics(Atomic* (*cb)(Atomic*, void*), void* data);
    // Renders the atomics flagged RENDER.
    Clump* render();

    // The clump chunk body after its header; null (error, nothing left behind) when
    // malformed.
    static Clump* streamRead(Stream* stream);
    bool streamWrite(Stream* stream);  // whole chunk
    uint32 streamGetSize();
};

struct Light {
    enum Type : int32 {
        DIRECTIONAL = 1,
        AMBIENT = 2,
        POINT = 0x80,
        SPOT = 0x81,
        SOFTSPOT = 0x82,
    };
    enum Flags : uint8 {
        LIGHTATOMICS = 1,
        LIGHTWORLD = 2,
    };

    ObjectWithFrame owf;
    int32 type;
    RGBAf color;
    float32 radius;
    float32 minusCosAngle;
    World* world;
    Light* inWorldNext;

    static Light* create(int32 type);  // null (error) for an unknown type
    void destroy();                    // leaves its world and frame
    int32 getType() const { return type; }
    void setFrame(Frame* frame) { owf.setFrame(frame); }
    Frame* getFrame() const { return owf.getFrame(); }
    void setFlags(uint8 f) { owf.object.flags = f; }
    uint8 getFlags() const { return owf.object.flags; }
    void setColor(float32 r, float32 g, float32 b);
};

// Lights gathered for one atomic: ambient colour summed, directional and local lights.
struct WorldLights {
    enum { MAXLIGHTS = 8 };
    int32 numAmbients;
    RGBAf ambient;
    int32 numDirectionals;
    Light* directionals[MAXLIGHTS];
    int32 numLocals;
    Light* locals[MAXLIGHTS];
};

// The frames of a clump stream in file order (frame 0 the root, each parent before its
// children), as the frame-list chunk gives them; for readers that assemble clumps
// themselves.
struct FrameList {
    Frame** frames;
    int32 numFrames;

    // Finds the next frame-list chunk and reads it; false (error) when malformed.
    bool streamRead(Stream* stream);
    // Frees the array, not the frames.
    void deinitialize();
};

struct Camera;

struct World {
    Light* globalLights;  // ambient and directional
    Light* localLights;   // point and spot
    Camera* cameras;

    static World* create();  // null (error) until the world plugin is attached
    void destroy();          // lights and cameras leave it, they are not destroyed
    void addLight(Light* light);
    void removeLight(Light* light);
    void addCamera(Camera* camera);
    void removeCamera(Camera* camera);
    // Lights that reach the atomic: every enabled global light, and the enabled
    // local lights whose range meets the atomic's world bounding sphere.
    void enumerateLights(Atomic* atomic, WorldLights* out);

    static bool pluginAttach();
};

}  // namespace rw
