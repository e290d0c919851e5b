// The registration screen on the screen harness: the card, the steps the server's
// answers lead through, what the screen posts at each step, and the text-field rules.

#include "app/account/ChooseServerViewController.h"
#include "app/account/CustomCollectionViewCell.h"
#include "app/account/RegistrationViewController.h"
#include "app/shell/GameRender.h"
#include "hud/ModelSnapshots.h"
#include "netgame/LocalPlayerView.h"
#include "platform/ui/Cp1251.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/UserDefaults.h"
#include "src/core/DebugLog.h"
#include "src/core/RenderOptions.h"
#include "src/skel/apple/EventQueue.h"
#include "tests/support/CoveredBox.h"
#include "tests/support/LongestServerTexts.h"
#include "tests/support/ReadableText.h"
#include "tools/screenharness/ScreenHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;

namespace {

std::vector<std::string>* gRegLog = nullptr;
void RegLogSink(const char* text)
{
    if (gRegLog)
        gRegLog->push_back(text);
}

// The game's texture stand-in: "logozk..." names draw a 4 x 2 picture, others nothing.
bool DrawLogo(const ModelSnapshotRequest& request, ModelSnapshotPicture& picture)
{
    if (request.kind != kSnapshotKindTexture || std::strncmp(request.textureName, "logozk", 6) != 0)
        return false;
    picture.width = 4;
    picture.height = 2;
    picture.rgba.assign(4 * 2 * 4, 200);
    return true;
}

launcher::APIServer SavedServer(const std::string& firstname)
{
    return {"10", "1000", "E2310C", "false", "k", "n", firstname, "127.0.0.1", "127.0.0.1", "7777"};
}

class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override { start(844, 390); }
    void TearDown() override
    {
        h_.reset();
        GUIManager::registerScreen("RegistrationViewController", {});
        ModelSnapshots_SetRenderer(nullptr);
        EventQueue_Drain();
        ModelSnapshots_TakePending();
        GameRender::shared().reset();
        LocalPlayerView_Publish(kLocalPlayerIdNone, "");
        RenderOptions::showTouchControls.store(true);
    }
    void start(double w, double h)
    {
        h_.reset();
        RegisterAccountScreens();
        h_ = std::make_unique<uiharness::ScreenHarness>(w, h);
        GameRender::shared().reset();
        EventQueue_Drain();
        ModelSnapshots_TakePending();
    }

    RegistrationViewController* open(const std::string& opening = R"({"o":1,"r":0})")
    {
        h_->route(GUIID::DIALOG_REGISTRATION, opening);
        h_->advance(0.1);
        return h_->screenAs<RegistrationViewController>(GUIID::DIALOG_REGISTRATION);
    }
    // The window resized to each size the fit check tries, laid out, then the check.
    void eachFitWindow(const std::function<void()>& check)
    {
        for (const uiharness::WindowPixels& size : uiharness::UiHarness::fitWindows()) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
            h_->resizeWindow(size);
            h_->advance(0.1);
            check();
        }
    }
    // The screen opened, then the window resized to the size and laid out.
    RegistrationViewController* openIn(const uiharness::WindowPixels& size)
    {
        start(844, 390);
        auto* s = open();
        if (s) {
            h_->resizeWindow(size);
            h_->advance(0.1);
        }
        return s;
    }
    bool answer(int t) { return h_->route(GUIID::DIALOG_REGISTRATION, "{\"t\":" + std::to_string(t) + "}"); }
    // Taps the field, hands the text over as the keyboard or a paste does, ends the edit.
    void enter(ui::TextField& field, const std::string& text, bool end = true)
    {
        ASSERT_TRUE(h_->tap(&field));
        h_->typeText(text);
        if (end)
            field.resignFirstResponder();
        h_->advance(0.5);
    }
    Strings posted() const
    {
        Strings out;
        for (const auto& p : h_->posts()) {
            EXPECT_EQ(p.guiId, 38);
            out.push_back(p.json);
        }
        return out;
    }
    bool shown(const std::shared_ptr<ui::View>& v) const { return v->window() && h_->isVisible(v.get()); }
    // The screen on its invite step, the mail and password accepted.
    RegistrationViewController* toInviteStep(const std::string& password = "secret_1")
    {
        auto* s = open();
        if (!s)
            return nullptr;
        enter(*s->passwordTextField, password);
        enter(*s->repeatPassWordtextField, password);
        h_->tap(s->registerButton.get());
        answer(0);
        h_->advance(0.1);
        return s;
    }
    RegistrationViewController* toGenderStep()
    {
        auto* s = toInviteStep();
        if (!s)
            return nullptr;
        h_->tap(s->skipRegistrationInviteButton.get());
        answer(0);
        h_->advance(0.1);
        h_->clearPosts();
        return s;
    }

    std::unique_ptr<uiharness::ScreenHarness> h_;
};

}  // namespace

// ---- the card ----

