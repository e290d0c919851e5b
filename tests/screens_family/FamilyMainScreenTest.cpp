// The family main screen: opened by the server, its header and tiles, what it sends, how
// it follows the server's answers (balance, adverts counter, exit), and openings it must
// survive. Checked by its views and what it sent on screen 45.
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"
#include "platform/ui/NotificationCenter.h"

using Strings = std::vector<std::string>;

namespace {
// The picture a header button shows (the image view put over it), or "".
std::string MainPictureOf(ui::View& button)
{
    auto* v = dynamic_cast<ui::ImageView*>(button.viewWithName("buttonPicture"));
    return v && v->image() ? v->image()->name() : "";
}

// The main screen opened in each window, and the check run on each of its five tiles.
template <class Check>
void ForEachTile(const std::vector<uiharness::WindowPixels>& windows, Check&& check)
{
    for (const uiharness::WindowPixels& pixels : windows) {
        SCOPED_TRACE(std::to_string(pixels.width) + "x" + std::to_string(pixels.height));
        FamilyScreensHarness f(pixels);
        auto* s = f.openFamily();
        ASSERT_NE(s, nullptr);
        f.h.advance(0.5);
        for (ui::ImageView* tile : {s->storeImage.get(), s->podiumImage.get(), s->upgradeImage.get(),
                                    s->carImage.get(), s->infoImage.get()}) {
            SCOPED_TRACE(tile->name());
            check(f, *tile);
        }
    }
}

// The pictograms' light grey ink (the tiles' grounds are dark and coloured).
bool PictogramInk(const std::array<uint8_t, 4>& p) { return std::min({p[0], p[1], p[2]}) > 110; }
}  // namespace

TEST(FamilyMainScreen, OpensWithTheFamilysHeaderAndTiles)
{
    FamilyScreensHarness f;
    auto* s = f.openFamily();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->mainModel);
    EXPECT_EQ(s->header.familyName->text(), "Северные Волки");
    EXPECT_EQ(s->header.moneyLabel->text(), "1500000") << "plain digits";
    EXPECT_EQ(s->header.moneyLabel2->text(), "245000");
    EXPECT_FALSE(s->header.venki->isHidden());
    EXPECT_FALSE(s->header.counterAdsLabel->isHidden());
    EXPECT_EQ(s->header.counterAdsLabel->text(), "3");
    EXPECT_EQ(MainPictureOf(*s->header.notificationButton), "notifications_btn_active");
    EXPECT_EQ(MainPictureOf(*s->header.addMoneyButton), "plusFam");
    EXPECT_EQ(MainPictureOf(*s->header.trophyButton), "awards_btn 1");
    EXPECT_TRUE(s->header.backButton->isHidden()) << "the main screen has no way back";
    for (auto* tile : {s->storeImage.get(), s->podiumImage.get(), s->upgradeImage.get(), s->carImage.get(),
                       s->infoImage.get()})
        EXPECT_TRUE(f.h.isVisible(tile));
    EXPECT_TRUE(f.sent().empty());
}

TEST(FamilyMainScreen, TheWreathAndTheAdsCounterFollowTheRecord)
{
    FamilyScreensHarness f;
    auto* s = f.openFamily(R"({"o":1,"b":0,"is":0,"j":0,"k":0,"m":0,"n":"Тихая Гавань","o":1,"pi":3,"pn":"Ян","y":0})");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->header.venki->isHidden());
    EXPECT_TRUE(s->header.counterAdsLabel->isHidden());
    EXPECT_TRUE(s->header.adsCountImageView->isHidden());
    EXPECT_EQ(MainPictureOf(*s->header.notificationButton), "notifications_btn");
}

// Each button and tile asks once, after its press animation; the same request is not
// sent again while its answer is awaited, and the answer frees it.
TEST(FamilyMainScreen, ButtonsAndTilesAskTheServerOncePerAnswer)
{
    FamilyScreensHarness f;
    auto* s = f.openFamily();
    ASSERT_NE(s, nullptr);
    struct Case {
        const char* name;
        ui::View* view;
        const char* sent;
        const char* answer;
    } cases[] = {
        {"control", s->header.controlButton.get(), R"({"t":5})", R"({"t":5,"id":99})"},
        {"notification", s->header.notificationButton.get(), R"({"t":6})", R"({"t":6})"},
        {"trophy", s->header.trophyButton.get(), R"({"t":7})", R"({"t":7,"x":[]})"},
        {"podium", s->podiumImage.get(), R"({"t":7})", R"({"t":7})"},
        {"car park", s->carImage.get(), R"({"t":2})", R"({"t":2})"},
        {"upgrade", s->upgradeImage.get(), R"({"t":4})", R"({"t":4})"},
    };
    // The answer, then back: an answer may open a sub-screen over the tiles.
    auto answer = [&f](const char* json) {
        f.reply(json);
        ui::NotificationCenter::defaultCenter().post(family::kMoveToMainMenuNotification);
        f.h.settle();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.h.clearPosts();
        ASSERT_TRUE(f.h.tap(c.view));
        EXPECT_TRUE(f.sent().empty()) << "nothing before the press animation ends";
        ASSERT_TRUE(f.h.tap(c.view)) << "a tap while pressed";
        f.h.advance(0.15);
        EXPECT_EQ(f.sent(), Strings{c.sent}) << "one request for two taps";
        ASSERT_TRUE(f.press(c.view));
        EXPECT_EQ(f.sent().size(), 1u) << "the answer is awaited";
        answer(c.answer);
        ASSERT_TRUE(f.press(c.view));
        EXPECT_EQ(f.sent(), (Strings{c.sent, c.sent})) << "answered: it may ask again";
        answer(c.answer);
    }
}

