// The render lists' debug displays: text labels over the listed vehicles and remote
// players' peds, and the nearby vehicles' collision models handed to the collision
// drawer. mainThread only; the labels go to the overlay, so they draw in its frame.

#include <cstdio>

#include "hud/ImGuiOverlay.h"
#include "hud/KeyBoard.h"
#include "hud/Sprite2d.h"
#include "src/core/HookRegistry.h"
#include "src/renderer/Renderer.h"
#include "src/rw/RwHelper.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Entity.h"
#include "streaming/Collision.h"

bool (*CRenderer::ms_debugLabelId)(CEntity* entity, int32_t& id) = nullptr;
GAME_HOOK("CRenderer::ms_debugLabelId", CRenderer::ms_debugLabelId);

namespace {

// The label of a listed entity into text (255 bytes); false when it gets none.
bool RendererDebugLabelText(CEntity* entity, char (&text)[255])
{
    int32_t id = -1;
    const bool hasId = CRenderer::ms_debugLabelId && CRenderer::ms_debugLabelId(entity, id);
    if (entity->IsVehicle()) {
        const CVehicle* vehicle = static_cast<const CVehicle*>(entity);
        std::snprintf(text, sizeof text, "Model ID: %d\nHP: %f | Network ID: %d", entity->m_modelIndex,
                      static_cast<double>(vehicle->m_health), hasId ? id : -1);
        return true;
    }
    if (entity->IsPed() && hasId) {
        std::snprintf(text, sizeof text, "Model ID: %d | Network ID: %d", entity->m_modelIndex, id);
        return true;
    }
    return false;
}

}  // namespace

void CRenderer::RenderDebugLabels()
{
    if (!DebugLabelsEnabled)
        return;
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (const RendererSortedList::Node* node = ms_opaqueList.First(); node; node = ms_opaqueList.Next(node)) {
        CEntity* entity = node->entity;
        if (!entity || !(entity->IsVehicle() || entity->IsPed()))
            continue;
        char text[255];
        if (!RendererDebugLabelText(entity, text))
            continue;
        CVector screen;
        if (!ProjectWorldToScreen(entity->GetPosition(), &screen, nullptr, nullptr, 1))
            continue;
        ImGuiOverlay_AddText(screen.x, screen.y, kWhite, false, ImGuiOverlay_GetFontSize(), text);
    }
}

void CRenderer::RenderCollisionDebug()
{
    RwHelper_DebugGroupMarker("CRenderer::RenderCollisionDebug");
    for (const RendererSortedList::Node* node = ms_opaqueList.First(); node; node = ms_opaqueList.Next(node)) {
        CEntity* entity = node->entity;
        if (!entity || !entity->IsVehicle())
            continue;
        const CVector d = entity->GetPosition() - ms_cameraPosition;
        if (d.x < -100.0f || d.x > 100.0f || d.y < -100.0f || d.y > 100.0f)
            continue;
        if (const CColModel* model = entity->GetColModel())
            CCollision::DrawColModel(entity->m_matrix, *model);
    }
}
