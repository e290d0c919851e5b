// The app's overlay over the game frame: premultiplied blending into the shown
// framebuffer, the drawable left as the game drew it, damaged rectangles only, and the
// game's GL state found as it was left.

#include "platform/glview/GLViewHost.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kW = 8, kH = 4;

// The game's frame: orange, leaving blending and scissoring on as a game might.
void DrawOrange()
{
    glDisable(GL_SCISSOR_TEST);
    glClearColor(1.0f, 128.0f / 255.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 1, 2, 2);
    glViewport(0, 0, 3, 3);
    glActiveTexture(GL_TEXTURE3);
}

std::vector<uint8_t> Overlay(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    std::vector<uint8_t> px(kW * kH * 4);
    for (size_t i = 0; i < px.size(); i += 4)
        px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = a;
    return px;
}

const uint8_t* At(const std::vector<uint8_t>& px, int x, int y) { return &px[(size_t(y) * kW + size_t(x)) * 4]; }

}  // namespace

TEST(Overlay, IsBlendedOverTheGameFrameWhileTheDrawableStaysAsDrawn)
{
    auto host = glview::ViewHost::CreateHeadless(kW, kH);
    ASSERT_NE(host, nullptr);
    host->SetDrawCallback(DrawOrange);
    // Premultiplied: half-transparent blue is (0, 0, 128, 128); the top-left pixel is
    // fully clear and the bottom-right one opaque white.
    auto px = Overlay(0, 0, 128, 128);
    px[0] = px[1] = px[2] = px[3] = 0;
    for (int c = 0; c < 4; ++c)
        px[(size_t(kH - 1) * kW + kW - 1) * 4 + size_t(c)] = 255;
    host->UpdateOverlay(px.data(), kW, kH, 0, 0, kW, kH);
    ASSERT_TRUE(host->Refresh());

    auto shown = host->ReadPixels();
    auto game = host->ReadDrawablePixels();
    EXPECT_EQ(At(game, 4, 2)[0], 255);
    EXPECT_EQ(At(game, 4, 2)[1], 128);
    EXPECT_EQ(At(game, 4, 2)[2], 0) << "the game's drawable is never drawn over";
    EXPECT_EQ(At(shown, 0, 0)[0], 255);
    EXPECT_EQ(At(shown, 0, 0)[1], 128) << "a clear overlay pixel shows the game";
    EXPECT_NEAR(At(shown, 4, 2)[0], 127, 1);
    EXPECT_NEAR(At(shown, 4, 2)[1], 64, 1);
    EXPECT_NEAR(At(shown, 4, 2)[2], 128, 1);
    EXPECT_EQ(At(shown, kW - 1, kH - 1)[0], 255);
    EXPECT_EQ(At(shown, kW - 1, kH - 1)[2], 255) << "rows run top down";

    // A second frame the game does not redraw is not blended twice.
    host->SetDrawCallback(nullptr);
    ASSERT_TRUE(host->Refresh());
    EXPECT_EQ(host->ReadPixels(), shown);
}

TEST(Overlay, OnlyTheDamagedRectangleIsTakenAfterTheFirstUpload)
{
    auto host = glview::ViewHost::CreateHeadless(kW, kH);
    ASSERT_NE(host, nullptr);
    host->SetDrawCallback(DrawOrange);
    auto clear = Overlay(0, 0, 0, 0);
    host->UpdateOverlay(clear.data(), kW, kH, 0, 0, kW, kH);
    auto white = Overlay(255, 255, 255, 255);
    host->UpdateOverlay(white.data(), kW, kH, 2, 1, 3, 2);
    ASSERT_TRUE(host->Refresh());
    auto shown = host->ReadPixels();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(At(shown, x, y)[2], inside ? 255 : 0) << x << "," << y;
        }
    host->UpdateOverlay(white.data(), kW + 1, kH, 0, 0, kW, kH);  // wrong size: refused
    ASSERT_TRUE(host->Refresh());
    EXPECT_EQ(host->ReadPixels(), shown);
}

TEST(Overlay, TheGamesGlStateIsFoundAsItWasLeft)
{
    auto host = glview::ViewHost::CreateHeadless(kW, kH);
    ASSERT_NE(host, nullptr);
    host->SetDrawCallback(DrawOrange);
    auto px = Overlay(0, 0, 128, 128);
    host->UpdateOverlay(px.data(), kW, kH, 0, 0, kW, kH);
    ASSERT_TRUE(host->Refresh());
    GLint viewport[4] = {}, scissor[4] = {}, active = 0, src = 0, program = -1, drawFb = 0;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFb);
    EXPECT_EQ(viewport[2], 3);
    EXPECT_EQ(scissor[2], 2);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(active, GL_TEXTURE3);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(static_cast<unsigned>(drawFb), host->DrawableFramebuffer());
}
