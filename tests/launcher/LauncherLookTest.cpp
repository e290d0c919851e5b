// How the launcher's screens look in a 1280 x 720 window: the controls' layers, what is
// drawn inside them, and snapshots.

#include "app/launcher/LauncherLook.h"
#include "app/launcher/LoadingViewController.h"
#include "app/shell/ui/OutsideLinks.h"
#include "platform/foundation/DesktopBrowser.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Layer.h"
#include "platform/ui/UserDefaults.h"
#include "tests/launcher/StartScreenFixture.h"
#include "tests/support/ReadableText.h"

#include <cmath>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// Shows the launcher's screens in the harness `h_` and compares their layers, pixels and texts
// with fixed values. Start-screen tests call `start()` first, because `link()` and `whiteShare()`
// read the window as it then stands. `Find()` picks a control's gradient by type and first colour,
// so each layer's first colour serves as its identity. Taps act only once the harness clock is
// stepped. The browser opener and the log sink are shared outside the fixture, so tests that set
// them also put them back.
class LauncherLookTest : public StartScreenTest {
protected:
    void SetUp() override
    {
        StartScreenTest::SetUp();
        useWindowOfPixels(1280, 720);
    }
    std::shared_ptr<StartViewController> start()
    {
        auto vc = show();
        h_->advance(0.5);
        return vc;
    }
    // The link views share one name, so the tag tells them apart. A missing link throws, which
    // lets callers use the reference without a null check.
    ui::View& link(int tag)
    {
        for (ui::View* v : h_->findAll<ui::View>())
            if (v->name() == "rightView" && v->tag() == tag)
                return *v;
        throw std::runtime_error("no link view " + std::to_string(tag));
    }

    // Share of the view's pixels that are near white (an icon or a title drawn there).
    double whiteShare(const ui::View& v)
    {
        const ui::Rect f = h_->frameInWindow(&v);
        // Samples one point per unit, starting 1 inside each edge so that a 1-wide border is not
        // counted. A 10 x 10 view gives 8 x 8 = 64 samples. A point counts as white only if red,
        // green and blue are each above 200.
        int white = 0, all = 0;
        for (double y = f.minY() + 1; y < f.maxY() - 1; y += 1)
            for (double x = f.minX() + 1; x < f.maxX() - 1; x += 1, ++all) {
                auto p = h_->pixelAt(x, y);
                white += p[0] > 200 && p[1] > 200 && p[2] > 200;
            }
        // A view too small to hold a sample gives 0 instead of a division by zero.
        return all ? double(white) / all : 0;
    }
};

// Looks at direct sublayers only and keeps their order. The pointers are borrowed from the view's
// layer, so they must not outlive it.
std::vector<ui::GradientLayer*> Gradients(ui::View& v)
{
    std::vector<ui::GradientLayer*> out;
    for (const auto& l : v.layer().sublayers())
        if (auto* g = dynamic_cast<ui::GradientLayer*>(l.get()))
            out.push_back(g);
    return out;
}

// Returns the first match, or null if there is none; tests also use null to show that a highlight
// is gone. The colour must match exactly, alpha included.
ui::GradientLayer* Find(ui::View& v, ui::GradientType type, ui::Color firstColour)
{
    for (ui::GradientLayer* g : Gradients(v))
        if (g->type() == type && !g->colors().empty() && g->colors()[0] == firstColour)
            return g;
    return nullptr;
}

// Keeps the accent's red, green and blue at zero alpha, so the gradient fades in opacity without
// shifting in hue.
const ui::Color kClearAccent{launcher::kAccent.r, launcher::kAccent.g, launcher::kAccent.b, 0};

