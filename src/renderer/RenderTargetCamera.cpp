/*
 * Builds a camera that draws into its own colour and depth rasters, and takes one apart again.
 * Creation is a chain in which a failed part stops the later ones, and the parts already made are
 * then destroyed. Teardown clears the camera's raster and frame pointers before it destroys the
 * camera, which leaves its world just before that.
 */
#include "src/renderer/RenderTargetCamera.h"

#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Raster.h"
#include "src/skel/apple/MainThread.h"

rw::Camera* RenderTargetCamera_Create(int32_t size, int32_t colourFlags, int32_t depthFlags, bool colourOptional)
{
    rw::Raster* colour = rw::Raster::create(size, size, 0, colourFlags);
    // With colourOptional a missing colour raster does not stop the chain, and the camera's
    // frameBuffer stays null.
    rw::Raster* depth = colour || colourOptional ? rw::Raster::create(size, size, 0, depthFlags) : nullptr;
    rw::Frame* frame = depth ? rw::Frame::create() : nullptr;
    rw::Camera* camera = frame ? rw::Camera::create() : nullptr;
    if (!camera) {
        if (frame)
            frame->destroy();
        if (depth)
            depth->destroy();
        if (colour)
            colour->destroy();
        return nullptr;
    }
    camera->frameBuffer = colour;
    camera->zBuffer = depth;
    camera->setFrame(frame);
    if (rw::World* world = Skel_GetMainWorld())
        world->addCamera(camera);
    return camera;
}

void RenderTargetCamera_Destroy(rw::Camera* camera)
{
    if (!camera)
        return;
    rw::Raster* colour = camera->frameBuffer;
    rw::Raster* depth = camera->zBuffer;
    camera->frameBuffer = nullptr;
    camera->zBuffer = nullptr;
    if (colour)
        colour->destroy();
    if (depth)
        depth->destroy();
    rw::Frame* frame = camera->getFrame();
    camera->setFrame(nullptr);
    if (frame)
        frame->destroy();
    if (rw::World* world = camera->world)
        world->removeCamera(camera);
    camera->destroy();
}
