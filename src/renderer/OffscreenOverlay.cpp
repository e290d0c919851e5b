/*
 * Lets a 2D pass interrupt a frame that is already being drawn. The begin half closes the open
 * overlay frame and camera update, keeps nine render states in the caller's pass record and opens
 * the given camera; the end half undoes this in reverse. Both calls need the same record, in that
 * order.
 */
#include "src/renderer/OffscreenOverlay.h"

#include "gl3/Device.h"
#include "hud/ImGuiOverlay.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Engine.h"

namespace {

// Position in this list is the index into pass.states, so both must keep the same length.
constexpr int32_t kOffscreenStates[9] = {rw::gl3::TEXTURERASTER, rw::gl3::TEXTUREFILTER, rw::gl3::VERTEXALPHA,
                                         rw::gl3::SRCBLEND,      rw::gl3::DESTBLEND,     rw::gl3::ZTESTENABLE,
                                         rw::gl3::ZWRITEENABLE,  rw::gl3::FOGENABLE,     rw::gl3::CULLMODE};

void* OffscreenState(uint32_t value) { return reinterpret_cast<void*>(static_cast<uintptr_t>(value)); }

}  // namespace

void OffscreenOverlay_Begin(OffscreenOverlayPass& pass, rw::Camera* camera, int32_t width, int32_t height,
                            const uint8_t clear[4])
{
    pass.overlayWasOpen = ImGuiOverlay_InFrame();
    // Ended while its own camera is still open, so its contents don't land in the new target.
    if (pass.overlayWasOpen)
        ImGuiOverlay_EndFrame();
    pass.resumed = rw::Engine::currentCamera();
    if (pass.resumed)
        pass.resumed->endUpdate();
    for (int i = 0; i < 9; ++i)
        pass.states[i] = rw::Engine::getRenderState(kOffscreenStates[i]);
    pass.width = width;
    pass.height = height;
    rw::Engine::setRenderState(rw::gl3::CULLMODE, OffscreenState(1));
    rw::Engine::setRenderState(rw::gl3::FOGENABLE, OffscreenState(0));
    camera->beginUpdate();
    rw::RGBA colour = {clear[0], clear[1], clear[2], clear[3]};
    camera->clear(&colour, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ | rw::Camera::CLEARSTENCIL);
    ImGuiOverlay_BeginOffscreenFrame(width, height);
}

void OffscreenOverlay_End(OffscreenOverlayPass& pass, rw::Camera* camera)
{
    ImGuiOverlay_EndFrame();
    camera->endUpdate();
    // States go back before the interrupted camera and overlay reopen.
    for (int i = 0; i < 9; ++i)
        rw::Engine::setRenderState(kOffscreenStates[i], pass.states[i]);
    if (pass.resumed)
        pass.resumed->beginUpdate();
    if (pass.overlayWasOpen)
        ImGuiOverlay_BeginFrame();
    pass.resumed = nullptr;
    pass.overlayWasOpen = false;
}