TEST_F(LauncherLookTest, ThePlayAndInfoButtonsHaveTheAccentGradientAndBorder)
{
    auto vc = start();
    // The radius follows the screen's width: a view 1100 wide would give 10.
    const double cornerRadius = vc->view().bounds().width() / 110;
    for (const char* name : {"playButton", "infoView"}) {
        SCOPED_TRACE(name);
        ui::View& button = *h_->find(name);
        ui::GradientLayer* g = Find(button, ui::GradientType::Axial, kClearAccent);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->colors(), (std::vector<ui::Color>{kClearAccent, launcher::kAccent, kClearAccent}));
        // The outer stops lie beyond the button, so its edges are not fully clear. At the left
        // edge the fade has run 0.2 of the 0.7 between the first two stops, about 29% of the way
        // to the accent.
        EXPECT_EQ(g->locations(), (std::vector<double>{-0.2, 0.5, 1.2}));
        EXPECT_EQ(g->startPoint(), (ui::Point{0, 0.5}));
        EXPECT_EQ(g->endPoint(), (ui::Point{1, 0.5}));
        EXPECT_EQ(g->frame(), button.bounds());
        // A button with no background colour falls back to white here and fails, so a clear colour
        // must have been set.
        EXPECT_EQ(button.backgroundColor().value_or(ui::Color::white()).a, 0);
        EXPECT_EQ(button.layer().borderWidth(), 1);
        EXPECT_EQ(button.layer().borderColor(), launcher::kLightBorder);
        EXPECT_NEAR(button.layer().cornerRadius(), cornerRadius, 1e-9);
        // Drawn: accent in the middle, fading to the screen's colour at the ends.
        const ui::Rect f = h_->frameInWindow(&button);
        // Both samples come from the same row, 4 above the bottom edge, so they differ only in how
        // far along the gradient they lie.
        auto middle = h_->pixelAt(f.midX(), f.maxY() - 4);
        auto end = h_->pixelAt(f.minX() + 2, f.maxY() - 4);
        EXPECT_GT(middle[0], 150);
        EXPECT_LT(middle[1], 90);
        EXPECT_LT(end[0], middle[0] - 80) << "the left end is darker, nearer the screen's own colour";
    }
    // The info button shows its sign, the play button its title.
    EXPECT_GT(whiteShare(*h_->find("infoView")), 0.05);
    EXPECT_GT(whiteShare(*h_->find("playButton")), 0.02);
}

TEST_F(LauncherLookTest, TheSettingsButtonAndTheLinksArePanelsWithAGlowAndAnIcon)
{
    start();
    const ui::Color panel = launcher::kPanelColour;
    ui::View& settings = *h_->find("settingsView");
    const double settingsWidth = settings.bounds().width();
    // Only the glow's height varies by control: half the settings button's width for that button,
    // and a link's full width for the links. The glow's width is the settings button's in all four
    // cases.
    struct Case {
        ui::View* view;
        double glowHeight;
    };
    const Case cases[] = {{&settings, settingsWidth / 2},
                          {&link(0), link(0).bounds().width()},
                          {&link(1), link(0).bounds().width()},
                          {&link(2), link(0).bounds().width()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view->name() + " " + std::to_string(c.view->tag()));
        ui::GradientLayer* g = Find(*c.view, ui::GradientType::Axial, panel);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->colors(), (std::vector<ui::Color>{panel, ui::Color{panel.r, panel.g, panel.b, 0.5}}));
        EXPECT_EQ(g->startPoint(), (ui::Point{0.5, 0}));
        EXPECT_EQ(g->endPoint(), (ui::Point{0.5, 1}));
        EXPECT_EQ(g->cornerRadius(), 6);
        EXPECT_EQ(g->frame(), c.view->bounds());
        ui::GradientLayer* glow = Find(*c.view, ui::GradientType::Radial, ui::Color::white());
        ASSERT_NE(glow, nullptr);
        EXPECT_EQ(glow->colors()[1].a, 0);
        EXPECT_EQ(glow->startPoint(), (ui::Point{0.5, 0.5}));
        EXPECT_EQ(glow->endPoint(), (ui::Point{1, 1}));
        // The glow is raised by more than half its height, so its centre lies just above the
        // control's top edge. With a height of 34 it starts at -20, its centre is at -3 and the
        // lowest 14 reach into the control.
        EXPECT_EQ(glow->frame(), (ui::Rect{0, -c.glowHeight / 1.7, settingsWidth, c.glowHeight}));
        EXPECT_GT(whiteShare(*c.view), 0.08) << "an icon is drawn";
    }
}

