#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/ui/Control.h"
#include "platform/ui/View.h"
#include "tools/uiharness/UiHarness.h"

namespace fs = std::filesystem;

namespace {

// A harness whose goldens live in a scratch folder, with the recording variable set as
// the case asks and put back afterwards.
class SnapshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::path(::testing::TempDir()) / ("snapshots-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        if (const char* old = std::getenv("UI_UPDATE_GOLDEN"))
            old_ = old;
        unsetenv("UI_UPDATE_GOLDEN");
        h_.setGoldenDirectory(dir_.string());
        box_ = ui::make<ui::View>(ui::Rect{10, 10, 40, 30});
        box_->setBackgroundColor(ui::Color::rgb(200, 40, 40));
        h_.showView(box_);
    }
    void TearDown() override
    {
        old_ ? setenv("UI_UPDATE_GOLDEN", old_->c_str(), 1) : unsetenv("UI_UPDATE_GOLDEN");
        fs::remove_all(dir_);
    }
    static void record(const char* how) { how ? setenv("UI_UPDATE_GOLDEN", how, 1) : unsetenv("UI_UPDATE_GOLDEN"); }

    fs::path dir_;
    std::optional<std::string> old_;
    uiharness::UiHarness h_{120, 80};
    std::shared_ptr<ui::View> box_;
};

TEST_F(SnapshotTest, AMissingGoldenFailsAndIsNotWritten)
{
    auto r = h_.snapshot("box");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.created);
    EXPECT_NE(r.message.find("no golden"), std::string::npos) << r.message;
    EXPECT_FALSE(fs::exists(dir_ / "box.png"));
    // Asked for again, it still fails: the first run left nothing behind.
    EXPECT_FALSE(h_.snapshot("box").ok);
}

// A failed snapshot's picture goes beside the test program in the build folder, not to the
// shared temp folder, whether its golden is missing or differs; its path is in the message.
TEST_F(SnapshotTest, AFailedSnapshotsPictureIsWrittenBesideTheTestProgram)
{
    const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path() / "snapshot-failures";
    EXPECT_EQ(fs::path(uiharness::UiHarness::failureDirectory()), folder);
    const fs::path picture = folder / "snapshot-failed-box.png";
    fs::remove(picture);
    const auto missing = h_.snapshot("failed-box");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.message.find(picture.string()), std::string::npos) << missing.message;
    EXPECT_TRUE(fs::exists(picture));
    fs::remove(picture);

    record("missing");
    ASSERT_TRUE(h_.snapshot("failed-box").created);
    record(nullptr);
    box_->setBackgroundColor(ui::Color::rgb(40, 40, 200));
    const auto differs = h_.snapshot("failed-box");
    EXPECT_FALSE(differs.ok);
    EXPECT_NE(differs.message.find("snapshot differs"), std::string::npos) << differs.message;
    EXPECT_NE(differs.message.find(picture.string()), std::string::npos) << differs.message;
    EXPECT_TRUE(fs::exists(picture));
    fs::remove(picture);
}

TEST_F(SnapshotTest, RecordingIsExplicitAndAPlainRunThenComparesWithIt)
{
    record("missing");
    auto written = h_.snapshot("box");
    EXPECT_TRUE(written.ok) << written.message;
    EXPECT_TRUE(written.created);
    ASSERT_TRUE(fs::exists(dir_ / "box.png"));

    // "missing" leaves an existing golden alone, even when the picture changed.
    box_->setBackgroundColor(ui::Color::rgb(40, 40, 200));
    auto kept = h_.snapshot("box");
    EXPECT_FALSE(kept.created);
    EXPECT_FALSE(kept.ok);

    record(nullptr);
    EXPECT_FALSE(h_.snapshot("box").ok) << "the changed picture differs from the recorded one";
    box_->setBackgroundColor(ui::Color::rgb(200, 40, 40));
    auto same = h_.snapshot("box");
    EXPECT_TRUE(same.ok) << same.message;
    EXPECT_FALSE(same.created);

    // "1" rewrites it.
    box_->setBackgroundColor(ui::Color::rgb(40, 40, 200));
    record("1");
    EXPECT_TRUE(h_.snapshot("box").created);
    record(nullptr);
    EXPECT_TRUE(h_.snapshot("box").ok);
}

// A stale icon of a few dozen pixels (a stand-in drawing left in a golden) fails in a
// phone-sized window; the unchanged picture still matches.
TEST_F(SnapshotTest, ASmallIconThatChangedFailsTheSnapshot)
{
    uiharness::UiHarness phone(844, 390);
    phone.setGoldenDirectory(dir_.string());
    auto screen = ui::make<ui::View>(ui::Rect{0, 0, 844, 390});
    screen->setBackgroundColor(ui::Color::rgb(30, 30, 36));
    auto icon = ui::make<ui::View>(ui::Rect{254, 44, 9, 9});
    icon->setBackgroundColor(ui::Color::white());
    screen->addSubview(icon);
    phone.showView(screen);
    record("missing");
    ASSERT_TRUE(phone.snapshot("icon").created);
    record(nullptr);
    const auto same = phone.snapshot("icon");
    EXPECT_TRUE(same.ok) << same.message;

    icon->setBackgroundColor(ui::Color::rgb(120, 120, 120));
    const auto stale = phone.snapshot("icon");
    EXPECT_FALSE(stale.ok) << "81 of 329160 pixels differ";
    EXPECT_NE(stale.message.find("snapshot differs"), std::string::npos) << stale.message;
}

