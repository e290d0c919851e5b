// Licence-plate textures.
#include "src/renderer/PlateTextures.h"

#include <string>
#include <string_view>

#include "hud/ImGuiOverlay.h"
#include "hud/Sprite2d.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Raster.h"
#include "src/core/DebugLog.h"
#include "src/core/Pools.h"
#include "src/renderer/OffscreenOverlay.h"
#include "src/skel/apple/MainThread.h"
#include "src/vehicles/Vehicle.h"
#include "transport/Cp1251Text.h"

namespace {

// One text on a plate, with its position and size as they go to the overlay's font call. When
// shown is false the numbers are ignored. The y may be negative, as in the first row's -11.
struct PlateText {
    bool shown;
    float x, y, size;
};

// The recipe for one plate kind. The number and the region share a font and a colour, but each has
// its own place and size.
struct PlateLook {
    const char* background;
    PlateText number;
    int32_t font;
    PlateText region;
    float colour[4];
};

// The row order is the meaning of a plate kind: kind 1 is row 0 (plate_ru) and kind 7 is row 6
// (plate_voen). Moving a row changes the plates of vehicles that already hold a kind. A kind whose
// region is switched off ignores the region text it is given.
const PlateLook kPlateLooks[kPlateKinds] = {
    {"plate_ru", {true, 22, -11, 80}, 2, {true, 200, 0, 46}, {0, 0, 0, 1}},
    {"plate_ua", {true, 32, 4, 58}, 3, {false, 0, 0, 0}, {0, 0, 0, 1}},
    {"plate_by", {true, 40, 4, 58}, 3, {false, 0, 0, 0}, {0, 0, 0, 1}},
    {"plate_kz", {true, 40, -6, 70}, 2, {true, 200, -6, 70}, {0, 0, 0, 1}},
    {"plate_pol", {true, 28, -6, 70}, 2, {true, 200, 0, 46}, {1, 1, 1, 1}},
    {"plate_empty", {false, 0, 0, 0}, 0, {false, 0, 0, 0}, {0, 0, 0, 1}},
    {"plate_voen", {true, 28, -6, 70}, 2, {true, 200, 0, 46}, {1, 1, 1, 1}},
};

// Runs parallel to kPlateLooks: the same index gives the background and the texts.
Sprite2d gPlateSprites[kPlateKinds];
// Null means no plates can be made. Between plates it holds its colour raster but no depth raster.
rw::Camera* gPlateCamera = nullptr;
rw::Texture* gPlatePicture = nullptr;  // on the camera's own colour raster

constexpr uint8_t kPlateWhite[4] = {255, 255, 255, 255};

// A text that is switched off, null or empty draws nothing. The rest is turned from Windows-1251
// into UTF-8 for the overlay.
void PlateDrawText(const PlateText& text, int32_t font, const float colour[4], const char* cp1251)
{
    if (!text.shown || !cp1251 || !*cp1251)
        return;
    const std::string utf8 = ConvertCp1251ToUtf8(std::string_view(cp1251));
    ImGuiOverlay_AddTextWithFont(font, text.x, text.y, colour, false, text.size, utf8.c_str());
}

// Also the way out when PlateTextures_Initialise gets as far as the camera but not its picture. A
// second call finds a null camera and returns.
void PlateDestroyCamera()
{
    if (!gPlateCamera)
        return;
    // The picture and the camera share one colour raster. It is taken off the texture first,
    // because destroying the texture would destroy the raster too and it would then go twice.
    if (gPlatePicture) {
        gPlatePicture->raster = nullptr;  // the camera's raster, destroyed below
        gPlatePicture->destroy();
        gPlatePicture = nullptr;
    }
    // Both pointers are kept in locals and cleared on the camera, so it never points at a
    // destroyed raster.
    rw::Raster* colour = gPlateCamera->frameBuffer;
    rw::Raster* depth = gPlateCamera->zBuffer;
    gPlateCamera->frameBuffer = nullptr;
    gPlateCamera->zBuffer = nullptr;
    if (colour)
        colour->destroy();
    if (depth)
        depth->destroy();
    if (gPlateCamera->world)
        gPlateCamera->world->removeCamera(gPlateCamera);
    // Fetched before it is detached, since afterwards the camera no longer leads to it.
    rw::Frame* frame = gPlateCamera->getFrame();
    gPlateCamera->setFrame(nullptr);
    if (frame)
        frame->destroy();
    gPlateCamera->destroy();
    gPlateCamera = nullptr;
}

}  // namespace