TEST_F(LauncherLookTest, ATappedLinkTakesTheHighlightAndOpensItsAddress)
{
    std::vector<std::string> lines, opened;
    // The opener reads this flag by reference at each call, so the test can switch to a failing
    // browser without setting a new opener.
    bool browser = true;
    foundation::SetDesktopBrowserOpener([&](const std::string& url) {
        opened.push_back(url);
        return browser;
    });
    launcher::SetLauncherLogSink([&](const std::string& line) { lines.push_back(line); });
    auto vc = start();
    // Searches again at each call, so it sees where the highlight is now. The accent as first
    // colour tells it from the white glow, which is radial too.
    auto highlight = [&](int tag) { return Find(link(tag), ui::GradientType::Radial, launcher::kAccent); };
    for (int tag : {1, 2}) {
        ASSERT_TRUE(h_->tap(&link(tag)));
        // Long enough for the press to end, since the link acts only after that.
        h_->advance(0.2);
        ASSERT_NE(highlight(tag), nullptr) << tag;
        const double side = link(tag).bounds().width();
        EXPECT_EQ(highlight(tag)->frame(), (ui::Rect{0, -side / 1.7, side, side}));
        EXPECT_EQ(highlight(tag)->colors()[1], (ui::Color{41 / 255.0, 43 / 255.0, 59 / 255.0, 0}));
    }
    EXPECT_EQ(highlight(1), nullptr) << "one link view holds the highlight";
    EXPECT_EQ(lines, (std::vector<std::string>{"link 1: https://b/", "link 2: https://c/"}));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://b/", "https://c/"}));
    EXPECT_EQ(vc->presentedViewController(), nullptr);

    // No browser: the player is told over the start screen, with the address.
    browser = false;
    ASSERT_TRUE(h_->tap(&link(0)));
    h_->advance(0.5);
    auto* alert = dynamic_cast<ui::AlertController*>(vc->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), kOutsideLinkFailedTitle);
    EXPECT_NE(alert->message().find("https://a/"), std::string::npos) << alert->message();
    // The opener and the sink refer to this test's locals, so they have to be replaced before it
    // returns.
    foundation::SetDesktopBrowserOpener(nullptr);
    launcher::SetLauncherLogSink([](const std::string&) {});
}

// The settings, info, link and play buttons shrink for a tenth of a second, then act;
// a second tap while shrunk does nothing.
TEST_F(LauncherLookTest, TappedButtonsShrinkThenAct)
{
    ui::UserDefaults::standard().set("nickname", "Old_NAME");
    auto vc = start();
    ui::View& info = *h_->find("infoView");
    h_->tap(&info);
    EXPECT_FALSE(vc->rulesShown()) << "not before the press ends";
    EXPECT_NEAR(info.transform().a, 0.7, 1e-9);
    // The clock has not moved since the first tap, so this one lands while the button is still
    // shrunk.
    h_->tap(&info);
    h_->advance(0.2);
    EXPECT_TRUE(info.transform().isIdentity());
    EXPECT_TRUE(vc->rulesShown()) << "shown once, not shown and hidden again";
}

TEST_F(LauncherLookTest, ANewPlayersStartScreen)
{
    start();
    auto r = h_->snapshot("launcher_start");
    EXPECT_TRUE(r.ok) << r.message;
}

TEST_F(LauncherLookTest, TheStartScreenWithABrokenRule)
{
    auto vc = start();
    vc->textField1().setText("ab");
    // The test sends no focus events, so it calls the end-of-editing handler itself to have the
    // name checked.
    vc->textField1EditingEnd();
    auto r = h_->snapshot("launcher_start_rules");
    EXPECT_TRUE(r.ok) << r.message;
}

using readable::Words;

