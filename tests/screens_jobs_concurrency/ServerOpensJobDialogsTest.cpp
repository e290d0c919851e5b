// The job dialogs in the whole app, headless, with the game thread running and joined to a
// test server on 127.0.0.1 in this process: the server opens each dialog with its GUI-JSON
// packet, the test plays it by taps and typing on the kit's clock, and the server must
// receive the player's choice once, from this client, under the dialog's screen id.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/screens/jobs/FuelFillViewController.h"
#include "app/screens/jobs/JobDialogs.h"
#include "app/screens/jobs/ViewController1.h"
#include "app/screens/jobs/WoundSystemViewController.h"
#include "platform/ui/Switch.h"
#include "tests/support/HeadlessAppWithServer.h"

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;

namespace {

using namespace wholeapp;

class ServerOpensJobDialogs : public ServerOpensScreens {
protected:
    static void SetUpTestSuite()
    {
        RegisterJobDialogScreens();
        LaunchWorld("jobdialogs-test");
    }
    static void TearDownTestSuite() { EndWorld(); }

    // The keys one at a time, as the keyboard hands them over.
    static void TypeKeys(const ui::View* field, const std::string& keys)
    {
        ASSERT_TRUE(Tap(field));
        for (char k : keys)
            Type(std::string(1, k));
    }

    void ExpectOnlyReceived(GUIID id, const Strings& texts) { ServerOpensScreens::ExpectOnlyReceived(id, texts, 60); }
};

}  // namespace

TEST_F(ServerOpensJobDialogs, APlateTypedForTheChosenCountryIsPaidForOnce)
{
    auto s = Open<ViewController1>(GUIID::DIALOG_PLATES, R"({"o":1,"t":1})");
    ASSERT_NE(s, nullptr) << "the server's packet opens the plate screen";
    ASSERT_TRUE(Tap(Find("countryButton0")));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_PLATES, 1)) << "the server learns the country";
    // The server answers with an empty plate to type into.
    ASSERT_TRUE(Send(GUIID::DIALOG_PLATES, R"({"t":2,"p":"","r":"","s":0})"));
    ASSERT_TRUE(FramesUntil([&] { return !s->numberView->isHidden(); }));
    ASSERT_NE(s->activeNumber, nullptr);
    TypeKeys(s->activeNumber->numberTextField.get(), "a123bc");
    TypeKeys(s->activeNumber->regionTextField.get(), "77");
    EXPECT_EQ(s->activeNumber->numberTextField->text(), "A123BC");
    EXPECT_EQ(s->message->text(), ViewController1::kReadyText) << "the plate passes its check";
    ASSERT_TRUE(Tap(s->payButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_PLATES, 2)) << "the server gets the plate";
    EXPECT_NE(GUIManager::shared().screen(GUIID::DIALOG_PLATES), nullptr) << "paying keeps the screen";
    ASSERT_TRUE(Tap(s->exitButton.get()));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_PLATES) == nullptr; }));
    ExpectOnlyReceived(GUIID::DIALOG_PLATES, {R"({"t":1,"c":0})", R"({"t":3,"p":"a123bc","r":"77"})", R"({"t":0})"});
}

TEST_F(ServerOpensJobDialogs, TheChosenFuelAndLitresArePaidForOnce)
{
    auto s = Open<FuelFillViewController>(GUIID::DIALOG_FUELFILL, R"({"o":1,"m":60,"ma":[50,55,60,70,45],"h":"Fuel"})");
    ASSERT_NE(s, nullptr) << "the server's packet opens the fuel screen";
    Advance(0.5);
    ASSERT_TRUE(Tap(Find("fuel3")));
    Advance(0.1);
    // The thumb let go where the slider reads 24.5 litres (a 28-point thumb).
    const ui::Slider& slider = *s->valueSlider;
    const double usable = slider.bounds().width() - 28;
    const double at = (24.5 - slider.minimumValue()) / (slider.maximumValue() - slider.minimumValue());
    ASSERT_TRUE(TapAt(&slider, {slider.bounds().x() + 14 + usable * at, slider.bounds().midY()}));
    Advance(0.1);
    EXPECT_EQ(s->leftLabel->text(), "24 л");
    EXPECT_EQ(s->rightLabel->text(), "1680 ₽");
    ASSERT_TRUE(Tap(s->payButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_FUELFILL, 1)) << "the server gets the purchase";
    EXPECT_EQ(GUIManager::shared().screen(GUIID::DIALOG_FUELFILL), nullptr) << "paying closes the screen";
    ExpectOnlyReceived(GUIID::DIALOG_FUELFILL, {R"({"t":0,"v":24,"f":3})"});
}

TEST_F(ServerOpensJobDialogs, TheHospitalChosenAfterTheCountdownIsSentOnce)
{
    auto s = Open<WoundSystemViewController>(GUIID::DIALOG_WOUND_SYSTEM, R"({"o":1,"p":"Nick","id":12,"h":7})");
    ASSERT_NE(s, nullptr) << "the server's packet opens the wound screen";
    Advance(1);
    ASSERT_TRUE(s->countdownRunning());
    EXPECT_FALSE(s->toIntensiveButton->isEnabled());
    Tap(s->toIntensiveButton.get());
    EXPECT_FALSE(Posted()) << "the hospital is locked while counting";
    ASSERT_TRUE(AdvanceUntil([&] { return s->toIntensiveButton->isEnabled(); }, 0.25, 30));
    EXPECT_FALSE(s->countdownRunning());
    ASSERT_TRUE(Tap(s->toIntensiveButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_WOUND_SYSTEM, 1)) << "the server gets the choice";
    // The server closes the screen.
    ASSERT_TRUE(Send(GUIID::DIALOG_WOUND_SYSTEM, R"({"t":2})"));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_WOUND_SYSTEM) == nullptr; }));
    ExpectOnlyReceived(GUIID::DIALOG_WOUND_SYSTEM, {R"({"t":2})"});
}
