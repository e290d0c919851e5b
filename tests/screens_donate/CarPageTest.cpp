// The store's car page: a car opened from a class page or the offers, its colour choice
// with the preview the game is asked for, the prices it shows, and the purchase it leads
// to through the confirmation.

#include <gtest/gtest.h>

#include <vector>

#include <nlohmann/json.hpp>

#include "app/screens/donate/SpecsView.h"
#include "app/shell/ui/ListCells.h"
#include "platform/ui/Text.h"
#include "tests/screens_donate/DonateFixture.h"
#include "tests/screens_donate/ServedStore.h"

using donatefixture::Parsed;
using donatefixture::StoreScene;
using launcher::Donate_Items;
using nlohmann::json;

namespace {

// The previews the store asked the game for, in order.
std::vector<ModelSnapshotRequest>& Previews()
{
    static std::vector<ModelSnapshotRequest> previews;
    return previews;
}

bool RecordPreview(const ModelSnapshotRequest& request, ModelSnapshotPicture& picture)
{
    Previews().push_back(request);
    return donatefixture::DrawPreview(request, picture);
}

struct CarScene : StoreScene {
    CarScene()
    {
        Previews().clear();
        ModelSnapshots_SetRenderer(RecordPreview);
    }
    ~CarScene() { Previews().clear(); }
    CarPaintView& page() { return *store()->carPaintView; }
    // Opens the class page of class card `classCard`, then the car on card `car`.
    void openCar(int classCard, int car)
    {
        ASSERT_TRUE(h.tap(store()->transportButton.get()));
        settle();
        tapUpper(card(classCard)->redButton.get());
        tapUpper(card(car)->redButton.get());
    }
    void tapUpper(const ui::View* v)
    {
        ASSERT_NE(v, nullptr);
        const ui::Rect f = h.frameInWindow(v);
        ASSERT_TRUE(h.tapAt({f.midX(), f.minY() + f.height() / 4}));
        settle();
    }
    void chooseColour(int row)
    {
        ui::CollectionView& list = *page().colorCollectionView;
        if (!list.cellForItem({0, row})) {
            list.scrollToItem({0, row}, ui::ScrollPosition::Top, false);
            list.layoutIfNeeded();
        }
        ASSERT_NE(list.cellForItem({0, row}), nullptr);
        ASSERT_TRUE(h.tap(list.cellForItem({0, row})));
        settle();
    }
    ColorCell* swatch(int row) { return dynamic_cast<ColorCell*>(page().colorCollectionView->cellForItem({0, row})); }
};

TEST(DonateCarPage, ACarOpensWithItsSpecsColoursPriceAndPreview)
{
    CarScene s;
    s.openCar(0, 0);  // the economy class, the Lada
    CarPaintView& page = s.page();
    ASSERT_TRUE(page.superview());
    EXPECT_TRUE(s.store()->cardCollectionView->isHidden());
    EXPECT_EQ(page.carNameLabel->text(), "Lada Vesta Седан");
    EXPECT_EQ(page.carRedButton->priceLabel->text(), "1.200 KC");
    EXPECT_TRUE(page.oldPriceLabel->isHidden());
    EXPECT_EQ(page.specsView->speedCountLabel->text(), "182 км/ч");
    EXPECT_EQ(page.colorCollectionView->numberOfItems(0), 5);
    ASSERT_NE(s.swatch(0), nullptr);
    EXPECT_EQ(s.swatch(0)->colorView->backgroundColor(), std::optional<ui::Color>(ui::Color::rgb(226, 49, 12)));
    ASSERT_FALSE(Previews().empty());
    const ModelSnapshotRequest& first = Previews().back();
    EXPECT_EQ(first.kind, 7);
    EXPECT_EQ(first.modelId, 400);
    EXPECT_EQ(first.colour1, 1);
    EXPECT_EQ(first.colour2, 1);
    EXPECT_FLOAT_EQ(first.zoom, 0.78f);
    ASSERT_TRUE(page.carView->image());
    EXPECT_TRUE(s.posts().empty());
}

// A colour adds its surcharge to the price shown, renders the car in it, and is bought
// with the colour while the price sent leaves the surcharge out.
TEST(DonateCarPage, AChosenColourIsPreviewedShownInThePriceAndBoughtWithTheCar)
{
    CarScene s;
    s.openCar(0, 0);
    s.chooseColour(3);
    CarPaintView& page = s.page();
    ASSERT_NE(s.swatch(3), nullptr);
    EXPECT_FALSE(s.swatch(3)->priceColorLabel->isHidden());
    EXPECT_EQ(s.swatch(3)->priceColorLabel->text(), " + 17 KC");  // 1200 / 100 + 5
    EXPECT_EQ(page.carRedButton->priceLabel->text(), "1.217 KC");
    ASSERT_FALSE(Previews().empty());
    EXPECT_EQ(Previews().back().colour1, 79) << "the fourth swatch's game colour";
    EXPECT_EQ(Previews().back().colour2, 79);
    s.chooseColour(0);
    EXPECT_TRUE(s.swatch(3) == nullptr || s.swatch(3)->priceColorLabel->isHidden()) << "one colour at a time";
    EXPECT_EQ(s.swatch(0)->priceColorLabel->text(), " + 0 KC");
    EXPECT_EQ(page.carRedButton->priceLabel->text(), "1.200 KC");
    s.chooseColour(3);
    ASSERT_TRUE(s.h.tap(page.carRedButton.get()));
    s.settle();
    ConfirmationBuyingView& confirm = *s.store()->confirmView;
    ASSERT_TRUE(confirm.superview());
    EXPECT_EQ(confirm.priceLabel->text(), "ПРИОБРЕСТИ ДАННЫЙ ТОВАР ЗА 1.217 KC?");
    const ui::Rect yes = s.h.frameInWindow(confirm.confirmButton.get());
    ASSERT_TRUE(s.h.tap(confirm.confirmButton.get()));
    s.settle();
    s.h.tapAt({yes.midX(), yes.midY()});  // a second tap where it stood
    s.settle();
    EXPECT_EQ(Parsed(s.posts()), (std::vector<json>{{{"t", 0}, {"m", 1200}, {"p", 20}, {"l", 3}}}));
}

TEST(DonateCarPage, ASaleCarShowsTheFullPriceStruckThroughWithTheSurcharge)
{
    CarScene s;
    s.openCar(0, 1);  // the Kia, 20 % off by the server's marks
    CarPaintView& page = s.page();
    EXPECT_EQ(page.carRedButton->priceLabel->text(), "1.200 KC");
    EXPECT_FALSE(page.oldPriceLabel->isHidden());
    ASSERT_TRUE(page.oldPriceLabel->attributedText());
    EXPECT_EQ(page.oldPriceLabel->attributedText()->string(), "1.500 KC");
    EXPECT_EQ(page.oldPriceLabel->attributedText()->attributesAt(0).strikethrough, ui::UnderlineStyle::Single);
    s.chooseColour(2);
    EXPECT_EQ(page.carRedButton->priceLabel->text(), "1.220 KC");  // 1200 + 1500 / 100 + 5
    EXPECT_EQ(page.oldPriceLabel->attributedText()->string(), "1.520 KC");
}

TEST(DonateCarPage, BackReturnsToTheClassPageWithNoColourChosen)
{
    CarScene s;
    s.openCar(0, 0);
    const std::string title = s.store()->mainTitleLabel->text();
    s.chooseColour(2);
    ASSERT_TRUE(s.h.tap(s.page().backButton.get()));
    s.settle();
    EXPECT_FALSE(s.page().superview());
    EXPECT_FALSE(s.store()->cardCollectionView->isHidden());
    EXPECT_EQ(s.store()->mainTitleLabel->text(), title);
    EXPECT_TRUE(s.page().colorCollectionView->indexPathsForSelectedItems().empty());
    ASSERT_TRUE(s.store()->backButton->superview());
    ASSERT_TRUE(s.h.tap(s.store()->backButton.get()));
    s.settle();
    EXPECT_EQ(s.store()->pageTitle(), "ТРАНСПОРТ");
    EXPECT_TRUE(s.posts().empty());
}

TEST(DonateCarPage, ACarFromTheOffersGoesBackToTheOffers)
{
    CarScene s;
    Donate_Items kia;
    for (const Donate_Items& e : s.store()->donate)
        if (e.internalId == 21)
            kia = e;
    s.store()->openCard(kia, 1, std::nullopt);
    s.settle();
    ASSERT_TRUE(s.page().superview());
    EXPECT_EQ(s.page().type, 1);
    ASSERT_TRUE(s.h.tap(s.page().backButton.get()));
    s.settle();
    EXPECT_FALSE(s.page().superview());
    EXPECT_EQ(s.store()->pageTitle(), MainDonateViewController::kStockPage);
}

// Entries the catalogue may hold that the page cannot show whole keep what it showed.
TEST(DonateCarPage, IncompleteCarsKeepThePreviousNameAndPrices)
{
    CarScene s;
    s.openCar(0, 0);
    CarPaintView& page = s.page();
    Donate_Items car = *page.item;
    car.internalId = 99;
    car.basePrice = 1234567;
    car.rubles = 1;
    car.header.reset();
    page.item = car;
    page.configure();
    EXPECT_EQ(page.carNameLabel->text(), "Lada Vesta Седан");
    EXPECT_EQ(page.carRedButton->priceLabel->text(), "1.200 KC");
    car.header = "ГАЗ";
    car.colors.reset();
    page.item = car;
    page.configure();
    EXPECT_EQ(page.carNameLabel->text(), "Lada Vesta Седан");
    car.colors = std::vector<int64_t>{1, 1};
    page.item = car;
    page.configure();
    EXPECT_EQ(page.carNameLabel->text(), "ГАЗ Седан");
    EXPECT_EQ(page.carRedButton->priceLabel->text(), "1.234.567 ₽");
    s.chooseColour(3);
    EXPECT_EQ(s.swatch(3)->priceColorLabel->text(), " + 12350 KC");
    EXPECT_EQ(page.carRedButton->priceLabel->text(), "1.246.917 KC") << "after a choice the price is in KC";
    page.item.reset();
    page.didCarPaintViewBuyButtonTapped();
    s.settle();
    EXPECT_FALSE(s.store()->confirmView->superview());
}

// The served store's car page of the Kia (the economy class's second card, on sale), opened
// as a player would from the transport page; with checkTheCard its card is first checked to
// be the catalogue's Kia (21). Under ASSERT_NO_FATAL_FAILURE.
void OpenServedKia(servedstore::ServedStoreScene& s, MainDonateViewController*& store, bool checkTheCard = false)
{
    store = s.store();
    ASSERT_NE(store, nullptr);
    s.tap(store->transportButton.get());
    auto card = [&](int i) { return dynamic_cast<CardCollectionCell*>(store->cardCollectionView->cellForItem({0, i})); };
    ASSERT_NE(card(0), nullptr);
    s.tapUpper(card(0)->redButton.get());  // the economy class
    ASSERT_NE(card(1), nullptr);
    if (checkTheCard) {
        ASSERT_TRUE(card(1)->item);
        EXPECT_EQ(card(1)->item->internalId, 21);
    }
    s.tapUpper(card(1)->redButton.get());  // the Kia
    ASSERT_TRUE(s.shows(store->carPaintView.get()));
}

// The store as the game opens it: the web client's served catalogue and paint colours.
TEST(DonateCarPage, AServedCarIsBoughtInAServedColour)
{
    servedstore::ServedStoreScene s;
    MainDonateViewController* store = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenServedKia(s, store, true));
    CarPaintView& page = *store->carPaintView;
    EXPECT_EQ(page.colorCollectionView->numberOfItems(0), 5);
    EXPECT_EQ(page.specsView->speedCountLabel->text(), "190 км/ч");
    s.tap(page.colorCollectionView->cellForItem({0, 2}));
    EXPECT_EQ(page.carRedButton->priceLabel->text(), "1.220 KC");
    s.tap(page.carRedButton.get());
    s.tap(store->confirmView->confirmButton.get());
    EXPECT_EQ(s.received(), (std::vector<json>{{{"t", 0}, {"m", 1200}, {"p", 21}, {"l", 2}}}));
}

