/*
 * Checks the social-link offer in two ways: a reported spawn that opens it after a delay, and a
 * direct open message for its buttons, stored flag and layout. Two defaults steer it.
 * "ConnectSocailButton" lists the services on offer, with vkButton at index 0 and tgButton at
 * index 1, and "IsToShowConnectSocialNetworks" turns to "0" when the player declines. The show
 * flag is read when the offer opens, so tests store it beforehand. A service button posts its
 * index and closes the offer, while the close button writes the flag back and posts nothing.
 */
#include <gtest/gtest.h>

#include "PauseTestSupport.h"
#include "app/screens/pause/ConnectSocialViewController.h"
#include "app/screens/pause/PauseLook.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/UserDefaults.h"
#include "src/skel/apple/AppBridge.h"

using GUIID = GUIManager::GUIID;
using nlohmann::json;

namespace {

// A pause harness whose defaults are set before anything can open the offer. Leaving a key unset
// is a case of its own, separate from an empty list or "0".
struct Offer : PauseHarness {
    // flags: none leaves "ConnectSocailButton" unset; show: none leaves the other key unset.
    Offer(std::optional<std::vector<int64_t>> flags, std::optional<std::string> show, double w = 844,
          double hgt = 390)
        : PauseHarness(w, hgt)
    {
        auto& d = ui::UserDefaults::standard();
        if (flags)
            d.set("ConnectSocailButton", *flags);
        if (show)
            d.set("IsToShowConnectSocialNetworks", *show);
    }
    // A spawn of the local player, as the native side reports it, and the offer's delay.
    ConnectSocialViewController* spawnAndWait()
    {
        OnPlayerSpawn();
        h.settle();
        // The two advances bracket the 7 s delay: nothing may be open at 6.9 s, and the offer is
        // looked up at 7.1 s. An offer that comes too early returns null just as a missing one
        // does, so it fails the cases that expect an offer.
        h.advance(6.9);
        if (h.screen(GUIID::DIALOG_SOCIAL_NETWORK_LINK))
            return nullptr;  // too early
        h.advance(0.2);
        return h.screenAs<ConnectSocialViewController>(GUIID::DIALOG_SOCIAL_NETWORK_LINK);
    }
    ConnectSocialViewController* openDirectly()
    {
        // Skips the spawn and its delay. The extra "x" field shows that unknown keys in the open
        // message do no harm.
        h.route(GUIID::DIALOG_SOCIAL_NETWORK_LINK, R"({"o":1,"x":"ignored"})");
        return h.screenAs<ConnectSocialViewController>(GUIID::DIALOG_SOCIAL_NETWORK_LINK);
    }
    // An unset key gives an empty optional, which is never equal to "0" or "1".
    static std::optional<std::string> stored() { return ui::UserDefaults::standard().string("IsToShowConnectSocialNetworks"); }
};

// Turns the image set for the normal state back into its art name. A service that is not offered
// has its "Disabled" art in that same state, so this works for both looks.
std::string ImageName(ui::Button& b) { return PauseArtName(b.imageForState(ui::kStateNormal).get()); }

}  // namespace

