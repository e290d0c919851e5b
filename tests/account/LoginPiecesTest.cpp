// The login screen's messages and its auto-login help pop-up, alone.

#include "app/account/AuthorizationMessages.h"
#include "app/account/AutoJoinHelp.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layout.h"
#include "platform/ui/VisualEffectView.h"
#include "tools/uiharness/UiHarness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Checks the login messages as plain encode and decode calls, then the auto-login pop-up inside a
// small host view controller. The message tests need no window: they compare encoded JSON and
// decoded fields with tables of cases. For the pop-up, the host lays a blur over its view, makes
// itself the pop-up's delegate and adds the pop-up on top. Closing must remove both, and the
// layout must keep its proportions at several sizes.
TEST(LoginMessagesTest, TheScreenSendsExactlyItsKeys)
{
    struct Case {
        std::string encoded;
        nlohmann::json expected;
    };
    // The quote and the Cyrillic letters check escaping and UTF-8. Results are compared after
    // parsing, so key order does not matter.
    const Case cases[] = {
        {AuthResponseTryLogin{6, "pa\"ss Жж", 1}.encode(), {{"t", 6}, {"s", "pa\"ss Жж"}, {"r", 1}}},
        {ForgetPasswordResponse{7, 0}.encode(), {{"t", 7}, {"r", 0}}},
        {ForgetPasswordResponse{7, 1}.encode(), {{"t", 7}, {"r", 1}}},
        {CodePacket{8, "0123", 1}.encode(), {{"t", 8}, {"r", "0123"}, {"tt", 1}}},
        {CodePacket{8, "new_pass", 4}.encode(), {{"t", 8}, {"r", "new_pass"}, {"tt", 4}}},
        {IncomingPacket{0}.encode(), {{"t", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(nlohmann::json::parse(c.encoded), c.expected);
    }
}

TEST(LoginMessagesTest, IncomingMessagesDecodeOnlyWithTheirKeysAsIntegers)
{
    struct Case {
        const char* json;
        std::optional<int64_t> t;
        std::optional<int64_t> m;  // as ForgetPasswordIncoming
    };
    // Both decoders read the same text. {"t":4} passes as a plain packet but fails as the recovery
    // message, which also needs "m"; an "m" of 9 still decodes, so range is not the decoder's
    // concern.
    const Case cases[] = {
        {R"({"t":0})", 0, std::nullopt},
        {R"({"t":4,"m":2})", 4, 2},
        {R"({"t":4,"m":9})", 4, 9},
        {R"({"t":4})", 4, std::nullopt},
        {R"({"t":"1"})", std::nullopt, std::nullopt},
        {R"({"t":1.5})", std::nullopt, std::nullopt},
        {R"({"x":1})", std::nullopt, std::nullopt},
        {R"([1])", std::nullopt, std::nullopt},
        {R"({"t":4,"m":"0"})", 4, std::nullopt},
        {"not json", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto packet = IncomingPacket::decode(c.json);
        // Turning a failed decode into nullopt lets one comparison cover both a missing message
        // and a wrong value.
        EXPECT_EQ(packet ? std::optional<int64_t>(packet->t) : std::nullopt, c.t);
        const auto forget = ForgetPasswordIncoming::decode(c.json);
        EXPECT_EQ(forget ? std::optional<int64_t>(forget->m) : std::nullopt, c.m);
    }
    // The extra keys "o" and "r" do not stop the decode.
    const auto opening = MailIsConnectedResposne::decode(R"({"o":1,"r":1,"p":3,"lk":[1,2]})");
    ASSERT_TRUE(opening);
    EXPECT_EQ(opening->p, 3);
    EXPECT_EQ(opening->lk, (std::vector<int64_t>{1, 2}));
    // Both "p" and "lk" are required, "p" as an integer and "lk" as a list of integers; one wrong
    // element spoils the whole message.
    for (const char* bad : {R"({"p":1})", R"({"lk":[]})", R"({"p":"1","lk":[]})", R"({"p":1,"lk":["a"]})"})
        EXPECT_FALSE(MailIsConnectedResposne::decode(bad)) << bad;
}

TEST(LoginMessagesTest, RecoveryTextsByChannel)
{
    EXPECT_NE(RecoveryCodeText(0)->find("на ваш e-mail. Проверьте указанное место"), std::string::npos);
    EXPECT_NE(RecoveryCodeText(1)->find("в Ваш Telegram."), std::string::npos);
    EXPECT_NE(RecoveryCodeText(2)->find("вам в VK."), std::string::npos);
    // Only channels 0 to 2 have a text; numbers on either side give an empty optional.
    for (int64_t m : {-1, 3, 100})
        EXPECT_FALSE(RecoveryCodeText(m));
    EXPECT_NE(std::string(kRecoveryCodeFirstText).find("Проверьте почту и введите код в поле справа."), std::string::npos);
}

// ---- the help pop-up ----

class PopUpHost : public ui::ViewController, public AutoJoinDelegate {
public:
    // The host keeps this reference, so the pop-up survives being taken out of the view and can be
    // shown again.
    std::shared_ptr<AutoJoinHelp> helpAutoJoin = std::make_shared<AutoJoinHelp>();
    AutoJoinHelp* autoJoinHelpShown() override { return helpAutoJoin.get(); }
    ui::View* autoJoinHostView() override { return &view(); }
    void show(double widthShare, double heightShare)
    {
        auto blur = ui::make<ui::VisualEffectView>(ui::BlurStyle::Dark);
        blur->setFrame(view().bounds());
        view().addSubview(blur);
        // shared_from_this needs a host already owned by a shared_ptr, which is why the tests
        // create it with make_shared. The cast then crosses from the view controller to its
        // delegate interface.
        helpAutoJoin->delegate = std::dynamic_pointer_cast<AutoJoinDelegate>(shared_from_this());
        view().addSubview(helpAutoJoin);
        // Activated only after the pop-up is in the host's view, since the constraints tie the two
        // together. Width and height are shares of that view: 0.3 of 844 points is 253.2.
        ui::LayoutConstraint::activate({
            helpAutoJoin->centerXAnchor().equalTo(view().centerXAnchor()),
            helpAutoJoin->centerYAnchor().equalTo(view().centerYAnchor()),
            helpAutoJoin->heightAnchor().equalTo(view().heightAnchor(), heightShare, 0),
            helpAutoJoin->widthAnchor().equalTo(view().widthAnchor(), widthShare, 0),
        });
    }
    size_t blurs()
    {
        size_t n = 0;
        // Looks at direct subviews only, which is where show puts the blur.
        for (const auto& v : view().subviews())
            n += dynamic_cast<ui::VisualEffectView*>(v.get()) != nullptr;
        return n;
    }
};

TEST(AutoJoinHelpTest, AnyTapOnItClosesItAndTakesTheBlurAway)
{
    uiharness::UiHarness h;
    auto host = std::make_shared<PopUpHost>();
    h.show(host);
    h.settle();
    AutoJoinHelp& pop = *host->helpAutoJoin;
    // Where a finger lands: the title, the text, the frame's edge, the OK button's upper half.
    const std::vector<std::function<ui::Point()>> spots = {
        [&] { const ui::Rect f = h.frameInWindow(pop.mainLabel.get()); return ui::Point{f.midX(), f.midY()}; },
        [&] { const ui::Rect f = h.frameInWindow(pop.descriptionLabel.get()); return ui::Point{f.midX(), f.midY()}; },
        [&] {
            const ui::Rect f = h.frameInWindow(&pop);
            return ui::Point{f.x() + 3, f.midY()};
        },
        [&] {
            const ui::Rect f = h.frameInWindow(pop.okButton.get());
            // The button is centred on the pop-up's lower edge, so a quarter of the way down it is
            // still inside the pop-up's frame.
            return ui::Point{f.midX(), f.y() + f.height() / 4};
        },
    };
    for (size_t i = 0; i < spots.size(); ++i) {
        SCOPED_TRACE(i);
        // Each round shows the same pop-up object again, so a close must leave it fit for reuse.
        host->show(0.3, 0.6);
        h.settle();
        ASSERT_EQ(pop.superview(), &host->view());
        ASSERT_EQ(host->blurs(), 1u);
        EXPECT_EQ(pop.mainLabel->text(), "Автовход");
        EXPECT_EQ(pop.descriptionLabel->text(), AutoJoinHelp::kExplanation);
        ASSERT_TRUE(h.tapAt(spots[i]()));
        h.settle();
        EXPECT_EQ(pop.superview(), nullptr);
        EXPECT_EQ(host->blurs(), 0u);
    }
    // With the host gone, closing does nothing.
    host->show(0.3, 0.6);
    h.settle();
    auto keep = host->helpAutoJoin;
    // The host itself is still alive; clearing the delegate stands in for its loss. The pop-up
    // then stays where it is, because closing goes through the delegate.
    keep->delegate.reset();
    keep->closeHelpView();
    EXPECT_NE(keep->superview(), nullptr);
}

TEST(AutoJoinHelpTest, TheOkButtonStraddlesTheLowerEdgeWhateverTheSize)
{
    for (auto [w, hShare] : {std::pair{0.3, 0.6}, std::pair{0.3, 0.25}, std::pair{0.5, 0.5}}) {
        SCOPED_TRACE(hShare);
        // A new harness and host for each size, so no constraints from the previous round remain.
        uiharness::UiHarness h;
        auto host = std::make_shared<PopUpHost>();
        h.show(host);
        h.settle();
        host->show(w, hShare);
        h.settle();
        const AutoJoinHelp& pop = *host->helpAutoJoin;
        const ui::Rect f = pop.frame();
        EXPECT_NEAR(f.width(), 844 * w, 1e-6);
        EXPECT_NEAR(f.height(), 390 * hShare, 1e-6);
        const ui::Rect ok = pop.okButton->frame();
        EXPECT_NEAR(ok.width(), 0.3 * f.width(), 1e-6);
        EXPECT_NEAR(ok.height(), 0.2 * f.height(), 1e-6);
        EXPECT_NEAR(ok.midX(), f.width() / 2, 1e-6);
        // The button's middle lies on the lower edge. At shares 0.3 and 0.6 the pop-up is 234
        // points high and the button 46.8, so the button runs from 210.6 to 257.4.
        EXPECT_NEAR(ok.midY(), f.height(), 1e-6);
        EXPECT_NEAR(pop.mainLabel->frame().height(), 0.2 * f.height(), 1e-6);
        EXPECT_NEAR(pop.mainLabel->frame().y(), 0, 1e-6);
        // The line sits 3 points under the title, at 46.8 + 3 = 49.8 for a height of 234, and the
        // text below ends 40 points above the edge, at 194.
        EXPECT_NEAR(pop.lineView->frame().y(), 0.2 * f.height() + 3, 1e-6);
        EXPECT_NEAR(pop.descriptionLabel->frame().maxY(), f.height() - 40, 1e-6);
    }
}

}  // namespace