TEST_F(RegistrationTest, TheCardShowsThePlayerLineAndAsksForTheSavedServersLogo)
{
    struct Case {
        const char* saved;  // first name of the saved server; null: none saved
        const char* texture;
        bool logo;
    };
    const Case cases[] = {{"Alpha", "logozkalpha", true}, {nullptr, "", false}, {"Юг", "logozkюг", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texture);
        start(844, 390);
        if (c.saved)
            ui::UserDefaults::standard().set("MyServer", account::EncodeSavedServer(SavedServer(c.saved)));
        LocalPlayerView_Publish(13, "Nick_Name");
        ModelSnapshots_SetRenderer(DrawLogo);
        auto* s = open();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->nameLabel->text(), "Nick_Name [13]");
        EXPECT_FALSE(RenderOptions::showTouchControls.load()) << "the card hides the touch controls";
        EventQueue_Drain();
        const auto requests = ModelSnapshots_TakePending();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].kind, kSnapshotKindTexture);
        // The texture name crosses the bridge in Windows-1251.
        EXPECT_EQ(ui::cp1251::toUtf8(requests[0].textureName).value_or("?"), c.texture);
        ASSERT_EQ(GameRender::shared().queue.size(), 1u);
        EXPECT_EQ(GameRender::shared().queue[0].id, TypicalViewController::kLogoRequestId);
        for (const auto& r : requests)
            ModelSnapshots_QueueTexture(r.textureName, r.requestId);
        ModelSnapshots_RenderPending();
        h_->settle();
        EXPECT_EQ(s->logoImageView->image() != nullptr, c.logo);
        h_->route(GUIID::DIALOG_REGISTRATION, R"({"c":1})");
        h_->advance(0.1);
        EXPECT_TRUE(RenderOptions::showTouchControls.load()) << "closing the screen shows them again";
        LocalPlayerView_Publish(kLocalPlayerIdNone, "");
    }
}

