// Game controllers become the game's two pads: the first one plugged in the player's,
// the second the debug pad.

#include "platform/glview/GamePads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class GamePadsTest : public ::testing::Test {
protected:
    // One poll's reports, each as "pad:buttons held" (joystick numbers).
    std::vector<std::string> Poll()
    {
        std::vector<std::string> reports;
        pads.Report([&](int pad, const uint8_t* buttons) {
            std::string r = std::to_string(pad) + ":";
            for (int b = 0; b < 16; ++b)
                if (buttons[b])
                    r += " " + std::to_string(b + 1);
            reports.push_back(r);
        });
        return reports;
    }
    glview::GamePads pads;
};

TEST_F(GamePadsTest, TheSecondControllerFeedsTheDebugPadAndAThirdNone)
{
    EXPECT_EQ(pads.Attach(40), 0);
    EXPECT_EQ(pads.Attach(41), 1);
    EXPECT_EQ(pads.Attach(42), -1);
    EXPECT_EQ(pads.Attach(41), 1) << "the same controller again";
    pads.Button(41, 8, true);
    pads.Button(41, 7, true);
    pads.Button(42, 3, true);  // not plugged into a pad
    EXPECT_EQ(Poll(), (std::vector<std::string>{"1: 7 8"}));

    // Unplugged with a button held: the release is reported, then the pad is free.
    pads.Detach(41);
    EXPECT_EQ(pads.Attach(42), -1) << "not before its release is reported";
    EXPECT_EQ(Poll(), (std::vector<std::string>{"1:"}));
    EXPECT_EQ(pads.Attach(42), 1);
    EXPECT_EQ(Poll(), std::vector<std::string>{});
}

// The game clears its pads' input every frame: a held button is reported at every poll,
// the release once, then nothing.
TEST_F(GamePadsTest, AHeldButtonIsReportedEachPollAndItsReleaseOnce)
{
    pads.Attach(7);
    struct Step {
        int button;  // 0: no change
        bool down;
        std::vector<std::string> reports;
    } steps[] = {
        {0, false, {}},
        {3, true, {"0: 3"}},
        {0, false, {"0: 3"}},
        {16, true, {"0: 3 16"}},
        {3, false, {"0: 16"}},
        {17, true, {"0: 16"}},  // no such button
        {16, false, {"0:"}},
        {0, false, {}},
        {16, false, {}},
    };
    for (const Step& s : steps) {
        if (s.button)
            pads.Button(7, s.button, s.down);
        EXPECT_EQ(Poll(), s.reports) << s.button << " " << s.down;
    }
}

}  // namespace
