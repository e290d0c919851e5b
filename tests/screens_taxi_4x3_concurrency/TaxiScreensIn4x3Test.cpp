// The taxi screens in the whole app in a 4:3 window (800x600 pixels: 568 x 426 points),
// opened by the test server's GUI-JSON: the driver's order box is narrow there and the
// order form's frames stand in the window's proportions.

#include <gtest/gtest.h>

#include <string>

#include "app/screens/hud/HudScreens.h"
#include "app/screens/taxi/OrderProcessingViewController.h"
#include "app/screens/taxi/OrderTaxiViewController.h"
#include "app/screens/taxi/TaxiScreens.h"
#include "tests/screens_taxi/CaptionSizes.h"
#include "tests/screens_taxi_concurrency/TaxiWholeApp.h"
#include "tests/support/HeadlessAppWithServer.h"

using GUIID = GUIManager::GUIID;
using namespace wholeapp;

namespace {

class ServerDrivesTaxiScreensIn4x3 : public ServerOpensScreens {
protected:
    static void SetUpTestSuite()
    {
        RegisterHudScreens();
        RegisterTaxiScreens();
        LaunchWorld("taxiscreens-4x3-test", {}, false, 568, 426);
    }
    static void TearDownTestSuite() { EndWorld(); }
};

}  // namespace

// The driver's captions that stand together read at one size: his day's figures, and the
// cost caption, wrapped, at the size of the type caption.
TEST_F(ServerDrivesTaxiScreensIn4x3, TheDriversCaptionsReadAtOneSize)
{
    auto d = Open<OrderProcessingViewController>(GUIID::DIALOG_TAXI, R"({"o":1,"r":4.5,"n":3,"m":900})", 0.1);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(SendAndShow(GUIID::DIALOG_TAXI,
                            R"({"s":"Вокзал","e":"Порт","d":2.5,"ti":"5 мин","m":300,"ty":"Эконом","co":""})",
                            [&] { return d->costCountLabel->text() == "300 ₽"; }));
    EXPECT_TRUE(taxifixture::ReadAtOneSize({d->countOrdersLabel.get(), d->incomeLabel.get()}));
    EXPECT_TRUE(taxifixture::ReadAtOneSize({d->costLabel.get(), d->typeOrder.get()}));
    EXPECT_EQ(d->costLabel->effectiveFontSize(), d->costLabel->font().size);
    EXPECT_EQ(TaxiScreenFitLines(d->view(), ui::FitIssue::Kind::TextCut), "");
    ASSERT_TRUE(Send(GUIID::DIALOG_TAXI, R"({"c":1})"));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_TAXI) == nullptr; }));
}

TEST_F(ServerDrivesTaxiScreensIn4x3, TheOrderFormsPictogramsKeepTheirShape)
{
    auto s = Open<OrderTaxiViewController>(GUIID::DIALOG_TAXI_ORDER, TaxiOrderOpening(), 0.1);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->thunderView->isHidden());
    EXPECT_TRUE(taxifixture::ReadAtOneSize({s->increasedDemandLabel.get(), s->mostSpeedLabel.get()}));
    EXPECT_TRUE(taxifixture::ReadAtOneSize({s->yourAdressLabel.get(), s->orderAdressLabel.get()}));
    EXPECT_EQ(TaxiScreenFitLines(s->view(), ui::FitIssue::Kind::OutOfShape), "");
    ASSERT_TRUE(Send(GUIID::DIALOG_TAXI_ORDER, R"({"c":1})"));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_TAXI_ORDER) == nullptr; }));
}

// The card of the car found: the driver's name, phone and car read at one size.
TEST_F(ServerDrivesTaxiScreensIn4x3, TheCarFoundCardReadsAtOneSize)
{
    auto s = Open<OrderTaxiViewController>(GUIID::DIALOG_TAXI_ORDER, TaxiOrderOpening(), 0.1);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(SendAndShow(GUIID::DIALOG_TAXI_ORDER, R"({"t":0,"n":"Артём Волков","nu":"+7 900 555-01-02","a":"Sedan"})",
                            [&] { return s->carDriverLabel->text() == "Авто: Sedan"; }));
    EXPECT_TRUE(taxifixture::ReadAtOneSize({s->nameDriverLabel.get(), s->phoneDriverLabel.get(), s->carDriverLabel.get()}));
    ASSERT_TRUE(Send(GUIID::DIALOG_TAXI_ORDER, R"({"c":1})"));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_TAXI_ORDER) == nullptr; }));
}