TEST_F(RegistrationTest, PhoneAndTabletPlaceTheCardApart)
{
    struct Case {
        double w, h;
        double titleX, humanGap, logoX, logoWidth;
    };
    const Case cases[] = {{844, 390, 30, 60, 30, 0.15 * 844}, {1024, 768, 50, 165, 20, 0.2 * 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        start(c.w, c.h);
        auto* s = open();
        ASSERT_NE(s, nullptr);
        const auto title = h_->frameInWindow(s->bigLabel.get());
        EXPECT_NEAR(title.x(), c.titleX, 0.5);
        EXPECT_NEAR(h_->frameInWindow(s->humanImageView.get()).y() - title.maxY(), c.humanGap, 0.5);
        const auto logo = h_->frameInWindow(s->logoImageView.get());
        EXPECT_NEAR(logo.x(), c.logoX, 0.5);
        EXPECT_NEAR(logo.width(), c.logoWidth, 0.5);
        EXPECT_NEAR(logo.maxY(), c.h - 10, 0.5);
    }
}

TEST_F(RegistrationTest, TheCardWithARussianTitleMatchesItsPicture)
{
    LocalPlayerView_Publish(13, "Nick_Name");
    auto* s = open();
    ASSERT_NE(s, nullptr);
    // Every text fits its label's width at the size drawn, and wrapped texts its height;
    // a one-line text taller than its label spills over it uncut.
    for (const auto& l : {s->bigLabel, s->nameLabel, s->rulesTitleLabel, s->firstRuleLabel, s->secondRuleLabel,
                          s->thirdRuleLabel}) {
        SCOPED_TRACE(l->name());
        ui::Label probe;
        probe.setAttributedText(l->displayedText());
        probe.setFont(l->font().withSize(l->effectiveFontSize()));
        probe.setNumberOfLines(l->numberOfLines());
        const bool oneLine = l->numberOfLines() == 1;
        const ui::Size need = probe.sizeThatFits({oneLine ? 1e6 : l->bounds().width(), 1e6});
        EXPECT_LE(need.width, l->bounds().width() + 0.5);
        if (oneLine)
            EXPECT_FALSE(l->clipsToBounds());
        else
            EXPECT_LE(need.height, l->bounds().height() + 0.5);
    }
    const auto r = h_->snapshot("registration_card");
    EXPECT_TRUE(r.ok) << r.message;
}

// The rules' hints in the near-square window (a scale of 1.23 pixels a point), where the
// second is shrunk: each line is drawn as long as the same words measure at 100 points,
// scaled to the size drawn (within a point), so that no space between two words is lost
// to rounding ("Парольне должен").
TEST_F(RegistrationTest, TheRulesHintsAreDrawnAtTheirWordsTrueLengthInANearSquareWindow)
{
    h_ = std::make_unique<uiharness::ScreenHarness>(uiharness::WindowPixels{700, 620});
    auto* s = open();
    ASSERT_NE(s, nullptr);
    h_->pixelAt(0, 0);  // drawn
    const ui::Window& w = h_->window();
    EXPECT_LT(s->secondRuleLabel->effectiveFontSize(), s->rulesHintSize) << "the case shrinks";
    for (const auto& label : {s->firstRuleLabel, s->secondRuleLabel, s->thirdRuleLabel}) {
        SCOPED_TRACE(label->text());
        const ui::Rect f = h_->frameInWindow(label.get());
        const int x0 = (int)std::floor(f.minX() * w.scale()), x1 = (int)std::ceil(f.maxX() * w.scale());
        const int y0 = (int)std::floor(f.minY() * w.scale()), y1 = (int)std::ceil(f.maxY() * w.scale());
        // White text on the grey panel.
        auto ink = [&](int x, int y) { return w.pixels()[((size_t)y * w.pixelWidth() + x) * 4 + 1] > 128; };
        auto rowInked = [&](int y) {
            for (int x = x0; x < x1; ++x)
                if (ink(x, y))
                    return true;
            return false;
        };
        const double size = label->effectiveFontSize();
        const auto lines = label->drawnLines();
        size_t line = 0;
        for (int y = y0; y < y1; ++y) {
            if (!rowInked(y))
                continue;
            int bottom = y;
            while (bottom + 1 < y1 && rowInked(bottom + 1))
                ++bottom;
            ASSERT_LT(line, lines.size()) << "more lines drawn than laid out";
            std::string words = lines[line++];
            while (!words.empty() && words.back() == ' ')
                words.pop_back();
            SCOPED_TRACE(words);
            int first = x1, last = x0 - 1;
            for (int x = x0; x < x1; ++x)
                for (int yy = y; yy <= bottom; ++yy)
                    if (ink(x, yy)) {
                        first = std::min(first, x);
                        last = std::max(last, x);
                    }
            const double drawn = (last + 1 - first) / w.scale();
            const ui::Rect large = ui::TextInkRect(ui::AttributedString(words), label->font().withSize(100),
                                                   {0, 0, 1e5, 200}, ui::TextAlignment::Left, 1, ui::LineBreakMode::Clip);
            EXPECT_NEAR(drawn, large.width() * size / 100, 1.0);
            y = bottom;
        }
        EXPECT_EQ(line, lines.size());
    }
}

// The longest player line (a 24-letter nick and the highest player id, the one below "no
// player") on the registration card, in every window the fit check lays it out in.
TEST_F(RegistrationTest, TheLongestPlayerLineFitsEveryWindow)
{
    LocalPlayerView_Publish(kLocalPlayerIdNone - 1, longest::kNick.c_str());
    ASSERT_NE(open(), nullptr);
    h_->advance(0.5);
    EXPECT_EQ(h_->fitReport("longest_registration"), "");
}

// In every window: a short player line keeps its frame and one line; a usual one widens past
// its share only as far as it needs at its least size ("Nick_Name [13]" at 800x600; the
// health bar keeps its own); a longer one breaks at its space, never inside the nickname:
// the nickname over the id, each line at most a quarter wider than the share, the nickname
// whole or, where even that does not hold it, cut at its end with an ellipsis; its frame
// grows down from its place by the line, the health bar under it.
TEST_F(RegistrationTest, OnlyAPlayerLineOneLineCannotHoldReadablyBreaksAtItsSpaceAndTheHealthBarFollows)
{
    struct Case {
        int id;
        std::string nick;
        std::set<int> wrapsAt;  // the widths of the fit windows it wraps in
        std::set<int> cutAt;    // and of those where its nickname is cut
    };
    const std::set<int> everywhere = {640, 700, 800, 1280, 1920, 2520};
    const Case cases[] = {{13, "Ivan", {}, {}},
                          {13, "Nick_Name", {640}, {}},
                          {kLocalPlayerIdNone - 1, longest::kNick, everywhere, everywhere}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nick);
        start(844, 390);
        LocalPlayerView_Publish(c.id, c.nick.c_str());
        auto* s = open();
        ASSERT_NE(s, nullptr);
        const std::string whole = c.nick + " [" + std::to_string(c.id) + "]";
        for (const uiharness::WindowPixels& size : uiharness::UiHarness::fitWindows()) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
            h_->resizeWindow(size);
            const bool wraps = c.wrapsAt.count(size.width) > 0;
            const ui::Rect root = h_->frameInWindow(&s->view());
            const ui::Rect line = h_->frameInWindow(s->nameLabel.get());
            const ui::Rect bar = h_->frameInWindow(s->hpImageView.get());
            EXPECT_NEAR(line.y(), h_->frameInWindow(s->bigLabel.get()).maxY() + 30, 0.01);
            EXPECT_NEAR(bar.y(), line.maxY() + 5, 0.01);
            EXPECT_NEAR(bar.width(), 0.1122 * root.width(), 0.01);
            EXPECT_NEAR(bar.midX(), line.midX(), 0.01);
            const double least = s->nameLabel->font().size * s->nameLabel->minimumScaleFactor();
            const auto lines = s->nameLabel->drawnLines();
            double needs = 0;
            for (const auto& l : lines)
                needs = std::max(needs, ui::MeasureText(ui::AttributedString(l), s->nameLabel->font().withSize(least),
                                                        0, 1, ui::LineBreakMode::Clip)
                                            .width);
            if (s->nameLabel->effectiveFontSize() > least + 0.01)
                EXPECT_NEAR(line.width(), bar.width(), 0.01);
            else
                EXPECT_NEAR(line.width(), std::max(bar.width(), needs), 0.01);
            EXPECT_LE(line.width(), 1.25 * bar.width() + 0.01);
            EXPECT_TRUE(s->nameLabel->textFitsBounds());
            EXPECT_GE(s->nameLabel->effectiveFontSize(), ui::kMinimumReadableFontSize);
            if (wraps) {
                ASSERT_EQ(lines.size(), 2u);
                EXPECT_EQ(lines[1], "[" + std::to_string(c.id) + "]");
                if (c.cutAt.count(size.width)) {
                    const std::string ellipsis = "\u2026";
                    ASSERT_GT(lines[0].size(), ellipsis.size() + 2);
                    EXPECT_EQ(lines[0].substr(lines[0].size() - ellipsis.size()), ellipsis);
                    EXPECT_EQ(c.nick.rfind(lines[0].substr(0, lines[0].size() - ellipsis.size()), 0), 0u)
                        << "the nickname's start";
                } else {
                    EXPECT_EQ(lines[0], c.nick);
                }
                EXPECT_GT(line.height(), 0.0325 * root.height() + 1);
            } else {
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_EQ(lines[0], whole);
                EXPECT_EQ(s->nameLabel->numberOfLines(), 1);
                EXPECT_NEAR(line.height(), 0.0325 * root.height(), 0.01);
            }
        }
    }
}

