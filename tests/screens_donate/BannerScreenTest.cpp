// The event banner as the router opens it on DIALOG_NY_BANNER (35): its two buttons, what
// the game receives, later messages, its three layouts and its picture.

#include <gtest/gtest.h>

#include "app/screens/pass/BannerViewController.h"
#include "platform/ui/Image.h"
#include "tools/screenharness/ScreenHarness.h"

using GUIID = GUIManager::GUIID;

namespace {

// Opens the banner through the router, as a server message would, and settles, so a test starts
// with the banner on screen. The message carries fields the tests expect nothing from.
struct BannerScene {
    uiharness::ScreenHarness h;
    explicit BannerScene(uiharness::WindowPixels pixels = {1280, 720}) : h(pixels)
    {
        RegisterBannerScreen();
        h.route(GUIID::DIALOG_NY_BANNER, R"({"o":1,"anything":[1,2]})");
        h.settle();
    }
    // Looks the screen up afresh on each call and gives null once it has closed, so tests use it,
    // not a saved pointer, to see whether the banner is gone.
    BannerViewController* banner() { return h.screenAs<BannerViewController>(GUIID::DIALOG_NY_BANNER); }
    void tap(const ui::View* v)
    {
        ASSERT_TRUE(h.tap(v));
        // Runs the effects of the tap to their end, so a close it started is finished when the
        // caller looks.
        h.settle();
    }
};

TEST(EventBanner, TheShowPassButtonAsksForThePassOnceAndCloses)
{
    BannerScene s;
    BannerViewController* banner = s.banner();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->dismissTouches);
    EXPECT_EQ(banner->guiId, GUIID::DIALOG_NY_BANNER);
    s.tap(banner->bannerView->showKPButton.get());
    ASSERT_EQ(s.h.posts().size(), 1u);
    // The literal pins the number the game receives, which a comparison with the enum's name would
    // not.
    EXPECT_EQ(s.h.posts()[0].guiId, 35);
    EXPECT_EQ(s.h.posts()[0].json, R"({"t":1})");
    EXPECT_EQ(s.banner(), nullptr);
}

TEST(EventBanner, TheCloseButtonClosesAndTellsNothing)
{
    BannerScene s;
    ASSERT_NE(s.banner(), nullptr);
    s.tap(s.banner()->bannerView->closeBannerButton.get());
    EXPECT_EQ(s.banner(), nullptr);
    EXPECT_TRUE(s.h.posts().empty());
}

TEST(EventBanner, LaterMessagesAndOtherTagsChangeNothing)
{
    BannerScene s;
    BannerViewController* banner = s.banner();
    ASSERT_NE(banner, nullptr);
    s.h.route(GUIID::DIALOG_NY_BANNER, R"({"t":5,"m":"x"})");
    s.h.route(GUIID::DIALOG_NY_BANNER, "not json");
    s.h.settle();
    // The same pointer shows that the later messages neither closed the banner nor replaced it
    // with a new one.
    EXPECT_EQ(s.banner(), banner);
    ui::Button other;
    other.setTag(7);
    // Called directly with a button that is not on the banner, since no tap on the screen could
    // deliver tag 7.
    banner->buttonTapped(other);
    EXPECT_EQ(s.banner(), banner);
    EXPECT_TRUE(s.h.posts().empty());
    // The server's closing envelope closes it without a word from the banner.
    s.h.route(GUIID::DIALOG_NY_BANNER, R"({"c":1})");
    s.h.settle();
    EXPECT_EQ(s.banner(), nullptr);
    EXPECT_TRUE(s.h.posts().empty());
}

TEST(EventBanner, EachKindOfScreenGetsItsLayout)
{
    struct Case {
        ui::SizeClass horizontal, vertical;
        int size;
        const char* background;
        double titleLeading;  // design units
    };
    const Case cases[] = {
        {ui::SizeClass::Compact, ui::SizeClass::Compact, 0, "bannerView", -15},
        {ui::SizeClass::Regular, ui::SizeClass::Compact, 1, "bannerView", 0},
        {ui::SizeClass::Regular, ui::SizeClass::Regular, 2, "bannerViewIpad", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The traits are shared by the whole process, so they are put back at the end of each
        // pass; otherwise a later test would get this case's layout.
        const ui::TraitCollection saved = ui::TraitCollection::current();
        // Set before the controller is created, so it is built and laid out under the case's size
        // classes.
        ui::TraitCollection::setCurrent({c.horizontal, c.vertical, 1});
        BannerViewController controller;
        controller.view().setFrame({0, 0, 844, 390});
        controller.viewDidLayoutSubviews();
        BannerView& banner = *controller.bannerView;
        banner.layoutIfNeeded();
        EXPECT_EQ(banner.size, c.size);
        ASSERT_TRUE(banner.mainView->image());
        EXPECT_EQ(banner.mainView->image()->name(), c.background);
        // Design units scale with the width: the phone canvas is 844 wide, giving a scale of 1
        // here, and the tablet's is 1133, giving about 0.745. The title is then expected at 32 -
        // 15 = 17, at 32, and at 5 * 0.745, about 3.7.
        const double sx = 844.0 / (c.size == 2 ? 1133 : 844);
        // Without a safe-area margin the phone layouts start 32 units in.
        const double origin = c.size == 2 ? 0 : 32 * sx;
        EXPECT_NEAR(banner.titleLabel->frame().minX(), origin + c.titleLeading * sx, 1e-9);
        EXPECT_GE(banner.textLabel->frame().minX(), 0) << "no text is cut at the edge";
        // With these numbers the expected gap is 390 * 62 / 743, about 32.5, although the phone
        // canvas is only 390 high.
        if (c.size != 2) {
            // The premium text keeps the tablet canvas's height in its offset.
            EXPECT_NEAR(banner.buyLabel->frame().minY() - banner.prizesKPView->frame().minY(), 390.0 * 62 / 743, 1e-9);
        }
        ui::TraitCollection::setCurrent(saved);
    }
}

TEST(EventBanner, TextsAreWhiteWithThePassNameInGold)
{
    BannerScene s;
    BannerView& banner = *s.banner()->bannerView;
    EXPECT_EQ(banner.textLabel->text(),
              "Выполняйте задания, прокачивайте KESTRELPASS, и получайте уникальные награды за проведенное время в "
              "игре.\nЧем выше уровень KESTRELPASS,тем ценнее награды!");
    EXPECT_EQ(banner.buyLabel->text(),
              "Купите KESTRELPASS VUZIVAV IZUZOV и получайте самые ценные и эксклюзивные награды из ленты!");
    const ui::AttributedString& text = *banner.buyLabel->attributedText();
    EXPECT_EQ(text.attributesAt(0).foregroundColor, ui::Color::white());
    // The offset counts UTF-8 bytes, not letters: "Купите " is six two-byte letters and a space,
    // so the gold starts at 13.
    EXPECT_EQ(text.attributesAt(std::string("Купите ").size()).foregroundColor, ui::Color::rgb(255, 234, 160));
    const auto r = s.h.snapshot("event_banner");
    EXPECT_TRUE(r.ok) << r.message;
}

// Opened on a 21:9 phone (910 points wide) the banner takes the wide phone's layout and
// fits it.
TEST(EventBanner, FitsAWidePhone)
{
    BannerScene s({2520, 1080});
    ASSERT_NE(s.banner(), nullptr);
    // Layout 1 is the one for a regular width with a compact height, here chosen from the window
    // itself and not from traits set by hand.
    EXPECT_EQ(s.banner()->bannerView->size, 1);
    EXPECT_EQ(s.h.fitReport(), "");
}

}  // namespace