// A served swatch previews the car in the colour it shows, the game's number the web
// catalogue gives it (the black third row is the game's 0, not its row 2), while the
// purchase names the row.
TEST(DonateCarPage, AServedSwatchPreviewsTheCarInTheColourItShows)
{
    struct Case {
        int row;
        ui::Color shown;
        int64_t gameColour;
    };
    for (const Case& c : {Case{0, ui::Color::rgb(226, 49, 12), 3}, Case{2, ui::Color::rgb(0, 0, 0), 0},
                          Case{3, ui::Color::rgb(12, 79, 226), 79}}) {
        SCOPED_TRACE(c.row);
        // The previews the game is asked for while the store lives, none after.
        struct Recording {
            Recording()
            {
                GameRender::shared().reset();
                EventQueue_Drain();
                ModelSnapshots_TakePending();
                ModelSnapshots_SetRenderer(RecordPreview);
            }
            ~Recording()
            {
                ModelSnapshots_SetRenderer(nullptr);
                EventQueue_Drain();
                ModelSnapshots_TakePending();
                GameRender::shared().reset();
                Previews().clear();
            }
        } recording;
        servedstore::ServedStoreScene s;
        MainDonateViewController* store = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenServedKia(s, store));
        CarPaintView& page = *store->carPaintView;
        auto* swatch = dynamic_cast<ColorCell*>(page.colorCollectionView->cellForItem({0, c.row}));
        ASSERT_NE(swatch, nullptr);
        EXPECT_EQ(swatch->colorView->backgroundColor(), std::optional<ui::Color>(c.shown));
        // The previews asked for so far answered (the cards', the car's own), as frames would.
        auto answer = [&] {
            for (int round = 0; round < 5; ++round) {
                EventQueue_Drain();
                ModelSnapshots_RenderPending();
                s.h.settle();
            }
        };
        answer();
        Previews().clear();
        s.tap(swatch);
        answer();
        ASSERT_FALSE(Previews().empty());
        EXPECT_EQ(Previews().back().modelId, 401);
        EXPECT_EQ(Previews().back().colour1, c.gameColour);
        EXPECT_EQ(Previews().back().colour2, c.gameColour);
        s.tap(page.carRedButton.get());
        s.tap(store->confirmView->confirmButton.get());
        EXPECT_EQ(s.received(), (std::vector<json>{{{"t", 0}, {"m", 1200}, {"p", 21}, {"l", c.row}}}));
    }
}