// The longest player line broken on the card: in every window the fit check lays it out
// in, its font is at least as many pixels as the least readable size makes in an 800x600
// window (in the 640x360 one 8 points are about 7 pixels, the capitals 5 high); its two
// lines stand inside the window, the health bar under its text.
TEST_F(RegistrationTest, ABrokenLongNickKeepsAReadablePixelSizeInEveryWindow)
{
    start(844, 390);
    LocalPlayerView_Publish(kLocalPlayerIdNone - 1, longest::kNick.c_str());
    auto* s = open();
    ASSERT_NE(s, nullptr);
    for (const uiharness::WindowPixels& size : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        h_->resizeWindow(size);
        h_->advance(0.1);
        const ui::Label& line = *s->nameLabel;
        EXPECT_GE(line.effectiveFontSize() * h_->window().scale(), readable::kLeastPixels - 0.01);
        EXPECT_TRUE(line.textFitsBounds());
        EXPECT_EQ(line.drawnLines().size(), 2u);
        const ui::Rect ink = line.convertRectTo(line.drawnTextRect(), nullptr);
        EXPECT_GE(ink.minY(), 0);
        EXPECT_LE(ink.maxY(), h_->window().bounds().maxY());
        EXPECT_LE(ink.maxY(), h_->frameInWindow(s->hpImageView.get()).minY());
    }
}

// The registration button's text keeps an inner margin on both sides in every window the
// fit check lays the card out in (at 700x620 it ran edge to edge).
TEST_F(RegistrationTest, TheRegisterButtonsTextKeepsItsInnerMarginInEveryWindow)
{
    start(844, 390);
    auto* s = open();
    ASSERT_NE(s, nullptr);
    eachFitWindow([&] {
        ASSERT_TRUE(shown(s->registerButton));
        readable::ExpectWholeWithInnerMargin(*h_, s->registerButton->titleLabel(), *s->registerButton);
    });
}

// The fields' placeholders in every window the fit check lays the steps out in: each reads
// whole at the least readable size or more (its own size where that is smaller), and none
// of it is drawn in the field's inner margin of 10 points on either side (at 800x600 the
// e-mail's ran edge to edge; at 700x620 it shrank to about 10 pixels).
TEST_F(RegistrationTest, TheFieldsPlaceholdersReadWholeInsideTheirMarginsInEveryWindow)
{
    for (const uiharness::WindowPixels& size : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        auto* s = openIn(size);
        ASSERT_NE(s, nullptr);
        const double scale = h_->window().scale();
        const auto check = [&](const ui::TextField& f) {
            SCOPED_TRACE(f.name());
            ASSERT_TRUE(h_->isVisible(&f));
            EXPECT_TRUE(f.textFitsBounds());
            EXPECT_GE(f.effectiveFontSize() * scale, std::min(readable::kLeastPixels, f.shownFontSize() * scale) - 0.01);
            // The placeholder's grey on the field's: the pixels of its middle band, column by column.
            const ui::Rect r = h_->frameInWindow(&f);
            double first = 1e9, last = -1e9;
            const uiharness::Picture picture = h_->picture();
            for (double x = r.minX() + 0.5 / scale; x < r.maxX(); x += 1 / scale)
                for (double y = r.midY() - 4; y <= r.midY() + 4; y += 1 / scale)
                    if (picture.at(x, y)[1] > 100) {
                        first = std::min(first, x);
                        last = std::max(last, x);
                    }
            ASSERT_LT(first, last) << "the placeholder is drawn";
            EXPECT_GE(first - r.minX(), 10 - 1 / scale) << "left margin";
            EXPECT_GE(r.maxX() - last, 10 - 1 / scale) << "right margin";
        };
        for (const auto& f : {s->mailTextField, s->passwordTextField, s->repeatPassWordtextField})
            check(*f);
        enter(*s->passwordTextField, "secret_1");
        enter(*s->repeatPassWordtextField, "secret_1");
        h_->tap(s->registerButton.get());
        answer(0);
        h_->advance(0.1);
        ASSERT_EQ(s->layer, 3);
        check(*s->nickInviteTextField);
    }
}

// The password rules' three hints in every window the fit check tries: one size for all
// three (at 800x600 the second shrank alone), each whole in its frame, at the least
// readable size or more (their own size where that is smaller).
TEST_F(RegistrationTest, TheRulesHintsShareOneReadableSizeInEveryWindow)
{
    start(844, 390);
    auto* s = open();
    ASSERT_NE(s, nullptr);
    eachFitWindow([&] {
        const double scale = h_->window().scale();
        const double first = s->firstRuleLabel->effectiveFontSize();
        for (const auto& l : {s->firstRuleLabel, s->secondRuleLabel, s->thirdRuleLabel}) {
            SCOPED_TRACE(l->text());
            EXPECT_NEAR(l->effectiveFontSize(), first, 0.001) << "one size";
            EXPECT_GE(l->effectiveFontSize() * scale, std::min(readable::kLeastPixels, 10 * scale) - 0.01);
            EXPECT_TRUE(l->textFitsBounds());
            std::string read;
            for (const auto& line : l->drawnLines())
                read += line;
            EXPECT_EQ(read, l->text());
        }
    });
}

