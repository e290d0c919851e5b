// The app's overlay over the game frame: premultiplied blending into the shown
// framebuffer, the drawable left as the game drew it, damaged rectangles only, drawn only
// where it has pixels, and the game's GL state found as it was left.

#include "platform/glview/GLViewHost.h"
#include "platform/glview/OverlayCompositor.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <algorithm>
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

// The overlay is drawn only in the tiles that hold a pixel that is not clear: none while
// it is all clear (the drawable itself is shown), a rectangle a run of covered tiles, and
// every pixel the blend of a full-screen pass would give.
TEST(Overlay, IsComposedOnlyWhereItHasPixels)
{
    constexpr int W = 100, H = 70;  // tiles of 32: 4 x 3, the last row and column short
    constexpr int T = glview::detail::OverlayCompositor::kTile;
    auto host = glview::ViewHost::CreateHeadless(W, H);
    ASSERT_NE(host, nullptr);
    const unsigned drawable = host->DrawableFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, drawable);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(1.0f, 128.0f / 255.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::vector<uint8_t> game = host->ReadDrawablePixels();

    glview::detail::OverlayCompositor compositor;
    std::vector<uint8_t> px(size_t(W) * H * 4, 0);
    ASSERT_TRUE(compositor.Upload(px.data(), W, H, 0, 0, W, H));
    EXPECT_EQ(compositor.Compose(drawable, W, H), drawable) << "all clear: the game's frame is shown as it is";
    EXPECT_EQ(compositor.ComposedRectangles(), 0);
    EXPECT_EQ(compositor.ShownFramebuffer(), 0u);

    // Half-transparent blue in tile (0, 0), white in the last tile of the middle row and
    // the first of the last row, each one pixel; colour with zero alpha counts too.
    auto set = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        uint8_t* p = &px[(size_t(y) * W + size_t(x)) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    };
    set(5, 5, 0, 0, 128, 128);
    set(W - 1, T + 3, 255, 255, 255, 255);
    set(3, H - 1, 40, 0, 0, 0);
    ASSERT_TRUE(compositor.Upload(px.data(), W, H, 0, 0, W, H));
    const unsigned shownFramebuffer = compositor.Compose(drawable, W, H);
    EXPECT_NE(shownFramebuffer, drawable);
    EXPECT_EQ(compositor.ComposedRectangles(), 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, shownFramebuffer);
    std::vector<uint8_t> shown(px.size());
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
    // Premultiplied over the game, pixel by pixel (GL's rows run bottom up).
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t* o = &px[(size_t(y) * W + size_t(x)) * 4];
            const uint8_t* g = &game[(size_t(y) * W + size_t(x)) * 4];
            const uint8_t* s = &shown[(size_t(H - 1 - y) * W + size_t(x)) * 4];
            for (int c = 0; c < 3; ++c) {
                const int want = std::min(255, int(o[c] + g[c] * (255 - o[3]) / 255.0 + 0.5));
                ASSERT_NEAR(s[c], want, 1) << x << "," << y << " channel " << c;
            }
        }

    // The damaged tile cleared again: two rectangles left, then none.
    set(5, 5, 0, 0, 0, 0);
    ASSERT_TRUE(compositor.Upload(px.data(), W, H, 4, 4, 3, 3));
    compositor.Compose(drawable, W, H);
    EXPECT_EQ(compositor.ComposedRectangles(), 2);
    set(W - 1, T + 3, 0, 0, 0, 0);
    set(3, H - 1, 0, 0, 0, 0);
    ASSERT_TRUE(compositor.Upload(px.data(), W, H, 0, 0, W, H));
    EXPECT_EQ(compositor.Compose(drawable, W, H), drawable);
    EXPECT_EQ(compositor.ComposedRectangles(), 0);
    compositor.Release();
}
