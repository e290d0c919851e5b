/*
 * Taps the close button of the help pop-up with no delegate, with a live one and after that one is
 * gone. The pop-up only reports the tap, so it stays in its parent view until the delegate takes
 * it out.
 */
#include <gtest/gtest.h>

#include "app/screens/computer_club/InformationViewClub.h"

namespace {
struct HelpHost : InformationViewDelegate {
    int closes = 0;
    void closeInformationView() override { ++closes; }
};
}  // namespace

TEST(InformationViewClub, CloseAsksTheLobbyOnceAndNothingWithoutIt)
{
    auto popUp = ui::make<InformationViewClub>();
    auto host = ui::make<ui::View>();
    host->addSubview(popUp);
    EXPECT_EQ(popUp->helpLabel->text(), "");
    EXPECT_EQ(popUp->textLabel->text(), "");
    EXPECT_EQ(popUp->textLabel->numberOfLines(), 0);
    EXPECT_TRUE(popUp->textLabel->adjustsFontSizeToFitWidth());

    popUp->closePopButton->sendActions(ui::kTouchUpInside);  // no lobby: stays
    EXPECT_EQ(popUp->superview(), host.get());

    auto lobby = std::make_shared<HelpHost>();
    popUp->delegate = lobby;
    popUp->closePopButton->sendActions(ui::kTouchUpInside);
    EXPECT_EQ(lobby->closes, 1);
    EXPECT_EQ(popUp->superview(), host.get());  // the lobby removes it, not the pop-up

    // This drops the test's own reference; the tap after it must simply return.
    lobby.reset();
    popUp->closePopButton->sendActions(ui::kTouchUpInside);  // lobby gone: nothing
}