// The character picture (64 x 128 points, its figure's box columns 13 to 51 and rows 18
// to 128) in every window the fit check tries: drawn in its own shape, as large as its
// frame holds and centred in it (it was stretched 1.4 to 2.2 times as wide), and smooth:
// where a point of it is three pixels or more, the shoulder's slanted side (rows 44 to
// 64) runs straight, within a quarter of a point of a line through it, where a picture
// of too few pixels shows steps of a whole point. The figure is what the frame's pixels
// change by when it is hidden (a pixel counts at half its colour or more).
TEST_F(RegistrationTest, TheCharacterIsDrawnInItsShapeAndSmoothInEveryWindow)
{
    for (const uiharness::WindowPixels& size : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        auto* s = openIn(size);
        ASSERT_NE(s, nullptr);
        const ui::Window& w = h_->window();
        const auto drawn = [&] {
            h_->pixelAt(0, 0);
            return std::vector<uint8_t>(w.pixels(), w.pixels() + (size_t)w.pixelWidth() * w.pixelHeight() * 4);
        };
        const std::vector<uint8_t> with = drawn();
        s->humanImageView->setHidden(true);
        const std::vector<uint8_t> without = drawn();
        s->humanImageView->setHidden(false);
        // The figure's own colour, about.
        const int figure[3] = {36, 38, 49};
        const auto cover = [&](int x, int y) { return covered::Share(with, without, w.pixelWidth(), x, y, figure); };
        const double scale = w.scale();
        const ui::Rect f = h_->frameInWindow(s->humanImageView.get());
        const double fx = f.x() * scale, fy = f.y() * scale, fw = f.width() * scale, fh = f.height() * scale;
        const double k = std::min(fw / 64, fh / 128);  // pixels a point of the picture
        const double ox = fx + (fw - 64 * k) / 2, oy = fy + (fh - 128 * k) / 2;
        const int y1 = std::min((int)std::ceil(fy + fh), w.pixelHeight());
        const auto [left, top, right, bottom] = covered::Find(with, without, w.pixelWidth(), w.pixelHeight(), (int)fx,
                                                              (int)fy, (int)std::ceil(fx + fw), y1, figure);
        EXPECT_NEAR(left, ox + 13 * k, 1.5);
        EXPECT_NEAR(right, ox + 51 * k, 1.5);
        EXPECT_NEAR(top, oy + 18 * k, 1.5);
        EXPECT_NEAR(bottom, std::min(oy + 128 * k, (double)y1), 1.5);
        if (k < 3)
            continue;
        // The left shoulder's edge on each row: where the cover passes a half.
        std::vector<double> ys, xs;
        for (int y = (int)(oy + 44 * k); y <= (int)(oy + 64 * k); ++y)
            for (int x = (int)(ox + 11 * k); x < (int)(ox + 22 * k); ++x)
                if (cover(x, y) >= 0.5) {
                    const double a = cover(x - 1, y), b = cover(x, y);
                    xs.push_back(x + 0.5 - (b - 0.5) / std::max(b - a, 1e-6));
                    ys.push_back(y + 0.5);
                    break;
                }
        ASSERT_GT(xs.size(), 10u);
        const double n = (double)xs.size();
        double my = 0, mx = 0, syy = 0, syx = 0;
        for (size_t i = 0; i < xs.size(); ++i)
            my += ys[i] / n, mx += xs[i] / n;
        for (size_t i = 0; i < xs.size(); ++i)
            syy += (ys[i] - my) * (ys[i] - my), syx += (ys[i] - my) * (xs[i] - mx);
        double worst = 0;
        for (size_t i = 0; i < xs.size(); ++i)
            worst = std::max(worst, std::abs(xs[i] - (mx + syx / syy * (ys[i] - my))));
        EXPECT_LE(worst, 0.25 * k) << "the shoulder's side steps";
    }
}

// ---- the steps ----

TEST_F(RegistrationTest, OnlyAnOpeningWithoutRequestingTheLoginMakesTheRegistration)
{
    for (const char* opening : {R"({"o":1,"r":0})", R"({"o":1,"r":2})", R"({"o":1,"r":-1})"}) {
        SCOPED_TRACE(opening);
        start(844, 390);
        auto* s = open(opening);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->layer, 1);
        EXPECT_TRUE(shown(s->passwordTextField) && shown(s->mailTextField) && shown(s->registerButton));
        EXPECT_FALSE(shown(s->backEnterPasswordButton)) << "the back button stays hidden";
        EXPECT_FALSE(s->createButton->window()) << "the method choice is never seen";
        EXPECT_FALSE(s->registerButton->isEnabled());
    }
    start(844, 390);
    EXPECT_EQ(open(R"({"o":1,"r":1})"), nullptr) << "r 1 asks for the login screen";
}

