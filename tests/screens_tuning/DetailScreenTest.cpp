// The tuning detail screen: the preview each selection sends, the buy panel's states,
// the single glow, install, purchase, box, return to stock, the box page, the review,
// the ways out, the first screen's calls, and its look at 1280x720.
#include <gtest/gtest.h>

#include "app/screens/donate/OpenCaseViewController.h"
#include "app/screens/tuning/InfoComplectViewController.h"
#include "app/screens/tuning/PopUpViewController.h"
#include "app/screens/tuning/PopUpViewController2.h"
#include "app/screens/tuning/ReviewViewController.h"
#include "app/screens/tuning/TuningViewController.h"
#include "platform/ui/UserDefaults.h"
#include "tests/screens_tuning/TuningScreenFixture.h"

using namespace tuning;
using tuningtest::Strings;
using tuningtest::TuningWorld;

namespace {

// The selector is fixed at 1. Status decides what the buy panel offers: 2 is installed, 1 is
// bought and 0 is for sale. Currency 1 marks a premium price.
Entry Make(int64_t id, int64_t type, int64_t tuneId, const char* name, const char* image, int64_t status,
           int64_t screenId, int64_t cost, int64_t currency = 0)
{
    return std::make_shared<ItemForCollectionView>(id, type, 1, tuneId, name, image, currency, 1, status, screenId,
                                                   cost);
}

// Spoilers: installed, bought, for sale, for premium currency.
std::vector<Entry> Spoilers(int64_t screenId = 16)
{
    // Ids, tune ids and positions run in step, so a wrong field shows in the message: row 1 has id
    // 12 for an install but tune id 1002 for a preview. The type stays 15 whatever screen id the
    // list is given.
    return {Make(11, 15, 1001, "Спорт", "t_spoiler_sport", 2, screenId, 85000),
            Make(12, 15, 1002, "Карбон", "t_spoiler_carbon", 1, screenId, 85000),
            Make(13, 15, 1003, "Спорт II", "t_spoiler_sport", 0, screenId, 11000),
            Make(14, 15, 1004, "Карбон II", "t_spoiler_carbon", 0, screenId, 150, 1)};
}

std::shared_ptr<TuningModel> Sedan()
{
    auto car = std::make_shared<TuningModel>();
    car->j_ = 1000000;
    car->m_ = 250000;
    car->n_ = "Седан";
    return car;
}

// Receives the detail through its inherited delegate pointer, in the way the first screen does in
// the app.
struct FirstScreen : Delegate {};

struct DetailWorld : TuningWorld {
    DetailWorld() = default;
    explicit DetailWorld(uiharness::WindowPixels p) : TuningWorld(p) {}
    // The detail gets the address of the world's own first screen, so the world must outlive the
    // calls made on it. The list is taken by value, but its entries are shared pointers, so a test
    // that keeps its own list sees the status changes.
    std::shared_ptr<TuningViewController> open(std::vector<Entry> list, std::shared_ptr<MainInfo> car = Sedan())
    {
        auto d = ShowTuningDetail(*host, &first, std::string("СПОЙЛЕРЫ"), std::move(list), std::move(car));
        h.advance(0.2);
        h.clearPosts();
        return d;
    }
    void select(TuningViewController& d, int i)
    {
        d.collectionView->tapItem({0, i});
        h.advance(0.2);
    }
    CustomCollectionViewCellForTuning* cell(TuningViewController& d, int i)
    {
        // Gives null when the row has no cell or a cell of another class.
        return dynamic_cast<CustomCollectionViewCellForTuning*>(d.collectionView->cellForItem({0, i}));
    }
    template <class T>
    T* child(ui::ViewController& of)
    {
        for (const auto& c : of.children())
            if (auto* made = dynamic_cast<T*>(c.get()); made && made->view().superview())
                return made;
        return nullptr;
    }
    FirstScreen first;
};

}  // namespace

