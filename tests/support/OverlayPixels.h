#pragma once
// The game's overlay drawn over black on the headless GL3 device, for pixel tests of what
// draws on it: the overlay up with a texture dictionary of one-texel pictures current, one
// overlay frame drawn at a chosen size and read back, and all of it put back afterwards.
// HudOverlayPixels adds the HUD on top: no safe-area inset, the test's HUD world, the HUD
// started on the pictures and its shown state cleared afterwards.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "hud/Hud.h"
#include "hud/ImGuiOverlay.h"
#include "platform/rw/Raster.h"
#include "src/skel/apple/ios.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

namespace overlaytest {

class OverlayPixels {
public:
    // The device and the overlay up, an empty dictionary current; then, in the same game
    // frame, start adds the pictures (AddTexel) and starts what draws with them.
    void SetUp(const std::function<void()>& start)
    {
        device.SetUp();
        if (::testing::Test::HasFatalFailure())
            return;
        deviceUp_ = true;
        devicetest::Frame([&] {
            ImGuiOverlay_Initialise();
            dictionary_ = rw::TexDictionary::create();
            rw::TexDictionary::setCurrent(dictionary_);
            start();
        });
    }

    // stop ends, in a game frame, what start started; then the dictionary, the overlay and
    // the device go.
    void TearDown(const std::function<void()>& stop)
    {
        if (!deviceUp_)
            return;
        devicetest::Frame([&] {
            stop();
            rw::TexDictionary::setCurrent(nullptr);
            dictionary_->destroy();
            dictionary_ = nullptr;
            ImGuiOverlay_Shutdown();
        });
        device.TearDown();
        deviceUp_ = false;
    }

    // A 1 x 1 picture of one colour under name, into the current dictionary (game frame).
    void AddTexel(const char* name, rw::RGBA colour)
    {
        rw::Raster* raster = rw::Raster::create(1, 1, 0, rw::Raster::TEXTURE | rw::Raster::C8888);
        uint8_t* texel = raster->lock(0, rw::Raster::LOCKWRITE | rw::Raster::LOCKNOFETCH);
        const uint8_t bytes[4] = {colour.red, colour.green, colour.blue, colour.alpha};
        std::memcpy(texel, bytes, 4);
        raster->unlock(0);
        rw::Texture* texture = rw::Texture::create(raster);
        std::snprintf(texture->name, sizeof texture->name, "%s", name);
        dictionary_->add(texture);
    }

    // A picture of width x height under name (rows top to bottom, 4 bytes a texel).
    void AddPicture(const char* name, int32_t width, int32_t height, const std::vector<uint8_t>& rgba)
    {
        rw::Raster* raster = rw::Raster::create(width, height, 0, rw::Raster::TEXTURE | rw::Raster::C8888);
        uint8_t* texels = raster->lock(0, rw::Raster::LOCKWRITE | rw::Raster::LOCKNOFETCH);
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(texels + size_t(y) * size_t(raster->stride), rgba.data() + size_t(y) * size_t(width) * 4,
                        size_t(width) * 4);
        raster->unlock(0);
        rw::Texture* texture = rw::Texture::create(raster);
        std::snprintf(texture->name, sizeof texture->name, "%s", name);
        dictionary_->add(texture);
    }

    bool HasPicture(const char* name) const { return dictionary_->find(name) != nullptr; }

    // One overlay frame of width x height (0: the drawable's own) over black, draw filling
    // it; the drawable's pixels.
    std::vector<uint8_t> Draw(int32_t width, int32_t height, const std::function<void()>& draw)
    {
        devicetest::Frame([&] {
            rw::RGBA black = {0, 0, 0, 255};
            device.camera->beginUpdate();
            device.camera->clear(&black, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            ImGuiOverlay_BeginFrame(width, height);
            draw();
            ImGuiOverlay_EndFrame();
            device.camera->endUpdate();
        });
        return devicetest::HeldDevice::Pixels();
    }

    devicetest::HeldDevice device;

private:
    rw::TexDictionary* dictionary_ = nullptr;
    bool deviceUp_ = false;
};

class HudOverlayPixels : public OverlayPixels {
public:
    // pictures adds the HUD's pictures before the HUD starts.
    void SetUp(HudWorld* world, const std::function<void()>& pictures)
    {
        savedInset_ = SkelSafeAreaOffset;
        SkelSafeAreaOffset = 0.0f;
        Hud_SetWorld(world);
        hudSet_ = true;
        OverlayPixels::SetUp([&] {
            pictures();
            CHud::Initialise();
        });
    }

    // alsoStop, when given, runs in the game frame right after the HUD's shutdown.
    void TearDown(const std::function<void()>& alsoStop = nullptr)
    {
        if (!hudSet_)
            return;
        OverlayPixels::TearDown([&] {
            CHud::Shutdown();
            if (alsoStop)
                alsoStop();
        });
        Hud_SetWorld(nullptr);
        CHud::ms_shown = CHud::ms_blipsShown = CHud::ms_hidden = false;
        CHud::ms_aimCounter = 0;
        SkelSafeAreaOffset = savedInset_;
        hudSet_ = false;
    }

    // The HUD in a width x height overlay frame, then whatever after adds.
    std::vector<uint8_t> Draw(int32_t width, int32_t height, const std::function<void()>& after = nullptr)
    {
        return OverlayPixels::Draw(width, height, [&] {
            CHud::Draw();
            if (after)
                after();
        });
    }

private:
    float savedInset_ = 0;
    bool hudSet_ = false;
};

}  // namespace overlaytest