TEST_F(RegistrationTest, EachAcceptedStepLeadsToTheNextAndTheChosenSkinCloses)
{
    std::vector<std::string> log;
    gRegLog = &log;
    DebugLog_SetSink(RegLogSink);
    auto* s = open();
    ASSERT_NE(s, nullptr);
    enter(*s->mailTextField, "player@mail.ru");
    enter(*s->passwordTextField, "Secret_77");
    enter(*s->repeatPassWordtextField, "Secret_77");
    ASSERT_TRUE(s->registerButton->isEnabled());
    ASSERT_TRUE(h_->tap(s->registerButton.get()));
    EXPECT_EQ(posted(), (Strings{R"({"s":"player@mail.ru","p":"Secret_77","t":1})"}));
    EXPECT_FALSE(s->passwordTextField->window()) << "the step leaves at the tap";
    EXPECT_EQ(s->layer, 1);

    answer(3);
    EXPECT_EQ(s->layer, 1) << "a refusal changes nothing";
    EXPECT_EQ(h_->posts().size(), 1u);

    h_->clearPosts();
    answer(0);
    h_->advance(0.1);
    EXPECT_EQ(posted(), (Strings{R"({"t":2,"s":"","r":0})"}));
    EXPECT_EQ(s->layer, 3);
    EXPECT_EQ(s->bigLabel->text(), "ТЕБЯ ПРИГЛАСИЛ ДРУГ?");
    EXPECT_TRUE(shown(s->nickInviteTextField) && shown(s->skipRegistrationInviteButton));
    EXPECT_FALSE(s->continueInviteButton->isEnabled());

    h_->clearPosts();
    enter(*s->nickInviteTextField, "Friend_Name", false);
    ASSERT_TRUE(h_->tap(s->skipRegistrationInviteButton.get())) << "skip still works while typing";
    EXPECT_EQ(posted(), (Strings{R"({"s":"Friend_Name","t":4})"}));
    EXPECT_EQ(s->layer, 3) << "the step waits for the answer";

    h_->clearPosts();
    answer(0);
    h_->advance(0.1);
    EXPECT_EQ(s->layer, 4);
    EXPECT_FALSE(s->mainImageView->window()) << "the card is gone";
    EXPECT_FALSE(s->bigLabel->window());
    EXPECT_TRUE(shown(s->maleButton) && shown(s->femaleButton) && shown(s->continueSelectMaleButton));
    EXPECT_TRUE(s->continueSelectMaleButton->isEnabled());
    ASSERT_EQ(s->mainSelectMaleImageView->layer().sublayers().size(), 1u) << "the gender backdrop";

    ASSERT_TRUE(h_->tap(s->maleButton.get()));
    EXPECT_EQ(s->male, 0);
    EXPECT_EQ(s->maleButton->layer().borderColor(), ui::Color::rgb(226, 49, 12));
    ASSERT_TRUE(h_->tap(s->continueSelectMaleButton.get()));
    h_->advance(0.1);
    EXPECT_EQ(posted(), (Strings{R"({"r":0,"t":3})", R"({"t":-1,"i":78})"}));
    EXPECT_EQ(s->layer, 5) << "the character step comes before any answer";
    EXPECT_TRUE(shown(s->startOriginalButton) && shown(s->nextButton) && shown(s->previousButton));
    EXPECT_FALSE(shown(s->startButton));
    EXPECT_FALSE(s->maleButton->window());

    answer(0);
    EXPECT_EQ(s->layer, 5) << "the server's late answer changes nothing";

    h_->clearPosts();
    ASSERT_TRUE(h_->tap(s->nextButton.get()));
    ASSERT_TRUE(h_->tap(s->startOriginalButton.get()));
    EXPECT_EQ(posted(), (Strings{R"({"t":-1,"i":79})", R"({"r":79,"t":5})"}));
    h_->advance(0.1);
    EXPECT_EQ(h_->screen(GUIID::DIALOG_REGISTRATION), nullptr) << "the start closes the screen";
    EXPECT_TRUE(RenderOptions::showTouchControls.load());

    DebugLog_SetSink(nullptr);
    gRegLog = nullptr;
    for (const auto& line : log)
        EXPECT_EQ(line.find("Secret_77"), std::string::npos) << "a password reached the log: " << line;
}

