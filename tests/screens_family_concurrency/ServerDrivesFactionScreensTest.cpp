// The faction's documents, test, staff, tasks, token store and promotion in the whole app,
// headless, opened by the test server's GUI-JSON and answered by taps; what the server
// received is the check.
#include <gtest/gtest.h>

#include "app/screens/faction/DocumentationOfFractionViewController.h"
#include "app/screens/faction/FactionCells.h"
#include "app/screens/faction/FractionTaskViewController.h"
#include "app/screens/faction/MainScreenViewController.h"
#include "app/screens/faction/PopupViewControllerForFraction.h"
#include "app/screens/faction/PromotionViewController.h"
#include "app/screens/faction/QuestionsViewController.h"
#include "app/screens/faction/StaffViewController.h"
#include "app/screens/faction/TokenStoreViewController.h"
#include "tests/screens_family/FamilyFixture.h"
#include "tests/screens_family/ServedFactionCatalogues.h"
#include "tests/screens_family_concurrency/ServerDrivesFamilyScreens.h"

namespace wholeapp {

namespace {
// The test holds the screens it reads (as OpenFaction does).
template <class Screen>
std::shared_ptr<Screen> LastChild(ui::ViewController& parent)
{
    // back() on an empty list is undefined, so no children gives null. A last child of another
    // type also gives null through the cast, which lets the waits below poll this until the
    // expected screen is on top.
    return parent.children().empty() ? nullptr : std::dynamic_pointer_cast<Screen>(parent.children().back());
}
}  // namespace

// Returns nothing and hands both screens back by reference because the ASSERT macros can only
// leave a void function. After a failure either pointer may still be null, so a caller has to stop
// there too.
void ServerDrivesFamilyScreens::OpenStaffOnIvan(std::shared_ptr<MainScreenViewController>& faction,
                                                std::shared_ptr<StaffViewController>& staff)
{
    const GUIID id = GUIID::DIALOG_FRACTIONS;
    faction = OpenFaction();
    ASSERT_NE(faction, nullptr);
    // The list goes before the page, because the page builds its rows and its first request from
    // it. It is sent without a wait, as it brings no screen of its own.
    ASSERT_TRUE(SendUtf8(id, familyfixture::kStaffList));
    ASSERT_TRUE(SendAndShow(id, familyfixture::kStaffPage, [&] { return faction->controlVC != nullptr; }));
    staff = std::dynamic_pointer_cast<StaffViewController>(faction->controlVC);
    ASSERT_NE(staff, nullptr);
    // Nobody has tapped yet: this first message is the page itself asking for account 501. Callers
    // therefore count their own messages from 2.
    ASSERT_TRUE(ServerGot(id, 1));
    // The arguments after the name begin with the rank, so Иван starts at rank 4. Waiting for his
    // name makes sure the card is filled before a caller presses its buttons.
    ASSERT_TRUE(SendAndShow(id, familyfixture::StaffDetails("Иван_Орлов", 4, 1, "Старшина"),
                            [&] { return staff->nickName->text() == "Иван_Орлов"; }));
}

// The documents from the web catalogue, a test started, its three answers and the result
// the server decided.
TEST_F(ServerDrivesFamilyScreens, TheFactionTestSendsEachAnswerAndShowsTheServersResult)
{
    // Declared before the screen opens and kept to the end of the test, because the web client it
    // installs is the shared one only during its lifetime.
    ServedFactionCatalogues catalogues;
    const GUIID id = GUIID::DIALOG_FRACTIONS;
    auto faction = OpenFaction();
    ASSERT_NE(faction, nullptr);
    ASSERT_TRUE(Press(faction->header.documentButton.get()));
    ASSERT_TRUE(ServerGot(id, 1));
    ASSERT_TRUE(SendAndShow(id, familyfixture::kDocumentsPage, [&] { return faction->documentsVC != nullptr; }));
    auto documents = std::dynamic_pointer_cast<DocumentationOfFractionViewController>(faction->documentsVC);
    ASSERT_NE(documents, nullptr);
    // Rows count from 0, so this is the third document. The request it leads to carries
    // document_id 13 and document_number 2.
    ASSERT_TRUE(TapRow(*documents->collectionView, 2));
    // Two presses move the count from 1 to 2: a single button 9 message may leave for the pair.
    ASSERT_TRUE(Press(documents->startButton.get()));
    ASSERT_TRUE(Press(documents->startButton.get()));
    ASSERT_TRUE(ServerGot(id, 2));
    ASSERT_TRUE(SendAndShow(id, R"({"page":5})", [&] { return documents->testing != nullptr; }));
    auto test = std::dynamic_pointer_cast<QuestionsViewController>(documents->testing);
    ASSERT_NE(test, nullptr);
    // Each answer is pressed twice, yet the six presses add three messages, taking the count from
    // 2 to 5. The button indexes 0, 1, 0 leave as answer_id 1, 2, 1, since the ids count from 1.
    for (int answer : {0, 1, 0}) {
        ASSERT_TRUE(Press(test->answers[static_cast<size_t>(answer)].get()));
        ASSERT_TRUE(Press(test->answers[static_cast<size_t>(answer)].get()));
    }
    ASSERT_TRUE(ServerGot(id, 5));
    // The result is looked for among the faction screen's children, not the test's. Its text takes
    // testing_total as the right answers and question_total as the number asked, hence 2 из 3.
    ASSERT_TRUE(SendAndShow(id, R"({"page":6,"testing_result":0,"testing_total":2,"question_total":3})",
                            [&] { return LastChild<PopupViewControllerForFraction>(*faction) != nullptr; }));
    auto result = LastChild<PopupViewControllerForFraction>(*faction);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->scoreCount->text(), "Верных ответов: 2 из 3");
    ASSERT_TRUE(Press(result->buttonBorder.get()));
    ASSERT_TRUE(ServerGot(id, 6));
    // The press on the result only reports button 12; the screen goes when the server sends its
    // close, so the test plays that part as well.
    ASSERT_TRUE(SendUtf8(id, R"({"c":1})"));
    ASSERT_TRUE(FramesUntil([&] { return GUIManager::shared().screen(id) == nullptr; }));
    Settle();
    // The whole list is compared in order, so a repeated, missing or misplaced message fails here
    // even if the counts above were reached.
    EXPECT_EQ(ReceivedTexts(id),
              (Strings{R"({"page":1,"button":5})", R"({"page":4,"button":9,"document_id":13,"document_number":2})",
                       R"({"page":5,"button":13,"answer_id":1})", R"({"page":5,"button":13,"answer_id":2})",
                       R"({"page":5,"button":13,"answer_id":1})", R"({"page":6,"button":12})"}));
}

