// The render list's debug labels on the headless GL3 device: with the chat's "/dl" on, a
// listed remote player's ped in front of the camera gets its white label over it; a ped
// the net game does not know, one behind the camera, or the flag off draw nothing.

#include <gtest/gtest.h>

#include "hud/ImGuiOverlay.h"
#include "hud/KeyBoard.h"
#include "src/renderer/Renderer.h"
#include "src/world/Building.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"
#include "tests/support/OverlayLitPixels.h"

namespace {

using namespace devicetest;

constexpr int32_t kRemotePlayerId = 7;

bool RemotePlayerOnly(CEntity* entity, int32_t& id)
{
    if (!entity->IsPed() || entity->m_modelIndex != 1)
        return false;
    id = kRemotePlayerId;
    return true;
}

class DebugLabelsDraw : public Gl3DeviceTest {
protected:
    void SetUp() override
    {
        Gl3DeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        CRenderer::Init();
        CRenderer::ms_opaqueList.Clear();
        CRenderer::ms_debugLabelId = RemotePlayerOnly;
        ped_.SetType(ENTITY_TYPE_PED);
        ped_.m_modelIndex = 1;
        Frame([] { ImGuiOverlay_Initialise(); });
    }
    void TearDown() override
    {
        DebugLabelsEnabled = false;
        CRenderer::ms_debugLabelId = nullptr;
        CRenderer::ms_opaqueList.Clear();
        Frame([] { ImGuiOverlay_Shutdown(); });
        Gl3DeviceTest::TearDown();
    }
    // The camera sits at the origin looking along +z.
    int DrawnPixels() { return OverlayLitPixels(camera, [] { CRenderer::RenderDebugLabels(); }); }
    void List(const CVector& position)
    {
        CRenderer::ms_opaqueList.Clear();
        ped_.SetPosition(position);
        CRenderer::ms_opaqueList.Insert(&ped_, 1.0f);
    }
    CBuilding ped_;
};

TEST_F(DebugLabelsDraw, ARemotePlayersPedInViewIsLabelledWhileTheFlagIsOn)
{
    List(CVector(0.0f, 0.0f, 10.0f));
    DebugLabelsEnabled = false;
    EXPECT_EQ(DrawnPixels(), 0);
    DebugLabelsEnabled = true;
    EXPECT_GT(DrawnPixels(), 20);

    List(CVector(0.0f, 0.0f, -10.0f));  // behind the camera
    EXPECT_EQ(DrawnPixels(), 0);

    ped_.m_modelIndex = 2;  // no remote player
    List(CVector(0.0f, 0.0f, 10.0f));
    EXPECT_EQ(DrawnPixels(), 0);
}

}  // namespace