TEST(FamilyMainScreen, ARequestWhoseAnswerNeverComesStopsBlockingAfterAWhile)
{
    FamilyScreensHarness f;
    auto* s = f.openFamily();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(f.press(s->carImage.get()));
    ASSERT_TRUE(f.press(s->carImage.get()));
    EXPECT_EQ(f.sent().size(), 1u);
    f.h.advance(RequestGate::kAnswerWaitSeconds);
    ASSERT_TRUE(f.press(s->carImage.get()));
    EXPECT_EQ(f.sent(), (Strings{R"({"t":2})", R"({"t":2})"}));
}

TEST(FamilyMainScreen, ExitSendsOnceAtOnceAndCloses)
{
    FamilyScreensHarness f;
    auto* s = f.openFamily();
    ASSERT_NE(s, nullptr);
    auto* exit = s->header.exitButton.get();
    ASSERT_TRUE(f.h.tapWithinFrame(exit));
    EXPECT_EQ(f.sent(), Strings{R"({"t":8})"}) << "no press animation";
    f.h.tapWithinFrame(exit);
    f.h.settle();
    EXPECT_EQ(f.sent().size(), 1u) << "a second tap before the removal sends nothing";
    EXPECT_EQ(f.h.screen(GUIManager::GUIID::DIALOG_FAMILY_SYSTEM), nullptr);
}

