// The faction's documents, the test of a document and the result pop-up: opened by the
// server's pages 4, 5 and 6 over the faction main screen, with the documents catalogue
// served to the real web client. Checked by their views and what they sent on screen 46.
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"
#include "app/screens/faction/DocumentationOfFractionViewController.h"
#include "app/screens/faction/FactionCells.h"
#include "app/screens/faction/PopupViewControllerForFraction.h"
#include "app/screens/faction/QuestionsViewController.h"

using Strings = std::vector<std::string>;
using GUIID = GUIManager::GUIID;

namespace {

// Opens the faction's documents over its main screen and keeps what the tests look at. `s` and `d`
// are plain pointers that own nothing, and `d` stays null when the documents did not open, so each
// test checks `d` before using it.
struct DocumentsScreen {
    // The defaults give a normal visit. A test replaces `page` to change the statuses the server
    // sends, or `documents` to change the catalogue that is served; an empty catalogue leaves the
    // list without rows.
    explicit DocumentsScreen(const std::string& page = familyfixture::kDocumentsPage,
                             const std::string& documents = familyfixture::kFactionDocuments)
        : catalogues(familyfixture::kFactionStore, familyfixture::kInventory, documents), f()
    {
        open(page);
    }
    explicit DocumentsScreen(uiharness::WindowPixels pixels)
        : catalogues(), f(pixels)
    {
        open(familyfixture::kDocumentsPage);
    }
    void open(const std::string& page)
    {
        // The main screen has to be open first, because the page that follows is delivered to it
        // and it holds the documents in `documentsVC`. A failed opening returns early and leaves
        // `d` null.
        s = f.openFaction();
        if (!s)
            return;
        f.factionReply(page);
        d = dynamic_cast<DocumentationOfFractionViewController*>(s->documentsVC.get());
        // Drops what was sent while opening, so that `sent()` starts empty and a test can compare
        // the whole list of messages.
        f.h.clearPosts();
    }
    // The harness settles before the cell is asked for, so a colour or mark changed by the last
    // tap is already in place. A row without a cell of this type gives null.
    faction::CellForDocumentation* row(int r)
    {
        f.h.settle();
        return dynamic_cast<faction::CellForDocumentation*>(d->collectionView->cellForItem({0, r}));
    }
    Strings sent() const { return f.sent(GUIID::DIALOG_FRACTIONS); }
    // Walks the player's path to a test: choose the row, press start, receive page 5. The start
    // request is then cleared, so later comparisons hold only what the test itself sent. The taps
    // are not checked here: row 0 is already passed and its start plate is hidden, yet page 5
    // alone still opens its test.
    QuestionsViewController* startTest(int row)
    {
        f.tapRow(*d->collectionView, row);
        f.press(d->startButton.get());
        f.factionReply(R"({"page":5})");
        f.h.clearPosts();
        return dynamic_cast<QuestionsViewController*>(d->testing.get());
    }

    // Declared before the harness because members are built in this order and destroyed in
    // reverse: the catalogues are served before the app asks for them and outlast it.
    ServedFactionCatalogues catalogues;
    FamilyScreensHarness f;
    MainScreenViewController* s = nullptr;
    DocumentationOfFractionViewController* d = nullptr;
};


}  // namespace

TEST(FactionDocuments, ListTheFactionsDocumentsWithTheirPassMarks)
{
    DocumentsScreen g;
    ASSERT_NE(g.d, nullptr);
    EXPECT_EQ(g.d->header.fractionName->text(), "МВД");
    EXPECT_EQ(g.d->header.moneyLabel->text(), "840");
    // The faction's documents are spread over two catalogue entries and are joined into one list,
    // in the order of `titles` below.
    ASSERT_EQ(g.d->collectionView->numberOfItems(0), 3) << "both entries of the faction, not the other faction's";
    const char* titles[] = {"Устав МВД", "Кодекс патрульного", "Правила задержания"};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        auto* cell = g.row(r);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->name->text(), titles[r]);
        // Only the first document has the passed status in the default page, so only row 0 shows
        // its mark.
        EXPECT_EQ(cell->isChecked->isHidden(), r != 0);
    }
    // The first document is shown once the screen appears: passed, so nothing to start.
    EXPECT_EQ(g.d->activeCell, 0);
    EXPECT_EQ(g.d->titleForDocument->text(), "Устав МВД");
    EXPECT_NE(g.d->textOfDocument->text().find("защищать жизнь"), std::string::npos);
    EXPECT_TRUE(g.d->bgForStartButton->isHidden());
    EXPECT_TRUE(SameColour(g.row(0)->backgroundColor(), faction::kRowChosen));
}