// May run again: the sprites are loaded afresh each time, while an existing camera is kept.
void PlateTextures_Initialise()
{
    for (int32_t i = 0; i < kPlateKinds; ++i) {
        Sprite2d_Delete(&gPlateSprites[i]);
        Sprite2d_SetTexture(&gPlateSprites[i], kPlateLooks[i].background);
        if (!gPlateSprites[i].texture)
            DebugLog("[Debug]: plate picture \"%s\" missing; that plate stays plain\n", kPlateLooks[i].background);
    }
    if (gPlateCamera)
        return;
    rw::Frame* frame = rw::Frame::create();
    rw::Camera* camera = frame ? rw::Camera::create() : nullptr;
    // Each step runs only if the one before succeeded, so a null colour raster stands for a
    // failure of any of the three, and a valid one proves that frame and camera exist.
    rw::Raster* colour = camera ? rw::Raster::create(kPlateTextureWidth, kPlateTextureHeight, 0,
                                                     rw::Raster::CAMERATEXTURE | rw::Raster::C8888)
                                : nullptr;
    if (!colour) {
        DebugLog("[Debug]: the plate camera cannot be made; vehicles go without plates\n");
        if (camera)
            camera->destroy();
        if (frame)
            frame->destroy();
        return;
    }
    // Its depth raster is made for each plate: a render buffer kept between plates would
    // sit attached to nothing.
    camera->setFrame(frame);
    camera->frameBuffer = colour;
    camera->setNearPlane(0.01f);
    camera->setFarPlane(150.0f);
    camera->setViewWindow({0.5f, 0.5f});
    camera->setProjection(rw::Camera::PERSPECTIVE);
    // Without a world the camera stays outside one, which is why PlateDestroyCamera checks before
    // removing it.
    if (rw::World* world = Skel_GetMainWorld())
        world->addCamera(camera);
    // Set before the picture is made, so that PlateDestroyCamera can find the camera if that
    // fails.
    gPlateCamera = camera;
    gPlatePicture = rw::Texture::create(colour);
    if (gPlatePicture)
        gPlatePicture->setFilter(rw::Texture::LINEAR);
    else
        PlateDestroyCamera();
}

void PlateTextures_Shutdown()
{
    PlateDestroyCamera();
    for (Sprite2d& sprite : gPlateSprites)
        Sprite2d_Delete(&sprite);
}

