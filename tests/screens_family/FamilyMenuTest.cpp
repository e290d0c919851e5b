// The family menu: opened by the server's answer to the control button, its summary and
// character, its entries' requests, the screens its answers open (members, safe) and the
// way back to the main screen.
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"
#include "hud/ModelSnapshots.h"
#include "src/skel/apple/EventQueue.h"

using Strings = std::vector<std::string>;

// Pressing the control button only sends the request. The menu appears once openMenu has run, so
// the two steps are checked apart.
TEST(FamilyMenu, TheControlButtonsAnswerOpensTheMenuOverTheMainScreen)
{
    FamilyScreensHarness f;
    auto* s = f.openFamily();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(f.press(s->header.controlButton.get()));
    EXPECT_EQ(f.sent(), Strings{R"({"t":5})"});
    auto* menu = f.openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(f.h.isVisible(menu->collectionView.get()));
    EXPECT_FALSE(f.h.isVisible(s->carImage.get())) << "the menu covers the main screen";
    EXPECT_EQ(menu->nickAndIdLabel->text(), "Дмитрий_Волков [27]");
    EXPECT_EQ(menu->collectionView->numberOfItems(0), 8);
    EXPECT_EQ(menu->header.familyName->text(), "Северные Волки");
    EXPECT_EQ(menu->header.moneyLabel->text(), "1500000");
    // Asserted rather than expected, because the next lines dereference the attributed text and
    // would have nothing to read if it were missing.
    ASSERT_TRUE(menu->caseLabel->attributedText());
    EXPECT_EQ(menu->caseLabel->attributedText()->string(),
              "Репутация: 1340\nКоличество людей: 18\n\nУлучшение склада: 2 из 5\nУлучшение оружия: 1 из 5\n"
              "Улучшение состава: 3 из 5\n\nДенег: 1250000 из 5000000₽\nМатериалов: 3400 из 10000 шт.\n"
              "Масок: 12 из 50 шт.\nКанистр бензина: 8 из 20 шт.\nБронижелеты: 15 из 40 шт.\nПатрон: 2400 из 8000 шт.\n");
    // The summary is built from runs of differing fonts, bold first and then italic. The size is
    // asserted before the first two runs are indexed.
    const auto& runs = menu->caseLabel->attributedText()->runs();
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[0].attributes.font->name, "Montserrat-Bold");
    EXPECT_EQ(runs[1].attributes.font->name, "Montserrat-Italic");
}

// The main screen may leave snapshot requests of its own, so the queue is drained and the pending
// ones are taken before the menu opens. Without that, the count of exactly one afterwards could
// include requests that are not the menu's.
TEST(FamilyMenu, TheCharacterIsRenderedFromTheSummarysSkin)
{
    FamilyScreensHarness f;
    ASSERT_NE(f.openFamily(), nullptr);
    EventQueue_Drain();
    ModelSnapshots_TakePending();
    ASSERT_NE(f.openMenu(), nullptr);
    EventQueue_Drain();
    auto pending = ModelSnapshots_TakePending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].kind, 2);
    EXPECT_EQ(pending[0].modelId, 287);
    // Compared as vectors of three floats, so that a failure prints the whole triple instead of a
    // single component.
    EXPECT_EQ((std::vector<float>(pending[0].vectorA, pending[0].vectorA + 3)), (std::vector<float>{20, 180, -45}));
    EXPECT_FLOAT_EQ(pending[0].zoom, 1.0f);
}