TEST(TuningDetail, TheListsKindChoosesThePreview)
{
    struct Case {
        int64_t firstScreenId;
        Strings expected;
    };
    // Screen id 2 previews by name with message 25, ids 7 and 9 by tune id with message 29, and 16
    // by tune id with message 22.
    const Case cases[] = {
        {2, {R"({"t":25,"v":"Карбон"})"}},
        {7, {R"({"t":29,"h":1002})"}},
        {9, {R"({"t":29,"h":1002})"}},
        {16, {R"({"t":22,"d":1002})"}},
    };
    for (const auto& c : cases) {
        DetailWorld w;
        auto list = Spoilers();
        // Row 1, the one selected, keeps screen id 16 throughout, so a preview chosen by the
        // selected entry would send 22 in all four cases.
        list[0]->screenId = c.firstScreenId;  // only the first entry's kind counts
        auto d = w.open(list);
        w.select(*d, 1);
        EXPECT_EQ(w.sent(), c.expected) << c.firstScreenId;
    }
}

TEST(TuningDetail, TheBuyPanelFollowsTheSelectedEntrysState)
{
    DetailWorld w;
    auto list = Spoilers();
    list.push_back(MakeBoxEntry(1000000));
    // The box entry takes the list's own screen id, so it sits among the spoilers as one more row,
    // index 4.
    list.back()->screenId = 16;
    auto d = w.open(list);
    struct Case {
        int index;
        bool main, stock, buy, box;
        const char* cost;
    };
    // An installed part offers return to stock and no main button. The other states share the main
    // button: a bought part shows the install caption, one for sale its price, with the rouble
    // sign or K by currency, and the box its own caption and image.
    const Case cases[] = {
        {0, false, true, false, false, nullptr},
        {1, true, false, false, false, "УСТАНОВИТЬ"},
        {2, true, false, true, false, "11000 ₽"},
        {3, true, false, true, false, "150 K"},
        {4, true, false, false, true, "СМОТРЕТЬ"},
    };
    for (const auto& c : cases) {
        w.select(*d, c.index);
        EXPECT_EQ(!d->diagnostic->isHidden(), c.main) << c.index;
        EXPECT_EQ(!d->viewWithStock->isHidden(), c.stock) << c.index;
        EXPECT_EQ(!d->buyLabel->isHidden(), c.buy) << c.index;
        EXPECT_EQ(!d->imageInDiagnosticButton->isHidden(), c.box) << c.index;
        EXPECT_EQ(!d->costLabel->isHidden(), c.cost != nullptr) << c.index;
        if (c.cost) {
            EXPECT_EQ(d->costLabel->text(), c.cost) << c.index;
        }
    }
    // The cells keep their own captions by status. A part for sale shows the bare number here,
    // while the panel adds the currency sign.
    EXPECT_EQ(w.cell(*d, 0)->costOfDetail->text(), "УСТАНОВЛЕНО");
    EXPECT_EQ(w.cell(*d, 1)->costOfDetail->text(), "КУПЛЕНО");
    EXPECT_EQ(w.cell(*d, 2)->costOfDetail->text(), "11000");
    EXPECT_EQ(w.cell(*d, 2)->type, DetailType::not_purchased);
}

TEST(TuningDetail, OneGlowMovesFromCellToCell)
{
    DetailWorld w;
    auto d = w.open(Spoilers());
    w.select(*d, 2);
    auto* first = w.cell(*d, 2);
    EXPECT_EQ(first->layer().borderWidth(), 3);
    // There is one gradient layer for the whole list, and it moves into the selected cell's light
    // view. A layer has a single superlayer, so adding it to the new cell takes it off the old
    // one.
    EXPECT_EQ(d->activeGrad()->superlayer(), &first->light->layer());
    w.select(*d, 3);
    auto* second = w.cell(*d, 3);
    EXPECT_EQ(first->layer().borderWidth(), 0);
    // Losing the selection must restore the label's grey as well as remove the border, or two
    // cells would look chosen.
    EXPECT_EQ(first->viewForLabel->backgroundColor(), ui::Color::rgb(59, 59, 59));
    EXPECT_EQ(second->viewForLabel->backgroundColor(), ui::Color::rgb(0, 208, 120));
    EXPECT_EQ(d->activeGrad()->superlayer(), &second->light->layer());
    // The same entry again: still highlighted, previewed again.
    w.h.clearPosts();
    w.select(*d, 3);
    EXPECT_EQ(second->layer().borderWidth(), 3);
    EXPECT_EQ(w.sent(), (Strings{R"({"t":22,"d":1004})"}));
}