// A button that stands inside the harness's 844-point window and past the edge of the
// narrower ones the fit check lays the screen out in.
TEST_F(SnapshotTest, ASnapshotFailsWhenTheScreenDoesNotFitAtItsSizeOrInTheFitWindows)
{
    uiharness::UiHarness wide(844, 390);
    wide.setGoldenDirectory(dir_.string());
    auto button = ui::make<ui::Button>(ui::Rect{540, 10, 200, 30});
    button->setTitle("Закрыть");
    wide.showView(button);
    record("missing");
    const auto r = wide.snapshot("wide");
    EXPECT_TRUE(r.created) << "the picture is recorded";
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("1280x720 pixels: outside the safe area: Button \"Закрыть\""), std::string::npos)
        << r.message;
    EXPECT_NE(r.message.find("800x600 pixels"), std::string::npos) << r.message;
    EXPECT_EQ(r.message.find("844x390 points"), std::string::npos) << r.message;
    // The window is back at its own size.
    EXPECT_EQ(wide.window().pixelWidth(), 844);
    EXPECT_EQ(wide.window().scale(), 1.0);

    // Inside the 1280x720 window, past the narrowest one's edge (as wide as its title needs).
    button->setFrame({490, 10, 90, 30});
    const auto narrow = wide.snapshot("narrow");
    EXPECT_FALSE(narrow.ok);
    EXPECT_EQ(narrow.message.find("1280x720 pixels"), std::string::npos) << narrow.message;
    EXPECT_NE(narrow.message.find("800x600 pixels"), std::string::npos) << narrow.message;
    EXPECT_EQ(narrow.message.find("640x360 pixels"), std::string::npos) << narrow.message;

    button->setFrame({400, 10, 90, 30});
    const auto fits = wide.snapshot("fits");
    EXPECT_TRUE(fits.ok) << fits.message;
}

// The fit windows hold both phone layouts: the phone's (compact both ways) and the wide
// phone's (horizontally regular). No window at the app's screen scale is a tablet's (it is
// 390 points tall or 568 wide): a tablet's layout is held to the rules in a window of a
// tablet's size in points.
TEST(FitWindows, CoverThePhoneTheWidePhoneAndThroughPointsTheTablet)
{
    using ui::SizeClass;
    auto classesOf = [](uiharness::UiHarness& h) {
        const ui::TraitCollection t = h.window().windowTraits();
        return std::pair{t.horizontal, t.vertical};
    };
    const std::pair phone{SizeClass::Compact, SizeClass::Compact};
    const std::pair widePhone{SizeClass::Regular, SizeClass::Compact};
    const std::pair tablet{SizeClass::Regular, SizeClass::Regular};
    int phones = 0, widePhones = 0;
    for (const uiharness::WindowPixels& w : uiharness::UiHarness::fitWindows()) {
        uiharness::UiHarness h(w);
        const auto c = classesOf(h);
        phones += c == phone;
        widePhones += c == widePhone;
        EXPECT_TRUE(c == phone || c == widePhone) << w.width << "x" << w.height;
    }
    EXPECT_GE(phones, 1);
    EXPECT_EQ(widePhones, 1);
    uiharness::UiHarness inPoints(1180, 820);
    EXPECT_TRUE(classesOf(inPoints) == tablet);
}

// A screen opened in a wide phone's window is laid out again in the fit window of its
// classes, the 21:9 phone's (910 points wide), and not in the narrower phones'.
TEST_F(SnapshotTest, AWidePhonesScreenIsHeldToTheRulesInTheWidePhonesFitWindow)
{
    uiharness::UiHarness widePhone(932, 430);
    widePhone.setGoldenDirectory(dir_.string());
    auto button = ui::make<ui::Button>(ui::Rect{820, 10, 100, 30});
    button->setTitle("Закрыть");
    widePhone.showView(button);
    const std::string report = widePhone.fitReport();
    EXPECT_NE(report.find("2520x1080 pixels: outside the safe area: Button \"Закрыть\""), std::string::npos)
        << report;
    EXPECT_EQ(report.find("1280x720 pixels"), std::string::npos) << report;
    EXPECT_EQ(report.find("932x430 points"), std::string::npos) << report;

    button->setFrame({780, 10, 100, 30});
    EXPECT_EQ(widePhone.fitReport(), "");
}

}  // namespace