// Works in two passes: the plate is composed in the camera's own raster, then that raster is drawn
// as a picture into new rasters, whose colour half becomes the returned texture. It does not check
// for an open camera pass itself; callers do that with PlateTextures_CanRenderNow.
rw::Texture* RenderPlateTexture(int32_t kind, const char* number, const char* region)
{
    if (!gPlateCamera || !gPlatePicture)
        return nullptr;
    // The plate itself, into the camera's own raster.
    rw::Raster* ownDepth = rw::Raster::create(kPlateTextureWidth, kPlateTextureHeight, 0, rw::Raster::ZBUFFER);
    if (!ownDepth) {
        DebugLog("[Debug]: a plate texture cannot be made\n");
        return nullptr;
    }
    gPlateCamera->zBuffer = ownDepth;
    OffscreenOverlayPass pass;
    OffscreenOverlay_Begin(pass, gPlateCamera, kPlateTextureWidth, kPlateTextureHeight, kPlateWhite);
    // Kinds count from 1 and rows from 0, so kind 3 uses row 2. Kind 0 or 8 skips the drawing and
    // leaves the white background.
    if (kind >= 1 && kind <= kPlateKinds) {
        const PlateLook& look = kPlateLooks[kind - 1];
        // The background goes first so that the texts lie over it.
        Sprite2d_DrawAt(&gPlateSprites[kind - 1], 0, 0, kPlateTextureWidth, kPlateTextureHeight,
                        {255, 255, 255, 255});
        PlateDrawText(look.number, look.font, look.colour, number);
        PlateDrawText(look.region, look.font, look.colour, region);
    }
    OffscreenOverlay_End(pass, gPlateCamera);

    // Copied into rasters of its own, which the caller keeps.
    rw::Raster* colour = rw::Raster::create(kPlateTextureWidth, kPlateTextureHeight, 0,
                                            rw::Raster::CAMERATEXTURE | rw::Raster::C8888);
    rw::Raster* depth =
        colour ? rw::Raster::create(kPlateTextureWidth, kPlateTextureHeight, 0, rw::Raster::ZBUFFER) : nullptr;
    // Null if the colour raster, the depth raster or the texture itself failed. No texture owns
    // the colour raster then, so the branch below destroys it by hand.
    rw::Texture* result = depth ? rw::Texture::create(colour) : nullptr;
    if (!result) {
        DebugLog("[Debug]: a plate texture cannot be made\n");
        gPlateCamera->zBuffer = nullptr;
        ownDepth->destroy();
        if (depth)
            depth->destroy();
        if (colour)
            colour->destroy();
        return nullptr;
    }
    result->setFilter(rw::Texture::LINEAR);
    result->setName("custom_plate");
    // The camera's own raster is the source of the second pass, so it has to stop being the
    // target. It is remembered here and put back afterwards for the next plate.
    rw::Raster* ownColour = gPlateCamera->frameBuffer;
    gPlateCamera->frameBuffer = colour;
    gPlateCamera->zBuffer = depth;
    OffscreenOverlay_Begin(pass, gPlateCamera, kPlateTextureWidth, kPlateTextureHeight, kPlateWhite);
    Sprite2d picture;
    picture.texture = gPlatePicture;  // borrowed: the draw list takes its own reference
    Sprite2d_DrawAt(&picture, 0, 0, kPlateTextureWidth, kPlateTextureHeight, {255, 255, 255, 255});
    OffscreenOverlay_End(pass, gPlateCamera);
    gPlateCamera->frameBuffer = ownColour;
    gPlateCamera->zBuffer = nullptr;
    // Only the two depth rasters go. The new colour raster lives on inside the returned texture.
    depth->destroy();
    ownDepth->destroy();
    return result;
}

bool PlateTextures_CanRenderNow() { return rw::Engine::currentCamera() == nullptr; }

// Makes the plates that could not be drawn when they were asked for. It does nothing while a
// camera is open, so the vehicles wait for a later call.
void PlateTextures_PrepareVehicles()
{
    CVehiclePool* pool = CPools::GetVehiclePool();
    if (!pool || !gPlateCamera || !PlateTextures_CanRenderNow())
        return;
    for (int32_t i = 0; i < pool->GetSize(); ++i) {
        CVehicle* vehicle = pool->GetSlot(i);
        // A null texture is the only mark of work to do: a plate that failed is tried again on the
        // next call, and a finished one is not redrawn until its texture is cleared. Kind 0 asks
        // for no plate.
        if (vehicle && !vehicle->m_plateTexture && vehicle->m_plateKind != 0)
            vehicle->m_plateTexture = RenderPlateTexture(vehicle->m_plateKind, vehicle->m_plateText[0],
                                                         vehicle->m_plateText[1]);
    }
}
