// The family rating: the server's rating as a list with the player's family in its own
// panel, what its header sends (the trophy nothing), and the awards it opens.
#include <gtest/gtest.h>

#include "FamilyRatingFixture.h"
#include "FamilyTestSupport.h"
#include "ServedFamilyCatalogue.h"
#include "app/screens/family/AwardsFamilyViewController.h"
#include "app/screens/family/FamilyCatalogueCells.h"
#include "app/screens/family/RatingFamilyViewController.h"

using Strings = std::vector<std::string>;

namespace {

// A view without an image gives an empty name, so a missing picture shows up as a text mismatch
// instead of a null dereference.
std::string PictureName(const ui::ImageView& v) { return v.image() ? v.image()->name() : ""; }

// Opens the family screens, feeds one rating and keeps plain pointers to the main and rating
// screens. If either step fails, rating stays null, which is why each test asserts it first. Posts
// are cleared at the end of opening, so sent() holds only what the test itself causes.
struct RatingScreen {
    explicit RatingScreen(uiharness::WindowPixels pixels) : f(pixels) { open(familyfixture::kRating); }
    explicit RatingScreen(const std::string& rating = familyfixture::kRating) { open(rating); }
    void open(const std::string& rating)
    {
        main = f.openFamily();
        EXPECT_NE(main, nullptr);
        if (!main)
            return;
        f.reply(rating);
        // The parameter has the same name as the member, hence this->. The cast gives null both
        // when no rating screen was made and when it is of another class.
        this->rating = dynamic_cast<RatingFamilyViewController*>(main->ratingScreen.get());
        EXPECT_NE(this->rating, nullptr);
        f.h.clearPosts();
    }
    family::CustomRatingFamilyCollectionViewCell* row(int i)
    {
        // A list holds cells only for rows near the visible part, so the row is scrolled into view
        // and laid out before its cell is asked for. The cast can still give null, which rowText
        // turns into an empty list that fails the comparison.
        rating->collectionView->scrollToItem({0, i}, ui::ScrollPosition::Middle, false);
        f.h.settle();
        return dynamic_cast<family::CustomRatingFamilyCollectionViewCell*>(rating->collectionView->cellForItem({0, i}));
    }
    // Place, name, reputation, captures, type icon, badge ("" when hidden) of a row.
    Strings rowText(int i)
    {
        auto* r = row(i);
        if (!r)
            return {};
        return {r->numberLabel->text(), r->nickLabel->text(),          r->repLabel->text(),
                r->captureLabel->text(), PictureName(*r->imageType),
                r->ratingImage->isHidden() ? "" : PictureName(*r->ratingImage)};
    }
    // Declared before the harness on purpose: members are built in order and destroyed in reverse,
    // so the served catalogue is there before the screens open and outlasts them.
    ServedFamilyCatalogue served;
    FamilyScreensHarness f;
    MainScreenFamilyViewController* main = nullptr;
    RatingFamilyViewController* rating = nullptr;
};

}  // namespace

// The figures in "m" are read in threes as reputation, captures and type. For example 200,8,1
// gives row 1 its "200", its "8" and the "sind" icon, while a type of 0 gives "zk". The place is
// the row index plus one, not a value from the message.
TEST(FamilyRating, ARatingMessageShowsTheFamiliesInOrderWithBadgesOnTheFirstThree)
{
    RatingScreen g(R"({"t":7,"p":2,"tp":1,"tr":150,"tz":4,"mn":["A","B","C","D"],)"
                   R"("m":[300,10,0,200,8,1,150,4,1,90,2,0]})");
    ASSERT_NE(g.rating, nullptr);
    ASSERT_EQ(g.rating->collectionView->numberOfItems(0), 4);
    EXPECT_EQ(g.rowText(0), (Strings{"1", "A", "300", "10", "zk", "firstFam"}));
    EXPECT_EQ(g.rowText(1), (Strings{"2", "B", "200", "8", "sind", "secondFam"}));
    EXPECT_EQ(g.rowText(2), (Strings{"3", "C", "150", "4", "sind", "thirdFam"}));
    EXPECT_EQ(g.rowText(3), (Strings{"4", "D", "90", "2", "zk", ""}));
    EXPECT_EQ(g.row(0)->fillView->backgroundColor(), ui::Color::rgb(37, 39, 54));
    EXPECT_EQ(g.row(1)->fillView->backgroundColor(), ui::Color::rgb(51, 53, 72));
    // The own panel, filled when the screen appeared.
    EXPECT_EQ(PictureName(*g.rating->imageRating), "secondState");
    EXPECT_EQ(g.rating->yourRankLabel->text(), "2");
    // The panel reads the message's own fields, not the list: "p" is 2, but the second row has 200
    // and 8 while the panel shows 150 and 4 from "tr" and "tz". The name is likewise not "B".
    EXPECT_EQ(g.rating->yourRepLabel->text(), "150");
    EXPECT_EQ(g.rating->yourCaptureLabel->text(), "4");
    EXPECT_EQ(PictureName(*g.rating->yourImage), "sind");
    EXPECT_EQ(g.rating->yourName->text(), "Северные Волки");
    EXPECT_TRUE(g.rating->ratingLabel->isHidden());
    EXPECT_TRUE(g.f.sent().empty());
}