TEST(TuningDetail, InstallingABoughtPartSendsItsIdOncePerAnswer)
{
    DetailWorld w;
    auto d = w.open(Spoilers());
    w.select(*d, 1);
    w.h.clearPosts();
    w.tap(d->diagnostic.get());
    // The second tap comes before any answer and must be swallowed, or the same install would be
    // sent twice.
    w.tap(d->diagnostic.get());
    EXPECT_EQ(w.sent(), (Strings{R"({"t":10,"d":12})"}));
    // The first screen's refresh after the answer lets the next install go.
    d->deselect();
    // Deselecting also drops the chosen entry, so it has to be picked again before the button can
    // install it.
    w.select(*d, 1);
    w.h.clearPosts();
    w.tap(d->diagnostic.get());
    EXPECT_EQ(w.sent(), (Strings{R"({"t":10,"d":12})"}));
}

TEST(TuningDetail, BuyingOpensTheConfirmationWithThePriceAndConfirmingSendsTheEntry)
{
    DetailWorld w;
    auto d = w.open(Spoilers());
    w.select(*d, 2);
    w.h.clearPosts();
    // The same button that installs a bought part opens a confirmation card for one still for
    // sale; nothing is sent until the card is confirmed.
    w.tap(d->diagnostic.get());
    auto* card = w.child<PopUpViewController>(*d);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->cost, "11000");
    EXPECT_EQ(card->tuningType, TunningType::tuning);
    EXPECT_EQ(card->itemForTuning->id, 13);
    EXPECT_TRUE(w.sent().empty());
    w.tap(card->fixButton.get());
    EXPECT_EQ(w.sent(), (Strings{R"({"t":7,"d":13})", R"({"t":19})"}));
}

TEST(TuningDetail, ABoxOpensTheCaseScreenPricedForTheCar)
{
    DetailWorld w;
    auto list = Spoilers(37);
    list.insert(list.begin(), MakeBoxEntry(1000000));
    // The box is now the first entry, and the first entry sets the kind for the whole list, so it
    // must carry 37 like the rest.
    list.front()->screenId = 37;
    auto d = w.open(list);
    w.select(*d, 0);
    w.tap(d->diagnostic.get());
    auto* box = w.child<OpenCaseViewController>(*d);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->caseID, 3);
    // The price follows the car's 1000000 and not the list: 95000, as on the box page.
    EXPECT_EQ(box->cost, 95000);
}

TEST(TuningDetail, ReturnToStockAsksWithTheListsKindAndThePart)
{
    DetailWorld w;
    auto d = w.open(Spoilers(18));
    w.select(*d, 0);
    w.h.clearPosts();
    w.tap(d->viewWithStock.get());
    auto* card = w.child<PopUpViewController2>(*d);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->selectorID, 18);
    EXPECT_EQ(card->tunningType, TunningType::tuning);
    w.tap(card->fixButton.get());
    // "m" is the list's screen id, 18, and "mt" the installed part's type, 15; the part's own id
    // is not sent.
    EXPECT_EQ(w.sent(), (Strings{R"({"t":5,"m":18,"mt":15})"}));
}

TEST(TuningDetail, TheInfoButtonOpensTheBoxPageForKitListsOnly)
{
    {
        DetailWorld w;
        // Screen id 36 shows the info button, while 16 in the second block hides it.
        auto d = w.open(Spoilers(36));
        EXPECT_FALSE(d->infoButton->isHidden());
        w.h.tap(d->infoButton.get());
        w.h.advance(0.1);
        auto* info = w.child<InfoComplectViewController>(*d);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->box->cost, 95000);
        // The list's container is hidden, not the whole view, because the box page is shown as a
        // child of this screen.
        EXPECT_TRUE(d->collectionView->superview()->isHidden());
    }
    {
        DetailWorld w;
        auto d = w.open(Spoilers(16));
        EXPECT_TRUE(d->infoButton->isHidden());
    }
}

