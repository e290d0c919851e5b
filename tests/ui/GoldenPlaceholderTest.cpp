// No reference picture may show the kit's missing-picture box (a magenta frame with a
// cross): a golden holding one would let a screen with a missing asset pass.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/Image.h"

namespace {

bool Magenta(const uint8_t* p) { return p[0] >= 240 && p[1] <= 15 && p[2] >= 240 && p[3] >= 240; }

// The box's frame: a closed rectangle of solid magenta, at least `side` pixels each way.
bool HoldsPlaceholderBox(const ui::Image& img, int side = 8)
{
    const int w = img.pixelWidth(), h = img.pixelHeight();
    const std::vector<uint8_t> px = img.rgba();
    if (w <= 0 || h <= 0 || px.size() < static_cast<size_t>(w) * h * 4)
        return false;
    auto idx = [w](int x, int y) { return static_cast<size_t>(y) * w + x; };
    // Magenta runs from each pixel rightwards and downwards.
    std::vector<int> right(static_cast<size_t>(w) * h, 0), down(static_cast<size_t>(w) * h, 0);
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            if (!Magenta(px.data() + idx(x, y) * 4))
                continue;
            right[idx(x, y)] = 1 + (x + 1 < w ? right[idx(x + 1, y)] : 0);
            down[idx(x, y)] = 1 + (y + 1 < h ? down[idx(x, y + 1)] : 0);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int rw = right[idx(x, y)], rh = down[idx(x, y)];
            if (rw < side || rh < side)
                continue;
            // The right edge and the bottom edge close the rectangle (a pixel short is fine).
            if (down[idx(x + rw - 1, y)] >= rh - 1 && right[idx(x, y + rh - 1)] >= rw - 1)
                return true;
        }
    return false;
}

}  // namespace

TEST(GoldenPictures, TheDetectorFindsTheKitsPlaceholderAndNotPlainMagenta)
{
    // The kit's own demo screen draws one on purpose: the detector must see it.
    auto demo = ui::Image::fromPNGFile(std::string(GAME_SOURCE_DIR) + "/tests/ui/golden/demo_screen.png");
    ASSERT_TRUE(demo);
    EXPECT_TRUE(HoldsPlaceholderBox(*demo));
    // Magenta lines meeting in a corner (as in a colour wheel) are no box; closed, they are.
    std::vector<uint8_t> px(40 * 40 * 4, 0);
    auto paint = [&](int x, int y) {
        uint8_t* p = px.data() + (y * 40 + x) * 4;
        p[0] = 255, p[2] = 255, p[3] = 255;
    };
    for (int k = 5; k < 30; ++k)
        paint(k, 5), paint(5, k);
    auto corner = ui::Image::fromRGBA(40, 40, px.data(), px.size(), 1);
    ASSERT_TRUE(corner);
    EXPECT_FALSE(HoldsPlaceholderBox(*corner));
    for (int k = 5; k < 30; ++k)
        paint(k, 29), paint(29, k);
    auto box = ui::Image::fromRGBA(40, 40, px.data(), px.size(), 1);
    ASSERT_TRUE(box);
    EXPECT_TRUE(HoldsPlaceholderBox(*box));
}

TEST(GoldenPictures, NoReferencePictureHoldsAMissingPictureBox)
{
    // The kit's demo shows the placeholder itself: the one picture allowed to.
    const std::set<std::string> drawsThePlaceholder = {"tests/ui/golden/demo_screen.png"};
    const std::filesystem::path root = std::filesystem::path(GAME_SOURCE_DIR);
    int checked = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root / "tests")) {
        if (!e.is_regular_file() || e.path().extension() != ".png")
            continue;
        const std::string rel = std::filesystem::relative(e.path(), root).generic_string();
        auto img = ui::Image::fromPNGFile(e.path().string());
        ASSERT_TRUE(img) << rel;
        ++checked;
        if (drawsThePlaceholder.count(rel))
            continue;
        EXPECT_FALSE(HoldsPlaceholderBox(*img)) << rel << " shows a missing-picture box";
    }
    EXPECT_GT(checked, 100);
}
