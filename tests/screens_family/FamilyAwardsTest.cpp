// The family awards, opened from the rating: the rewards of the three top places from the
// family catalogue (served to the real web client), their previews and what the header
// sends.
#include <gtest/gtest.h>

#include "FamilyRatingFixture.h"
#include "FamilyTestSupport.h"
#include "ServedFamilyCatalogue.h"
#include "app/screens/family/AwardsFamilyViewController.h"
#include "app/screens/family/RatingFamilyViewController.h"
#include "hud/ModelSnapshots.h"
#include "src/skel/apple/EventQueue.h"

using Strings = std::vector<std::string>;

namespace {

// Walks from the main family screen through the rating to the awards, as a player would. Both
// constructors end in open(), which returns early when a step fails and leaves the later pointers
// null, so a test must assert g.awards before using it.
struct AwardsScreen {
    explicit AwardsScreen(uiharness::WindowPixels pixels) : f(pixels) { open(); }
    explicit AwardsScreen(const std::string& catalogue = familyfixture::kFamilyCatalogue) : served(catalogue) { open(); }
    void open()
    {
        main = f.openFamily();
        EXPECT_NE(main, nullptr);
        if (!main)
            return;
        f.reply(familyfixture::kRating);
        // The cast gives null both when no rating was opened and when the screen is of another
        // type, so one check covers both.
        rating = dynamic_cast<RatingFamilyViewController*>(main->ratingScreen.get());
        EXPECT_NE(rating, nullptr);
        if (!rating)
            return;
        // Whatever opening the main screen and the rating left behind is thrown away before the
        // tap. The posts and preview requests a test sees afterwards therefore come from the
        // awards alone.
        f.h.clearPosts();
        EventQueue_Drain();
        ModelSnapshots_TakePending();
        EXPECT_TRUE(f.h.tap(rating->awardsFamily.get()));
        f.h.advance(0.3);
        awards = rating->awardsScreen.get();
        EXPECT_NE(awards, nullptr);
    }
    // Declared before f so that the catalogue is already served when the harness is constructed.
    // Members are built in declaration order, whatever the constructors list, and destroyed in
    // reverse, so the catalogue also outlives the harness.
    ServedFamilyCatalogue served;
    FamilyScreensHarness f;
    MainScreenFamilyViewController* main = nullptr;
    RatingFamilyViewController* rating = nullptr;
    AwardsFamilyViewController* awards = nullptr;
};

// Reward texts are attributed strings, so these are preferred; a label without one falls back to
// its plain text. That lets the same comparison work for filled and untouched labels.
std::string Text(const ui::Label& l) { return l.attributedText() ? l.attributedText()->string() : l.text(); }

}  // namespace

TEST(FamilyAwards, TheAwardsButtonCoversTheRatingWithTheTopRewards)
{
    AwardsScreen g;
    ASSERT_NE(g.awards, nullptr);
    EXPECT_FALSE(g.f.h.isVisible(g.rating->collectionView.get())) << "the rating is hidden beneath";
    EXPECT_TRUE(g.f.h.isVisible(g.awards->textLabel2.get()));
    EXPECT_TRUE(g.f.sent().empty()) << "opened without asking the server";
    // The numbering of the labels is not the order of the places: the first place is in
    // textLabel2. daysLabels, in contrast, starts with the first place at index 0.
    EXPECT_EQ(Text(*g.awards->textLabel2),
              "-доп. авто слот: +1\n-баланс: 5000000₽\n-семейных монет: +500\n-жетонов: +300")
        << "the first place";
    EXPECT_EQ(Text(*g.awards->textLabel1), "-баланс: 3000000₽\n-семейных монет: +300\n-жетонов: +200");
    // An amount of zero keeps its line and reads +0, while the car slot line is left out
    // altogether.
    EXPECT_EQ(Text(*g.awards->textLabel3), "-баланс: 0₽\n-семейных монет: +0\n-жетонов: +0")
        << "a car slot only for 1, not 2";
    ASSERT_EQ(g.awards->daysLabels.size(), 3u);
    EXPECT_EQ((Strings{g.awards->daysLabels[0]->text(), g.awards->daysLabels[1]->text(), g.awards->daysLabels[2]->text()}),
              (Strings{"7 дня", "5 дня", "3 дня"}));
    EXPECT_EQ(g.awards->daysLabels[0]->textColor(), ui::Color::rgb(255, 166, 29));
    EXPECT_EQ(g.awards->header.familyName->text(), "Северные Волки");
}

// Calls rewardText directly, without a screen, to check the style of each run of text as well as
// the wording.
TEST(FamilyAwards, FiguresAreBoldOrangeAtTheTextsSize)
{
    launcher::ModelForReward r;
    r.additional_car = 1;
    r.money_reward = 10;
    r.score_reward = 2;
    r.token_reward = 3;
    const auto text = AwardsFamilyViewController::rewardText(r, 13);
    const ui::TextAttributes figure(ui::Font::named("Montserrat-Bold", 13), ui::Color::rgb(255, 166, 29));
    ui::TextAttributes plain;
    plain.foregroundColor = ui::Color::white();
    ASSERT_EQ(text.string(), "-доп. авто слот: +1\n-баланс: 10₽\n-семейных монет: +2\n-жетонов: +3");
    // Each piece is looked up by its first occurrence and the style is compared at that offset, so
    // a piece added here must not appear earlier in the text. The opening "-доп." expects default
    // attributes, the later captions white and the figures bold orange.
    const struct {
        const char* piece;
        ui::TextAttributes attributes;
    } pieces[] = {{"-доп.", {}},        {"+1", figure},   {"-баланс", plain}, {"10₽", figure},
                  {"\n-семейных", plain}, {"+2", figure}, {"\n-жетонов", plain}, {"+3", figure}};
    for (const auto& p : pieces) {
        SCOPED_TRACE(p.piece);
        const size_t at = text.string().find(p.piece);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(text.attributesAt(at), p.attributes);
    }
    // An empty reward starts with the balance line, which is white when it follows the car slot
    // line. Here it carries no attributes, so the default style belongs to whatever opens the
    // text, not to one particular line.
    EXPECT_EQ(AwardsFamilyViewController::rewardText({}, 13).attributesAt(0), ui::TextAttributes{})
        << "without the car slot the text begins in the label's own style";
}

