// The scene's post pass on the headless GL3 device: the scene draws into an image of its
// own, and the pass draws that image onto the view through the colour filter the colour
// cycle and the time cycle's post-effect colours give, or blurred while the pause blur is on.

#include <gtest/gtest.h>

#include "gl3/PostFX.h"
#include "src/renderer/ColourCycle.h"
#include "src/renderer/ScenePostPass.h"
#include "src/renderer/TimeCycle.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

namespace {

using namespace devicetest;

TEST(ScenePostValues, PostEffectColoursScaleEachRowsOwnChannel)
{
    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const float mixing[12] = {0.5f, 0.25f, 0.25f, 0.1f, 0, 1, 0, -0.2f, 0.1f, 0.1f, 0.6f, 0};
    struct Case {
        const char* name;
        const float* filter;
        int32_t fx1[4], fx2[4];
        float out[6];
    } const cases[] = {
        {"grey leaves the filter as it is", identity, {255, 40, 40, 40}, {0, 10, 10, 10}, {1, 1, 1, 0, 0, 0}},
        {"two blacks count as grey", identity, {255, 0, 0, 0}, {9, 0, 0, 0}, {1, 1, 1, 0, 0, 0}},
        // n = (1, 0, 0): red x (1.732 + 1.5) x 0.4, the others x 0.6.
        {"red", identity, {0, 90, 0, 0}, {0, 10, 0, 0}, {1.2928f, 0.6f, 0.6f, 0, 0, 0}},
        // Off-diagonal weights add in unscaled; the offsets pass through.
        {"a mixing filter under red", mixing, {0, 100, 0, 0}, {0, 0, 0, 0},
         {0.5f * 1.2928f + 0.5f, 0.6f, 0.2f + 0.6f * 0.6f, 0.1f, -0.2f, 0.0f}},
    };
    for (const Case& c : cases) {
        float out[6];
        ScenePost_ContrastValues(c.filter, c.fx1, c.fx2, out);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(out[i], c.out[i], 1e-4f) << c.name << " value " << i;
    }
}

class ScenePostPass : public Gl3DeviceTest {
protected:
    void TearDown() override
    {
        Frame([] { ScenePost_Shutdown(); });
        ScenePost_SetPauseBlur(false);
        CTimeCycle::ms_current = TimeCycleCurrent{};
        Gl3DeviceTest::TearDown();
    }

    // One frame: the scene (cleared to grey 100) drawn into its image, then the pass.
    Pixel DrawScene(bool& imageUsed, bool& viewBack)
    {
        rw::Raster* view = camera->frameBuffer;
        Frame([&] {
            imageUsed = ScenePost_BeginScene(camera) && camera->frameBuffer != view;
            camera->beginUpdate();
            rw::RGBA grey = {100, 100, 100, 255};
            camera->clear(&grey, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            RenderScenePostEffects();
            viewBack = camera->frameBuffer == view && !ScenePost_SceneImageActive();
        });
        return PixelAt(Pixels(), kSize / 2, kSize / 2);
    }
};

TEST_F(ScenePostPass, TheSceneImageReachesTheViewThroughTheFilterOrTheBlur)
{
    float filter[12];
    ColourCycle_GetFilter(filter);
    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(filter[i], identity[i]) << "the colour cycle is not read in this program";

    struct Case {
        const char* name;
        int32_t fx1[4];
        bool blur;
        Pixel seen;
    } const cases[] = {
        {"grey post colours: unchanged", {255, 50, 50, 50}, false, {100, 100, 100, 255}},
        {"red post colours: red raised, the rest lowered", {255, 80, 0, 0}, false, {129, 60, 60, 255}},
        {"pause blur: the filter is not applied", {255, 80, 0, 0}, true, {100, 100, 100, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 4; ++i) {
            CTimeCycle::ms_current.postFx1[i] = c.fx1[i];
            CTimeCycle::ms_current.postFx2[i] = 0;
        }
        ScenePost_SetPauseBlur(c.blur);
        bool imageUsed = false, viewBack = false;
        const Pixel p = DrawScene(imageUsed, viewBack);
        EXPECT_TRUE(imageUsed);
        EXPECT_TRUE(viewBack);
        EXPECT_TRUE(Near(p, c.seen));
    }
}

TEST_F(ScenePostPass, WithoutThePostRendererTheSceneDrawsStraightIntoTheView)
{
    for (int i = 0; i < 4; ++i)
        CTimeCycle::ms_current.postFx1[i] = i == 1 ? 80 : 0;  // would redden the view
    Frame([] { rw::gl3::stopPostFX(); });
    bool imageUsed = true, viewBack = false;
    const Pixel p = DrawScene(imageUsed, viewBack);
    Frame([] { rw::gl3::startPostFX(); });
    EXPECT_FALSE(imageUsed);
    EXPECT_TRUE(viewBack);
    EXPECT_TRUE(Near(p, {100, 100, 100, 255}));
}

}  // namespace
