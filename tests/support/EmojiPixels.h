#pragma once
// What a label showing emoji draws, read off the window's pixels: the colour emoji font's
// yellow (its flames, party popper and faces), which no blend of the screens' white or
// coloured text over their panels and gradients gives (white over orange grows blue as fast
// as green), and the label's drawn text as the lines it reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "tools/uiharness/UiHarness.h"

namespace emojipixels {

inline bool EmojiYellow(const std::array<uint8_t, 4>& p) { return p[0] > 200 && p[1] > 150 && p[2] < 90; }

struct Ink {
    int count = 0;
    int minX = INT_MAX, maxX = -1;  // window pixels
};

// The emoji yellow pixels inside the label's frame, every window pixel of it.
inline Ink YellowIn(uiharness::UiHarness& h, const ui::Label& label)
{
    const ui::Rect f = h.frameInWindow(&label);
    const double scale = h.window().scale();
    h.pixelAt(0, 0);  // drawn once; read off the window's picture
    const uint8_t* pixels = h.window().pixels();
    const int width = h.window().pixelWidth(), height = h.window().pixelHeight();
    Ink ink;
    for (int y = std::max(0, int(f.minY() * scale)); y < std::min(height, int(f.maxY() * scale)); ++y)
        for (int x = std::max(0, int(f.minX() * scale)); x < std::min(width, int(f.maxX() * scale)); ++x) {
            const uint8_t* p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 4;
            if (EmojiYellow({p[0], p[1], p[2], p[3]})) {
                ++ink.count;
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
            }
        }
    return ink;
}

// The label draws its text whole (its lines read it all, no ellipsis, nothing cut) and
// shows colour emoji in it: a few pixels of their yellow at the least, where an emoji of 11
// pixels (8 points at 640x360) has a flame's core of about ten.
inline void ExpectWholeWithColourEmoji(uiharness::UiHarness& h, const ui::Label& label, const std::string& text)
{
    std::string read;
    for (const std::string& line : label.drawnLines())
        read += line;
    EXPECT_EQ(read, text) << "not whole";
    EXPECT_TRUE(label.textFitsBounds()) << "cut";
    EXPECT_GT(YellowIn(h, label).count, 3) << "no colour emoji in \"" << text << "\"";
}

}  // namespace emojipixels