// The balance follows the server: a purchase's confirmation (t 9, r 1) and a new balance
// (t 3, s 1); every other form changes nothing.
TEST(FamilyMainScreen, TheTokenBalanceChangesOnlyOnTheServersWord)
{
    struct Case {
        const char* message;
        const char* shown;
    } cases[] = {
        {R"({"t":9,"r":1,"m":1500250})", "1500250"},
        {R"({"t":3,"s":1,"na":42})", "42"},
        {R"({"t":9,"r":2,"m":7})", "1500000"},
        {R"({"t":9,"r":1})", "1500000"},
        {R"({"t":3,"s":0,"na":42})", "1500000"},
        {R"({"t":3,"na":42})", "1500000"},
        {R"({"t":3,"s":1,"na":"42"})", "1500000"},
        {R"({"t":3,"s":1,"na":-42})", "1500000"},
        {R"({"t":9,"r":1,"m":-1})", "1500000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        FamilyScreensHarness f;
        auto* s = f.openFamily();
        ASSERT_NE(s, nullptr);
        std::vector<int64_t> posted;
        auto token = ui::NotificationCenter::defaultCenter().addObserver(
            "newFractionTokensValue", nullptr, [&](const ui::Notification& n) {
                if (const auto* v = n.get<int64_t>("value"))
                    posted.push_back(*v);
            });
        f.reply(c.message);
        ui::NotificationCenter::defaultCenter().removeObserver(token);
        EXPECT_EQ(s->header.moneyLabel->text(), c.shown);
        EXPECT_EQ(std::to_string(s->mainModel->m), c.shown);
        EXPECT_EQ(posted.size(), std::string(c.shown) == "1500000" ? 0u : 1u);
    }
}

// Without an adverts screen on this build, the counters still follow the adverts
// messages: a list resets them, a new advert adds one, a removed one takes one off.
TEST(FamilyMainScreen, TheAdsCounterFollowsTheAdvertsMessages)
{
    FamilyScreensHarness f;
    auto* s = f.openFamily();
    ASSERT_NE(s, nullptr);
    std::vector<int64_t> posted;
    auto token = ui::NotificationCenter::defaultCenter().addObserver(
        "newAdsValue", nullptr, [&](const ui::Notification& n) {
            if (const auto* v = n.get<int64_t>("value"))
                posted.push_back(*v);
        });
    f.reply(R"({"t":6,"n":"Продам дом у моря"})");
    EXPECT_EQ(s->mainModel->y, 4);
    EXPECT_EQ(s->header.counterAdsLabel->text(), "4");
    f.reply(R"({"t":6,"m":["Продам дом"],"x":[1]})");
    EXPECT_EQ(s->mainModel->y, 0);
    EXPECT_TRUE(s->header.counterAdsLabel->isHidden());
    f.reply(R"({"t":6,"x":-1})");
    EXPECT_EQ(s->mainModel->y, 0) << "never below 0";
    ui::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(posted, (std::vector<int64_t>{4, 0, 0}));
}

TEST(FamilyMainScreen, AnExitMessageSendsItselfBackThenCloses)
{
    for (const char* s : {"0", "1"}) {
        SCOPED_TRACE(s);
        FamilyScreensHarness f;
        ASSERT_NE(f.openFamily(), nullptr);
        const std::string message = std::string(R"({"t":10,"s":)") + s + "}";
        f.reply(message);
        if (std::string(s) == "1") {
            EXPECT_EQ(f.sent(), Strings{message});
            EXPECT_EQ(f.h.screen(GUIManager::GUIID::DIALOG_FAMILY_SYSTEM), nullptr);
        } else {
            EXPECT_TRUE(f.sent().empty());
            EXPECT_NE(f.h.screen(GUIManager::GUIID::DIALOG_FAMILY_SYSTEM), nullptr);
        }
    }
}

// Hostile or broken messages: a log line, no change, never a crash; the screen still
// answers the next good message.
TEST(FamilyMainScreen, MessagesThatDoNotFitChangeNothing)
{
    FamilyScreensHarness f;
    auto* s = f.openFamily();
    ASSERT_NE(s, nullptr);
    for (const char* bad : {"[1,2]", "not json", R"({"t":"5"})", R"({"t":5.5})", R"({"t":99999999999999999999})",
                            R"({"t":5,"am":"18"})", R"({"t":5,"id":2})", R"({"t":2})", R"({"t":4,"y":[1,"x"]})",
                            R"({"t":7})", R"({"t":8})", R"({"t":10})", R"({"t":10,"s":"1"})", R"({"t":-1})",
                            R"({"t":6,"m":"x","x":[]})", R"({"t":9,"m":5})"}) {
        SCOPED_TRACE(bad);
        f.reply(bad);
        EXPECT_EQ(s->menuVC, nullptr);
        EXPECT_EQ(s->header.moneyLabel->text(), "1500000");
        EXPECT_NE(f.h.screen(GUIManager::GUIID::DIALOG_FAMILY_SYSTEM), nullptr);
    }
    EXPECT_TRUE(f.sent().empty());
    f.reply(familyfixture::kMenu);
    EXPECT_NE(s->menuVC, nullptr);
}

// An opening without a decodable family record gives a screen that can only be left.
TEST(FamilyMainScreen, AnOpeningWithoutARecordCanOnlyBeLeft)
{
    for (const char* opening : {R"({"o":1})", R"({"o":1,"b":3,"is":1,"j":1,"k":1,"m":"many","n":"X","pi":1,"pn":"Y","y":0})",
                                R"({"o":1,"b":3,"is":1,"j":1,"k":1,"m":-5,"n":"X","pi":1,"pn":"Y","y":0})"}) {
        SCOPED_TRACE(opening);
        FamilyScreensHarness f;
        auto* s = f.openFamily(opening);
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->mainModel);
        f.press(s->header.controlButton.get());
        f.press(s->carImage.get());
        f.reply(familyfixture::kMenu);
        EXPECT_EQ(s->menuVC, nullptr);
        EXPECT_TRUE(f.sent().empty());
        f.h.tap(s->header.exitButton.get());
        EXPECT_EQ(f.sent(), Strings{R"({"t":8})"});
    }
}

TEST(FamilyMainScreen, ALongNameIsCutToTheHeadersRoom)
{
    FamilyScreensHarness f;
    const std::string name(300, 'W');
    auto* s = f.openFamily(R"({"o":1,"b":0,"is":0,"j":0,"k":0,"m":0,"n":")" + name + R"(","pi":3,"pn":"Ян","y":0})");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->header.familyName->text().size(), family::kMaxNameBytes);
}

