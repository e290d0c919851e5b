// The purchase confirmation and the purchase result pop-up: the price line each kind of
// confirmation shows, what the store sends for each answer, and how a server's result
// reads (outcome, picture, highlighted messages).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/screens/donate/PaymentPopUps.h"
#include "platform/ui/Fit.h"
#include "tests/screens_donate/DonateFixture.h"

using donatefixture::Parsed;
using donatefixture::StoreScene;
using launcher::Donate_Items;
using nlohmann::json;

namespace {

// Leaves sale and type empty unless given. An empty sale and a sale of 0 are different inputs that
// should lead to the same price, and the tests use both. The header is what the premium offer's
// line names; the store's line doesn't use it.
Donate_Items Item(int64_t id, int64_t base, std::optional<int64_t> sale = std::nullopt,
                  std::optional<int64_t> type = std::nullopt)
{
    Donate_Items e;
    e.internalId = id;
    e.basePrice = base;
    e.salePercent = sale;
    e.type = type;
    e.header = "PREMIUM";
    return e;
}

// Tag and layout start at -1, because 0 is a real answer for both and would otherwise look the
// same as no call.
struct Recorder : ConfirmationDelegate {
    int calls = 0;
    int64_t tag = -1, layout = -1;
    void confirmPurchase(const Donate_Items&, int64_t t, int64_t l) override
    {
        ++calls;
        tag = t;
        layout = l;
    }
};

TEST(ConfirmationBuyingView, ThePriceLineNamesTheExactPriceAndCurrency)
{
    // The colour's price is added after the discount: 999 less 15% is 849.15, cut to 849, and 15
    // more gives 864. Adding it first would give 861. With 100% off only the colour's 25 is left.
    // From a thousand up the price is grouped with a dot, in rubles as in KC.
    struct Case {
        Donate_Items item;
        bool rubles;
        int64_t colorPrice;
        const char* line;
    } cases[] = {
        {Item(1, 350), false, 0, "ПРИОБРЕСТИ ДАННЫЙ ТОВАР ЗА 350 KC?"},
        {Item(1, 350, 0), false, 0, "ПРИОБРЕСТИ ДАННЫЙ ТОВАР ЗА 350 KC?"},
        {Item(1, 350, 100), false, 25, "ПРИОБРЕСТИ ДАННЫЙ ТОВАР ЗА 25 KC?"},
        {Item(1, 999, 15), false, 15, "ПРИОБРЕСТИ ДАННЫЙ ТОВАР ЗА 864 KC?"},
        {Item(1, 12500), false, 0, "ПРИОБРЕСТИ ДАННЫЙ ТОВАР ЗА 12.500 KC?"},
        {Item(1, 1500), true, 0, "ПРИОБРЕСТИ ДАННЫЙ ТОВАР ЗА 1.500 ₽?"},
    };
    for (const Case& c : cases) {
        ConfirmationBuyingView v;
        v.item = c.item;
        if (c.rubles)
            v.item->rubles = 1;
        v.colorPrice = c.colorPrice;
        // Starts at the premium offer's layout, so the 0 checked below must have been set by
        // setPrice.
        v.layout = 4;
        v.setPrice();
        EXPECT_EQ(v.priceLabel->text(), c.line);
        EXPECT_EQ(v.layout, 0) << "a store item goes back as a store purchase";
    }
}

TEST(ConfirmationBuyingView, ThePremiumOfferLineIsUngroupedInKCAndAlwaysLayoutFour)
{
    ConfirmationBuyingView v;
    EXPECT_EQ(v.priceLabel->text(), "СМЕНИТЬ ДАННОЕ ЗАДАНИЕ ЗА 10 KC?");
    // Without an item the layout still changes to 4; only the line is left alone.
    v.setItemPrice();
    EXPECT_EQ(v.layout, 4);
    EXPECT_EQ(v.priceLabel->text(), "СМЕНИТЬ ДАННОЕ ЗАДАНИЕ ЗА 10 KC?") << "no item: the line stays";
    v.item = Item(1, 1500);
    // Rubles and a colour price are set to show that this line ignores both: it reads 1500 KC,
    // neither in rubles nor 1540.
    v.item->rubles = 1;
    v.colorPrice = 40;
    v.setItemPrice();
    EXPECT_EQ(v.priceLabel->text(), "ПРИОБРЕСТИ PREMIUM ЗА 1500 KC?");
    // The discount does count here: 490 less 10% is 441. The colour price of 40 is still set and
    // still isn't added.
    v.item = Item(1, 490, 10);
    v.setItemPrice();
    EXPECT_EQ(v.priceLabel->text(), "ПРИОБРЕСТИ PREMIUM ЗА 441 KC?");
    // The last price method called decides the layout, so a view that has shown the premium offer
    // can go back to a store item.
    v.setPrice();
    EXPECT_EQ(v.layout, 0);
}

TEST(ConfirmationBuyingView, ButtonsAnswerTheDelegateOnlyWithAnItem)
{
    ConfirmationBuyingView v;
    auto r = std::make_shared<Recorder>();
    v.delegate = r;
    // The delegate is already set, so it is the missing item alone that keeps this press from
    // being reported.
    v.confirmButton->sendActions(ui::kTouchUpInside);
    EXPECT_EQ(r->calls, 0) << "no item: only the owner's own actions answer";
    v.item = Item(5, 100);
    v.setItemPrice();
    // Cancel is reported too, with tag 0 where confirm gives 1, so the delegate has to look at the
    // tag before it buys anything. The layout of 4 comes from setItemPrice above.
    v.cancelButton->sendActions(ui::kTouchUpInside);
    EXPECT_EQ(r->calls, 1);
    EXPECT_EQ(r->tag, 0);
    EXPECT_EQ(r->layout, 4);
    v.confirmButton->sendActions(ui::kTouchUpInside);
    EXPECT_EQ(r->tag, 1);
    r.reset();
    v.confirmButton->sendActions(ui::kTouchUpInside);  // the delegate is gone: nothing
}

// The store's answer to the confirmation: what each kind of item sends, and that every
// answer takes the view down and clears it.
TEST(DonatePurchase, EachConfirmedKindSendsItsRequestAndCancelSendsNothing)
{
    // The sum m is the price after the discount, cut to whole units: 199 less 15% is 169.15, sent
    // as 169, and 100% off still sends a request, with 0. The row with a colour sends 1200 without
    // the colour's 17 and passes the colour's id as l. Layout 4 sends a different message with no
    // price in it. The last row is a cancel and expects no message at all.
    struct Case {
        Donate_Items item;
        int64_t colorPrice, colorId, layout, tag;
        std::vector<json> sent;
    } cases[] = {
        {Item(30, 350, 0), 0, 0, 0, 1, {{{"t", 0}, {"m", 350}, {"p", 30}, {"s", 1}}}},
        {Item(31, 350, 100), 0, 0, 0, 1, {{{"t", 0}, {"m", 0}, {"p", 31}, {"s", 1}}}},
        {Item(32, 199, 15), 0, 0, 0, 1, {{{"t", 0}, {"m", 169}, {"p", 32}, {"s", 1}}}},
        {Item(20, 1200, std::nullopt, 7), 17, 3, 0, 1, {{{"t", 0}, {"m", 1200}, {"p", 20}, {"l", 3}}}},
        {Item(1, 490, std::nullopt, 7), 0, 0, 4, 1, {{{"t", -1}, {"ty", 1}, {"la", 4}, {"id", 1}}}},
        {Item(30, 350), 0, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        // A new store for each row, so that the messages read below belong to this row alone.
        StoreScene s;
        MainDonateViewController* store = s.store();
        ConfirmationBuyingView& v = *store->confirmView;
        v.item = c.item;
        v.colorPrice = c.colorPrice;
        v.colorId = c.colorId;
        // The layout is set through the method that belongs to it, as a price method overwrites it
        // anyway. The item and the colour must be in place first, because the line is built from
        // them.
        if (c.layout == 4)
            v.setItemPrice();
        else
            v.setPrice();
        v.delegate = std::static_pointer_cast<MainDonateViewController>(store->shared_from_this());
        store->showConfirmView();
        // Lets the view finish appearing, so that its frame is final and the tap lands on the
        // button.
        s.settle();
        EXPECT_EQ(s.h.frameInWindow(&v).size, (ui::Size{295, 200}));
        ASSERT_TRUE(s.h.tap((c.tag ? v.confirmButton : v.cancelButton).get()));
        s.settle();
        // Compared as parsed JSON, so the order of keys and the spacing don't matter, but the
        // number and order of messages do.
        EXPECT_EQ(Parsed(s.posts()), c.sent) << c.item.internalId;
        EXPECT_FALSE(v.superview());
        EXPECT_FALSE(store->dimBackgroundView->superview());
        EXPECT_FALSE(v.item);
        // Whatever stayed here would be added to the price of the next item to be confirmed.
        EXPECT_EQ(v.colorPrice, 0);
        EXPECT_EQ(v.colorId, 0);
    }
}

// Keeps only whether a run is white. The tests don't pin which other colour a highlighted run has.
struct RunLook {
    std::string text;
    bool white;
};

// Cuts the label's text into its runs. A label with plain text gives an empty list, which is how
// the tests tell plain from highlighted. A run without a colour counts as not white.
std::vector<RunLook> Runs(const ui::Label& l)
{
    std::vector<RunLook> out;
    if (!l.attributedText())
        return out;
    const ui::AttributedString& a = *l.attributedText();
    for (const auto& r : a.runs())
        out.push_back({a.string().substr(r.start, r.length),
                       r.attributes.foregroundColor == std::optional<ui::Color>(ui::Color::white())});
    return out;
}

BuyingJSONIncoming Result(int64_t y, std::string m, std::string n = "")
{
    BuyingJSONIncoming r;
    r.y = y;
    r.m = std::move(m);
    r.n = std::move(n);
    return r;
}

TEST(PopUpFailOrSuccesBuy, OnlyYOneIsASuccess)
{
    // Tries values on both sides of 1, so neither a test for non-zero nor one for positive would
    // pass for success.
    for (int64_t y : {1, 0, 2, -1}) {
        PopUpFailOrSuccesBuy p;
        p.configure(Result(y, "Готово", "Бизнесмен"));
        EXPECT_EQ(p.upperLabel->text(), y == 1 ? "УСПЕШНО" : "ОШИБКА") << y;
        // The picture must exist before its name is read.
        ASSERT_TRUE(p.imageView->image());
        EXPECT_EQ(p.imageView->image()->name(), y == 1 ? "succesedBuyView" : "failedBuyView");
        EXPECT_EQ(p.bottomTitleLabel->text(), "БИЗНЕСМЕН");
        EXPECT_EQ(p.redButton->currentTitle(), std::optional<std::string>("ВЕРНУТЬСЯ"));
    }
}

TEST(PopUpFailOrSuccesBuy, KnownMessagesAreHighlightedByRunPlace)
{
    // Colour codes are cut out and start new runs, but the colour goes by the run's place: in the
    // message about full slots the run after {FFFFFF} is still not white. When a message holds
    // both known phrases, the rule for transfers wins and the third run is white. A known message
    // without codes is a single white run. An unknown one stays plain, with its codes left in the
    // text.
    struct Case {
        const char* m;
        std::vector<std::pair<std::string, bool>> runs;  // empty: plain text
        const char* plain;
    } cases[] = {
        {"Вы перевели {FFD700}500 KC{FFFFFF} игроку", {{"ВЫ ПЕРЕВЕЛИ ", true}, {"500 KC", false}, {" ИГРОКУ", true}}, ""},
        {"ВЫ ПЕРЕВЕЛИ {FF0000}500", {{"ВЫ ПЕРЕВЕЛИ ", true}, {"500", false}}, ""},
        {"Все слоты для покупки нового транспортного средства заняты: {FFD700}5{FFFFFF} из {FFD700}5",
         {{"ВСЕ СЛОТЫ ДЛЯ ПОКУПКИ НОВОГО ТРАНСПОРТНОГО СРЕДСТВА ЗАНЯТЫ: ", true},
          {"5", false},
          {" ИЗ ", false},
          {"5", false}},
         ""},
        {"перевели; все слоты для покупки нового транспортного средства заняты {FF0000}a{FFFFFF}b",
         {{"ПЕРЕВЕЛИ; ВСЕ СЛОТЫ ДЛЯ ПОКУПКИ НОВОГО ТРАНСПОРТНОГО СРЕДСТВА ЗАНЯТЫ ", true}, {"A", false}, {"B", true}},
         ""},
        {"Вы перевели деньги", {{"ВЫ ПЕРЕВЕЛИ ДЕНЬГИ", true}}, ""},
        {"Покупка {FFD700}совершена", {}, "ПОКУПКА {FFD700}СОВЕРШЕНА"},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        PopUpFailOrSuccesBuy p;
        p.configure(Result(1, c.m));
        const std::vector<RunLook> runs = Runs(*p.topTitleLabel);
        // The sizes must match before the loop, which uses the same index in both lists.
        ASSERT_EQ(runs.size(), c.runs.size()) << c.m;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            EXPECT_EQ(runs[k].text, c.runs[k].first) << c.m << " run " << k;
            EXPECT_EQ(runs[k].white, c.runs[k].second) << c.m << " run " << k;
        }
        if (c.runs.empty()) {
            EXPECT_EQ(p.topTitleLabel->text(), c.plain);
        }
    }
}

TEST(PopUpFailOrSuccesBuy, ASecondResultReplacesTheFirstWhole)
{
    // One pop-up goes from highlighted to plain and back, so each change has something of the
    // previous result to clear.
    PopUpFailOrSuccesBuy p;
    p.configure(Result(1, "Вы перевели {FFD700}5", "первый"));
    ASSERT_TRUE(p.topTitleLabel->attributedText());
    p.configure(Result(0, "Недостаточно средств."));
    EXPECT_FALSE(p.topTitleLabel->attributedText());
    EXPECT_EQ(p.topTitleLabel->text(), "НЕДОСТАТОЧНО СРЕДСТВ.");
    // This result has no name, so the first one's must be emptied and not kept.
    EXPECT_EQ(p.bottomTitleLabel->text(), "");
    EXPECT_EQ(p.upperLabel->text(), "ОШИБКА");
    p.configure(Result(1, "Вы перевели {FFD700}5"));
    EXPECT_EQ(Runs(*p.topTitleLabel).size(), 2u);
}

// The server's result reaches the pop-up over the dimmed store, and either button closes it.
TEST(DonatePurchase, TheServersResultShowsOverTheStoreAndEitherButtonClosesIt)
{
    // A new store for each button, since either press takes the pop-up down.
    for (int button = 0; button < 2; ++button) {
        StoreScene s;
        MainDonateViewController* store = s.store();
        // The message has one colour code and none after it, so it splits into two runs: the text
        // before the sum and the sum itself.
        s.h.route(GUIManager::GUIID::DONATE,
                  R"({"t":0,"y":1,"m":"Вы перевели {FFD700}500 KC","n":"Ivan_Petrov","r":2500000,"s":750})");
        s.settle();
        PopUpFailOrSuccesBuy& p = *store->popUpFailOrSuccesBuy;
        ASSERT_TRUE(p.superview());
        EXPECT_TRUE(store->dimBackgroundView->superview());
        const ui::Rect f = s.h.frameInWindow(&p);
        const ui::Rect screen = store->view().bounds();
        // The pop-up's size is a share of the screen, so it is worked out from the store's bounds.
        // Half a point is allowed for rounding.
        EXPECT_NEAR(f.width(), 0.4375 * screen.width(), 0.5);
        EXPECT_NEAR(f.height(), 0.6572916667 * screen.height(), 0.5);
        EXPECT_EQ(Runs(*p.topTitleLabel).size(), 2u);
        // A tap that finds no button ends the test here, so the checks below can't pass or fail
        // because of a press that never happened.
        ASSERT_TRUE(s.h.tap((button ? p.closeButton : p.redButton).get()));
        s.settle();
        EXPECT_FALSE(p.superview());
        EXPECT_FALSE(store->dimBackgroundView->superview());
        // Closing a result is purely local: no message goes out for either button.
        EXPECT_TRUE(s.posts().empty());
    }
}

// The payment pop-up's title strip keeps its shape at every width the store holds the
// pop-up at (laid out at the screen's size, then held smaller): the fit check finds no
// picture on it drawn out of its image's shape.
TEST(PaymentPopUp, TheTitleStripKeepsItsShapeAtEveryWidth)
{
    // Each pair gives the size the pop-up is built at and the smaller one it is shown at, such as
    // 1024 by 768 held at 500 by 420.
    const struct Case {
        ui::Size screen, held;
    } cases[] = {{{568, 320}, {320, 240}}, {{568, 390}, {282.8, 300}}, {{568, 460}, {282.8, 340}}, {{1024, 768}, {500, 420}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.held.width) + " x " + std::to_string(k.held.height));
        uiharness::UiHarness h(1100, 800);
        auto root = ui::make<ui::View>(ui::Rect{0, 0, 1100, 800});
        auto popUp = ui::make<ChooseWayPayPopUp>();
        popUp->setFrame({0, 0, k.screen.width, k.screen.height});
        // The views must be set up at the screen's size and the frame made smaller afterwards.
        // Built at the final size, the pop-up would never go through the change of width that this
        // test is about.
        popUp->setupViews();
        popUp->setFrame({10, 10, k.held.width, k.held.height});
        root->addSubview(popUp);
        h.showView(root);
        ASSERT_FALSE(popUp->topLabelView->image()->isMissing());
        // The check covers the whole window and may report other kinds of issue; only a picture
        // out of its shape fails this test.
        for (const ui::FitIssue& issue : ui::CheckFit(h.window()))
            EXPECT_NE(issue.kind, ui::FitIssue::Kind::OutOfShape) << issue.describe();
    }
}

}  // namespace