TEST(FamilyAwards, EachPlacesAccessoryIsPreviewedAndShownWhenItArrives)
{
    AwardsScreen g;
    ASSERT_NE(g.awards, nullptr);
    // The event queue is drained before the pending requests are read, the same order open() uses
    // to discard the earlier ones.
    EventQueue_Drain();
    auto pending = ModelSnapshots_TakePending();
    // Must be an ASSERT, since the loop below indexes three entries without further checks.
    ASSERT_EQ(pending.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pending[i].kind, 0);
        // The order of the requests matters: i = 0, 1, 2 must give models 18645, 18646 and 18647.
        EXPECT_EQ(pending[i].modelId, 18645 + static_cast<int>(i));
        EXPECT_EQ(pending[i].colour1, 3);
        EXPECT_EQ((std::vector<float>(pending[i].vectorA, pending[i].vectorA + 3)), (std::vector<float>{30, 180, 0}));
        EXPECT_FLOAT_EQ(pending[i].zoom, 0.9f);
    }
    ASSERT_EQ(g.awards->imageAwards.size(), 3u);
    // Taking the pending list does not answer it: the image stays empty until AnswerPreviews runs,
    // which then fills all three.
    EXPECT_FALSE(g.awards->imageAwards[1]->image());
    AnswerPreviews();
    for (const auto& v : g.awards->imageAwards)
        EXPECT_TRUE(v->image());
}

TEST(FamilyAwards, WithoutEnoughRewardsItShowsWhatThereIs)
{
    const std::string one =
        R"({"Tasks":[],"Shop":[],"Upgrade":[],"Colors":[],"RewardTop":[{"place":1,"accessories_object_id":5,)"
        R"("accessories_time":2,"accessories_gameId":1,"additional_car":0,"money_reward":1,"score_reward":1,"token_reward":1}]})";
    // Two runs: a catalogue holding only the first place, then no catalogue text at all. The
    // screen must open in both.
    for (const std::string& catalogue : {one, std::string()}) {
        SCOPED_TRACE(catalogue);
        AwardsScreen g(catalogue);
        ASSERT_NE(g.awards, nullptr);
        EXPECT_EQ(Text(*g.awards->textLabel1), "") << "the layout's text";
        EXPECT_EQ(Text(*g.awards->textLabel2), catalogue.empty() ? "" : "-баланс: 1₽\n-семейных монет: +1\n-жетонов: +1");
        EXPECT_EQ(g.awards->daysLabels[0]->text(), catalogue.empty() ? "" : "2 дня");
        EXPECT_EQ(g.awards->daysLabels[1]->text(), "");
        // The render queue is counted directly: one reward asks for one preview, and places
        // without a reward ask for none.
        EXPECT_EQ(GameRender::shared().queue.size(), catalogue.empty() ? 0u : 1u);
    }
}

// The header acts as on every family screen, the trophy included; back takes the awards
// and the rating away together.
TEST(FamilyAwards, HeaderButtonsAndTheWayBack)
{
    AwardsScreen g;
    ASSERT_NE(g.awards, nullptr);
    for (auto* b : {g.awards->header.controlButton.get(), g.awards->header.notificationButton.get(),
                    g.awards->header.trophyButton.get()})
        ASSERT_TRUE(g.f.press(b));
    // Posts accumulate over the loop, so the list also checks that each button sent exactly one
    // message, in the order pressed.
    EXPECT_EQ(g.f.sent(), (Strings{R"({"t":5})", R"({"t":6})", R"({"t":7})"}));
    ASSERT_TRUE(g.f.press(g.awards->header.backButton.get()));
    EXPECT_EQ(g.awards->view().superview(), nullptr);
    EXPECT_EQ(g.rating->view().superview(), nullptr);
    EXPECT_TRUE(g.f.h.isVisible(g.main->podiumImage.get()));
    EXPECT_EQ(g.f.sent().size(), 3u) << "back sends nothing";
}

TEST(FamilyAwards, TheExitButtonLeavesTheFamilyScreens)
{
    AwardsScreen g;
    ASSERT_NE(g.awards, nullptr);
    ASSERT_TRUE(g.f.h.tap(g.awards->header.exitButton.get()));
    EXPECT_EQ(g.f.sent(), Strings{R"({"t":8})"});
    // The message is checked straight after the tap; the removal of the whole dialog is checked
    // only once 0.3 has passed.
    g.f.h.advance(0.3);
    EXPECT_EQ(g.f.h.screen(GUIManager::GUIID::DIALOG_FAMILY_SYSTEM), nullptr);
}

TEST(FamilyAwards, SnapshotAt1280x720)
{
    AwardsScreen g(uiharness::WindowPixels{1280, 720});
    ASSERT_NE(g.awards, nullptr);
    g.f.h.settle();
    // Previews are answered before the picture is taken, so that the snapshot holds the
    // accessories and not empty image places.
    AnswerPreviews();
    g.f.h.advance(0.5);
    auto r = g.f.h.snapshot("family_awards_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
}