// Goes from the passed document shown at first to one not passed and back, following the plate,
// the row colours and the single request.
TEST(FactionDocuments, ChoosingADocumentNotPassedOffersItsTestOnce)
{
    DocumentsScreen g;
    ASSERT_NE(g.d, nullptr);
    ASSERT_TRUE(g.f.tapRow(*g.d->collectionView, 2));
    EXPECT_EQ(g.d->titleForDocument->text(), "Правила задержания");
    EXPECT_FALSE(g.d->bgForStartButton->isHidden());
    EXPECT_TRUE(SameColour(g.row(0)->backgroundColor(), faction::kRowIdle));
    EXPECT_TRUE(SameColour(g.row(2)->backgroundColor(), faction::kRowChosen));
    ASSERT_TRUE(g.f.press(g.d->startButton.get()));
    ASSERT_TRUE(g.f.press(g.d->startButton.get()));
    // `document_number` is the row counted from 0, here 2, while `document_id` is the catalogue's
    // own number, here 13. The two must not be swapped.
    EXPECT_EQ(g.sent(), Strings{R"({"page":4,"button":9,"document_id":13,"document_number":2})"})
        << "a second tap while the server has not answered sends nothing";
    // Choosing the passed document again hides the plate; nothing else changes in the list.
    ASSERT_TRUE(g.f.tapRow(*g.d->collectionView, 0));
    EXPECT_TRUE(g.d->bgForStartButton->isHidden());
    EXPECT_FALSE(g.row(0)->isChecked->isHidden());
}

// Status 0 shows the start plate and 1 hides it. Row 1, with status 2, is visited twice, once with
// the plate showing and once with it hidden; a single visit could not tell "left alone" from
// "shown" or "hidden".
TEST(FactionDocuments, AStatusOtherThanZeroOrOneChangesNeitherMarkNorPlate)
{
    DocumentsScreen g(R"({"page":4,"document_status":[0,2,1]})");
    ASSERT_NE(g.d, nullptr);
    EXPECT_FALSE(g.d->bgForStartButton->isHidden()) << "the first, not passed, is shown";
    ASSERT_TRUE(g.f.tapRow(*g.d->collectionView, 1));
    EXPECT_FALSE(g.d->bgForStartButton->isHidden()) << "status 2 leaves the plate as it was";
    ASSERT_TRUE(g.f.tapRow(*g.d->collectionView, 2));
    EXPECT_TRUE(g.d->bgForStartButton->isHidden());
    ASSERT_TRUE(g.f.tapRow(*g.d->collectionView, 1));
    EXPECT_TRUE(g.d->bgForStartButton->isHidden());
}

TEST(FactionDocuments, HeaderButtonsAndBack)
{
    DocumentsScreen g;
    ASSERT_NE(g.d, nullptr);
    // The order of the presses matters, because the messages are compared in order: exit, add
    // money, exchange and control give buttons 1 to 4, and the last press adds nothing.
    for (auto* b : {g.d->header.exitButton.get(), g.d->header.addMoneyButton.get(), g.d->header.exchangeButton.get(),
                    g.d->header.controlButton.get(), g.d->header.documentButton.get()})
        ASSERT_TRUE(g.f.press(b));
    EXPECT_EQ(g.sent(), (Strings{R"({"page":4,"button":1})", R"({"page":4,"button":2})", R"({"page":4,"button":3})",
                                 R"({"page":4,"button":4})"}))
        << "the documents button does nothing here";
    EXPECT_NE(g.d->view().superview(), nullptr) << "exit waits for the server's close";
    ASSERT_TRUE(g.f.press(g.d->header.backButton.get()));
    EXPECT_EQ(g.sent().back(), R"({"page":4,"button":11})");
    // Unlike exit, back removes the view at once, without an answer from the server.
    EXPECT_EQ(g.d->view().superview(), nullptr);
}

