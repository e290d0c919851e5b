// The touch bar's world as the game has it: the local player's ped, the players' peds
// around the camera, the screen projection, the net game's player ids and the overlay's
// textured quads. mainThread only.

#include <cmath>
#include <cstdint>

#include "hud/HudScreen.h"
#include "hud/ImGuiOverlay.h"
#include "hud/Sprite2d.h"
#include "netgame/NetGame.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetRemotePlayer.h"
#include "platform/rw/Engine.h"
#include "src/camera/Camera.h"
#include "src/core/PlayerInfo.h"
#include "src/core/TouchEventBar.h"
#include "src/peds/Ped.h"
#include "src/peds/PlayerPed.h"
#include "src/touch/TouchLayout.h"
#include "src/world/EntityBounds.h"
#include "src/world/World.h"

namespace {

// The ring's slices, and its inner radius as a share of the outer.
constexpr float kTouchBarSliceDegrees = 10.0f;
constexpr float kTouchBarInnerShare = 0.7f;
constexpr float kTouchBarDegreesToRadians = 3.14159265358979f / 180.0f;

class TouchBarGameServices final : public TouchEventBarServices {
public:
    CPed* LocalPed() override { return GetLocalPlayerPed(); }
    bool IsInVehicle(CPed* ped) override { return ped && ped->m_inVehicle && ped->m_vehicle; }
    CVector CameraPosition() override { return gCamera.GetPosition(); }

    int32_t FindPedsInRange(const CVector& centre, float radius, CPed** out, int32_t maximum) override
    {
        if (!out || maximum <= 0)
            return 0;
        int16_t count = 0;
        const auto limit = static_cast<int16_t>(maximum > INT16_MAX ? INT16_MAX : maximum);
        CWorld::FindObjectsInRange(centre, radius, true, &count, limit, reinterpret_cast<CEntity**>(out), false,
                                   false, true, false, false);
        return count;
    }

    bool IsPlayerPed(CPed* ped) override { return ped && ped->IsPlayer(); }
    // With a drawn model, its visible flag set and its bounding sphere in view.
    bool IsVisible(CPed* ped) override
    {
        return ped && ped->m_rwObject && ped->m_flags.isVisible &&
               gCamera.IsSphereVisible(ped->GetBoundCentre(), ped->GetBoundRadius());
    }
    CVector PedPosition(CPed* ped) override { return ped ? ped->GetPosition() : CVector(0.0f, 0.0f, 0.0f); }
    int32_t BoundingCorners(CPed* ped, CVector (&out)[8]) override { return CEntity_GetBoundingCorners(ped, out); }

    // Through the game camera's engine camera as the last frame drew it: outside the
    // drawing the engine has no current camera.
    // In the game's step, before the camera's update: the projection takes the scene
    // camera as this frame's update will make it.
    bool ProjectToScreen(const CVector& world, CVector& screen) override
    {
        float width = 0.0f, height = 0.0f;
        return ProjectWorldToScreen(world, &screen, &width, &height, 0);
    }
    // Buildings, vehicles and objects block the view; peds do not (the target is one).
    bool IsLineOfSightClear(const CVector& from, const CVector& to) override
    {
        return CWorld::IsLineOfSightClear(from, to, true, true, false, true, false, true, false);
    }
    bool BonePosition(CPed* ped, int32_t bone, CVector& out) override
    {
        const rw::Matrix* matrix = ped ? ped->GetBoneMatrix(bone) : nullptr;
        if (!matrix)
            return false;
        out = CVector(matrix->pos.x, matrix->pos.y, matrix->pos.z);
        return true;
    }

    bool NetPlayerIdOfPed(CPed* ped, uint16_t& id) override
    {
        CNetPlayerPool* players = pNetGame ? pNetGame->GetPlayerPool() : nullptr;
        const CNetRemotePlayer* player = players && ped ? players->FindByPed(ped) : nullptr;
        if (!player)
            return false;
        id = player->GetId();
        return true;
    }

    void WidgetsOnTouchEnded(int32_t slot) override { ::WidgetsOnTouchEnded(slot); }
    float HudScaledHeight(float v) override { return HudCurrentScreen().SY(v); }

    // Slices of a ring between 0.7 and 1 of half the size, angles clockwise on the screen
    // from the right (270 is the top). The texture is the whole ring's picture over the
    // size's square: each slice shows its own part of it.
    void DrawRingSegment(uint32_t colour, void* texture, float centreX, float centreY, float size,
                         float startDegrees, float endDegrees) override
    {
        if (!(endDegrees > startDegrees) || !(size > 0.0f))
            return;
        if (endDegrees - startDegrees > 360.0f)
            endDegrees = startDegrees + 360.0f;
        const float outer = size / 2.0f, inner = outer * kTouchBarInnerShare;
        for (float from = startDegrees; from < endDegrees; from += kTouchBarSliceDegrees) {
            const float to = std::fmin(from + kTouchBarSliceDegrees, endDegrees);
            const float c0 = std::cos(from * kTouchBarDegreesToRadians), s0 = std::sin(from * kTouchBarDegreesToRadians);
            const float c1 = std::cos(to * kTouchBarDegreesToRadians), s1 = std::sin(to * kTouchBarDegreesToRadians);
            // Around the slice: outer edge from and to, inner edge to and from.
            const float radius[4] = {outer, outer, inner, inner};
            const float cosines[4] = {c0, c1, c1, c0}, sines[4] = {s0, s1, s1, s0};
            float points[8], uvs[8];
            for (int i = 0; i < 4; ++i) {
                points[2 * i] = centreX + radius[i] * cosines[i];
                points[2 * i + 1] = centreY + radius[i] * sines[i];
                uvs[2 * i] = 0.5f + radius[i] * cosines[i] / size;
                uvs[2 * i + 1] = 0.5f + radius[i] * sines[i] / size;
            }
            // The overlay's colour is packed as the ring's: red in the low byte.
            ImGuiOverlay_AddTexturedQuad(static_cast<rw::Texture*>(texture), points, uvs, colour);
        }
    }
};

TouchBarGameServices gTouchBarGameServices;

}  // namespace

void TouchEventBar_InstallGame(bool install)
{
    if (install)
        TouchEventBar_SetServices(&gTouchBarGameServices);
    else if (&TouchEventBar_Services() == &gTouchBarGameServices)
        TouchEventBar_SetServices(nullptr);
}