TEST(SocialLinkOffer, IsOfferedAfterASpawnOnlyWhileAServiceIsOfferedAndNotDeclined)
{
    struct Case {
        std::optional<std::vector<int64_t>> flags;
        std::optional<std::string> show;
        bool offered;
    };
    // The offer needs a nonzero flag among the first two entries and a show flag other than "0". A
    // list of one entry is enough, a third entry is not counted ({0, 0, 1} gives no offer), and an
    // unset show flag counts as willing.
    const std::vector<Case> cases = {
        {std::vector<int64_t>{1, 0}, "1", true},  {std::vector<int64_t>{0, 1}, "1", true},
        {std::vector<int64_t>{0, 0}, "1", false}, {std::vector<int64_t>{1, 1}, "0", false},
        {std::nullopt, "1", false},               {std::vector<int64_t>{}, "1", false},
        {std::vector<int64_t>{1}, std::nullopt, true}, {std::vector<int64_t>{0, 0, 1}, "1", false},
    };
    for (const auto& c : cases) {
        Offer o(c.flags, c.show);
        ConnectSocialViewController* offer = o.spawnAndWait();
        // The number printed on failure is the length of the list, with 99 marking a list that was
        // never set.
        EXPECT_EQ(offer != nullptr, c.offered) << (c.flags ? c.flags->size() : 99) << " " << c.show.value_or("-");
        if (offer) {
            // Unlike the pause menu, the offer leaves touches to the game, so play goes on beneath
            // it.
            EXPECT_FALSE(offer->dismissTouches);
            EXPECT_TRUE(PauseHarness::overlayShown()) << "the touch controls stay";
            // A second spawn while it is open opens nothing more.
            OnPlayerSpawn();
            // 7.5 s is longer than the full delay, so a second offer would have appeared by now.
            // The same address means the first was not replaced.
            o.h.advance(7.5);
            EXPECT_EQ(o.h.screen(GUIID::DIALOG_SOCIAL_NETWORK_LINK), offer);
        }
    }
}

TEST(SocialLinkOffer, AServiceButtonReportsTheChoiceAndClosesWithoutTouchingTheFlag)
{
    // The loop value is both the index in the flag list and the "button_id" expected in the post.
    for (int service : {0, 1}) {
        Offer o(std::vector<int64_t>{1, 1}, "1");
        auto* offer = o.openDirectly();
        ASSERT_NE(offer, nullptr);
        ui::Button* button = service == 0 ? offer->vkButton.get() : offer->tgButton.get();
        EXPECT_TRUE(button->isEnabled());
        // The tick writes at once, even when a service button then closes the offer.
        ASSERT_TRUE(o.h.tap(offer->dontShowMoreButton.get()));
        EXPECT_EQ(Offer::stored(), "0");
        ASSERT_TRUE(o.h.tap(button));
        EXPECT_EQ(o.sent(GUIID::DIALOG_SOCIAL_NETWORK_LINK), (std::vector<json>{json{{"button_id", service}}}));
        // Counts posts on all ids, so the tick made before the service button must have sent
        // nothing.
        EXPECT_EQ(o.h.posts().size(), 1u);
        EXPECT_EQ(o.h.screen(GUIID::DIALOG_SOCIAL_NETWORK_LINK), nullptr);
        // Still "0" from the tick: choosing a service neither restores nor rewrites the flag.
        EXPECT_EQ(Offer::stored(), "0");
    }
}

TEST(SocialLinkOffer, AServiceNotOfferedShowsDisabledAndTakesNoTap)
{
    Offer o(std::vector<int64_t>{1, 0}, "1");
    auto* offer = o.openDirectly();
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(offer->vkButton->isEnabled());
    EXPECT_EQ(ImageName(*offer->vkButton), "vkButtonViewConnect");
    EXPECT_FALSE(offer->tgButton->isEnabled());
    EXPECT_EQ(ImageName(*offer->tgButton), "tgButtonViewConnectDisabled");
    // The tap's result is not asserted; what matters is that nothing is posted and the offer stays
    // open.
    o.h.tap(offer->tgButton.get());
    EXPECT_TRUE(o.h.posts().empty());
    EXPECT_EQ(o.h.screen(GUIID::DIALOG_SOCIAL_NETWORK_LINK), offer);
    // A data message for the id is ignored.
    o.h.route(GUIID::DIALOG_SOCIAL_NETWORK_LINK, R"({"button_id":1})");
    EXPECT_TRUE(o.h.posts().empty());
    EXPECT_EQ(o.h.findText("Не показывать снова"), offer->dontShowMoreLabel.get());
    EXPECT_EQ(offer->connectLabel->text(), "ЗА ПРИВЯЗКУ АККАУНТА ВЫ ПОЛУЧАЕТЕ:");
    auto snap = o.h.snapshot("pause_social_offer");
    EXPECT_TRUE(snap.ok) << snap.message;
}