// Places 1 to 3 each have a plate of their own. Places outside that range, 0 included, share one
// plate, spell the place out in words and move the constraint to -50 to suit.
TEST(FamilyRating, TheOwnPlaceShowsItsPlateOrItsPlaceInWords)
{
    const struct {
        int place;
        const char* plate;
        const char* words;  // null: the words stay hidden
    } cases[] = {{1, "pic_numberFam", nullptr},
                 {2, "secondState", nullptr},
                 {3, "thirdState", nullptr},
                 {7, "anotherStatepng", "7 место"},
                 {0, "anotherStatepng", "0 место"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        RatingScreen g(R"({"t":7,"p":)" + std::to_string(c.place) + R"(,"tp":0,"tr":5,"tz":1,"mn":[],"m":[]})");
        ASSERT_NE(g.rating, nullptr);
        EXPECT_EQ(PictureName(*g.rating->imageRating), c.plate);
        EXPECT_EQ(g.rating->yourRankLabel->text(), std::to_string(c.place));
        EXPECT_EQ(PictureName(*g.rating->yourImage), "zk");
        ASSERT_NE(g.rating->topInTheRatingConstraint, nullptr);
        EXPECT_EQ(g.rating->ratingLabel->isHidden(), c.words == nullptr);
        if (c.words) {
            EXPECT_EQ(g.rating->ratingLabel->text(), c.words);
            EXPECT_EQ(g.rating->topInTheRatingConstraint->constant(), -50);
        } else {
            EXPECT_NE(g.rating->topInTheRatingConstraint->constant(), -50);
        }
        EXPECT_EQ(g.rating->collectionView->numberOfItems(0), 0) << "an empty rating: an empty list";
    }
}

// Figures come in threes; a short list of figures leaves names without them, and a
// message that does not decode changes nothing.
TEST(FamilyRating, RowsAreBuiltFromWholeTriplesAndBadMessagesChangeNothing)
{
    // Seven integers make two whole triples, 300,10,0 and 200,8,1, with 7 left over. The row count
    // follows the names, so "C" still gets a row, only with blank figures and no type icon.
    RatingScreen g(R"({"t":7,"p":9,"tp":0,"tr":5,"tz":1,"mn":["A","B","C"],"m":[300,10,0,200,8,1,7]})");
    ASSERT_NE(g.rating, nullptr);
    EXPECT_EQ(g.rating->dataForCells.size(), 2u) << "the seventh integer is ignored";
    ASSERT_EQ(g.rating->collectionView->numberOfItems(0), 3);
    EXPECT_EQ(g.rowText(2), (Strings{"3", "C", "", "", "", "thirdFam"})) << "a name without figures";
    // In turn: "m" is missing, "tz" is text, a name is a number, and the JSON is cut short. The
    // first three carry "p":1, so a stored 9 afterwards shows that nothing was taken over in part.
    for (const char* bad : {R"({"t":7,"p":1,"tp":0,"tr":5,"tz":1,"mn":["X"]})",
                            R"({"t":7,"p":1,"tp":0,"tr":5,"tz":"1","mn":["X"],"m":[1,2,3]})",
                            R"({"t":7,"p":1,"tp":0,"tr":5,"tz":1,"mn":[1],"m":[1,2,3]})", R"({"t":7,)"}) {
        SCOPED_TRACE(bad);
        // Given to the screen directly, because a rating sent through the harness would replace
        // the screen and hide whether the old data survived.
        g.rating->receiveJSON(bad);
        g.f.h.settle();
        EXPECT_EQ(g.rating->collectionView->numberOfItems(0), 3);
        EXPECT_EQ(g.rating->modelRating->p, 9);
    }
    // A rating past the bound keeps its first rows.
    std::string many = R"({"t":7,"p":1,"tp":0,"tr":5,"tz":1,"mn":[)";
    // Builds the names "0", "1", "2" and so on, twenty past the bound, with a comma before each
    // but the first. No figures are needed, since names alone make rows.
    for (size_t i = 0; i < family::kMaxRatingRows + 20; ++i)
        many += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
    many += R"(],"m":[]})";
    g.rating->receiveJSON(many);
    g.f.h.settle();
    EXPECT_EQ(g.rating->collectionView->numberOfItems(0), static_cast<int>(family::kMaxRatingRows));
}

// A rating that arrives while the screen shows updates the list on the next turn of the
// main queue; the own panel keeps what it showed when the screen appeared.
TEST(FamilyRating, ALaterRatingUpdatesTheListButNotTheOwnPanel)
{
    RatingScreen g;
    ASSERT_NE(g.rating, nullptr);
    EXPECT_EQ(g.rating->collectionView->numberOfItems(0), 7);
    // The message puts the family first with 2000 reputation, so a panel that followed it would
    // show 1 and 2000 instead of 2 and 1340.
    g.rating->receiveJSON(R"({"t":7,"p":1,"tp":0,"tr":2000,"tz":20,"mn":["Северные Волки"],"m":[2000,20,1]})");
    g.f.h.settle();
    EXPECT_EQ(g.rating->collectionView->numberOfItems(0), 1);
    EXPECT_EQ(g.rowText(0), (Strings{"1", "Северные Волки", "2000", "20", "sind", "firstFam"}));
    EXPECT_EQ(g.rating->yourRankLabel->text(), "2");
    EXPECT_EQ(g.rating->yourRepLabel->text(), "1340");
    EXPECT_EQ(PictureName(*g.rating->imageRating), "secondState");
}

TEST(FamilyRating, HeaderButtonsTheTrophyDoesNothingHere)
{
    RatingScreen g;
    ASSERT_NE(g.rating, nullptr);
    // The result of this press is not asserted; what counts is that no request follows. The other
    // two buttons must accept the press and send theirs in the order pressed.
    g.f.press(g.rating->header.trophyButton.get());
    EXPECT_TRUE(g.f.sent().empty()) << "the trophy asks for nothing on the rating";
    for (auto* b : {g.rating->header.controlButton.get(), g.rating->header.notificationButton.get()})
        ASSERT_TRUE(g.f.press(b));
    EXPECT_EQ(g.f.sent(), (Strings{R"({"t":5})", R"({"t":6})"}));
    ASSERT_TRUE(g.f.press(g.rating->header.backButton.get()));
    EXPECT_EQ(g.rating->view().superview(), nullptr);
    EXPECT_TRUE(g.f.h.isVisible(g.main->podiumImage.get()));
    // Still two requests: going back is handled on the device and tells the server nothing.
    EXPECT_EQ(g.f.sent().size(), 2u);
}

// Each rating message makes a new rating screen in place of the last one.
TEST(FamilyRating, EachRatingMessageReplacesTheScreen)
{
    RatingScreen g;
    ASSERT_NE(g.rating, nullptr);
    // Held weakly so that the test does not itself keep the first screen alive. After the reply
    // g.rating points to a destroyed screen, so the new one is reached through main.
    std::weak_ptr<ui::ViewController> first = g.main->ratingScreen;
    g.f.reply(familyfixture::kRating);
    EXPECT_TRUE(first.expired());
    auto* second = dynamic_cast<RatingFamilyViewController*>(g.main->ratingScreen.get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->collectionView->numberOfItems(0), 7);
}

TEST(FamilyRating, SnapshotAt1280x720)
{
    // Uses the constructor that takes a window size, which always shows the standard rating of
    // seven families.
    RatingScreen g(uiharness::WindowPixels{1280, 720});
    ASSERT_NE(g.rating, nullptr);
    g.f.h.advance(0.5);
    auto r = g.f.h.snapshot("family_rating_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
}