// Each case gets a fresh harness, because a request that still awaits its answer holds back
// further ones and would spoil the next row. Posts are cleared after the menu opens, so only the
// taps count: two taps on a row must leave one request.
TEST(FamilyMenu, EachEntrySendsItsRequest)
{
    // The ids do not follow the row numbers: row 5 sends id 4, and rows 3, 4 and 7 send another
    // "t" with no id. Row 2 is absent because it sends nothing; it has its own test below.
    struct Case {
        int row;
        const char* sent;
    } cases[] = {{0, R"({"t":5,"id":1})"}, {1, R"({"t":5,"id":2})"}, {3, R"({"t":4})"}, {4, R"({"t":2})"},
                 {5, R"({"t":5,"id":4})"}, {6, R"({"t":5,"id":5})"}, {7, R"({"t":10})"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        FamilyScreensHarness f;
        ASSERT_NE(f.openFamily(), nullptr);
        auto* menu = f.openMenu();
        ASSERT_NE(menu, nullptr);
        f.h.clearPosts();
        ASSERT_TRUE(f.tapRow(*menu->collectionView, c.row));
        ASSERT_TRUE(f.tapRow(*menu->collectionView, c.row));
        EXPECT_EQ(f.sent(), Strings{c.sent}) << "a second tap while the answer is awaited sends nothing";
    }
}

TEST(FamilyMenu, TheStorageEntryOpensTheSafeAtOnceWithoutAsking)
{
    FamilyScreensHarness f;
    ASSERT_NE(f.openFamily(), nullptr);
    auto* menu = f.openMenu();
    ASSERT_NE(menu, nullptr);
    f.h.clearPosts();
    ASSERT_TRUE(f.tapRow(*menu->collectionView, 2));
    EXPECT_TRUE(f.sent().empty());
    auto safes = f.h.findAll<ui::View>();
    // The safe has to be looked for among the menu's child controllers, since safeVC stays null
    // when the entry itself opens it. A safe opened by the server's contents message is kept in
    // safeVC instead.
    SafeFamilyViewController* safe = nullptr;
    for (auto& c : menu->children())
        if (auto* s = dynamic_cast<SafeFamilyViewController*>(c.get()))
            safe = s;
    ASSERT_NE(safe, nullptr);
    EXPECT_EQ(menu->safeVC, nullptr) << "the safe opened from the entry is not kept";
    EXPECT_TRUE(f.h.isVisible(safe->textCaseLabel.get()));
    EXPECT_FALSE(f.h.isVisible(menu->collectionView.get()));
}

TEST(FamilyMenu, TheServersPagesOpenAndFeedTheirScreens)
{
    FamilyScreensHarness f;
    ASSERT_NE(f.openFamily(), nullptr);
    auto* menu = f.openMenu();
    ASSERT_NE(menu, nullptr);
    f.reply(familyfixture::kMembers);
    ASSERT_NE(menu->staffVC, nullptr);
    // Remembered as a bare pointer only to compare identity: a second members page must reach this
    // same controller, not a new one.
    auto* staff = menu->staffVC.get();
    EXPECT_TRUE(f.h.isVisible(staff->collectionView.get()));
    f.reply(familyfixture::kMembers);
    EXPECT_EQ(menu->staffVC.get(), staff) << "later pages feed the kept screen";
    // No entry was tapped here: the contents message alone makes the safe and stores it in safeVC.
    f.reply(familyfixture::kSafeContents);
    ASSERT_NE(menu->safeVC, nullptr);
    EXPECT_EQ(menu->safeVC->textCaseLabel->attributedText()->string(),
              "1. 1300000₽\n2. 3400 материалов\n3. 12 масок\n4. 8 канистр с бензином\n5. 15 бронежилетов\n");
    f.reply(R"({"t":5,"id":1,"st":3,"r":["Новичок"],"cl":1,"rp":[1]})");
    ASSERT_NE(menu->settingsVC, nullptr);
    // The screen is told by its class name, and its view must sit directly in the menu's view.
    EXPECT_STREQ(menu->settingsVC->className(), "SettingsFamilyViewController");
    EXPECT_EQ(menu->settingsVC->view().superview(), &menu->view()) << "laid over the menu";
    // An unknown id, an id given as text and a logs answer with "s":0 must all leave the family
    // screens open. The next test shows that "s":1 closes them.
    for (const char* other : {R"({"t":5,"id":7})", R"({"t":5,"id":"2"})", R"({"t":5,"id":4,"s":0})"})
        f.reply(other);
    EXPECT_NE(f.h.screen(GUIManager::GUIID::DIALOG_FAMILY_SYSTEM), nullptr);
}

TEST(FamilyMenu, ALogsAnswerWithS1SendsItselfBackAndClosesTheFamilyScreens)
{
    FamilyScreensHarness f;
    ASSERT_NE(f.openFamily(), nullptr);
    ASSERT_NE(f.openMenu(), nullptr);
    f.h.clearPosts();
    // Kept in a variable because the same text is both the answer fed in and the request expected
    // back, character for character.
    const std::string logs = R"({"t":5,"id":4,"s":1})";
    f.reply(logs);
    EXPECT_EQ(f.sent(), Strings{logs});
    EXPECT_EQ(f.h.screen(GUIManager::GUIID::DIALOG_FAMILY_SYSTEM), nullptr);
}

// Back on any sub-screen closes every open one and shows the main screen again.
TEST(FamilyMenu, BackFromTheMembersShowsTheMainScreen)
{
    FamilyScreensHarness f;
    auto* s = f.openFamily();
    ASSERT_NE(s, nullptr);
    auto* staff = f.openMembers();
    ASSERT_NE(staff, nullptr);
    // The screen may be gone once closed: looked at only while something still holds it.
    const std::weak_ptr<ui::ViewController> staffRef = staff->weak_from_this();
    ASSERT_TRUE(f.press(staff->header.backButton.get()));
    // Back closes more than the members screen: the main screen lets go of the menu that held it
    // too.
    EXPECT_EQ(s->menuVC, nullptr);
    const std::shared_ptr<ui::ViewController> kept = staffRef.lock();
    // Passes in three cases: the controller is gone, its view was never loaded, or its view has
    // been taken out of the hierarchy. The checks run in that order, so a released controller is
    // never touched.
    EXPECT_FALSE(kept && kept->isViewLoaded() && kept->view().superview());
    for (auto* tile : {s->storeImage.get(), s->carImage.get(), s->infoImage.get()})
        EXPECT_TRUE(f.h.isVisible(tile));
    EXPECT_TRUE(f.h.isVisible(s->header.controlButton.get()));
}

TEST(FamilyMenu, HeaderNotificationsReachEveryOpenScreen)
{
    FamilyScreensHarness f;
    auto* s = f.openFamily();
    ASSERT_NE(s, nullptr);
    auto* staff = f.openMembers();
    ASSERT_NE(staff, nullptr);
    // The menu lies beneath the members screen at this point, yet its header must follow the new
    // amount as well.
    auto* menu = s->menuVC.get();
    f.reply(R"({"t":3,"s":1,"na":777})");
    EXPECT_EQ(menu->header.moneyLabel->text(), "777");
    EXPECT_EQ(staff->header.moneyLabel->text(), "777");
    f.reply(R"({"t":6,"n":"Ищем механика"})");
    EXPECT_EQ(staff->mainModel->y, 4);
    EXPECT_EQ(staff->header.counterAdsLabel->text(), "4");
}

// A summary that lacks a number, or holds a count below zero, keeps the one there was.
TEST(FamilyMenu, ASummaryThatDoesNotFitKeepsTheOneThereWas)
{
    FamilyScreensHarness f;
    ASSERT_NE(f.openFamily(), nullptr);
    auto* menu = f.openMenu();
    ASSERT_NE(menu, nullptr);
    const std::string before = menu->caseLabel->attributedText()->string();
    // Each message breaks one rule: "ug" has three numbers instead of six, "my" starts with -1, or
    // "my" has one number instead of two. They go straight to updateCaseModel, so the same menu
    // stays under test.
    for (const char* bad : {R"({"t":5,"am":3,"ug":[1,2,3],"my":[1,2],"ms":[1,2],"mk":[1,2],"kb":[1,2],"bt":[1,2],"pn":[1,2],"s":1,"r":1})",
                            R"({"t":5,"am":3,"ug":[1,2,3,4,5,6],"my":[-1,2],"ms":[1,2],"mk":[1,2],"kb":[1,2],"bt":[1,2],"pn":[1,2],"s":1,"r":1})",
                            R"({"t":5,"am":3,"ug":[1,2,3,4,5,6],"my":[1],"ms":[1,2],"mk":[1,2],"kb":[1,2],"bt":[1,2],"pn":[1,2],"s":1,"r":1})"}) {
        SCOPED_TRACE(bad);
        menu->updateCaseModel(bad);
        f.h.settle();
        EXPECT_EQ(menu->caseLabel->attributedText()->string(), before);
    }
    // A menu opened by such a message shows no summary and a safe without contents.
    f.reply(R"({"t":5,"am":3,"ug":[],"my":[],"ms":[],"mk":[],"kb":[],"bt":[],"pn":[],"s":1,"r":1})");
    // Fetched anew from the family screen, because the reply opens a menu of its own and the
    // earlier pointer must not be relied on.
    auto* fresh = f.family()->menuVC.get();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->caseModel);
    ASSERT_TRUE(f.tapRow(*fresh->collectionView, 2));
    // The contents message still creates the kept safe, but with no summary stored its text stays
    // empty.
    f.reply(R"({"t":5,"id":3,"np":[1,2]})");
    ASSERT_NE(fresh->safeVC, nullptr);
    EXPECT_EQ(fresh->safeVC->textCaseLabel->text(), "");
}

TEST(FamilyMenu, SnapshotAt1280x720)
{
    FamilyScreensHarness f(uiharness::WindowPixels{1280, 720});
    ASSERT_NE(f.openFamily(), nullptr);
    ASSERT_NE(f.openMenu(), nullptr);
    // The menu settles first so that its request for the character can be made before the previews
    // are answered. Time then moves on before the picture is taken.
    f.h.settle();
    AnswerPreviews();
    f.h.advance(0.5);
    auto r = f.h.snapshot("family_menu_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
}
