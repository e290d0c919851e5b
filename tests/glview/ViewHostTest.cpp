// The headless GL view host: a real context, a drawable with depth, one draw call
// per refresh, queued UI tasks before it, read-back and PNG output.

#include "platform/glview/GLViewHost.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Drives an offscreen GL host frame by frame and checks its size, pixels, framebuffer, task order,
// cached limits and PNG output. The draw callbacks are plain functions with no access to the
// fixture, so they report through the globals gDraws and gEvents, which SetUp resets before each
// fixture test. A test installs a callback, calls Refresh to run it, and then looks at the events
// or reads the pixels back. The last two tests do without the fixture and create their own hosts.
int gDraws = 0;
std::vector<std::string> gEvents;

void ClearToOrange()
{
    ++gDraws;
    gEvents.push_back("draw");
    // 128/255 lands exactly on 128 in an 8-bit channel, so the pixel tests can compare for
    // equality; 0.5 would be 127.5 and depend on rounding.
    glClearColor(1.0f, 128.0f / 255.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

class HeadlessHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        gDraws = 0;
        gEvents.clear();
        // A failed ASSERT in SetUp makes gtest skip the test body, so the tests use host without a
        // null check.
        host = glview::ViewHost::CreateHeadless(64, 32);
        ASSERT_NE(host, nullptr);
    }
    std::unique_ptr<glview::ViewHost> host;
};

TEST_F(HeadlessHost, HasTheRequestedDrawableSize)
{
    EXPECT_EQ(host->Kind(), glview::BackendKind::Headless);
    EXPECT_EQ(host->Width(), 64);
    EXPECT_EQ(host->Height(), 32);
    EXPECT_NE(host->DrawableFramebuffer(), 0u);
}

TEST_F(HeadlessHost, ReadsBackWhatTheDrawCallCleared)
{
    host->SetDrawCallback(ClearToOrange);
    ASSERT_TRUE(host->Refresh());
    EXPECT_EQ(gDraws, 1);
    std::vector<uint8_t> pixels = host->ReadPixels();
    ASSERT_EQ(pixels.size(), 64u * 32u * 4u);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        // ASSERT stops at the first wrong pixel instead of reporting up to 2048 of them. The
        // printed i is a byte offset; the pixel number is i / 4.
        ASSERT_EQ(pixels[i + 0], 255) << i;
        ASSERT_EQ(pixels[i + 1], 128) << i;
        ASSERT_EQ(pixels[i + 2], 0) << i;
        ASSERT_EQ(pixels[i + 3], 255) << i;
    }
}

void DrawRedTopRow()
{
    // Clear green, then scissor the top row (GL's y = height - 1) to red.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 31, 64, 1);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Scissor state outlives the callback and also limits glClear, so leaving it on would confine
    // later clears to this one row.
    glDisable(GL_SCISSOR_TEST);
}

TEST_F(HeadlessHost, ReturnsTheTopRowFirst)
{
    host->SetDrawCallback(DrawRedTopRow);
    ASSERT_TRUE(host->Refresh());
    std::vector<uint8_t> pixels = host->ReadPixels();
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);
    // Byte offset of the last row's first pixel: 64 * 31 * 4 = 7936. Green there and red at 0 show
    // that the read-back runs from top to bottom.
    const size_t lastRow = 64u * 31u * 4u;
    EXPECT_EQ(pixels[lastRow + 0], 0);
    EXPECT_EQ(pixels[lastRow + 1], 255);
}

void CheckDepthAttachment()
{
    // Framebuffer 0 does not accept GL_DEPTH_ATTACHMENT and the failed query writes nothing, so
    // this starting value then gives "no depth".
    GLint type = GL_NONE;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    gEvents.push_back(type == GL_RENDERBUFFER ? "depth" : "no depth");
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    gEvents.push_back(bound != 0 ? "fbo" : "default");
}

TEST_F(HeadlessHost, DrawsIntoItsOwnFramebufferWithDepth)
{
    host->SetDrawCallback(CheckDepthAttachment);
    ASSERT_TRUE(host->Refresh());
    EXPECT_EQ(gEvents, (std::vector<std::string>{"depth", "fbo"}));
}

