// The advert composed from the catalogue: kind, category, item, detail and price through the
// switches of the kind row and the three lists, the back button, and what is then sent.
#include <gtest/gtest.h>

#include "SMIEditorHarness.h"

using Strings = std::vector<std::string>;

namespace {

// The rows a list shows, in order.
Strings Rows(EditorHarness& f, ui::TableView& table)
{
    Strings out;
    // rowText scrolls each row into view before reading it, so the list must already be on show
    // and is left scrolled to its end. tapRow scrolls again, so a later tap does not depend on
    // that.
    for (int r = 0; r < table.numberOfRows(0); ++r)
        out.push_back(f.rowText(table, r));
    return out;
}

}  // namespace

TEST(AdvertComposition, BuyingAloneIsAFreeBudgetAndGoesOutOnOneLine)
{
    EditorHarness f;
    ASSERT_NE(f.open(), nullptr);
    auto& v = f.view();
    ASSERT_TRUE(f.tap(v.buySwitch.get()));
    // With no category picked, the space after the kind stays at the end of the first line.
    EXPECT_EQ(f.advert(), "Куплю \nБюджет: свободный.");
    EXPECT_EQ(v.primaryLabel->text(), "ИЗМЕНЕННЫЙ ТЕКСТ ОБЪЯВЛЕНИЯ:");
    EXPECT_EQ(v.typeGoodsLabel->text(), "Тип имущества: ");
    EXPECT_TRUE(f.h.isVisible(v.firstTable.get()));
    EXPECT_EQ(Rows(f, *v.firstTable), (Strings{"Дома", "Квартиры", "Бизнес", "Транспорт", "Гаражи", "Аксессуары"}));
    ASSERT_TRUE(f.tap(v.sendButton.get()));
    // Sending a composed advert turns its line feed into a space. Here that space follows the one
    // already after the kind, hence two in a row.
    EXPECT_EQ(f.sent(), Strings{R"({"t":1,"s":"Куплю  Бюджет: свободный."})"});
}

// Property: category X, item Y, detail Z, then the price typed into the cost field.
TEST(AdvertComposition, APropertyAdvertJoinsKindCategoryItemDetailAndPrice)
{
    EditorHarness f;
    ASSERT_NE(f.open(), nullptr);
    auto& v = f.view();
    ASSERT_TRUE(f.tap(v.sellSwitch.get()));
    EXPECT_EQ(f.advert(), "Продам \nЦена: договорная.");
    ASSERT_TRUE(f.tapRow(*v.firstTable, 0));
    EXPECT_EQ(v.someLabel->text(), "Район:");
    EXPECT_TRUE(f.h.isVisible(v.secondTable.get()));
    EXPECT_TRUE(f.h.isVisible(v.costLabel.get()));
    // The first item has a title_ios, "В центре", which replaces its title "Центр"; the second has
    // none and falls back to its title.
    EXPECT_EQ(Rows(f, *v.secondTable), (Strings{"В центре", "Окраина"})) << "listed under the iOS caption";
    ASSERT_TRUE(f.tapRow(*v.secondTable, 0));
    EXPECT_EQ(f.advert(), "Продам дом\nЦена: договорная.") << "the item waits for its detail";
    EXPECT_TRUE(f.h.isVisible(v.lastTable.get()));
    // The detail list stands in the item list's place, so the back button is the way to reach the
    // items again.
    EXPECT_FALSE(f.h.isVisible(v.secondTable.get()));
    EXPECT_TRUE(f.h.isVisible(v.backButton.get()));
    EXPECT_EQ(v.someLabel->text(), "Состояние:");
    EXPECT_EQ(Rows(f, *v.lastTable), (Strings{"Новый", "С ремонтом"}));
    ASSERT_TRUE(f.tapRow(*v.lastTable, 1));
    // The two parts come from different catalogue fields: the item gives its text_for_ad, "в
    // центре", while the detail gives its listed caption, "С ремонтом" with a capital, not its
    // text_for_ad "с ремонтом".
    EXPECT_EQ(f.advert(), "Продам дом в центре С ремонтом\nЦена: договорная.");

    f.typeInto(*v.totalCostTextField, "5000");
    // typeInto ends the field's editing, after which the typed sum replaces "договорная" and gains
    // the currency word.
    EXPECT_EQ(f.advert(), "Продам дом в центре С ремонтом\nЦена: 5000 рублей.");
    auto shot = f.h.snapshot("smi_editor_property_composed");
    EXPECT_TRUE(shot.ok) << shot.message;
    ASSERT_TRUE(f.tap(v.sendButton.get()));
    EXPECT_EQ(f.sent(), Strings{R"({"t":1,"s":"Продам дом в центре С ремонтом Цена: 5000 рублей."})"});
}