TEST_F(RegistrationTest, TheArrowsWalkTheChosenGendersSkinsRoundInBothDirections)
{
    struct Case {
        bool tapMale;
        int reported;
        Strings taps;  // "next" or "previous"
        std::vector<int> previews;  // the first one follows the continue tap
    };
    const Case cases[] = {
        {true, 0, Strings(9, "next"), {78, 79, 134, 136, 230, 158, 159, 71, 161, 78}},
        {true, 0, {"previous"}, {78, 161}},
        {false, 1, {"previous", "next", "next"}, {77, 218, 77, 135}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        start(844, 390);
        auto* s = toGenderStep();
        ASSERT_NE(s, nullptr);
        if (c.tapMale) {
            ASSERT_TRUE(h_->tap(s->maleButton.get()));
        }
        ASSERT_TRUE(h_->tap(s->continueSelectMaleButton.get()));
        h_->advance(0.1);
        for (const auto& t : c.taps)
            ASSERT_TRUE(h_->tap(t == "next" ? s->nextButton.get() : s->previousButton.get()));
        Strings expected{"{\"r\":" + std::to_string(c.reported) + ",\"t\":3}"};
        for (int skin : c.previews)
            expected.push_back("{\"t\":-1,\"i\":" + std::to_string(skin) + "}");
        EXPECT_EQ(posted(), expected);
    }
}

TEST_F(RegistrationTest, TheServersAcceptanceOfTheGenderAlsoOpensTheCharacterStep)
{
    auto* s = toGenderStep();
    ASSERT_NE(s, nullptr);
    answer(1);
    EXPECT_EQ(s->layer, 4);
    answer(0);
    h_->advance(0.1);
    EXPECT_EQ(s->layer, 5);
    EXPECT_TRUE(shown(s->startOriginalButton));
    for (const auto& l : s->view().layer().sublayers())
        EXPECT_NE(l->delegateView(), nullptr) << "no loose layer stays on the view";
    EXPECT_EQ(s->view().subviews().size(), 7u) << "the character step's elements alone";
    EXPECT_TRUE(posted().empty());
}

// What the login screen does with a registration screen of its own for an account
// without a character: the screen opens on the gender step and its second start button
// is the one shown.
TEST_F(RegistrationTest, AScreenHandedOverAtTheInviteStepOpensOnTheGenderStep)
{
    auto s = std::make_shared<RegistrationViewController>(R"({"t":3})");
    s->layer = 3;
    s->startOriginalButton->setHidden(true);
    s->startButton->setHidden(false);
    s->receiveJSON(R"({"t":0})");
    EXPECT_EQ(s->layer, 4);
    h_->show(s);
    h_->advance(0.1);
    EXPECT_TRUE(shown(s->maleButton) && shown(s->continueSelectMaleButton));
    EXPECT_EQ(h_->posts().size(), 0u);
    ASSERT_TRUE(h_->tap(s->continueSelectMaleButton.get()));
    h_->advance(0.1);
    EXPECT_EQ(s->layer, 5);
    EXPECT_TRUE(shown(s->startButton));
    EXPECT_FALSE(shown(s->startOriginalButton));
    EXPECT_FALSE(s->passwordTextField->window()) << "the e-mail step loaded with the view stays away";
    EXPECT_FALSE(s->rulesView->window());
    EXPECT_EQ(posted(), (Strings{R"({"r":1,"t":3})", R"({"t":-1,"i":77})"}));
}

TEST_F(RegistrationTest, ABadAnswerIsRefusedWithOneLogLine)
{
    auto* s = open();
    ASSERT_NE(s, nullptr);
    enter(*s->passwordTextField, "secret_1");
    enter(*s->repeatPassWordtextField, "secret_1");
    ASSERT_TRUE(h_->tap(s->registerButton.get()));
    h_->clearPosts();
    for (const char* bad : {R"({"t":"0"})", R"({"x":0})", R"([0])", R"({"t":0.5})"}) {
        SCOPED_TRACE(bad);
        h_->route(GUIID::DIALOG_REGISTRATION, bad);
        EXPECT_EQ(s->layer, 1);
        EXPECT_TRUE(posted().empty());
    }
}

// ---- the input rules ----

TEST_F(RegistrationTest, FieldsRefuseDollarsEurosAndTextOutsideTheCodePage)
{
    struct Case {
        const char* text;
        bool taken;
    };
    const Case cases[] = {
        {"abc", true},          {"a$b", false},         {"€", false},
        {"Привет", true},       {"😀", false},          {"中文", false},
        {"pasted text ok", true}, {"ok€ok", false},     {"Ёлка_1", true},
    };
    auto* s = toInviteStep();
    ASSERT_NE(s, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        s->nickInviteTextField->setText("x");
        enter(*s->nickInviteTextField, c.text, false);
        EXPECT_EQ(s->nickInviteTextField->text(), c.taken ? std::string("x") + c.text : "x");
        s->nickInviteTextField->resignFirstResponder();
    }
    // The same rule on the mail and password fields, asked as the fields ask.
    for (ui::TextField* f : {s->mailTextField.get(), s->passwordTextField.get(), s->repeatPassWordtextField.get()})
        for (const auto& c : cases)
            EXPECT_EQ(s->shouldChangeCharacters(*f, 0, 0, c.text), c.taken) << c.text;
    EXPECT_TRUE(s->shouldChangeCharacters(*s->passwordTextField, 0, 1, "")) << "deleting is always allowed";
}

TEST_F(RegistrationTest, TheRegisterButtonFollowsTheMailAndPasswordRulesWhenAnEditEnds)
{
    struct Case {
        const char* mail;
        const char* password;
        const char* repeat;
        bool enabled;
    };
    const Case cases[] = {
        {"", "abcdef", "abcdef", true},
        {"", "abcde", "abcde", false},
        {"", "abcdefghijklmnop", "abcdefghijklmnop", true},
        {"", "abcdefghijklmnopq", "abcdefghijklmnopq", false},
        {"", "Secret_1", "secret_1", false},
        {"", "пароль12", "пароль12", false},
        {"", "pass word", "pass word", false},
        {"", "pass-word", "pass-word", false},
        {"a@b.ru", "abcdef", "abcdef", true},
        {"a.b+c%d_e-f@mail.co.uk", "abcdef", "abcdef", true},
        {"a@b.r", "abcdef", "abcdef", false},
        {"a@bru", "abcdef", "abcdef", false},
        {"@b.ru", "abcdef", "abcdef", false},
        {"a@@b.ru", "abcdef", "abcdef", false},
        {"a@b.ru ", "abcdef", "abcdef", false},
        {"a@.ru", "abcdef", "abcdef", false},
        {"a@b-c.d.ru", "abcdef", "abcdef", true},
        {"a@b.r1", "abcdef", "abcdef", false},
        {"почта@b.ru", "abcdef", "abcdef", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mail) + " / " + c.password + " / " + c.repeat);
        start(844, 390);
        auto* s = open();
        ASSERT_NE(s, nullptr);
        if (*c.mail)
            enter(*s->mailTextField, c.mail);
        enter(*s->passwordTextField, c.password);
        enter(*s->repeatPassWordtextField, c.repeat);
        EXPECT_EQ(s->registerButton->isEnabled(), c.enabled);
    }
}

TEST_F(RegistrationTest, TheRegisterButtonChangesOnlyWhenAnEditEnds)
{
    auto* s = open();
    ASSERT_NE(s, nullptr);
    enter(*s->passwordTextField, "abcdef");
    enter(*s->repeatPassWordtextField, "abcdef");
    ASSERT_TRUE(s->registerButton->isEnabled());
    enter(*s->repeatPassWordtextField, "g", false);
    EXPECT_TRUE(s->registerButton->isEnabled()) << "typing does not change it";
    s->repeatPassWordtextField->resignFirstResponder();
    EXPECT_FALSE(s->registerButton->isEnabled());
}