TEST(FactionDocuments, WithoutCatalogueOrStatusesNothingIsOfferedOrSent)
{
    {
        // The statuses arrive but there are no documents for them to belong to. Each block has its
        // own screen, so the first is gone before the second opens.
        DocumentsScreen g(familyfixture::kDocumentsPage, "");
        ASSERT_NE(g.d, nullptr);
        EXPECT_EQ(g.d->collectionView->numberOfItems(0), 0);
        EXPECT_TRUE(g.d->bgForStartButton->isHidden());
        // Called directly because the start plate is hidden and a tap could not reach it. With no
        // document chosen it must send nothing, and page 5 must not open a test either.
        g.d->applyTap();
        g.f.factionReply(R"({"page":5})");
        EXPECT_TRUE(g.sent().empty());
        EXPECT_EQ(g.d->testing, nullptr);
    }
    {
        // The statuses come as a string instead of an array. They do not decode and stay empty,
        // but the page still opens and the rows still come from the catalogue.
        DocumentsScreen g(R"({"page":4,"document_status":"1,0,0"})");
        ASSERT_NE(g.d, nullptr);
        EXPECT_EQ(g.d->collectionView->numberOfItems(0), 3);
        EXPECT_TRUE(g.d->documentStatus.empty());
        EXPECT_TRUE(g.d->bgForStartButton->isHidden()) << "no status: nothing offered";
    }
}

// The first tap on an answer chooses it and a second tap on the same one confirms it. Tapping
// another answer in between only moves the choice, so plate 2 followed by plate 0 sends nothing.
TEST(FactionTest, SelectMoveAndConfirmAnswers)
{
    DocumentsScreen g;
    ASSERT_NE(g.d, nullptr);
    auto* t = g.startTest(1);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->answers.size(), 4u);
    EXPECT_EQ(t->question->text(), "С чего начинается обращение к гражданину?");
    EXPECT_EQ(t->answersLabel[0]->text(), "С приветствия и представления");
    EXPECT_EQ(t->header.fractionName->text(), "МВД");
    ASSERT_TRUE(g.f.press(t->answers[2].get()));
    ASSERT_TRUE(g.f.press(t->answers[0].get()));
    EXPECT_TRUE(SameColour(t->answers[2]->backgroundColor(), faction::kRowIdle));
    EXPECT_TRUE(SameColour(t->answers[0]->backgroundColor(), faction::kRowChosen));
    EXPECT_TRUE(g.sent().empty()) << "a single tap sends nothing";
    ASSERT_TRUE(g.f.press(t->answers[0].get()));
    // `answer_id` counts from 1, so plate 0 is sent as 1.
    EXPECT_EQ(g.sent(), Strings{R"({"page":5,"button":13,"answer_id":1})"});
    // Confirming clears the choice and moves to the next question without waiting for the server.
    // Were the choice kept, one tap on the same plate would confirm the next answer.
    EXPECT_TRUE(SameColour(t->answers[0]->backgroundColor(), faction::kRowIdle));
    EXPECT_EQ(t->question->text(), "Что предъявляет патрульный по требованию?");
}

TEST(FactionTest, RunsThroughItsQuestionsAndSendsEachAnswerOnce)
{
    DocumentsScreen g;
    ASSERT_NE(g.d, nullptr);
    auto* t = g.startTest(2);
    ASSERT_NE(t, nullptr);
    const char* questions[] = {"Что разъясняют задержанному?", "Когда проводится задержание?",
                               "Кто проводит задержание?"};
    for (int q = 0; q < 3; ++q) {
        SCOPED_TRACE(q);
        EXPECT_EQ(t->question->text(), questions[q]);
        // The same answer on consecutive questions goes out each time.
        ASSERT_TRUE(g.f.press(t->answers[0].get()));
        ASSERT_TRUE(g.f.press(t->answers[0].get()));
    }
    // The three messages are identical, since they carry no question number. Any check that
    // dropped a message equal to the last one would lose answers here.
    EXPECT_EQ(g.sent(), Strings(3, R"({"page":5,"button":13,"answer_id":1})"));
    EXPECT_EQ(t->question->text(), questions[2]) << "the last question stays";
    // Every question is answered: more taps send nothing while the server decides.
    g.f.press(t->answers[3].get());
    // Two presses on one plate would normally choose and confirm, so this pair would send a fourth
    // answer if the finished test still took taps.
    g.f.press(t->answers[3].get());
    EXPECT_EQ(g.sent().size(), 3u);
    // The server opening the test again starts it afresh in place of this one.
    const auto first = g.d->testing;
    g.f.factionReply(R"({"page":5})");
    EXPECT_EQ(first->view().superview(), nullptr);
    // One child means that the old test was taken out, not merely covered by the new one.
    ASSERT_EQ(g.d->children().size(), 1u);
    auto* again = dynamic_cast<QuestionsViewController*>(g.d->testing.get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->question->text(), questions[0]);
}