// Unbinds first, so that the recorded name can only come from BindDrawable and not from a binding
// made before the callback.
void BindZeroThenDrawable()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glview::BindDrawable();
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    gEvents.push_back(std::to_string(bound));
}

TEST_F(HeadlessHost, BindDrawableBindsTheHostFramebuffer)
{
    host->SetDrawCallback(BindZeroThenDrawable);
    ASSERT_TRUE(host->Refresh());
    EXPECT_EQ(gEvents, (std::vector<std::string>{std::to_string(host->DrawableFramebuffer())}));
}

TEST_F(HeadlessHost, RunsQueuedTasksBeforeTheDrawCall)
{
    host->SetDrawCallback(ClearToOrange);
    glview::PostTask([] { gEvents.push_back("task 1"); });
    glview::PostTask([] {
        gEvents.push_back("task 2");
        // Posted while the queue runs: waits for the next refresh.
        glview::PostTask([] { gEvents.push_back("task 3"); });
    });
    ASSERT_TRUE(host->Refresh());
    ASSERT_TRUE(host->Refresh());
    EXPECT_EQ(gEvents,
              (std::vector<std::string>{"task 1", "task 2", "draw", "task 3", "draw"}));
}

TEST_F(HeadlessHost, RunStopsAfterTheGivenFrameCount)
{
    host->SetDrawCallback(ClearToOrange);
    EXPECT_EQ(host->Run(5), 5);
    EXPECT_EQ(gDraws, 5);
}

TEST_F(HeadlessHost, CachesLimitsForThreadsWithoutAContext)
{
    GLint samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    EXPECT_EQ(glview::MaxSamples(), samples);
    GLint renderbuffer = 0, texture = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // The smallest of the four limits is the one size that fits a renderbuffer, a texture and a
    // viewport in both directions.
    EXPECT_EQ(glview::MaxDrawableSize(), std::min({renderbuffer, texture, viewport[0], viewport[1]}));
    // The driver here has no marker extension: these must be harmless no-ops.
    glview::PushGroupMarker("phase");
    glview::PopGroupMarker();
}

TEST_F(HeadlessHost, WritesTheDrawableAsPng)
{
    host->SetDrawCallback(ClearToOrange);
    ASSERT_TRUE(host->Refresh());
    // mkstemp writes the unique name over the six X's, so this must be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/glview-shotXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(host->WritePng(path));
    int width = 0, height = 0, channels = 0;
    // Asking for 4 channels fixes the layout at RGBA whatever the file stores; channels receives
    // the file's own count.
    unsigned char* image = stbi_load(path, &width, &height, &channels, 4);
    std::remove(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    EXPECT_EQ(image[0], 255);
    EXPECT_EQ(image[1], 128);
    EXPECT_EQ(image[2], 0);
    stbi_image_free(image);
}

TEST(HeadlessHostLimits, RefusesAnEmptyOrHugeDrawable)
{
    EXPECT_EQ(glview::ViewHost::CreateHeadless(0, 32), nullptr);
    EXPECT_EQ(glview::ViewHost::CreateHeadless(64, -1), nullptr);
    EXPECT_EQ(glview::ViewHost::CreateHeadless(100000, 32), nullptr);
}

TEST(HeadlessHostLimits, TwoHostsLiveSideBySide)
{
    auto a = glview::ViewHost::CreateHeadless(8, 8);
    auto b = glview::ViewHost::CreateHeadless(16, 8);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    b.reset();
    // The display stays usable for the host that is left.
    a->SetDrawCallback(ClearToOrange);
    // No fixture has reset the counter here, so it may still hold draws from earlier tests.
    gDraws = 0;
    EXPECT_TRUE(a->Refresh());
    EXPECT_EQ(gDraws, 1);
    std::vector<uint8_t> pixels = a->ReadPixels();
    ASSERT_EQ(pixels.size(), 8u * 8u * 4u);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 128);
}

}  // namespace
