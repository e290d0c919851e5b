// The render helpers' states as GL ends up with them on the headless GL3 device: the
// default block after a frame that left other states behind, and the cull-mode switch
// under the culling setting and the forced front culling.

#include "src/core/FrontEndSettings.h"
#include "src/rw/RenderServices.h"
#include "src/rw/RwHelper.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

#include <GLES3/gl3.h>

namespace {

using namespace devicetest;

// Supplies a fog colour with a different value in each channel, so swapped channels would show in
// the packed result.
class FoggyTimeCycle : public RenderServices {
public:
    void TimeCycleFogColour(int& r, int& g, int& b) override
    {
        r = 0x10;
        g = 0x20;
        b = 0x30;
    }
};

// Puts back the globals these tests change, since they outlive a single test. The services pointer
// must be dropped too: it refers to an object local to the test body, which is already gone by
// teardown.
class RenderHelperStates : public Gl3DeviceTest {
protected:
    void TearDown() override
    {
        gBackfaceCulling = 1;
        RwHelper_SetForceFrontCulling(false);
        RenderServices_Set(nullptr);
        Gl3DeviceTest::TearDown();
    }
};

// The engine returns a state's value in the pointer itself, so the pointer's bits are narrowed to
// 32 to get the number.
uint32_t StateWord(RwRenderState state)
{
    void* value = nullptr;
    RwRenderStateGet(state, &value);
    return uint32_t(reinterpret_cast<uintptr_t>(value));
}

TEST_F(RenderHelperStates, DefaultBlockUndoesWhatTheLastPassLeft)
{
    FoggyTimeCycle fog;
    RenderServices_Set(&fog);
    // Each starts at a value the checks below would reject, so a state that was never read cannot
    // pass.
    uint32_t fogColour = 0, filter = 0, address = 0, fogOn = 1;
    Frame([&] {
        RwRenderStateSet(rwRENDERSTATECULLMODE, StateValue(rwCULLMODECULLBACK));
        RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, StateValue(0));
        RwRenderStateSet(rwRENDERSTATESRCBLEND, StateValue(rwBLENDONE));
        RwRenderStateSet(rwRENDERSTATEDESTBLEND, StateValue(rwBLENDONE));
        RwRenderStateSet(rwRENDERSTATEFOGENABLE, StateValue(1));
        // Flushed so that the opposite states really reach GL first. Otherwise the defaults might
        // only replace pending values, and the test would not show that they undo anything.
        rw::gl3::flushFogAndUniforms();
        RwHelper_SetDefaultRenderStates();
        rw::gl3::flushFogAndUniforms();
        fogColour = StateWord(rwRENDERSTATEFOGCOLOR);
        filter = StateWord(rwRENDERSTATETEXTUREFILTER);
        address = StateWord(rwRENDERSTATETEXTUREADDRESS);
        fogOn = StateWord(rwRENDERSTATEFOGENABLE);
    });
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLboolean writes = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_EQ(writes, GL_TRUE);
    GLint depthFunction = 0, source = 0, destination = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(GLenum(depthFunction), GLenum(GL_LEQUAL));
    EXPECT_EQ(GLenum(source), GLenum(GL_SRC_ALPHA));
    EXPECT_EQ(GLenum(destination), GLenum(GL_ONE_MINUS_SRC_ALPHA));
    // Packed as alpha, red, green, blue: full alpha 0xFF, then 0x10, 0x20 and 0x30 from the fog
    // service.
    EXPECT_EQ(fogColour, 0xFF102030u);
    EXPECT_EQ(filter, uint32_t(rwFILTERLINEAR));
    EXPECT_EQ(address, uint32_t(rwTEXTUREADDRESSWRAP));
    EXPECT_EQ(fogOn, 0u);
}

// Forced front wins over both the setting and the requested mode. Without it, a setting of 0 turns
// a request for back culling into none, and a setting of 1 passes the request through.
TEST_F(RenderHelperStates, CullModeFollowsTheSettingAndTheForcedFront)
{
    struct Case {
        const char* name;
        bool forceFront;
        uint8_t backfaceCulling;
        RwCullMode requested;
        bool culls;
        // Compared only when the row culls; in the other rows the value is a filler.
        GLenum face;
    };
    const Case cases[] = {
        {"back with culling on", false, 1, rwCULLMODECULLBACK, true, GL_BACK},
        {"front with culling on", false, 1, rwCULLMODECULLFRONT, true, GL_FRONT},
        {"none with culling on", false, 1, rwCULLMODECULLNONE, false, GL_BACK},
        {"back with culling off", false, 0, rwCULLMODECULLBACK, false, GL_BACK},
        {"forced front, culling off", true, 0, rwCULLMODECULLBACK, true, GL_FRONT},
        {"forced front, none asked", true, 1, rwCULLMODECULLNONE, true, GL_FRONT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gBackfaceCulling = c.backfaceCulling;
        RwHelper_SetForceFrontCulling(c.forceFront);
        Frame([&] {
            RwHelper_SetCullMode(c.requested);
            rw::gl3::flushFogAndUniforms();
        });
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE) == GL_TRUE, c.culls);
        if (c.culls) {
            GLint face = 0;
            glGetIntegerv(GL_CULL_FACE_MODE, &face);
            EXPECT_EQ(GLenum(face), c.face);
        }
        // Culling is switched off directly, not through the helper, which the setting and the
        // forced front would influence. The next row then has to enable culling itself and cannot
        // pass on what this one left.
        Frame([&] {
            RwRenderStateSet(rwRENDERSTATECULLMODE, StateValue(rwCULLMODECULLNONE));
            rw::gl3::flushFogAndUniforms();
        });
    }
}

}  // namespace