// Each specification's caption and its value, both shrunk to their room on the narrow
// panel, stay whole, readable and a space apart in every window the app takes
// ("СКОРОСТЬ 305 км/ч", not "СКОРОСТЬ305 км/ч").
TEST(DonateCarPage, EachSpecificationsCaptionStandsASpaceBeforeItsValue)
{
    CarScene s;
    s.openCar(2, 0);  // the premium class, the BMW: the longest values
    SpecsView& specs = *s.page().specsView;
    const std::pair<ui::Label*, ui::Label*> rows[] = {
        {specs.speedLabel.get(), specs.speedCountLabel.get()},
        {specs.boostLabel.get(), specs.boostCountLabel.get()},
        {specs.capacityLabel.get(), specs.capacityCountLabel.get()},
        {specs.trunkLabel.get(), specs.trunkCountLabel.get()},
    };
    for (const uiharness::WindowPixels& size : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        s.h.resizeWindow(size);
        s.settle();
        for (const auto& [caption, value] : rows) {
            SCOPED_TRACE(caption->text() + " " + value->text());
            const ui::Rect captionInk = caption->convertRectTo(caption->drawnTextRect(), nullptr);
            const ui::Rect valueInk = value->convertRectTo(value->drawnTextRect(), nullptr);
            const double space =
                ui::MeasureText(ui::AttributedString(" "), caption->font().withSize(caption->effectiveFontSize()), 0, 1)
                    .width;
            EXPECT_GE(valueInk.minX() - captionInk.maxX(), space);
            EXPECT_GE(caption->effectiveFontSize(), ui::kMinimumReadableFontSize);
            EXPECT_GE(value->effectiveFontSize(), ui::kMinimumReadableFontSize);
            EXPECT_EQ(caption->drawnLines(), std::vector<std::string>{caption->text()}) << "whole, no ellipsis";
            EXPECT_EQ(value->drawnLines(), std::vector<std::string>{value->text()}) << "whole, no ellipsis";
        }
    }
}