// The staff from the kept list, a member's details and one rank raise however often it is
// tapped; a task started; tokens bought; a promotion collected.
TEST_F(ServerDrivesFamilyScreens, TheFactionStaffTasksTokensAndPromotionReachTheServerOnce)
{
    ServedFactionCatalogues catalogues;
    const GUIID id = GUIID::DIALOG_FRACTIONS;
    std::shared_ptr<MainScreenViewController> faction;
    std::shared_ptr<StaffViewController> staff;
    // A failed ASSERT inside the helper leaves the helper alone. Without this wrapper the test
    // would run on and could use a null staff.
    ASSERT_NO_FATAL_FAILURE(OpenStaffOnIvan(faction, staff));
    // The second press comes before the server has answered the first, and must add nothing: the
    // count goes from 1 to 2.
    ASSERT_TRUE(Press(staff->increaseButtons[0].get()));
    ASSERT_TRUE(Press(staff->increaseButtons[0].get()));
    ASSERT_TRUE(ServerGot(id, 2));
    ASSERT_TRUE(SendAndShow(id, R"({"page":9,"type":3,"new_rank":5,"new_rank_name":"Прапорщик"})",
                            [&] { return staff->rankChange->text() == "5"; }));
    // The label alone is not enough: the member's record must take the new rank too, 4 becoming 5,
    // as the rows are kept in this data.
    EXPECT_EQ(staff->dataOfPlayers[0].rank, 5);
    ASSERT_TRUE(Press(staff->header.backButton.get()));
    ASSERT_TRUE(ServerGot(id, 3));

    // The server may open a page without a tap asking for it. The tasks screen is found as the
    // last child, so it must be the newest one on the faction screen.
    ASSERT_TRUE(SendAndShow(id, R"({"page":3})",
                            [&] { return LastChild<FractionTaskViewController>(*faction) != nullptr; }));
    auto tasks = LastChild<FractionTaskViewController>(*faction);
    ASSERT_NE(tasks, nullptr);
    ASSERT_TRUE(Press(tasks->startButton.get()));
    ASSERT_TRUE(ServerGot(id, 4));
    ASSERT_TRUE(Press(tasks->header.backButton.get()));
    ASSERT_TRUE(ServerGot(id, 5));

    ASSERT_TRUE(SendAndShow(id, R"({"page":7,"kc_value":1250})", [&] { return faction->tokenStore != nullptr; }));
    auto store = std::dynamic_pointer_cast<TokenStoreViewController>(faction->tokenStore);
    ASSERT_NE(store, nullptr);
    // The test sets the text and calls the editing handler itself. The amount leaves as
    // token_amount 25 with type 1, and the price label stays the sign that the server has
    // answered.
    store->textField->setText("25");
    store->textFieldDidEditing();
    ASSERT_TRUE(ServerGot(id, 6));
    ASSERT_TRUE(SendAndShow(id, R"({"token_price":1250})", [&] { return !store->priceLabel->isHidden(); }));
    store->buyAction();
    // The count rises by two here, from 6 to 8: button 14 is followed by button 21, both on page
    // 7.
    ASSERT_TRUE(ServerGot(id, 8));

    ASSERT_TRUE(SendAndShow(id, R"({"page":2,"rank_reward":[25000,10,0],"new_rank":5})",
                            [&] { return LastChild<PromotionViewController>(*faction) != nullptr; }));
    auto promotion = LastChild<PromotionViewController>(*faction);
    ASSERT_NE(promotion, nullptr);
    promotion->getLevel();
    ASSERT_TRUE(ServerGot(id, 9));
    ASSERT_TRUE(SendUtf8(id, R"({"c":1})"));
    ASSERT_TRUE(FramesUntil([&] { return GUIManager::shared().screen(id) == nullptr; }));
    Settle();
    EXPECT_EQ(ReceivedTexts(id),
              (Strings{R"({"page":9,"button":15,"account_id":501})", R"({"page":9,"button":16,"change":1})",
                       R"({"page":9,"button":11})", R"({"page":3,"button":10,"task_id":301})",
                       R"({"page":3,"button":11})", R"({"page":7,"type":1,"token_amount":25})",
                       R"({"page":7,"button":14})", R"({"page":7,"button":21})", R"({"page":2,"button":8})"}));
}

