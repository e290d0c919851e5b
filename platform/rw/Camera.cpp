// Cameras and the frustum test.

#include "platform/rw/Camera.h"

#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Internal.h"
#include "platform/rw/Plugins.h"

#include <cmath>

namespace rw {

namespace {

void cameraFrameChanged(ObjectWithFrame* o) { reinterpret_cast<Camera*>(o)->frustumStale = true; }

Camera* deviceBeginUpdate(Camera* c)
{
    Engine::device()->beginUpdate(c);
    return c;
}

Camera* deviceEndUpdate(Camera* c)
{
    Engine::device()->endUpdate(c);
    return c;
}

// A plane in camera space (x right, y up, z along the view), n . p + d <= 0 inside.
struct LocalPlane {
    V3d n;
    float32 d;
};

}  // namespace

Camera* Camera::create()
{
    auto* c = static_cast<Camera*>(internal::allocObject(PLUGINKIND_CAMERA, MEMHINT_EVENT));
    if (!c)
        return nullptr;
    c->owf.object.type = OBJTYPE_CAMERA;
    c->owf.frameChanged = cameraFrameChanged;
    c->viewWindow = {1, 1};
    c->nearPlane = 0.05f;
    c->farPlane = 10.0f;
    c->fogPlane = 5.0f;
    c->projection = PERSPECTIVE;
    c->viewMatrix.setIdentity();
    c->frustumStale = true;
    c->beginUpdateCB = deviceBeginUpdate;
    c->endUpdateCB = deviceEndUpdate;
    plugins::construct(PLUGINKIND_CAMERA, c);
    return c;
}

void Camera::destroy()
{
    plugins::destruct(PLUGINKIND_CAMERA, this);
    if (world)
        world->removeCamera(this);
    if (Engine::currentCamera() == this)
        Engine::setCurrentCamera(nullptr);
    owf.setFrame(nullptr);
    internal::freeObject(this);
}

void Camera::setNearPlane(float32 n)
{
    nearPlane = n;
    frustumStale = true;
}

void Camera::setFarPlane(float32 f)
{
    farPlane = f;
    frustumStale = true;
}

void Camera::setViewWindow(V2d w)
{
    viewWindow = w;
    frustumStale = true;
}

void Camera::setViewOffset(V2d o)
{
    viewOffset = o;
    frustumStale = true;
}

void Camera::setProjection(int32 p)
{
    projection = p;
    frustumStale = true;
}

Camera* Camera::beginUpdate()
{
    Engine::setCurrentCamera(this);
    if (world)
        Engine::setCurrentWorld(world);
    return beginUpdateCB(this);
}

Camera* Camera::endUpdate()
{
    endUpdateCB(this);
    Engine::setCurrentCamera(nullptr);
    return this;
}

Camera* Camera::clear(RGBA* color, uint32 mode)
{
    Engine::device()->clearCamera(this, color, mode);
    return this;
}

Camera* Camera::showRaster(uint32 flags)
{
    Engine::device()->showRaster(frameBuffer, flags);
    return this;
}

// The frustum matches the projection the device builds: at depth z the view window
// spans x in [-w z, w z] shifted by ox (z - 1), and likewise in y (for a parallel
// projection the window does not grow with z).
void Camera::updateFrustum()
{
    if (!frustumStale)
        return;
    float32 w = viewWindow.x, h = viewWindow.y, ox = viewOffset.x, oy = viewOffset.y;
    LocalPlane local[6];
    if (projection == PARALLEL) {
        local[0] = {{-1, 0, ox}, -ox - w};
        local[1] = {{1, 0, -ox}, ox - w};
        local[2] = {{0, -1, -oy}, oy - h};
        local[3] = {{0, 1, oy}, -oy - h};
    } else {
        local[0] = {{-1, 0, ox - w}, -ox};
        local[1] = {{1, 0, -(w + ox)}, ox};
        local[2] = {{0, -1, -oy - h}, oy};
        local[3] = {{0, 1, oy - h}, -oy};
    }
    local[4] = {{0, 0, -1}, nearPlane};
    local[5] = {{0, 0, 1}, -farPlane};

    Matrix ltm = getFrame() ? *getFrame()->getLTM() : Matrix::identity();
    Matrix inv;
    invert(&inv, ltm);
    // A world point p has camera coordinates p * inv; fold that into each plane.
    for (int32 i = 0; i < 6; i++) {
        V3d n = local[i].n;
        V3d wn = {dot(inv.right, n), dot(inv.up, n), dot(inv.at, n)};
        float32 wd = dot(inv.pos, n) + local[i].d;
        float32 len = length(wn);
        if (len > 0) {
            wn = scale(wn, 1.0f / len);
            wd /= len;
        }
        frustumPlanes[i] = {wn, -wd};
    }
    frustumStale = false;
}

Camera::FrustumResult Camera::frustumTestSphere(const Sphere& sphere)
{
    updateFrustum();
    FrustumResult result = SPHEREINSIDE;
    for (const FrustumPlane& p : frustumPlanes) {
        float32 s = dot(p.normal, sphere.center) - p.distance;
        if (s > sphere.radius)
            return SPHEREOUTSIDE;
        if (s > -sphere.radius)
            result = SPHEREBOUNDARY;
    }
    return result;
}

}  // namespace rw