TEST_F(RegistrationTest, TheInviteButtonsFollowTheNickname)
{
    auto* s = toInviteStep();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(h_->tap(s->nickInviteTextField.get()));
    h_->typeText("N");
    EXPECT_TRUE(s->continueInviteButton->isEnabled()) << "typing enables continue at once";
    h_->deleteBackward();
    EXPECT_FALSE(s->continueInviteButton->isEnabled());
    s->nickInviteTextField->resignFirstResponder();
    EXPECT_TRUE(s->skipRegistrationInviteButton->isEnabled());
    EXPECT_FALSE(s->continueInviteButton->isEnabled());
    enter(*s->nickInviteTextField, "Nick_Name");
    EXPECT_FALSE(s->skipRegistrationInviteButton->isEnabled());
    EXPECT_TRUE(s->continueInviteButton->isEnabled());
}

TEST_F(RegistrationTest, EditingTheRepeatLiftsTheFieldsAndEndingBringsThemBack)
{
    struct Case {
        double w, h, resting, lifted;
    };
    for (const Case& c : {Case{844, 390, -10, -100}, Case{1024, 768, 0, -200}}) {
        SCOPED_TRACE(c.w);
        start(c.w, c.h);
        auto* s = open();
        ASSERT_NE(s, nullptr);
        const double centre = c.h / 2;
        EXPECT_NEAR(h_->frameInWindow(s->passwordTextField.get()).midY(), centre + c.resting, 0.5);
        ASSERT_TRUE(h_->tap(s->mailTextField.get()));
        h_->advance(0.4);
        EXPECT_EQ(s->mailTextField->layer().borderWidth(), 1.4);
        EXPECT_NEAR(h_->frameInWindow(s->passwordTextField.get()).midY(), centre + c.resting, 0.5);
        ASSERT_TRUE(h_->tap(s->repeatPassWordtextField.get()));
        EXPECT_EQ(s->mailTextField->layer().borderWidth(), 0);
        h_->advance(0.4);
        EXPECT_NEAR(h_->frameInWindow(s->passwordTextField.get()).midY(), centre + c.lifted, 0.5);
        EXPECT_NEAR(h_->frameInWindow(s->registerButton.get()).y(),
                    h_->frameInWindow(s->repeatPassWordtextField.get()).maxY() + 20, 0.5);
        s->repeatPassWordtextField->resignFirstResponder();
        h_->advance(0.4);
        EXPECT_NEAR(h_->frameInWindow(s->passwordTextField.get()).midY(), centre + c.resting, 0.5);
        // Laid out again, the step keeps one centring constraint: the lift still moves it.
        s->setupEnterPasswordUI();
        ASSERT_TRUE(h_->tap(s->repeatPassWordtextField.get()));
        h_->advance(0.4);
        EXPECT_NEAR(h_->frameInWindow(s->passwordTextField.get()).midY(), centre + c.lifted, 0.5);
    }
}

// ---- device classes ----

namespace {
double FirstRunSize(const ui::Label& l)
{
    const auto& text = l.attributedText();
    return text && !text->runs().empty() && text->runs()[0].attributes.font ? text->runs()[0].attributes.font->size : 0;
}
}  // namespace

TEST_F(RegistrationTest, NarrowScreensWinOverTabletFontsAndTabletsMoveTheCaptions)
{
    struct Case {
        const char* device;
        double w, h;
        double choice, rules, registerTitle, reward, gender, genderContinue, hint;
        bool captionsFromTop;
    };
    const Case cases[] = {
        {"wide phone", 1000, 400, 12, 12, 13, 12, 16, 15, 10, false},
        {"narrow phone", 844, 390, 10, 10, 15, 10, 12, 13, 10, false},
        {"tablet", 1024, 768, 17, 15, 13, 17, 16, 15, 17, true},
        {"narrow tablet", 800, 768, 10, 10, 15, 10, 12, 13, 17, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        start(c.w, c.h);
        // The window's own rule makes no narrow tablet (a split screen on the phone does).
        if (std::string(c.device) == "narrow tablet")
            h_->window().overrideTraits(ui::TraitCollection{ui::SizeClass::Compact, ui::SizeClass::Regular, 1});
        auto* s = toInviteStep();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->regLeftLabel->font().size, c.choice);
        EXPECT_EQ(s->rulesHintSize, c.rules);
        EXPECT_LE(s->secondRuleLabel->font().size, c.rules);
        EXPECT_EQ(s->registerButton->titleLabel().font().size, c.registerTitle);
        EXPECT_EQ(FirstRunSize(*s->textRegistrationInviteLabel), c.reward);
        h_->tap(s->skipRegistrationInviteButton.get());
        answer(0);
        h_->advance(0.1);
        ASSERT_EQ(s->layer, 4);
        EXPECT_EQ(s->maleLabel->font().size, c.gender);
        EXPECT_EQ(s->continueSelectMaleButton->titleLabel().font().size, c.genderContinue);
        const auto card = h_->frameInWindow(s->femaleButton.get());
        const auto caption = h_->frameInWindow(s->femaleLabel.get());
        if (c.captionsFromTop)
            EXPECT_NEAR(caption.y() - card.y(), 30, 0.5);
        else
            EXPECT_NEAR(card.maxY() - caption.maxY(), 163, 0.5);
        h_->tap(s->continueSelectMaleButton.get());
        h_->advance(0.1);
        ASSERT_EQ(s->layer, 5);
        EXPECT_EQ(FirstRunSize(*s->textAlertLabel), c.hint);
    }
}