TEST(SocialLinkOffer, TheTickTogglesTheStoredFlagAndCloseWritesIt)
{
    {
        // The tick means "do not show again", so the stored value is its opposite: selected writes
        // "0" and cleared writes "1".
        Offer o(std::vector<int64_t>{1, 1}, "1");
        auto* offer = o.openDirectly();
        ASSERT_NE(offer, nullptr);
        EXPECT_FALSE(offer->dontShowMoreButton->isSelected());
        ASSERT_TRUE(o.h.tap(offer->dontShowMoreButton.get()));
        EXPECT_TRUE(offer->dontShowMoreButton->isSelected());
        EXPECT_EQ(Offer::stored(), "0");
        ASSERT_TRUE(o.h.tap(offer->dontShowMoreButton.get()));
        EXPECT_FALSE(offer->dontShowMoreButton->isSelected());
        EXPECT_EQ(Offer::stored(), "1");
        // Ticked a third time so that the offer closes in the declined state. The close must keep
        // "0", and the spawn at the end then finds it.
        ASSERT_TRUE(o.h.tap(offer->dontShowMoreButton.get()));
        ASSERT_TRUE(o.h.tap(offer->closeButton.get()));
        EXPECT_EQ(o.h.screen(GUIID::DIALOG_SOCIAL_NETWORK_LINK), nullptr);
        EXPECT_EQ(Offer::stored(), "0");
        EXPECT_TRUE(o.h.posts().empty()) << "closing sends nothing";
        EXPECT_EQ(o.spawnAndWait(), nullptr) << "declined: no offer after the next spawn";
    }
    {
        // Without the flag the tick does nothing and closing removes the key.
        Offer o(std::vector<int64_t>{1, 1}, std::nullopt);
        auto* offer = o.openDirectly();
        ASSERT_NE(offer, nullptr);
        // Stored after the offer has opened without a flag. The offer keeps working from what it
        // read at opening, so the tick leaves this "1" alone, and closing writes the absent value
        // back by removing the key.
        ui::UserDefaults::standard().set("IsToShowConnectSocialNetworks", "1");
        o.h.tap(offer->dontShowMoreButton.get());
        EXPECT_FALSE(offer->dontShowMoreButton->isSelected());
        EXPECT_EQ(Offer::stored(), "1");
        ASSERT_TRUE(o.h.tap(offer->closeButton.get()));
        EXPECT_FALSE(ui::UserDefaults::standard().hasKey("IsToShowConnectSocialNetworks"));
    }
}

TEST(SocialLinkOffer, TheLayoutFollowsTheScreenSizeKind)
{
    struct Case {
        double w, h;
        int kind;
        double buttonW, buttonH;
        const char* vkImage;
    };
    // Kinds 0 and 1 share the 200 x 50 button and its art, while kind 2, the tablet, doubles both
    // sides to 400 x 100 and uses the "Big" art. Only the first service is on, so the second
    // button must show the disabled art of the matching size.
    const std::vector<Case> cases = {
        {844, 390, 0, 200, 50, "vkButtonViewConnect"},
        {926, 428, 1, 200, 50, "vkButtonViewConnect"},
        {1180, 820, 2, 400, 100, "vkBigButtonViewConnect"},
    };
    for (const auto& c : cases) {
        Offer o(std::vector<int64_t>{1, 0}, "1", c.w, c.h);
        auto* offer = o.openDirectly();
        ASSERT_NE(offer, nullptr);
        EXPECT_EQ(offer->size, c.kind) << c.w;
        // Measured in window coordinates, so any scaling by parent views is included in the
        // expected size.
        ui::Rect vk = o.h.frameInWindow(offer->vkButton.get());
        EXPECT_EQ(vk.width(), c.buttonW) << c.w;
        EXPECT_EQ(vk.height(), c.buttonH) << c.w;
        EXPECT_EQ(ImageName(*offer->vkButton), c.vkImage) << c.w;
        EXPECT_EQ(ImageName(*offer->tgButton),
                  std::string(c.kind == 2 ? "tgBigButtonViewConnectDisabled" : "tgButtonViewConnectDisabled"));
        // Everything stays on screen.
        for (ui::View* v : {static_cast<ui::View*>(offer->mainLabel.get()), static_cast<ui::View*>(offer->tgButton.get()),
                            static_cast<ui::View*>(offer->dontShowMoreLabel.get()),
                            static_cast<ui::View*>(offer->moneyImageView.get()),
                            static_cast<ui::View*>(offer->closeButton.get())}) {
            // Each edge is checked against the window in points, and the message names the view
            // and the width that failed.
            ui::Rect f = o.h.frameInWindow(v);
            EXPECT_GE(f.minX(), 0) << v->name() << " " << c.w;
            EXPECT_GE(f.minY(), 0) << v->name() << " " << c.w;
            EXPECT_LE(f.maxX(), c.w) << v->name() << " " << c.w;
            EXPECT_LE(f.maxY(), c.h) << v->name() << " " << c.w;
        }
        // Only the tablet layout is captured here; the default phone size has its snapshot in an
        // earlier test.
        if (c.kind == 2) {
            auto snap = o.h.snapshot("pause_social_offer_tablet");
            EXPECT_TRUE(snap.ok) << snap.message;
        }
    }
}

