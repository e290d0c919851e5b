// The account card in the whole app in a near-square window (700 x 620 pixels, 568 points
// across, 1.23 pixels a point), headless, joined to a test server on 127.0.0.1 in this
// process: the server's packets open the registration and then the login, and what the
// player sees is checked in the app's own window: the registration's fields and the rules'
// hints readable, the character in its shape, the player's long nickname over the id, cut
// with an ellipsis, the login's recovery link readable.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/account/AuthorizationViewController.h"
#include "app/account/RegistrationViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "tests/support/CoveredBox.h"
#include "tests/support/HeadlessAppWithServer.h"
#include "tests/support/LongestServerTexts.h"

using GUIID = GUIManager::GUIID;

namespace {

using namespace wholeapp;

// 8 points at the screen scale of an 800x600 window: the least a player reads.
constexpr double kLeastPixels = 8 * 800.0 / 568.0;

class AccountCardInANearSquareWindow : public ServerOpensScreens {
protected:
    static void SetUpTestSuite()
    {
        RegisterRegistrationScreen();
        RegisterLoginScreens();
        LaunchWorld("account-window-test", {}, false, 700, 620, longest::kNick);
    }
    static void TearDownTestSuite()
    {
        EndWorld();
        GUIManager::registerScreen("RegistrationViewController", {});
        GUIManager::registerScreen("AuthorizationViewController", {});
        GUIManager::registerScreen("CaptchaViewController", {});
    }
    // A test that stops early leaves the next one no screen of its own.
    void TearDown() override
    {
        if (GUIManager::shared().screen(GUIID::DIALOG_REGISTRATION))
            CloseAccountScreen();
    }
    static ui::Window& AppWindow() { return *gWorld->app->window(); }
    static ui::Rect InWindow(const ui::View& v) { return v.convertRectTo(v.bounds(), nullptr); }
    void CloseAccountScreen()
    {
        ASSERT_TRUE(Send(GUIID::DIALOG_REGISTRATION, R"({"c":1})"));
        ASSERT_TRUE(FramesUntil([] { return Closed(GUIID::DIALOG_REGISTRATION); }));
    }
};

}  // namespace

TEST_F(AccountCardInANearSquareWindow, TheRegistrationReadsAndDrawsTheCharacterInItsShape)
{
    ASSERT_EQ(AppWindow().pixelWidth(), 700);
    auto s = Open<RegistrationViewController>(GUIID::DIALOG_REGISTRATION, R"({"o":1,"r":0})", 0.5);
    ASSERT_NE(s, nullptr) << "the server's packet opens the registration";
    ASSERT_TRUE(Frame());
    const double scale = AppWindow().scale();
    ASSERT_GT(scale, 1.2);
    // Each field's placeholder whole, readable, inside the field's 10-point margins.
    for (const auto& f : {s->mailTextField, s->passwordTextField, s->repeatPassWordtextField}) {
        SCOPED_TRACE(f->name());
        EXPECT_TRUE(f->textFitsBounds());
        EXPECT_GE(f->effectiveFontSize() * scale, kLeastPixels - 0.01);
        const ui::Rect text = f->textRect();
        EXPECT_GE(text.minX(), 10 - 0.01);
        EXPECT_LE(text.maxX(), f->bounds().width() - 10 + 0.01);
    }
    // The player line: the nickname (24 wide letters) cut at its end over the id, both
    // readable, never broken inside the nickname.
    const ui::Label& line = *s->nameLabel;
    EXPECT_GE(line.effectiveFontSize() * scale, kLeastPixels - 0.01);
    const auto lines = line.drawnLines();
    ASSERT_EQ(lines.size(), 2u);
    const std::string ellipsis = "\u2026";
    ASSERT_GT(lines[0].size(), ellipsis.size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - ellipsis.size()), ellipsis);
    EXPECT_EQ(longest::kNick.rfind(lines[0].substr(0, lines[0].size() - ellipsis.size()), 0), 0u);
    EXPECT_EQ(lines[1].front(), '[');
    EXPECT_EQ(lines[1].back(), ']');
    // The rules' hints at one size.
    const double hint = s->firstRuleLabel->effectiveFontSize();
    for (const auto& l : {s->firstRuleLabel, s->secondRuleLabel, s->thirdRuleLabel}) {
        SCOPED_TRACE(l->text());
        EXPECT_NEAR(l->effectiveFontSize(), hint, 0.001);
        EXPECT_TRUE(l->textFitsBounds());
    }
    // The character: what its frame's pixels change by when it is hidden, at half its
    // colour or more, is its figure's box (columns 13 to 51, rows 18 to 128 of its 64 x 128
    // points) in the picture aspect-fitted to the frame.
    const ui::Window& w = AppWindow();
    const auto drawn = [&] {
        EXPECT_TRUE(Frame());
        return std::vector<uint8_t>(w.pixels(), w.pixels() + (size_t)w.pixelWidth() * w.pixelHeight() * 4);
    };
    const std::vector<uint8_t> with = drawn();
    s->humanImageView->setHidden(true);
    const std::vector<uint8_t> without = drawn();
    s->humanImageView->setHidden(false);
    const ui::Rect f = InWindow(*s->humanImageView);
    const double fx = f.x() * scale, fy = f.y() * scale, fw = f.width() * scale, fh = f.height() * scale;
    const double k = std::min(fw / 64, fh / 128);
    const double ox = fx + (fw - 64 * k) / 2, oy = fy + (fh - 128 * k) / 2;
    const int figure[3] = {36, 38, 49};
    const int y1 = std::min((int)std::ceil(fy + fh), w.pixelHeight());
    const auto [left, top, right, bottom] =
        covered::Find(with, without, w.pixelWidth(), w.pixelHeight(), (int)fx, (int)fy, (int)std::ceil(fx + fw), y1, figure);
    EXPECT_NEAR(left, ox + 13 * k, 1.5);
    EXPECT_NEAR(right, ox + 51 * k, 1.5);
    EXPECT_NEAR(top, oy + 18 * k, 1.5);
    EXPECT_NEAR(bottom, std::min(oy + 128 * k, (double)y1), 1.5);
}

TEST_F(AccountCardInANearSquareWindow, TheLoginsRecoveryLinkReadsWhole)
{
    auto s = Open<AuthorizationViewController>(GUIID::DIALOG_REGISTRATION, R"({"o":1,"r":1,"p":1,"lk":[1]})", 0.5);
    ASSERT_NE(s, nullptr) << "the server's packet opens the login";
    ASSERT_TRUE(Frame());
    const ui::Label& title = s->forgetButton->titleLabel();
    ASSERT_FALSE(s->forgetButton->isHidden());
    const ui::AttributedString text = title.displayedText();
    ASSERT_FALSE(text.runs().empty());
    const double own = text.runs()[0].attributes.font ? text.runs()[0].attributes.font->size : title.font().size;
    EXPECT_GE(own * title.effectiveFontSize() / title.font().size * AppWindow().scale(), kLeastPixels - 0.01);
    EXPECT_TRUE(title.textFitsBounds());
    EXPECT_EQ(title.drawnLines(), std::vector<std::string>{"Восстановить пароль"});
}