TEST(FactionTest, BackUncoversTheDocumentsAndExitLeavesTheTestShowing)
{
    DocumentsScreen g;
    ASSERT_NE(g.d, nullptr);
    auto* t = g.startTest(1);
    ASSERT_NE(t, nullptr);
    for (auto* b : {t->header.addMoneyButton.get(), t->header.exchangeButton.get(), t->header.controlButton.get(),
                    t->header.documentButton.get(), t->header.exitButton.get()})
        g.f.press(b);
    // Exit is pressed last, so this single message also shows that the four presses before it sent
    // nothing. The header's messages on a test carry page 8, while its answers carry page 5.
    EXPECT_EQ(g.sent(), Strings{R"({"page":8,"button":1})"}) << "only exit asks anything on the test";
    EXPECT_NE(t->view().superview(), nullptr);
    ASSERT_TRUE(g.f.press(t->header.backButton.get()));
    EXPECT_EQ(g.sent().back(), R"({"page":8,"button":11})");
    EXPECT_EQ(t->view().superview(), nullptr);
    EXPECT_TRUE(g.f.h.isVisible(g.d->collectionView.get()));
}

TEST(FactionTest, ATestWithoutQuestionsOrWithFewAnswersOffersOnlyWhatItHas)
{
    // The documents use faction 6 because that is the one the harness opens; under another number
    // they would not be listed. The first has no questions, and the second has one question with
    // two answers for four plates.
    DocumentsScreen g(familyfixture::kDocumentsPage, R"({"fractionMenuDocuments":[{"fractionID":6,"fractionDocuments":[
        {"documentID":1,"documentTitle":"Пустой","documentsContent":"-","documentTesting":[]},
        {"documentID":2,"documentTitle":"Короткий","documentsContent":"-","documentTesting":[
          {"testingQuestion":"Да?","testingAnswers":["Да","Нет"]}]}]}]})");
    ASSERT_NE(g.d, nullptr);
    auto* empty = g.startTest(0);
    ASSERT_NE(empty, nullptr);
    for (auto& plate : empty->answers)
        EXPECT_TRUE(plate->isHidden());
    // Called directly because hidden plates take no tap, and twice because a choice and a
    // confirmation are what would send an answer.
    empty->sendAnswer(0);
    empty->sendAnswer(0);
    EXPECT_TRUE(g.sent().empty());
    // The empty test has to be closed before another row can be tapped. The message this sends is
    // cleared by the next `startTest`.
    g.f.press(empty->header.backButton.get());
    auto* shortTest = g.startTest(1);
    ASSERT_NE(shortTest, nullptr);
    EXPECT_FALSE(shortTest->answers[1]->isHidden());
    EXPECT_TRUE(shortTest->answers[2]->isHidden());
    // Index 3 lies past the two answers, whose indexes are 0 and 1, so neither call may choose or
    // send anything.
    shortTest->sendAnswer(3);
    shortTest->sendAnswer(3);
    EXPECT_TRUE(g.sent().empty()) << "a plate without an answer takes no tap";
}