TEST(SocialLinkOffer, TheTitleStartsInsideItsPlateAtEverySizeKind)
{
    for (auto [w, hgt] : {std::pair{844.0, 390.0}, std::pair{926.0, 428.0}, std::pair{1180.0, 820.0}}) {
        Offer o(std::vector<int64_t>{1, 1}, "1", w, hgt);
        auto* offer = o.openDirectly();
        ASSERT_NE(offer, nullptr);
        // Where the red plate begins (on a line above the lettering) and where its white
        // lettering begins (on the title's middle line).
        ui::Rect title = o.h.frameInWindow(offer->titleView.get());
        // Scans one row from 5 points left of the title in half-point steps and returns the first
        // x whose pixel matches, or nothing if the row has none. Starting outside the title lets
        // the scan meet the plate's edge from the left.
        auto first = [&](double y, auto&& is) -> std::optional<double> {
            for (double x = title.minX() - 5; x < title.maxX(); x += 0.5)
                if (is(o.h.pixelAt(x, y)))
                    return x;
            return std::nullopt;
        };
        // Red must exceed green by more than 80, which white lettering cannot satisfy because its
        // channels are about equal.
        auto plate = first(title.minY() + title.height() * 0.15, [](auto p) { return p[0] > p[1] + 80; });
        auto text = first(title.midY(), [](auto p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; });
        // Both scans must have found something before their values are dereferenced below.
        ASSERT_TRUE(plate && text) << w;
        // The inset is lettering start minus plate start: a plate at 100 with text at 108 just
        // passes, and text at 107.5 fails.
        EXPECT_GE(*text - *plate, 8) << "at " << w << " x " << hgt << " the title starts " << *text - *plate
                                     << " points inside its plate";
    }
}

// The title's plate is drawn at the size it is shown in every window, not stretched to it:
// its rounded ends keep their shape.
TEST(SocialLinkOffer, TheTitlePlateIsDrawnInShapeInEveryWindow)
{
    Offer o(std::vector<int64_t>{1, 1}, "1");
    auto* offer = o.openDirectly();
    ASSERT_NE(offer, nullptr);
    // One open offer is resized through all the windows, so the plate has to follow a size change
    // and not only the size it was opened at.
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        o.h.resizeWindow(px);
        o.h.settle();
        const ui::Size shown = offer->titleView->bounds().size;
        // Fetched again after each resize has settled, since the image has to match the size now
        // shown.
        const auto image = offer->titleView->image();
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(PauseArtIsStandIn(image.get()));
        // Whole pixels: half of one at most either way.
        const double step = 0.5 / o.h.window().scale() + 1e-9;
        EXPECT_NEAR(image->size().width, shown.width, step) << "drawn " << image->size().width << " points wide";
        EXPECT_NEAR(image->size().height, shown.height, step) << "drawn " << image->size().height << " points high";
    }
}