// The member on show dismissed (Олег_Морозов, the fourth row): his card and the buttons
// beside it go, and no row is marked (Мария_Козлова, now the fourth, is not). A rank change
// the server answers after that (asked for Олег before his dismissal) changes no one.
// Choosing Мария then asks for her, and the rank raised on her card is hers.
TEST_F(ServerDrivesFamilyScreens, TheStaffAppliesAnAnswerToTheMemberOnShowAndClearsHimWhenDismissed)
{
    ServedFactionCatalogues catalogues;
    const GUIID id = GUIID::DIALOG_FRACTIONS;
    std::shared_ptr<MainScreenViewController> faction;
    std::shared_ptr<StaffViewController> staff;
    ASSERT_NO_FATAL_FAILURE(OpenStaffOnIvan(faction, staff));
    // Row 3 is the fourth member, account 504. Choosing him replaces Иван on the card, and the
    // buttons pressed next act for him.
    ASSERT_TRUE(TapRow(*staff->collectionView, 3));
    ASSERT_TRUE(ServerGot(id, 2));
    ASSERT_TRUE(SendAndShow(id, familyfixture::StaffDetails("Олег_Морозов", 1, 0, "Рядовой"),
                            [&] { return staff->nickName->text() == "Олег_Морозов"; }));
    // The raise and the dismissal are both sent before either is answered, taking the count from 2
    // to 4. The test holds back the answer to the raise until he is gone.
    ASSERT_TRUE(Press(staff->increaseButtons[0].get()));
    ASSERT_TRUE(Press(staff->fireView.get()));
    ASSERT_TRUE(ServerGot(id, 4));

    // Five rows become four, so Мария moves up from index 4 to index 3, the index Олег had. An
    // index kept from before would now point at her, which is what the checks below look for.
    ASSERT_TRUE(SendAndShow(id, R"({"page":9,"type":5,"dismissed_account_id":504})",
                            [&] { return staff->filteredData.size() == 4; }));
    EXPECT_TRUE(staff->infoBlock->isHidden()) << "Олег's card went with him";
    EXPECT_TRUE(staff->nickName->isHidden());
    for (const auto& row : staff->actionWithPersonButtons)
        EXPECT_TRUE(row->isHidden()) << "no button acts for a member no longer listed";
    EXPECT_FALSE(staff->activeCell);
    ASSERT_EQ(staff->filteredData[3].name, "Мария_Козлова");
    // The rows are laid out again first, so that the cell read is the one for the new list. A row
    // that is not on screen has no cell, and then there is no colour to check.
    staff->collectionView->layoutIfNeeded();
    if (auto* maria = staff->collectionView->cellForItem({0, 3}))
        EXPECT_NE(maria->backgroundColor(), faction::kRowChosen) << "Мария's row is not marked as on show";
    // The answer names no account, just a rank one above Олег's 1, so the screen has to tell by
    // itself that it belongs to nobody on show. Nothing should change, so there is no condition to
    // wait for.
    ASSERT_TRUE(SendUtf8(id, R"({"page":9,"type":3,"new_rank":2,"new_rank_name":"Ефрейтор"})"));

    ASSERT_TRUE(TapRow(*staff->collectionView, 3));
    ASSERT_TRUE(ServerGot(id, 5));
    // The server's messages come in order: once Мария's details show, the late answer has
    // been handled.
    ASSERT_TRUE(SendAndShow(id, familyfixture::StaffDetails("Мария_Козлова", 7, 0, "Сержант"),
                            [&] { return staff->nickName->text() == "Мария_Козлова" && !staff->infoBlock->isHidden(); }));
    // The rank is checked in both lists, the shown rows and the full data, because they are held
    // separately. No filter is set here, so Мария is at index 3 in each.
    EXPECT_EQ(staff->filteredData[3].rank, 7) << "Олег's answer is not Мария's";
    EXPECT_EQ(staff->dataOfPlayers[3].rank, 7);
    EXPECT_EQ(staff->activeCell, 3);
    ASSERT_TRUE(Press(staff->increaseButtons[0].get()));
    ASSERT_TRUE(ServerGot(id, 6));
    // Rank 7 becomes 8. This answer has the same form as the late one, but now a member is on
    // show, so it must be applied to her.
    ASSERT_TRUE(SendAndShow(id, R"({"page":9,"type":3,"new_rank":8,"new_rank_name":"Старший сержант"})",
                            [&] { return staff->rankChange->text() == "8"; }));
    EXPECT_EQ(staff->dataOfPlayers[3].rank, 8);
    EXPECT_EQ(staff->rank->text(), "Ранг: 8");
    // The new post stands under its heading, as the details showed the old one.
    ASSERT_TRUE(staff->rankName->attributedText());
    EXPECT_EQ(staff->rankName->attributedText()->string(), "Должность:\nСтарший сержант");
    ASSERT_TRUE(SendUtf8(id, R"({"c":1})"));
    ASSERT_TRUE(FramesUntil([&] { return GUIManager::shared().screen(id) == nullptr; }));
    Settle();
    // Neither the raise (button 16) nor the dismissal (button 18) carries an account. The details
    // request before them is what names the member, so the order of this list matters: 504 stands
    // before the first raise and 505 before the second.
    EXPECT_EQ(ReceivedTexts(id),
              (Strings{R"({"page":9,"button":15,"account_id":501})", R"({"page":9,"button":15,"account_id":504})",
                       R"({"page":9,"button":16,"change":1})", R"({"page":9,"button":18})",
                       R"({"page":9,"button":15,"account_id":505})", R"({"page":9,"button":16,"change":1})"}));
}

}  // namespace wholeapp

