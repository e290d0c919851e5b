#pragma once
// Cameras: a frame buffer and a depth raster, clip planes, a view window (half
// extents at distance 1) with an offset, a projection kind, the view matrix the
// device fills, and the frustum the sphere test uses. Camera space looks down the
// frame's at axis, with up along its up axis.

#include "platform/rw/Frame.h"

namespace rw {

struct Raster;
struct World;

struct FrustumPlane {
    V3d normal;  // unit, pointing out of the frustum
    float32 distance;  // a point p is outside when dot(normal, p) > distance
};

struct Camera {
    enum Projection : int32 {
        PERSPECTIVE = 1,
        PARALLEL = 2,
    };
    enum ClearMode : uint32 {
        CLEARIMAGE = 1,
        CLEARZ = 2,
        CLEARSTENCIL = 4,
    };
    enum FrustumResult : int32 {
        SPHEREOUTSIDE = 0,
        SPHEREBOUNDARY = 1,
        SPHEREINSIDE = 2,
    };

    ObjectWithFrame owf;
    Raster* frameBuffer;
    Raster* zBuffer;
    V2d viewWindow;
    V2d viewOffset;
    float32 nearPlane;
    float32 farPlane;
    float32 fogPlane;
    int32 projection;
    Matrix viewMatrix;  // filled by the device's begin-update
    float32 devProj[16];
    // World-space frustum: left, right, bottom, top, near, far. Valid when not stale.
    FrustumPlane frustumPlanes[6];
    bool frustumStale;
    World* world;
    Camera* inWorldNext;
    Camera* (*beginUpdateCB)(Camera* camera);
    Camera* (*endUpdateCB)(Camera* camera);

    static Camera* create();  // near 0.05, far 10, fog 5, window (1, 1), perspective
    void destroy();

    Frame* getFrame() const { return owf.getFrame(); }
    void setFrame(Frame* frame) { owf.setFrame(frame); }
    void setNearPlane(float32 n);
    void setFarPlane(float32 f);
    void setFogPlane(float32 f) { fogPlane = f; }
    void setViewWindow(V2d w);
    void setViewOffset(V2d o);
    void setProjection(int32 p);

    // Run the callbacks (by default the device's begin and end update); begin makes
    // this the engine's current camera and its world the current world.
    Camera* beginUpdate();
    Camera* endUpdate();
    Camera* clear(RGBA* color, uint32 mode);
    Camera* showRaster(uint32 flags);

    // Recomputes the world-space frustum from the frame's LTM if it changed.
    void updateFrustum();
    FrustumResult frustumTestSphere(const Sphere& sphere);
};

}  // namespace rw