// As a player types the price: Return ends the cost field's editing, so the advert sent
// carries the price and not the negotiable one.
TEST(AdvertComposition, ReturnInTheCostFieldPutsThePriceIntoTheAdvertSent)
{
    EditorHarness f;
    ASSERT_NE(f.open(), nullptr);
    auto& v = f.view();
    ASSERT_TRUE(f.tap(v.sellSwitch.get()));
    ASSERT_TRUE(f.tapRow(*v.firstTable, 4));
    // The steps are spelled out because typeInto resigns the field itself, which would hide
    // whether Return does so.
    ASSERT_TRUE(f.tap(v.totalCostTextField.get()));
    f.h.typeText("250000");
    f.h.pressReturn();
    f.h.advance(0.1);
    EXPECT_FALSE(v.totalCostTextField->isEditing()) << "Return ends the editing";
    EXPECT_EQ(f.advert(), "Продам гараж\nЦена: 250000 рублей.");
    ASSERT_TRUE(f.tap(v.sendButton.get()));
    EXPECT_EQ(f.sent(), Strings{R"({"t":1,"s":"Продам гараж Цена: 250000 рублей."})"});
}

TEST(AdvertComposition, ABudgetWithACostTypedAfterTheCategory)
{
    EditorHarness f;
    ASSERT_NE(f.open(), nullptr);
    auto& v = f.view();
    ASSERT_TRUE(f.tap(v.buySwitch.get()));
    ASSERT_TRUE(f.tapRow(*v.firstTable, 1));
    f.typeInto(*v.totalCostTextField, "5000");
    // readyAdt holds just the price line, with its leading line feed; the kind and category are
    // put in front of it to make the whole advert.
    EXPECT_EQ(f.editor()->readyAdt, "\nБюджет: 5000 рублей.");
    EXPECT_EQ(f.advert(), "Куплю квартиру\nБюджет: 5000 рублей.");
}

TEST(AdvertComposition, AccessoriesCompleteTheAdvertWithoutALastList)
{
    EditorHarness f;
    ASSERT_NE(f.open(), nullptr);
    auto& v = f.view();
    ASSERT_TRUE(f.tap(v.buySwitch.get()));
    ASSERT_TRUE(f.tapRow(*v.firstTable, 5));
    // These rows come from the second file's accessories, since the catalogue's own block for this
    // category has a title and no items. "Шляпа" is listed under its name_ios, "Шляпа-котелок".
    EXPECT_EQ(Rows(f, *v.secondTable), (Strings{"Очки", "Шляпа-котелок", "Рюкзак"}));
    EXPECT_FALSE(v.indicatorSecondTable->isHidden()) << "the accessories list has its own indicator";
    ASSERT_TRUE(f.tapRow(*v.secondTable, 1));
    // The value carries its own leading space, so it can be appended straight to "аксессуар", and
    // nothing is left hanging when no item is chosen.
    EXPECT_EQ(f.editor()->forthValueAd, " Шляпа-котелок");
    EXPECT_FALSE(f.h.isVisible(v.lastTable.get()));
    EXPECT_EQ(f.advert(), "Куплю аксессуар Шляпа-котелок\nБюджет: свободный.");
}

TEST(AdvertComposition, VehiclesListTheClassChosenFromTheSecondFile)
{
    EditorHarness f;
    ASSERT_NE(f.open(), nullptr);
    auto& v = f.view();
    ASSERT_TRUE(f.tap(v.sellSwitch.get()));
    ASSERT_TRUE(f.tapRow(*v.firstTable, 3));
    EXPECT_EQ(Rows(f, *v.secondTable),
              (Strings{"Низкий класс", "Средний класс", "Высокий класс", "Уникальные", "Мотоциклы"}));
    // Rows read low, middle, high, unique, moto: row 3 is the unique class, not motorcycles.
    ASSERT_TRUE(f.tapRow(*v.secondTable, 3));
    EXPECT_EQ(Rows(f, *v.lastTable), Strings{"Чайка"});
    // The vehicles cover the place of the classes, so another class can be tapped only after going
    // back.
    ASSERT_TRUE(f.tap(v.backButton.get()));
    ASSERT_TRUE(f.tapRow(*v.secondTable, 2));
    // The heading over the vehicles is the chosen class's caption, whereas for property it is the
    // title of the detail block.
    EXPECT_EQ(v.someLabel->text(), "Высокий класс");
    EXPECT_EQ(Rows(f, *v.lastTable), (Strings{"BMW M5 F90", "Mercedes E63", "Audi RS6"}));
    ASSERT_TRUE(f.tapRow(*v.lastTable, 1));
    EXPECT_EQ(f.editor()->forthValueAd, " Mercedes E63");
    // The class only selects which vehicles are listed: its text_for_ad, "высокого класса", does
    // not enter the advert.
    EXPECT_EQ(f.advert(), "Продам автомобиль Mercedes E63\nЦена: договорная.");
}