// The four captions read at one size in every window, the longest ("ВМЕСТИМОСТЬ") setting
// it, and so do the four values, the longest ("305 км/ч") setting theirs.
TEST(DonateCarPage, TheSpecificationsCaptionsShareOneSizeAndTheValuesAnother)
{
    CarScene s;
    s.openCar(2, 0);  // the premium class, the BMW
    SpecsView& specs = *s.page().specsView;
    const struct {
        const char* column;
        std::vector<const ui::Label*> labels;
    } columns[] = {
        {"captions",
         {specs.speedLabel.get(), specs.boostLabel.get(), specs.capacityLabel.get(), specs.trunkLabel.get()}},
        {"values",
         {specs.speedCountLabel.get(), specs.boostCountLabel.get(), specs.capacityCountLabel.get(),
          specs.trunkCountLabel.get()}},
    };
    for (const uiharness::WindowPixels& size : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        s.h.resizeWindow(size);
        s.settle();
        for (const auto& column : columns) {
            SCOPED_TRACE(column.column);
            for (const ui::Label* label : column.labels)
                EXPECT_DOUBLE_EQ(label->effectiveFontSize(), column.labels[0]->effectiveFontSize()) << label->text();
        }
    }
}

TEST(DonateCarPage, Snapshot)
{
    CarScene s;
    s.openCar(2, 0);  // the premium class, the BMW
    s.chooseColour(1);
    auto r = s.h.snapshot("donate_car_page");
    EXPECT_TRUE(r.ok) << r.message;
}

}  // namespace