// The rules panel is no pop-up: in every window the links beside it stay clear of it and
// open their addresses while it shows.
TEST_F(LauncherLookTest, TheRulesPanelLeavesTheLinksFreeInEveryWindow)
{
    std::vector<std::string> opened;
    foundation::SetDesktopBrowserOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    for (uiharness::WindowPixels window : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(window.width) + "x" + std::to_string(window.height));
        // The size is set before `start()`, so each round lays out a new screen for its own
        // window.
        useWindowOfPixels(window.width, window.height);
        auto vc = start();
        vc->textField1().setText("ab");
        vc->textField1EditingEnd();
        h_->advance(0.1);
        ASSERT_TRUE(vc->rulesShown());
        // Frames are taken in window coordinates so that the panel and the links can be compared
        // whatever their parent views are.
        const ui::Rect panel = h_->frameInWindow(h_->find("constraintsView"));
        // Emptied for each window, so the list compared below holds this round's three taps only.
        opened.clear();
        for (int tag : {0, 1, 2}) {
            SCOPED_TRACE(tag);
            const ui::Rect f = h_->frameInWindow(&link(tag));
            EXPECT_TRUE(panel.intersection(f).isEmpty()) << "the panel meets the link";
            ASSERT_TRUE(h_->tap(&link(tag)));
            h_->advance(0.2);
        }
        EXPECT_EQ(opened, (std::vector<std::string>{"https://a/", "https://b/", "https://c/"}));
        EXPECT_TRUE(vc->rulesShown());
        EXPECT_EQ(h_->fitReport(), "");
        // Lines break between words only.
        const std::set<std::string> words = Words(StartViewController::rulesText(StartViewController::kNoRule).string());
        // Each word on a drawn line must occur in the full rules text; a word cut in two leaves
        // halves that the set does not hold. The cast to a reference throws if the view is not a
        // label.
        for (const std::string& line : dynamic_cast<ui::Label&>(*h_->find("constraintsLabel")).drawnLines())
            for (const std::string& word : Words(line))
                EXPECT_TRUE(words.count(word)) << "a word broken at \"" << word << "\"";
    }
    foundation::SetDesktopBrowserOpener(nullptr);
}

TEST_F(LauncherLookTest, TheUpdatePromptOverTheLoadingScreen)
{
    auto loading = std::make_shared<LoadingViewController>(1);
    h_->show(loading);
    loading->setStatusText("Загрузка файлов игры...");
    loading->setDownloadProgressText("12 из 30 МБ");
    // Agrees with the text above: 12 of 30 is 0.4.
    loading->setBar(0.4, false);
    loading->present(std::make_shared<AcceptViewController>(uint64_t(30000000), loading, false), false);
    h_->advance(0.5);
    auto r = h_->snapshot("launcher_update_prompt");
    EXPECT_TRUE(r.ok) << r.message;
}

// The longest the prompts and the progress line read: the sizes told in the most digits
// (a thousand megabytes, before gigabytes take over) and a download of the 32-bit most
// bytes, in every window the fit check lays the screen out in.
TEST_F(LauncherLookTest, TheLongestPromptsAndProgressFitEveryWindow)
{
    for (bool reDownload : {false, true}) {
        SCOPED_TRACE(reDownload);
        auto loading = std::make_shared<LoadingViewController>(1);
        h_->show(loading);
        loading->setStatusText("Загрузка файлов игры...");
        // 2147483647 bytes divided by 1048576 gives 2047 whole megabytes.
        loading->setDownloadProgressText("2047 из 2047 МБ");
        loading->setBar(1.0, false);
        // This size is told as "1000.0 МБ", while 1100000000 already turns into the shorter "1.0
        // ГБ".
        loading->present(std::make_shared<AcceptViewController>(uint64_t(1000000000), loading, reDownload), false);
        h_->advance(0.5);
        EXPECT_EQ(h_->fitReport("longest_launcher_prompt"), "");
        loading->dismiss(false);
        h_->advance(0.5);
    }
}

}  // namespace