TEST(AdvertComposition, AnInterviewNamesItsVenueAndHasNoPrice)
{
    EditorHarness f;
    ASSERT_NE(f.open(), nullptr);
    auto& v = f.view();
    // This switch lists the catalogue's second kind, index 1, so the first table now holds clubs
    // instead of property.
    ASSERT_TRUE(f.tap(v.tradeSwitch.get()));
    EXPECT_EQ(v.typeGoodsLabel->text(), "Клуб: ");
    EXPECT_EQ(Rows(f, *v.firstTable), (Strings{"Армия", "Полиция"}));
    ASSERT_TRUE(f.tapRow(*v.firstTable, 0));
    EXPECT_FALSE(v.costLabel->superview()) << "no cost for an interview";
    ASSERT_TRUE(f.tapRow(*v.secondTable, 1));
    // The venue's text_for_ad is empty in the catalogue, so "Стадион" comes from its title. There
    // is no price line and so no line feed, and the text is sent exactly as shown.
    EXPECT_EQ(f.advert(), "Собеседования в Армию Место проведения: Стадион");
    auto shot = f.h.snapshot("smi_editor_interview");
    EXPECT_TRUE(shot.ok) << shot.message;
    ASSERT_TRUE(f.tap(v.sendButton.get()));
    EXPECT_EQ(f.sent(), Strings{R"({"t":1,"s":"Собеседования в Армию Место проведения: Стадион"})"});
}

TEST(AdvertComposition, TurningOneKindOnTurnsTheOthersOffWithoutTheirHandlers)
{
    EditorHarness f;
    ASSERT_NE(f.open(), nullptr);
    auto& v = f.view();
    ASSERT_TRUE(f.tap(v.sellSwitch.get()));
    ASSERT_TRUE(f.tap(v.buySwitch.get()));
    EXPECT_FALSE(v.sellSwitch->isOn());
    EXPECT_EQ(v.sellSwitch->thumbTintColor, (ui::Color{0.302, 0.345, 0.467, 1}));
    EXPECT_EQ(v.buySwitch->thumbTintColor, (ui::Color{1.0, 0.729, 0.031, 1}));
    // Had the sell switch's own off handler run as well, it could have emptied the advert, as
    // switching a kind off by hand does at the end of this test. The price line also has to change
    // from "Цена" to "Бюджет".
    EXPECT_EQ(f.editor()->readyAdt, "\nБюджет: свободный.");
    EXPECT_EQ(f.advert(), "Куплю \nБюджет: свободный.");

    // Off again: the panel goes back to the advert-type column and the advert is emptied.
    ASSERT_TRUE(f.tap(v.buySwitch.get()));
    EXPECT_FALSE(v.firstTable->superview());
    EXPECT_FALSE(v.typeGoodsLabel->superview());
    EXPECT_EQ(f.advert(), "");
}

TEST(AdvertComposition, AManualTextWinsOverEveryRecomposition)
{
    EditorHarness f;
    ASSERT_NE(f.open(), nullptr);
    auto& v = f.view();
    f.typeInto(*v.handEditAdtTextField, "Мой текст");
    // Without the manual text, these two taps would compose "Куплю дом" with a free budget.
    ASSERT_TRUE(f.tap(v.buySwitch.get()));
    ASSERT_TRUE(f.tapRow(*v.firstTable, 0));
    EXPECT_EQ(f.advert(), "Мой текст");
    EXPECT_EQ(v.primaryLabel->text(), "ИЗМЕНЕННЫЙ ТЕКСТ ОБЪЯВЛЕНИЯ:");
}