TEST(FamilyMainScreen, OnTheNarrowestWindowTheHeaderRowNarrowsWhereItWouldOverlap)
{
    FamilyScreensHarness f(uiharness::WindowPixels{800, 600});
    auto* s = f.openFamily();
    ASSERT_NE(s, nullptr);
    auto* menu = f.openMenu();
    ASSERT_NE(menu, nullptr);
    auto frame = [](const std::shared_ptr<ui::View>& v) { return v->convertRectTo(v->bounds(), nullptr); };
    // The menu shows the back button: the money panels end before it.
    const family::FamilyHeader& withBack = menu->header;
    ASSERT_FALSE(withBack.backButton->isHidden());
    EXPECT_LE(frame(withBack.viewWithMoney2).maxX(), frame(withBack.backButton).minX() - 8 + 0.01);
    EXPECT_LE(frame(withBack.viewWithMoney).maxX(), frame(withBack.viewWithMoney2).minX());
    // The main screen has none: its panels may take the back button's place.
    const family::FamilyHeader& without = s->header;
    ASSERT_TRUE(without.backButton->isHidden());
    EXPECT_LE(frame(without.viewWithMoney2).maxX(), frame(without.notificationButton).minX() - 8 + 0.01);
    EXPECT_GT(frame(without.viewWithMoney2).maxX(), frame(without.backButton).minX());
    EXPECT_GT(frame(without.viewWithNameFamily).width(), frame(withBack.viewWithNameFamily).width());
    for (const family::FamilyHeader* h : {&withBack, &without})
        EXPECT_EQ(frame(h->exitButton).maxX(), f.h.window().bounds().width() - 10) << "the row ends at the window's edge";
}

TEST(FamilyMainScreen, SnapshotAt1280x720)
{
    FamilyScreensHarness f(uiharness::WindowPixels{1280, 720});
    ASSERT_NE(f.openFamily(), nullptr);
    f.h.advance(0.5);
    auto r = f.h.snapshot("family_main_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
}

// A tile's caption keeps clear of its pictogram: in the 6 points around the title and the
// line under it no pixel is of the pictogram's light grey ink (the tiles' grounds are dark
// and coloured).
TEST(FamilyMainScreen, TheTilesCaptionsKeepClearOfTheirPictograms)
{
    ForEachTile({{1280, 720}, {800, 600}}, [](FamilyScreensHarness& f, ui::ImageView& tile) {
        std::vector<ui::Rect> texts;
        for (const auto& sub : tile.subviews())
            if (auto* caption = dynamic_cast<ui::Label*>(sub.get()))
                texts.push_back(caption->convertRectTo(
                    {0, 0, caption->intrinsicContentSize().width, caption->bounds().height()}, nullptr));
        ASSERT_EQ(texts.size(), 2u);
        auto onText = [&](double x, double y) {
            for (const ui::Rect& r : texts)
                if (ui::Rect{r.x() - 1, r.y() - 1, r.width() + 2, r.height() + 2}.contains({x, y}))
                    return true;
            return false;
        };
        const ui::Rect tileRect = tile.convertRectTo(tile.bounds(), nullptr);
        const uiharness::Picture picture = f.h.picture();
        for (const ui::Rect& r : texts) {
            int ink = 0;
            for (double y = r.y() - 6; y < r.maxY() + 6; y += 1)
                for (double x = r.x() - 6; x < r.maxX() + 6; x += 1)
                    if (!onText(x, y) && tileRect.contains({x, y}) && PictogramInk(picture.at(x, y)))
                        ++ink;
            EXPECT_EQ(ink, 0) << "around the caption at " << r.x() << "," << r.y();
        }
    });
}

// Each tile's pictogram is drawn whole inside its tile in every window the fit check lays
// the screen out in: none of its light ink lies on the tile's edges (at 800x600 and 700x620
// the car and the podium ran past their tiles' sides), and it is there.
TEST(FamilyMainScreen, EveryTilesPictogramIsDrawnWholeInsideItsTile)
{
    ForEachTile(uiharness::UiHarness::fitWindows(), [](FamilyScreensHarness& f, ui::ImageView& tile) {
        const ui::Rect t = tile.convertRectTo(tile.bounds(), nullptr);
        const uiharness::Picture picture = f.h.picture();
        const auto light = [&](double x, double y) { return PictogramInk(picture.at(x, y)); };
        int onEdges = 0, inside = 0;
        // The two sides and the top, 2 points in, clear of the rounded corners.
        for (double y = t.y() + 12; y < t.maxY() - 12; y += 1)
            onEdges += light(t.x() + 2, y) + light(t.maxX() - 2, y);
        for (double x = t.x() + 12; x < t.maxX() - 12; x += 1)
            onEdges += light(x, t.y() + 2);
        for (double y = t.y(); y < t.midY(); y += 2)
            for (double x = t.x(); x < t.maxX(); x += 2)
                inside += light(x, y);
        EXPECT_EQ(onEdges, 0) << "the pictogram runs past its tile";
        EXPECT_GT(inside, 40) << "no pictogram";
    });
}