TEST(TuningDetail, TheReviewOpensOverTheScreenWithTheCar)
{
    DetailWorld w;
    auto d = w.open(Spoilers());
    w.tap(d->reviewButton.get());
    EXPECT_EQ(w.sent(), (Strings{R"({"t":27})"}));
    auto* review = w.child<ReviewViewController>(*d);
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->carNameText, "Седан");
    // The review gets the money as plain digits, without the grouping used in the money labels.
    EXPECT_EQ(review->money, "250000");
    EXPECT_TRUE(d->titleLabel->isHidden());
}

TEST(TuningDetail, MainMenuSendsEighteenTwiceAndShowsTheChooserAgain)
{
    DetailWorld w;
    // The panel is hidden by hand, so its return can be credited to the main menu button.
    w.host->panel->setHidden(true);
    auto d = w.open(Spoilers());
    w.tap(d->mainMenuButton.get());
    EXPECT_EQ(w.sent(), (Strings{R"({"t":18})", R"({"t":18})"}));
    EXPECT_EQ(d->view().superview(), nullptr);
    EXPECT_FALSE(w.host->panel->isHidden());
}

TEST(TuningDetail, ExitLeavesTheDialogAndResetsTheReview)
{
    DetailWorld w;
    // Both flags start as true, so finding them false at the end proves that the exit wrote them.
    ui::UserDefaults::standard().setJSON("review", R"({"doorIsOpen":true,"lightIsOn":true})");
    auto d = w.open(Spoilers());
    w.h.tap(d->exitButton.get());
    EXPECT_EQ(w.sent(), (Strings{R"({"t":18})", R"({"t":0})"}));
    EXPECT_EQ(ui::UserDefaults::standard().jsonValue("review"), R"({"doorIsOpen":false,"lightIsOn":false})");
}

TEST(TuningDetail, TheFirstScreensCalls)
{
    DetailWorld w;
    auto list = Spoilers();
    auto d = w.open(list);
    // Opening the detail must register it with the first screen, since later answers reach it
    // through this pointer.
    EXPECT_EQ(w.first.delegate.lock(), d);
    w.select(*d, 2);
    // With a cell still selected the panel stays.
    d->clearDiagnosticState();
    // The clear call is conditional: it hides the panel when nothing is selected, so a refresh
    // does not take away the choice the player is making.
    EXPECT_FALSE(d->diagnostic->isHidden());
    // The vinyl answer: the selected entry installed, the installed one not owned.
    d->markCurrentInstalled();
    // Read through the test's own list, which shares its entries with the screen. Just one spoiler
    // may be installed, so row 2 going to 2 sends row 0 back to 0, not owned, instead of 1.
    EXPECT_EQ(list[2]->status, 2);
    EXPECT_EQ(list[0]->status, 0);
    d->deselect();
    EXPECT_TRUE(d->diagnostic->isHidden());
    EXPECT_EQ(d->activeGrad()->superlayer(), nullptr);
    // The cells are rebuilt after the deselect, so time must pass before the new caption can be
    // read.
    w.h.advance(0.1);
    EXPECT_EQ(w.cell(*d, 2)->costOfDetail->text(), "УСТАНОВЛЕНО");
}

TEST(TuningDetail, AnEmptyListShowsNoPanelAndSendsNothing)
{
    DetailWorld w;
    auto d = w.open({});
    // There is no row 0 to tap and no first entry to take the kind from; both taps must pass
    // without reading the list.
    w.select(*d, 0);
    w.tap(d->diagnostic.get());
    EXPECT_TRUE(w.sent().empty());
}

TEST(TuningDetail, LooksAt1280x720)
{
    DetailWorld w(uiharness::WindowPixels{1280, 720});
    w.host->panel->setHidden(true);
    auto list = Spoilers(37);
    list.push_back(MakeBoxEntry(1000000));
    list.back()->screenId = 37;
    auto d = w.open(list);
    // Row 2 is for sale, so the picture includes the buy panel with its price, the glow on the
    // cell and the box entry at the end of the list.
    w.select(*d, 2);
    w.h.advance(0.5);
    EXPECT_TRUE(w.h.snapshot("tuning_detail").ok);
}