TEST(AdvertComposition, BackFromTheLastListReturnsToTheItems)
{
    EditorHarness f;
    ASSERT_NE(f.open(), nullptr);
    auto& v = f.view();
    ASSERT_TRUE(f.tap(v.buySwitch.get()));
    ASSERT_TRUE(f.tapRow(*v.firstTable, 4));
    ASSERT_TRUE(f.tapRow(*v.secondTable, 1));
    ASSERT_TRUE(f.tapRow(*v.lastTable, 0));
    // Row 1 of the garages' items gives "на два места"; the detail again joins by its caption,
    // "Автоматические", and not by "с автоматическими воротами".
    EXPECT_EQ(f.advert(), "Куплю гараж на два места Автоматические\nБюджет: свободный.");
    ASSERT_TRUE(f.tap(v.backButton.get()));
    EXPECT_EQ(v.someLabel->text(), "Классы:");
    // Going back drops the item, the detail and the price line together; the price line returns
    // with the next item picked.
    EXPECT_EQ(f.advert(), "Куплю гараж");
    EXPECT_TRUE(f.h.isVisible(v.secondTable.get()));
    EXPECT_FALSE(f.h.isVisible(v.lastTable.get()));
    EXPECT_FALSE(f.h.isVisible(v.backButton.get()));
    // A tap toggles, so a row switch left on here would be turned off by the player's next tap
    // instead of choosing that item.
    for (int r = 0; r < v.secondTable->numberOfRows(0); ++r)
        EXPECT_FALSE(f.rowSwitch(*v.secondTable, r)->isOn()) << r;
    // A new item starts without the earlier one's detail.
    ASSERT_TRUE(f.tapRow(*v.secondTable, 0));
    EXPECT_EQ(f.advert(), "Куплю гараж\nБюджет: свободный.");
}

// A reused row carries the actions of its list once: one tap, one change.
TEST(AdvertComposition, ARowSwitchRunsItsHandlersOnceAfterTheListReloads)
{
    EditorHarness f;
    ASSERT_NE(f.open(), nullptr);
    auto& v = f.view();
    ASSERT_TRUE(f.tap(v.buySwitch.get()));
    // Each reload asks for the rows again. If setting up a row added its actions on top of those
    // already there, the single tap below would run them several times.
    for (int i = 0; i < 3; ++i)
        v.firstTable->reloadData();
    f.h.settle();
    ASSERT_TRUE(f.tapRow(*v.firstTable, 2));
    auto* s = f.rowSwitch(*v.firstTable, 2);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isOn());
    // The category enters the advert as its text_for_ad, in lower case, not as the title "Бизнес"
    // shown in the row.
    EXPECT_EQ(f.editor()->secondValueAd, "бизнес");
    EXPECT_EQ(f.advert(), "Куплю бизнес\nБюджет: свободный.");
}

// Catalogues that break the editor's expectations list nothing and end nothing.
TEST(AdvertComposition, ACatalogueThatLacksWhatTheStepsReadListsNothing)
{
    // Row 0 has no body, row 1 has an item block but no detail block, and row 2 is a filler that
    // keeps the vehicles at row 3, where the full catalogue has them.
    const char* lean = R"([{"title":"Имущество","body":[
        {"title":"Пусто","text_for_ad":"что-то","column":1,"type":1},
        {"title":"Без деталей","text_for_ad":"вещь","column":1,"type":1,"body":[
          {"title":"Вид:","body":[{"title":"Один","text_for_ad":"одна","column":2,"type":1}]}]},
        {"title":"x","text_for_ad":"x","column":1,"type":1},
        {"title":"Транспорт","text_for_ad":"автомобиль","column":1,"type":2,"body":[
          {"title":"Классы:","body":[{"title":"Низкий","text_for_ad":"","column":2,"type":2}]}]}]}])";
    // The empty second text leaves the vehicles and accessories file unserved.
    EditorHarness f(lean, "");
    ASSERT_NE(f.open(), nullptr);
    auto& v = f.view();
    ASSERT_TRUE(f.tap(v.tradeSwitch.get()));
    // The catalogue has one kind, at index 0, and this switch reads index 1.
    EXPECT_EQ(v.firstTable->numberOfRows(0), 0) << "no second kind in the file";
    ASSERT_TRUE(f.tap(v.buySwitch.get()));
    ASSERT_TRUE(f.tapRow(*v.firstTable, 0));
    EXPECT_EQ(v.secondTable->numberOfRows(0), 0);
    ASSERT_TRUE(f.tapRow(*v.firstTable, 1));
    ASSERT_TRUE(f.tapRow(*v.secondTable, 0));
    EXPECT_EQ(v.lastTable->numberOfRows(0), 0) << "no detail block";
    EXPECT_EQ(f.advert(), "Куплю вещь\nБюджет: свободный.") << "the item shows only with a detail";
    // Picking an item opened the last list even though it is empty, so the item list has to be
    // brought back first.
    ASSERT_TRUE(f.tap(v.backButton.get()));
    ASSERT_TRUE(f.tapRow(*v.firstTable, 3));
    // The class itself is listed from the catalogue; only its vehicles would need the file that is
    // not there.
    ASSERT_TRUE(f.tapRow(*v.secondTable, 0));
    EXPECT_EQ(v.lastTable->numberOfRows(0), 0) << "no vehicle file";
    EXPECT_EQ(f.advert(), "Куплю автомобиль\nБюджет: свободный.");
}