TEST(FactionTestResult, ShowsWhatTheServerDecided)
{
    // The word follows the Russian plural. A last digit of 1 gives "балл" and 2 to 4 give "балла",
    // except when the last two digits are 11 to 14. So 21 and 101 take "балл", 104 takes "балла",
    // but 111 and 112 take "баллов", as do 0 and -1.
    struct Case {
        int64_t points;
        const char* word;
    } words[] = {{1, "балл"},    {21, "балл"},    {101, "балл"},    {2, "балла"},   {22, "балла"},
                 {104, "балла"}, {0, "баллов"},  {5, "баллов"},    {11, "баллов"}, {12, "баллов"},
                 {14, "баллов"}, {20, "баллов"}, {111, "баллов"}, {112, "баллов"}, {-1, "баллов"}};
    for (const auto& c : words)
        EXPECT_STREQ(PopupViewControllerForFraction::pointsWord(c.points), c.word) << c.points;

    DocumentsScreen g;
    ASSERT_NE(g.d, nullptr);
    g.f.factionReply(R"({"page":6,"testing_result":1,"testing_total":21,"question_total":3})");
    PopupViewControllerForFraction* passed = nullptr;
    // The result pop-up is a child of the main screen, not of the documents, so it is searched for
    // there.
    for (auto& child : g.s->children())
        if (auto* p = dynamic_cast<PopupViewControllerForFraction*>(child.get()))
            passed = p;
    ASSERT_NE(passed, nullptr);
    EXPECT_EQ(passed->titleLabel->text(), "Поздравляем!");
    EXPECT_EQ(passed->descriptionLabel->text(), "Вы прошли тестирование и получили 21 балл!");
    // On a pass the points are told in the description, so the separate score line stays empty.
    EXPECT_EQ(passed->scoreCount->text(), "");
    ASSERT_TRUE(passed->sunImage->image());
    EXPECT_EQ(passed->sunImage->image()->name(), "funnySun");
    ASSERT_TRUE(g.f.press(passed->buttonBorder.get()));
    EXPECT_EQ(g.sent(), Strings{R"({"page":6,"button":12})"});
    EXPECT_EQ(passed->view().superview(), nullptr);

    // Only 1 counts as passed: 0 and the unexpected 2 must both give the failed texts.
    for (const char* failed : {R"({"page":6,"testing_result":0,"testing_total":3,"question_total":10})",
                               R"({"page":6,"testing_result":2,"testing_total":3,"question_total":10})"}) {
        SCOPED_TRACE(failed);
        g.f.factionReply(failed);
        // The pop-up of the previous round is not closed, so the newest one is taken from the end
        // of the children.
        auto* p = dynamic_cast<PopupViewControllerForFraction*>(g.s->children().back().get());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->scoreCount->text(), "Верных ответов: 3 из 10");
        EXPECT_NE(p->titleLabel->text(), "Поздравляем!");
    }
    // A result that does not decode keeps the file's texts and still continues.
    g.f.h.clearPosts();
    g.f.factionReply(R"({"page":6,"testing_result":"1"})");
    auto* odd = dynamic_cast<PopupViewControllerForFraction*>(g.s->children().back().get());
    ASSERT_NE(odd, nullptr);
    EXPECT_FALSE(odd->mainData);
    EXPECT_EQ(odd->scoreCount->text(), "");
    ASSERT_TRUE(g.f.press(odd->buttonBorder.get()));
    EXPECT_EQ(g.sent(), Strings{R"({"page":6,"button":12})"});
}

// Takes three pictures in one run: a document with its start plate, a question with an answer
// chosen, and the passed result.
TEST(FactionDocuments, SnapshotsAt1280x720)
{
    DocumentsScreen g(uiharness::WindowPixels{1280, 720});
    ASSERT_NE(g.d, nullptr);
    ASSERT_TRUE(g.f.tapRow(*g.d->collectionView, 1));
    g.f.h.advance(0.5);
    auto r = g.f.h.snapshot("faction_documents_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
    auto* t = g.startTest(1);
    ASSERT_NE(t, nullptr);
    // Pressed once only, so the answer is shown chosen; a second press would confirm it and move
    // on.
    g.f.press(t->answers[1].get());
    g.f.h.advance(0.5);
    r = g.f.h.snapshot("faction_test_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
    g.f.factionReply(R"({"page":6,"testing_result":1,"testing_total":24,"question_total":3})");
    g.f.h.advance(0.5);
    r = g.f.h.snapshot("faction_test_passed_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
}
