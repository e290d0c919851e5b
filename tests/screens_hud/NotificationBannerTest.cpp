/*
 * Drives the notification banners from message to reply: each test but the colour-tag one routes
 * JSON to the NOTIFICATION id through the harness, moves its clock on, then inspects the banner
 * views and the posts captured for the game. One helper writes the open message and another the
 * close reply expected back, so most checks compare whole strings. Banners take no router slot, so
 * they are found through the shared list of weak pointers in NotificationBanners. Where a position
 * is measured, the clock is first moved past the slide, as a banner in motion has no settled
 * frame.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "HudTestSupport.h"
#include "app/screens/hud/NotificationView.h"
#include "app/screens/hud/SpawnLocationViewController.h"
#include "app/shell/NotificationBanners.h"
#include "app/shell/ViewController.h"
#include "platform/ui/Fit.h"
#include "platform/ui/Layer.h"
#include "tests/support/EmojiPixels.h"
#include "tests/support/ReadableText.h"
#include "tests/support/ScreenLogCapture.h"

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;

namespace {

std::string Notice(int kind, const std::string& text, int seconds, int s, int b)
{
    return R"({"o":1,"t":)" + std::to_string(kind) + R"(,"i":")" + text + R"(","d":)" + std::to_string(seconds) +
           R"(,"s":)" + std::to_string(s) + R"(,"b":)" + std::to_string(b) + "}";
}

// The reply expected when a banner closes. Posts are compared as strings, so the key order here
// has to match the banner's own. In these tests t is 1 when the time ran out and 0 for the
// continue button; s and b repeat the ids of the open message, so Close(1, 77, 3) is
// {"c":13,"t":1,"s":77,"b":3}.
std::string Close(int t, int s, int b)
{
    return R"({"c":13,"t":)" + std::to_string(t) + R"(,"s":)" + std::to_string(s) + R"(,"b":)" +
           std::to_string(b) + "}";
}

struct Banners : HudHarness {
    using HudHarness::HudHarness;
    // The banners now on screen, in the order of the shared list. An entry counts only if its weak
    // pointer still locks and the view has a superview. The returned shared pointers keep a banner
    // alive after it closes, which lets a test check that its superview became null.
    std::vector<std::shared_ptr<NotificationView>> shown()
    {
        std::vector<std::shared_ptr<NotificationView>> out;
        for (auto& w : NotificationBanners::banners())
            if (auto b = std::dynamic_pointer_cast<NotificationView>(w.lock()); b && b->superview())
                out.push_back(b);
        return out;
    }
    // Distance of the banner's bottom edge above the game view's bottom edge.
    double lift(const NotificationView& b)
    {
        // Both frames are in window coordinates, where y grows downwards, so the gap is the view's
        // maxY less the banner's: 390 - 374 = 16 for the lowest slot in a 390-point window.
        const ui::Rect f = h.frameInWindow(&b);
        return h.frameInWindow(&h.game().view()).maxY() - f.maxY();
    }
    // Holds every post under the NOTIFICATION id, so the status reply to kind 6 shows up here as
    // well as the close messages.
    Strings closes() { return jsons(GUIID::NOTIFICATION); }
};

// Looks at the view's direct sublayers only and returns the first gradient, or null if there is
// none. The layer still belongs to the view, so the view must outlive the pointer.
const ui::GradientLayer* GradientOf(const ui::View& v)
{
    for (const auto& sub : v.layer().sublayers())
        if (auto* g = dynamic_cast<const ui::GradientLayer*>(sub.get()))
            return g;
    return nullptr;
}

}  // namespace

TEST(NotificationBanner, RunsOutOverItsTimeThenSlidesAwayAndPostsItsCloseOnce)
{
    struct Case {
        int seconds;
        // Seconds after opening at which a reply would still be too early. Not used when the time
        // is 0, as that banner starts to run out at once.
        double beforeEnd;
    };
    for (Case c : {Case{5, 4.9}, Case{0, 0}}) {
        SCOPED_TRACE(c.seconds);
        Banners g;
        g.h.route(GUIID::NOTIFICATION, Notice(4, "Вы получили {FFCC00}5000${FFFFFF} за работу", c.seconds, 77, 3));
        auto list = g.shown();
        ASSERT_EQ(list.size(), 1u) << "the open message shows one banner";
        auto banner = list[0];
        EXPECT_EQ(banner->superview(), &g.h.game().view());
        EXPECT_EQ(GUIManager::shared().screen(GUIID::NOTIFICATION), nullptr) << "banners take no router slot";
        g.h.advance(0.31);
        ASSERT_NE(banner->fillOfProgress, nullptr);
        if (c.seconds > 0) {
            EXPECT_NEAR(g.lift(*banner), 16, 0.5) << "the first banner stands 16 points above the bottom";
            // The 0.31 seconds already spent are taken off, so the clock stands at 4.9 of 5
            // seconds here. The next two steps bring it to 5.1, with the progress run down, and to
            // 5.45, with the banner slid away and its reply posted.
            g.h.advance(c.beforeEnd - 0.31);
            EXPECT_TRUE(g.closes().empty()) << "nothing is sent before the time is out";
            EXPECT_EQ(g.shown().size(), 1u);
        }
        g.h.advance(0.2);
        EXPECT_EQ(banner->fillOfProgress->frame().width(), 0) << "the track is covered";
        g.h.advance(0.35);
        EXPECT_EQ(g.closes(), Strings{Close(1, 77, 3)});
        EXPECT_TRUE(g.shown().empty());
        EXPECT_EQ(banner->superview(), nullptr);
        // Long enough for a leftover timer or animation to fire and post a second close.
        g.h.advance(30);
        EXPECT_EQ(g.closes().size(), 1u) << "one close message per banner";
    }
}

TEST(NotificationBanner, StackInSlotsAndTheOnesAboveAClosedBannerMoveDown)
{
    Banners g;
    for (int k = 0; k < 3; ++k)
        g.h.route(GUIID::NOTIFICATION, Notice(4, "Уведомление " + std::to_string(k), 60, 10 + k, 20 + k));
    g.h.advance(0.31);
    auto list = g.shown();
    ASSERT_EQ(list.size(), 3u);
    const double h = list[0]->frame().height();
    // A banner is 0.12 of the 390-point height, 46.8 points. With gaps of 16 the three slots stand
    // 16, 78.8 and 141.6 points above the bottom.
    EXPECT_NEAR(h, 0.12 * 390, 0.5);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(g.lift(*list[k]), 16 + k * (h + 16), 0.5) << k;
    // The middle one's continue button.
    ASSERT_TRUE(g.h.tap(list[1]->buttonContinue.lock().get()));
    // Checked without moving the clock: a banner closed by its button leaves its view and posts at
    // once, with no slide first.
    EXPECT_EQ(g.closes(), Strings{Close(0, 11, 21)}) << "the button closes at once with the banner's ids";
    EXPECT_EQ(list[1]->superview(), nullptr);
    g.h.advance(0.31);
    EXPECT_NEAR(g.lift(*list[0]), 16, 0.5);
    EXPECT_NEAR(g.lift(*list[2]), 16 + h + 16, 0.5) << "the top banner takes the middle slot";
    // Takes the clock past the 60 seconds of all three banners, the closed one included, so a
    // progress still running for it would show up as a fourth reply.
    g.h.advance(61);
    auto all = g.closes();
    ASSERT_EQ(all.size(), 3u) << "the closed banner's cut-short progress sends nothing more";
    // The button's reply came first and keeps its place. The other two run out together, so their
    // order is not part of the check and they are sorted before comparing.
    std::sort(all.begin() + 1, all.end());
    EXPECT_EQ(all, (Strings{Close(0, 11, 21), Close(1, 10, 20), Close(1, 12, 22)}));
}

TEST(NotificationBanner, ATapOnTheBodyClosesIt)
{
    Banners g;
    // An s of -1 is accepted like other ids and must come back unchanged in the reply.
    g.h.route(GUIID::NOTIFICATION, Notice(2, "Недостаточно денег", 3, -1, 1));
    g.h.advance(0.31);
    auto list = g.shown();
    ASSERT_EQ(list.size(), 1u);
    ASSERT_TRUE(g.h.tap(list[0]->text.lock().get()));
    EXPECT_EQ(g.closes(), Strings{Close(NotificationView::kClosedByTap, -1, 1)});
    // Goes well past the banner's 3 seconds, so a time-out after the tap would add a second reply.
    g.h.advance(10);
    EXPECT_EQ(g.closes().size(), 1u);
}

TEST(NotificationBanner, KindsPickPanelColoursMoneyLabelAndContinueButton)
{
    struct Case {
        int kind;
        ui::Color top, bottom;
        bool money, button;
    };
    const ui::Color red{1.0, 0.2, 0.2, 1}, darkRed{0.52, 0.06, 0.06, 1}, green{0.21, 0.89, 0.05, 1},
        darkGreen{0.15, 0.5, 0.07, 1}, orange{1.0, 0.36, 0.0, 1}, amber{1.0, 0.6, 0.0, 1};
    // Kinds 0 and 1 show the money label, 4 and 5 the continue button, 2 and 3 neither. Each kind
    // gets its own harness, so exactly one banner is listed.
    for (const Case& c : {Case{0, red, darkRed, true, false}, Case{1, green, darkGreen, true, false},
                          Case{2, red, darkRed, false, false}, Case{3, green, darkGreen, false, false},
                          Case{4, orange, amber, false, true}, Case{5, orange, amber, false, true}}) {
        SCOPED_TRACE(c.kind);
        Banners g;
        g.h.route(GUIID::NOTIFICATION, Notice(c.kind, "Текст", 5, 1, 2));
        g.h.advance(0.31);
        auto list = g.shown();
        ASSERT_EQ(list.size(), 1u);
        auto& b = *list[0];
        EXPECT_EQ(!b.moneyLabel.lock()->isHidden(), c.money);
        auto button = b.buttonContinue.lock();
        EXPECT_EQ(!button->isHidden(), c.button);
        // Hiding alone is not enough: the button must also give up its width, down to about a
        // point.
        if (!c.button)
            EXPECT_LE(button->frame().width(), 1.01) << "the hidden button is collapsed";
        else
            EXPECT_GT(button->frame().width(), 20);
        const auto* panel = GradientOf(*b.rightView.lock());
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->colors(), (std::vector<ui::Color>{c.top, c.bottom}));
        EXPECT_EQ(panel->endPoint().y, 0.4);
    }
}

TEST(NotificationBanner, KindSixRepliesWithTheStatusAndOtherKindsDoNothing)
{
    Banners g;
    g.h.route(GUIID::NOTIFICATION, Notice(6, "", 5, 1, 2));
    EXPECT_TRUE(g.shown().empty());
    // The reply goes out during routing, with no banner and no time passed. The status text is
    // placed between the quotes as it is.
    EXPECT_EQ(g.closes(), Strings{std::string(R"({"d":1,"t":")") + NotificationView::kStatusText + "\"}"});
    EXPECT_EQ(std::string(NotificationView::kStatusText).size(), 18u);
    // Drops the kind 6 reply, so the empty check at the end speaks only for the unknown kinds.
    g.h.clearPosts();
    for (int kind : {7, -1, 1000000})
        g.h.route(GUIID::NOTIFICATION, Notice(kind, "x", 5, 1, 2));
    g.h.advance(10);
    EXPECT_TRUE(g.shown().empty());
    EXPECT_TRUE(g.h.posts().empty());
}

TEST(NotificationBanner, UntrustedOpenMessagesShowNothingOrAreBounded)
{
    Banners g;
    // Each message has a single fault: a missing field, a wrong type, a fraction where a whole
    // number is needed, or a number out of range. The key k may be left out, as Notice does, but
    // when present it has to be a string.
    const Strings refused = {
        R"({"o":1,"i":"нет вида","d":5,"s":1,"b":2})",
        R"({"o":1,"t":"4","i":"вид строкой","d":5,"s":1,"b":2})",
        R"({"o":1,"t":4,"i":17,"d":5,"s":1,"b":2})",
        R"({"o":1,"t":4,"i":"нет времени","s":1,"b":2})",
        R"({"o":1,"t":4,"i":"дробное время","d":2.5,"s":1,"b":2})",
        R"({"o":1,"t":4,"i":"нет b","d":5,"s":1})",
        R"({"o":1,"t":4,"i":"s огромное","d":5,"s":1e40,"b":2})",
        R"({"o":1,"t":4,"i":null,"d":5,"s":1,"b":2})",
        R"({"o":1,"t":4,"i":"k не строка","d":5,"s":1,"b":2,"k":[1]})",
    };
    for (const auto& m : refused)
        g.h.route(GUIID::NOTIFICATION, m);
    // Outlasts the 5 seconds most of these messages ask for, so a banner that opened unseen would
    // have posted its close by now.
    g.h.advance(20);
    EXPECT_TRUE(g.shown().empty());
    EXPECT_TRUE(g.h.posts().empty());

    // A huge text is cut; a negative time runs out at once; a huge one is capped.
    const std::string huge(100000, 'x');
    // Set up before the message is routed, because the line about the cut is logged while the
    // message is handled.
    ScreenLogCapture log;
    g.h.route(GUIID::NOTIFICATION, Notice(3, huge, -5, 1, 1));
    EXPECT_EQ(log.count("the text is 100000 bytes: cut to 1024"), 1u);
    // 9000000000 does not fit in 32 bits, yet the time is capped rather than the message refused,
    // unlike the oversized s above.
    g.h.route(GUIID::NOTIFICATION, R"({"o":1,"t":3,"i":"долго","d":9000000000,"s":2,"b":2,"k":"ok"})");
    auto list = g.shown();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_LE(list[0]->text.lock()->displayedText().string().size(), NotificationView::kMaxTextBytes);
    EXPECT_EQ(list[0]->duration, 0);
    EXPECT_EQ(list[1]->duration, NotificationView::kMaxDurationSeconds);
    // One second is enough for the banner whose -5 became 0 to run out, while the capped one stays
    // and sends nothing.
    g.h.advance(1);
    EXPECT_EQ(g.closes(), Strings{Close(1, 1, 1)});
}

TEST(NotificationBanner, AFloodOfNoticesIsBounded)
{
    Banners g;
    for (int k = 0; k < 200; ++k)
        g.h.route(GUIID::NOTIFICATION, Notice(2, "спам", 60, k, 0));
    // No time has passed since the first notice, so none of the 60-second banners has run out and
    // the count shows the limit itself.
    EXPECT_EQ(g.shown().size(), NotificationView::kMaxBanners);
}

TEST(NotificationBanner, ColourTagsColourTheNextPieceOnly)
{
    struct Run {
        std::string text;
        ui::Color colour;
    };
    struct Case {
        std::string text;
        std::vector<Run> runs;
    };
    const ui::Color white = ui::Color::white(), red{1, 0, 0, 1}, green{0, 1, 0, 1};
    // The runs list the pieces between braces, empty ones included. An upper-case code colours the
    // next piece and is not shown; a lower-case one is plain text. In the last case 00FF00
    // directly follows a colour, so it is shown, in red, and still turns AAAAAA green.
    const std::vector<Case> cases = {
        {"{FF0000}Red {00FF00}green", {{"", white}, {"Red ", red}, {"green", green}}},
        {"{ff0000}Red {00FF00}green", {{"", white}, {"ff0000", white}, {"Red ", white}, {"green", green}}},
        {"без скобок", {{"без скобок", white}}},
        {"{00FF00}", {{"", white}}},
        {"Цена: {FF0000}100{FFFFFF} руб.", {{"Цена: ", white}, {"100", red}, {"", white}, {" руб.", white}}},
        {"{FF0000}00FF00{AAAAAA}", {{"", white}, {"00FF00", red}, {"AAAAAA", green}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto font = ui::Font::named("Montserrat-Bold", 11);
        auto out = NotificationView::taggedText(c.text, font);
        std::string joined;
        for (const auto& r : c.runs)
            joined += r.text;
        EXPECT_EQ(out.string(), joined);
        // A byte offset into the UTF-8 text, as attributesAt is asked by byte here. "Цена: " takes
        // 10 bytes, four letters of two bytes and two of one, so the red "100" is looked up at 10.
        size_t at = 0;
        for (const auto& r : c.runs) {
            // An empty run has no byte of its own: its offset belongs to the next run or lies past
            // the end of the string, as with "{00FF00}" alone.
            if (!r.text.empty()) {
                EXPECT_EQ(out.attributesAt(at).foregroundColor, r.colour) << r.text;
            }
            at += r.text.size();
        }
    }
}

TEST(NotificationBanner, StaysInFrontOfAScreenOpenedAfterIt)
{
    Banners g;
    g.h.route(GUIID::NOTIFICATION, Notice(3, "Поверх экранов", 30, 1, 1));
    auto spawn = g.open<SpawnLocationViewController>(GUIID::DIALOG_SPAWN_LOCATION, R"({"o":1,"m":[1]})");
    ASSERT_NE(spawn, nullptr);
    const auto& subviews = g.h.game().view().subviews();
    ASSERT_FALSE(subviews.empty());
    // The last subview is drawn on top, so the banner must have stayed last although the spawn
    // screen was added after it.
    EXPECT_EQ(subviews.back().get(), g.shown().at(0).get());
    // Closing every screen leaves the banner standing.
    GUIManager::shared().closeAllInterfaces();
    g.h.settle();
    EXPECT_EQ(g.shown().size(), 1u);
    g.h.route(GUIID::NOTIFICATION, R"({"c":1})");
    g.h.route(GUIID::NOTIFICATION, R"({"t":4})");
    EXPECT_EQ(g.shown().size(), 1u) << "close and data messages do not touch banners";
}

TEST(NotificationBanner, WhileTheGameViewPresentsAControllerBannersStandInItsView)
{
    Banners g;
    g.h.route(GUIID::NOTIFICATION, Notice(3, "Первый", 60, 1, 1));
    auto presented = std::make_shared<ui::ViewController>();
    // From here on new banners go into the presented controller's view, while the first one stays
    // where it was.
    g.h.game().present(presented, false);
    g.h.settle();
    g.h.route(GUIID::NOTIFICATION, Notice(3, "Второй", 60, 2, 2));
    g.h.advance(0.31);
    auto list = g.shown();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->superview(), &g.h.game().view());
    EXPECT_EQ(list[1]->superview(), &presented->view());
    const double h = list[1]->frame().height();
    // Measured against the presented view rather than with lift(), which takes the game view's
    // bottom edge. The slot is the second one, although this banner is alone in its view.
    const ui::Rect f = g.h.frameInWindow(list[1].get());
    EXPECT_NEAR(g.h.frameInWindow(&presented->view()).maxY() - f.maxY(), 16 + h + 16, 0.5)
        << "its slot counts the banner on the game view";
}

// The server's red on the orange gradient reads: the text carries a dark halo, so dark
// pixels edge the glyphs where the gradient alone is bright.
TEST(NotificationBanner, RedTextOnTheGradientIsEdgedDark)
{
    Banners g(uiharness::WindowPixels{1280, 720});
    g.h.route(GUIID::NOTIFICATION, Notice(2, "{FF3333}1500 руб. 1500 руб. 1500 руб. 1500 руб.", 60, 1, 1));
    g.h.advance(2.5);
    ASSERT_EQ(g.shown().size(), 1u);
    auto label = g.shown()[0]->text.lock();
    ASSERT_NE(label, nullptr);
    EXPECT_GT(label->layer().shadowOpacity(), 0.5);
    EXPECT_EQ(label->layer().shadowColor(), ui::Color::black());
    // The right half of the text, where the gradient is orange: the red glyphs, and dark
    // pixels at their edges.
    const ui::Rect f = g.h.frameInWindow(label.get());
    // One pixel in points, so the loops below sample every pixel once whatever the window's scale.
    const double step = 1 / g.h.window().scale();
    int dark = 0, glyph = 0;
    for (double y = f.minY(); y < f.maxY(); y += step)
        for (double x = f.midX(); x < f.maxX(); x += step) {
            auto p = g.h.pixelAt(x, y);
            // Each comparison adds 0 or 1. A pixel is dark when its three channels sum to under
            // 200; the text's own FF3333 is 255, 51, 51 and passes all three glyph limits.
            dark += p[0] + p[1] + p[2] < 200;
            glyph += p[0] > 230 && p[1] < 70 && p[2] > 35;
        }
    EXPECT_GT(glyph, 50) << "the red text is there";
    EXPECT_GT(dark, glyph / 2) << "edged dark";
}

TEST(NotificationBanner, SnapshotOfStackedBannersReadsWell)
{
    Banners g;
    g.h.game().view().setBackgroundColor(ui::Color::rgb(70, 90, 110));
    g.h.route(GUIID::NOTIFICATION, Notice(0, "Штраф за превышение скорости: {FF3333}1500 руб.", 60, 1, 1));
    g.h.route(GUIID::NOTIFICATION, Notice(1, "Зарплата {33FF33}+12 000 руб.{FFFFFF} зачислена", 60, 2, 1));
    g.h.route(GUIID::NOTIFICATION, Notice(4, "Новое задание: доставьте груз в порт", 60, 3, 1));
    g.h.route(GUIID::NOTIFICATION,
              Notice(2, "Внимание! Сервер будет перезагружен через 10 минут, сохраните свой прогресс!", 60, 4, 1));
    g.h.advance(2.5);
    const auto shot = g.h.snapshot("hud_notifications");
    EXPECT_TRUE(shot.ok) << shot.message;
}

// The longest notice the server may send (1024 bytes and more, cut there) at 800x600: its
// two lines read at 8 points, the rest cut with an ellipsis within the banner and the window.
TEST(NotificationBanner, TheLongestNoticeIsReadableAndCutInsideItsBanner)
{
    std::string text;
    // Grows the text to at least 200 bytes over the limit, so the cut is sure to happen.
    while (text.size() < NotificationView::kMaxTextBytes + 200)
        text += "Внимание! Сервер будет перезагружен через 5 минут, сохраните прогресс. ";
    Banners g(uiharness::WindowPixels{800, 600});
    g.h.route(GUIID::NOTIFICATION, Notice(4, text, 30, 1, 2));
    auto list = g.shown();
    ASSERT_EQ(list.size(), 1u);
    g.h.advance(0.5);
    auto label = list[0]->text.lock();
    ASSERT_NE(label, nullptr);
    readable::ExpectReadableAndCutInside(g.h, *label);
    const ui::Rect banner = g.h.frameInWindow(list[0].get());
    // The rectangle of the drawn glyphs, not of the label; converting to nullptr gives window
    // coordinates, the same as the banner's frame.
    const ui::Rect ink = label->convertRectTo(label->drawnTextRect(), nullptr);
    EXPECT_LE(ink.maxX(), banner.maxX());
    EXPECT_LE(ink.maxY(), banner.maxY());
}

// A notice of 76 characters, longer than one banner line at the banner's own size, reads
// whole in the fit check's windows: all its words on the lines it needs, at a readable
// size, no ellipsis, nothing over it, the text inside its banner and the banner on screen.
TEST(NotificationBanner, ANoticeOfSeventySixCharactersReadsWholeInEveryWindow)
{
    const std::string notice = "Внимание! Сервер будет перезагружен через 10 минут, сохраните свой прогресс!";
    // Counts characters, not bytes, by skipping UTF-8 continuation bytes, whose top two bits are
    // 10. "В" is D0 92: D0 counts and 92 does not.
    ASSERT_EQ(std::count_if(notice.begin(), notice.end(), [](char c) { return (c & 0xC0) != 0x80; }), 76);
    // Inside on all four sides, with half a point allowed for rounding.
    const auto holds = [](const ui::Rect& outer, const ui::Rect& inner) {
        return inner.minX() >= outer.minX() - 0.5 && inner.maxX() <= outer.maxX() + 0.5 &&
               inner.minY() >= outer.minY() - 0.5 && inner.maxY() <= outer.maxY() + 0.5;
    };
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        // One kind for each layout: with the money label, with neither extra, and with the
        // continue button.
        for (const int kind : {0, 2, 4}) {
            SCOPED_TRACE(kind);
            Banners g(px);
            g.h.route(GUIID::NOTIFICATION, Notice(kind, notice, 30, 1, 2));
            auto list = g.shown();
            ASSERT_EQ(list.size(), 1u);
            g.h.advance(0.5);
            auto label = list[0]->text.lock();
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->displayedText().string(), notice) << "no ellipsis";
            EXPECT_TRUE(label->textFitsBounds()) << "cut";
            EXPECT_GE(label->effectiveFontSize(), ui::kMinimumReadableFontSize);
            const ui::Rect banner = g.h.frameInWindow(list[0].get()), window = g.h.window().bounds();
            const ui::Rect ink = label->convertRectTo(label->drawnTextRect(), nullptr);
            EXPECT_TRUE(holds(banner, ink)) << "the text stands in its banner";
            EXPECT_TRUE(holds(window, banner)) << "the banner stands on screen";
            EXPECT_EQ(ui::DescribeFitIssues(ui::CheckFit(g.h.window())), "");
        }
    }
}

// A notice the server writes with emoji (JSON escapes, as a Windows-1251 message carries
// them) reads as its emoji in colour and its words, whole, in every window of the fit
// check, which finds nothing on the screen; the family of four joined by three joiners is
// one picture, not seven boxes.
TEST(NotificationBanner, ANoticeWithEmojiShowsThemInColourInEveryWindow)
{
    const std::string escaped = "\\ud83d\\udd25 Скидки! \\ud83c\\udf89 Для всей семьи "
                                "\\ud83d\\udc68\\u200d\\ud83d\\udc69\\u200d\\ud83d\\udc67\\u200d\\ud83d\\udc66";
    const std::string notice = "\U0001F525 Скидки! \U0001F389 Для всей семьи "
                               "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        Banners g(px);
        g.h.route(GUIID::NOTIFICATION, Notice(1, escaped, 30, 1, 2));
        auto list = g.shown();
        ASSERT_EQ(list.size(), 1u);
        g.h.advance(0.5);
        auto label = list[0]->text.lock();
        ASSERT_NE(label, nullptr);
        emojipixels::ExpectWholeWithColourEmoji(g.h, *label, notice);
        EXPECT_EQ(ui::DescribeFitIssues(ui::CheckFit(g.h.window())), "");
    }
}