namespace wholeapp {

// Before the server has named a token balance, the documents, task and staff screens show
// 0 in their headers, as the faction screen does.
TEST_F(ServerDrivesFamilyScreens, TheFactionScreensShowNoTokensAsZero)
{
    ServedFactionCatalogues catalogues;
    const GUIID id = GUIID::DIALOG_FRACTIONS;
    // OpenFaction is not used because its packet brings a token balance. This one leaves the
    // balance out, so the headers have to fall back on their own.
    ASSERT_TRUE(SendAndShow(id, R"({"o":1,"page":1,"fraction_id":6,"rank_status":[4,4,4,1,2,0,0,0,0,0],"rank_progress":[35,60]})",
                            [&] { return ScreenAs<MainScreenViewController>(id) != nullptr; }));
    auto faction = Held<MainScreenViewController>(id);
    ASSERT_NE(faction, nullptr);
    EXPECT_EQ(faction->header.moneyLabel->text(), "0");

    // The three pages are sent one after another without going back, so each opens while the
    // earlier ones are still there. The text after each check tells which header failed.
    ASSERT_TRUE(SendAndShow(id, familyfixture::kDocumentsPage, [&] { return faction->documentsVC != nullptr; }));
    auto documents = std::dynamic_pointer_cast<DocumentationOfFractionViewController>(faction->documentsVC);
    ASSERT_NE(documents, nullptr);
    EXPECT_EQ(documents->header.moneyLabel->text(), "0") << "documents";

    ASSERT_TRUE(SendAndShow(id, R"({"page":3})",
                            [&] { return LastChild<FractionTaskViewController>(*faction) != nullptr; }));
    auto tasks = LastChild<FractionTaskViewController>(*faction);
    ASSERT_NE(tasks, nullptr);
    EXPECT_EQ(tasks->header.moneyLabel->text(), "0") << "tasks";

    // No staff list is sent before this page, unlike in OpenStaffOnIvan; the header must show its
    // 0 without one.
    ASSERT_TRUE(SendAndShow(id, familyfixture::kStaffPage, [&] { return faction->controlVC != nullptr; }));
    auto staff = std::dynamic_pointer_cast<StaffViewController>(faction->controlVC);
    ASSERT_NE(staff, nullptr);
    EXPECT_EQ(staff->header.moneyLabel->text(), "0") << "staff";

    ASSERT_TRUE(SendUtf8(id, R"({"c":1})"));
    ASSERT_TRUE(FramesUntil([&] { return GUIManager::shared().screen(id) == nullptr; }));
}

}  // namespace wholeapp
