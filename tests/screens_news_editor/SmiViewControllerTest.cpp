// The advert editor's second screen, made for screen 24 by the harness's factory and driven
// through the real router at 1280 by 720: the form's sections by size class, the choices that
// compose the advert, the price line, the typed text, the messages in and out.
#include <gtest/gtest.h>

#include "app/screens/news_editor/SmiViewController.h"
#include "app/screens/smi_editor/SMICell.h"
#include "tests/screens_smi_editor/SMIEditorFixture.h"
#include "tests/screens_smi_editor/SMIPanelChecks.h"
#include "tests/support/OpenedScreen.h"
#include "tests/support/LongestServerTexts.h"
#include "tests/support/ReadableText.h"

using Strings = std::vector<std::string>;
using newseditor::SmiViewController;

namespace {

constexpr GUIManager::GUIID kEditor = GUIManager::GUIID::DIALOG_SMI_EDITOR;
const char* const kOpening = R"({"o":1,"a":3,"d":"Куплю гараж.\nБюджет: 5000 Р."})";

struct SecondEditor : OpenedScreen<SmiViewController, GUIManager::GUIID::DIALOG_SMI_EDITOR> {
    explicit SecondEditor(const std::string& body = smifixture::kBody, const std::string& cars = smifixture::kCars,
                          uiharness::WindowPixels pixels = {})
        : OpenedScreen(pixels, 0.4), web(body, cars)
    {
        h.setFactory([](GUIManager::GUIID, const std::string& json) { return std::make_shared<SmiViewController>(json); });
    }
    SmiViewController* open(const std::string& opening = kOpening) { return OpenedScreen::open(opening); }
    SmiViewController& e() { return *screen(); }
    ui::Switch* rowSwitch(ui::TableView& table, int row)
    {
        table.scrollToRow({0, row}, ui::ScrollPosition::Middle, false);
        h.settle();
        auto* cell = dynamic_cast<smieditor::SMITableCell*>(table.cellForRow({0, row}));
        return cell ? dynamic_cast<ui::Switch*>(cell->accessoryView()) : nullptr;
    }
    bool tapRow(ui::TableView& table, int row)
    {
        auto* s = rowSwitch(table, row);
        return s && tap(s);
    }
    void typeInto(ui::TextField& field, const std::string& text)
    {
        tap(&field);
        h.typeText(text);
        field.resignFirstResponder();
        h.advance(0.1);
    }
    std::string shown()
    {
        tap(e().editedAdtButton.get());
        return e().primaryTextLabel->text();
    }

    smifixture::ServedSMICatalogues web;
};

}  // namespace

TEST(SecondAdvertEditor, OpensWithTheTypeSectionAndSendsTheServersText)
{
    SecondEditor f;
    auto* e = f.open();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->countAdtLabel->text(), "3");
    EXPECT_EQ(e->primaryTextLabel->text(), "Куплю гараж.\nБюджет: 5000 Р.");
    EXPECT_TRUE(f.h.isVisible(e->buySwitch.get()));
    EXPECT_FALSE(e->firstTable->superview());
    EXPECT_FALSE(e->typeGoodsLabel->superview());
    EXPECT_FALSE(e->backButton->superview()) << "no section places it";
    ASSERT_TRUE(e->smiEditorBody);
    ASSERT_TRUE(f.tap(e->sendButton.get()));
    ASSERT_TRUE(f.tap(e->cancelButton.get()));
    ASSERT_TRUE(f.tap(e->continueButton.get()));
    EXPECT_EQ(f.sent(), (Strings{R"({"t":1,"s":"Куплю гараж.\nБюджет: 5000 Р."})", R"({"t":0})", R"({"t":2})"}));
    EXPECT_NE(f.h.screen(kEditor), nullptr);
}

TEST(SecondAdvertEditor, TheServersMessagesByAction)
{
    struct Case {
        const char* message;
        const char* text;  // null: unchanged
        const char* badge;
        Strings sent;
    } cases[] = {
        {R"({"t":2,"a":5})", nullptr, "5", {}},
        {R"({"t":2,"d":"Новое"})", "Новое", "3", {}},
        {R"({"t":0,"d":"Последнее"})", "Последнее", "3", {R"({"t":0})"}},
        {R"({"t":0})", nullptr, "3", {}},
        {R"({"t":3,"d":"x"})", nullptr, "3", {}},
        {R"({"t":5,"d":"x"})", nullptr, "3", {}},
        {R"({"t":4,"a":"9"})", nullptr, "3", {}},
        {"нет", nullptr, "3", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SecondEditor f;
        auto* e = f.open();
        ASSERT_NE(e, nullptr);
        const std::string before = e->primaryTextLabel->text();
        f.reply(c.message);
        EXPECT_EQ(e->primaryTextLabel->text(), c.text ? c.text : before);
        EXPECT_EQ(e->countAdtLabel->text(), c.badge);
        EXPECT_EQ(f.sent(), c.sent);
        EXPECT_NE(f.h.screen(kEditor), nullptr) << "the screen never closes itself";
    }
}

// Buy, a category, its first item, its second item, a price: kind, phrase, item phrases
// each with a space, then the budget line. The category's phrase is kept apart from the
// item's by a space, as the catalogue's phrases carry none of their own.
TEST(SecondAdvertEditor, ComposesTheAdvertInStepsWithItsPrice)
{
    SecondEditor f;
    auto* e = f.open();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(f.tap(e->buySwitch.get()));
    EXPECT_FALSE(e->sellSwitch->isEnabled());
    EXPECT_EQ(e->typeGoodsLabel->text(), "Тип имущества: ");
    ASSERT_EQ(e->firstTable->numberOfRows(0), 6);
    ASSERT_TRUE(f.tapRow(*e->firstTable, 1));
    EXPECT_EQ(e->someLabel->text(), "Комнат:");
    EXPECT_EQ(e->array, (Strings{"Одна", "Две"}));
    ASSERT_TRUE(f.tapRow(*e->secondTable, 1));
    EXPECT_EQ(e->someLabel->text(), "Этаж:") << "the list steps to the second sub-list";
    EXPECT_EQ(e->array, (Strings{"Первый", "Последний"}));
    EXPECT_TRUE(f.h.isVisible(e->totalCostTextField.get()));
    ASSERT_TRUE(f.tapRow(*e->secondTable, 0));
    EXPECT_EQ(e->forthValueAd, "на первом этаже ");
    f.typeInto(*e->totalCostTextField, "500");
    EXPECT_EQ(f.shown(), "Куплю квартиру двухкомнатную на первом этаже \nБюджет: 500 Р.");
    EXPECT_EQ(e->primaryLabel->text(), "ИЗМЕНЕННЫЙ ТЕКСТ ОБЪЯВЛЕНИЯ:");
    auto shot = f.h.snapshot("smi_second_editor_composed");
    EXPECT_TRUE(shot.ok) << shot.message;
    ASSERT_TRUE(f.tap(e->sendButton.get()));
    EXPECT_EQ(f.sent(), Strings{R"({"t":1,"s":"Куплю квартиру двухкомнатную на первом этаже \nБюджет: 500 Р."})"});
}

// The three advert kinds beside their switches read as one group: in every window they are
// drawn at one size ("Собеседования", the longest, shrank alone to 8 points beside 15).
TEST(SecondAdvertEditor, TheAdvertKindsAreDrawnAtOneSizeInEveryWindow)
{
    smifixture::InEachFitWindow<SecondEditor>([](SecondEditor& f) {
        auto* e = f.screen();
        const double size = e->buyLabel->effectiveFontSize();
        for (const ui::Label* kind : {e->sellLabel.get(), e->tradeLabel.get()})
            EXPECT_NEAR(kind->effectiveFontSize(), size, 0.01) << kind->text();
        EXPECT_GE(size, ui::kMinimumReadableFontSize);
    });
}

// In every window the fit check lays the editor out in, opened there: the panel ends where
// the manual field and its buttons begin (in a near-square window it ran 13 points over
// their tops), the fit check finds nothing covered, and the send and cancel texts keep
// their inner margin (at 700x620 "ОТПРАВИТЬ" ran edge to edge), as does the manual field's
// placeholder (at 800x600 it ran edge to edge); a window that changes size takes the panel's
// and the top strip's gradients with it.
TEST(SecondAdvertEditor, ThePanelEndsAboveTheManualFieldAndItsButtonsInEveryWindow)
{
    smifixture::InEachFitWindow<SecondEditor>([](SecondEditor& f) {
        auto* e = f.screen();
        EXPECT_EQ(smifixture::PanelOver(f.h, *e->adtView,
                                        {e->handEditAdtTextField.get(), e->sendButton.get(), e->cancelButton.get()}),
                  "");
        EXPECT_EQ(f.h.fitReport(), "");
        for (const auto& button : {e->sendButton, e->cancelButton}) {
            SCOPED_TRACE(button->titleLabel().text());
            readable::ExpectWholeWithInnerMargin(f.h, button->titleLabel(), *button);
        }
        readable::ExpectFieldTextWithInnerMargin(*e->handEditAdtTextField);
    });
    SecondEditor f;
    auto* e = f.open();
    ASSERT_NE(e, nullptr);
    f.h.resizeWindow({700, 620});
    EXPECT_EQ(smifixture::GradientsNotFilling({e->adtView.get(), e->topView.get()}), "");
}

TEST(SecondAdvertEditor, PriceLinesAndTheInterviewsBranch)
{
    {
        SecondEditor f;
        auto* e = f.open();
        ASSERT_TRUE(f.tap(e->sellSwitch.get()));
        ASSERT_TRUE(f.tapRow(*e->firstTable, 5));
        EXPECT_EQ(e->array, (Strings{"Очки", "Шляпа", "Рюкзак"})) << "accessories by their plain names";
        ASSERT_TRUE(f.tapRow(*e->secondTable, 2));
        f.typeInto(*e->totalCostTextField, "");
        EXPECT_EQ(f.shown(), "Продам аксессуар Рюкзак \nЦена: договорная.");
    }
    SecondEditor f;
    auto* e = f.open();
    ASSERT_TRUE(f.tap(e->tradeSwitch.get()));
    EXPECT_EQ(e->typeGoodsLabel->text(), "Клуб: ");
    ASSERT_TRUE(f.tapRow(*e->firstTable, 1));
    EXPECT_FALSE(e->costLabel->superview());
    ASSERT_TRUE(f.tapRow(*e->secondTable, 0));
    EXPECT_FALSE(e->totalCostTextField->superview()) << "no price for an interview";
    EXPECT_TRUE(e->array.empty());
    EXPECT_EQ(f.shown(), "Собеседования в Полицию ");
}

TEST(SecondAdvertEditor, TypedTextWinsAndIsEncodableAndBounded)
{
    SecondEditor f;
    auto* e = f.open();
    ASSERT_NE(e, nullptr);
    auto& manual = *e->handEditAdtTextField;
    ASSERT_TRUE(f.tap(&manual));
    f.h.typeText("Сдам дом");
    for (const char* refused : {"😀", "字"})
        f.h.typeText(refused);
    f.h.pressReturn();
    f.h.advance(0.1);
    EXPECT_FALSE(manual.isEditing()) << "return ends its editing";
    ASSERT_TRUE(f.tap(e->buySwitch.get()));
    EXPECT_EQ(f.shown(), "Сдам дом");
    manual.setText("");
    EXPECT_EQ(f.shown(), "Куплю ");

    for (const auto& [replacement, accepted] : std::vector<std::pair<std::string, bool>>{
             {"123", true}, {"", true}, {"1a", false}, {"-", false}, {" ", false}, {",", false}, {"٣", false}})
        EXPECT_EQ(e->shouldChangeCharacters(*e->totalCostTextField, 0, 0, replacement), accepted) << replacement;

    manual.setText(std::string(140, 'x'));
    e->textFieldDidEndEditing(manual);
    EXPECT_EQ(manual.text().size(), 128u);
}

// Turning one row switch on disables every other one the lists made so far, also earlier
// rows'; the rows the choice then lists come enabled.
TEST(SecondAdvertEditor, RowSwitchesExcludeEachOtherAcrossReloads)
{
    SecondEditor f;
    auto* e = f.open();
    ASSERT_TRUE(f.tap(e->buySwitch.get()));
    e->firstTable->reloadData();
    f.h.settle();
    auto* s = f.rowSwitch(*e->firstTable, 0);
    ASSERT_NE(s, nullptr);
    const std::vector<std::shared_ptr<ui::Switch>> before = e->switches;
    ASSERT_TRUE(f.tap(s));
    size_t disabled = 0;
    for (const auto& other : before)
        if (other.get() != s) {
            EXPECT_FALSE(other->isEnabled());
            ++disabled;
        }
    EXPECT_GT(disabled, 6u) << "the rows of the earlier load too";
    ASSERT_TRUE(f.tap(s));
    for (const auto& other : e->switches)
        EXPECT_TRUE(other->isEnabled());
}

TEST(SecondAdvertEditor, SectionsFollowTheSizeClasses)
{
    struct Case {
        ui::SizeClass h, v;
        SmiViewController::Variant variant;
    } cases[] = {
        {ui::SizeClass::Compact, ui::SizeClass::Compact, SmiViewController::Variant::Compact},
        {ui::SizeClass::Regular, ui::SizeClass::Compact, SmiViewController::Variant::Wide},
        {ui::SizeClass::Compact, ui::SizeClass::Regular, SmiViewController::Variant::Regular},
        {ui::SizeClass::Unspecified, ui::SizeClass::Unspecified, SmiViewController::Variant::Regular},
    };
    for (const Case& c : cases) {
        ui::TraitCollection t;
        t.horizontal = c.h;
        t.vertical = c.v;
        EXPECT_EQ(SmiViewController::VariantFor(t), c.variant);
    }
    SecondEditor f;
    auto* e = f.open();
    ASSERT_NE(e, nullptr);
    const ui::Rect root = f.h.frameInWindow(&e->view());
    const ui::Rect top = f.h.frameInWindow(e->topView.get());
    const ui::Rect frame = f.h.frameInWindow(e->adtView.get());
    const ui::Rect second = f.h.frameInWindow(e->secondLineView.get());
    const ui::Rect divider = f.h.frameInWindow(e->lineBreakTopView.get());
    // The harness's 1280 by 720 window is compact both ways.
    ASSERT_EQ(SmiViewController::VariantFor(e->view().traitCollection()), SmiViewController::Variant::Compact);
    EXPECT_NEAR(top.height(), 0.18125 * root.height(), 0.5);
    EXPECT_NEAR(root.maxY() - frame.maxY(), 68, 0.5);
    EXPECT_NEAR(second.midX(), divider.midX(), 0.5) << "the middle divider under the top block's";
    const ui::Rect cont = f.h.frameInWindow(e->continueButton.get());
    // The tab reaches the screen's edge, no further: all of it stands on the screen.
    EXPECT_NEAR(cont.maxX(), root.maxX(), 0.5);
    // Laid out again after its views were removed, the goods section carries one set.
    ASSERT_TRUE(f.tap(e->buySwitch.get()));
    ASSERT_TRUE(f.tap(e->buySwitch.get()));
    ASSERT_TRUE(f.tap(e->buySwitch.get()));
    EXPECT_TRUE(f.h.isVisible(e->firstTable.get()));
    EXPECT_NEAR(f.h.frameInWindow(e->firstTable.get()).minX(), f.h.frameInWindow(e->firstLineView.get()).minX(), 0.5);
}

// The largest opening: a 32-bit queue and a starting text as long as an advert a player
// types, in every window the fit check lays the editor out in.
TEST(SecondAdvertEditor, TheLongestOpeningFitsEveryWindow)
{
    SecondEditor f;
    ASSERT_NE(f.open(R"({"o":1,"a":)" + longest::kCountText + R"(,"d":")" + longest::kAdvert + "\"}"), nullptr);
    f.h.advance(0.5);
    EXPECT_EQ(f.h.fitReport("longest_news_editor"), "");
}

// Between a column's heading and the dividers either side of it, points.
constexpr double kHeadingClear = 8;

// The property column opened in every window the fit check lays the editor out in (its
// snapshot's window takes another layout): the rows' captions read whole beside their
// switches at one size, and the column's heading keeps clear of the dividers either side at
// the size of the advert type's.
TEST(SecondAdvertEditor, ThePropertyColumnFitsEveryWindow)
{
    smifixture::InEachFitWindow<SecondEditor>([](SecondEditor& f) {
        auto* e = f.screen();
        ASSERT_TRUE(smifixture::Pick(f, *e->buySwitch));
        EXPECT_EQ(f.h.fitReport(), "");

        ui::TableView& list = *e->firstTable;
        ASSERT_EQ(list.numberOfRows(0), 6);
        ui::TableViewCell* top = list.cellForRow({0, 0});
        ASSERT_NE(top, nullptr);
        const double size = top->textLabel().effectiveFontSize();
        EXPECT_GE(size, ui::kMinimumReadableFontSize);
        for (int r = 0; r < list.numberOfRows(0); ++r) {
            auto* cell = list.cellForRow({0, r});
            ASSERT_NE(cell, nullptr) << r;
            SCOPED_TRACE(cell->textLabel().text());
            EXPECT_NEAR(cell->textLabel().effectiveFontSize(), size, 0.01);
        }

        const ui::Label& heading = *e->typeGoodsLabel;
        EXPECT_NEAR(heading.effectiveFontSize(), e->typeAdtLabel->effectiveFontSize(), 0.01);
        const ui::Rect drawn = heading.convertRectTo(heading.drawnTextRect(), nullptr);
        EXPECT_GE(drawn.minX() - f.h.frameInWindow(e->firstLineView.get()).maxX(), kHeadingClear - 0.01);
        EXPECT_GE(f.h.frameInWindow(e->secondLineView.get()).minX() - drawn.maxX(), kHeadingClear - 0.01);
    });
}

// The advert kinds (the first column) and the rows of the lists on show beside them read as
// one set of captions in every window: all at one size, the largest at which each fits (the
// kinds stood smaller than the property rows beside them), never below the least readable
// size. With the property list, then with a flat's rooms too.
TEST(SecondAdvertEditor, TheKindsAndTheListsRowsShareOneSizeInEveryWindow)
{
    for (const bool rooms : {false, true}) {
        SCOPED_TRACE(rooms ? "rooms" : "no rooms");
        smifixture::InEachFitWindow<SecondEditor>([rooms](SecondEditor& f) {
            auto* e = f.screen();
            if (rooms)
                ASSERT_TRUE(smifixture::Pick(f, *e->buySwitch, {{e->firstTable.get(), 1}}));
            else
                ASSERT_TRUE(smifixture::Pick(f, *e->buySwitch));
            std::vector<const ui::Label*> captions = {e->buyLabel.get(), e->sellLabel.get(), e->tradeLabel.get()};
            for (ui::TableView* list : {e->firstTable.get(), e->secondTable.get()}) {
                if (list == e->secondTable.get() && !rooms)
                    continue;
                ASSERT_TRUE(list->superview() && !list->isHidden());
                ASSERT_GT(list->numberOfRows(0), 0);
                for (int r = 0; r < list->numberOfRows(0); ++r) {
                    auto* cell = list->cellForRow({0, r});
                    ASSERT_NE(cell, nullptr) << r;
                    captions.push_back(&cell->textLabel());
                }
            }
            smifixture::ExpectWholeAtOneSize(captions);
        });
    }
}

// The price column opened in every window the fit check lays the editor out in, its field
// empty: the fit check finds nothing cut (the placeholder's end was cut at 800x600) and the
// heading is drawn inside the panel, clear of the divider before it and of the panel's edge.
TEST(SecondAdvertEditor, TheCostColumnFitsEveryWindow)
{
    smifixture::InEachFitWindow<SecondEditor>([](SecondEditor& f) {
        auto* e = f.screen();
        ASSERT_TRUE(smifixture::Pick(f, *e->buySwitch, {{e->firstTable.get(), 1}, {e->secondTable.get(), 1}}));
        ASSERT_TRUE(f.h.isVisible(e->costLabel.get()));
        ASSERT_TRUE(e->totalCostTextField->text().empty());
        EXPECT_EQ(f.h.fitReport(), "");

        const ui::Label& heading = *e->costLabel;
        EXPECT_TRUE(heading.textFitsBounds());
        const ui::Rect drawn = heading.convertRectTo(heading.drawnTextRect(), nullptr);
        EXPECT_GE(drawn.minX() - f.h.frameInWindow(e->thirdLineView.get()).maxX(), kHeadingClear - 0.01);
        EXPECT_GE(f.h.frameInWindow(e->adtView.get()).maxX() - drawn.maxX(), kHeadingClear - 0.01);
    });
}

// The advert kinds' switches (the first column) and the lists' row switches beside them are
// drawn at one size in every window (the kinds' came out half the rows' size): their
// frames as drawn, scaled.
TEST(SecondAdvertEditor, TheKindAndRowSwitchesAreDrawnAtOneSizeInEveryWindow)
{
    smifixture::InEachFitWindow<SecondEditor>([](SecondEditor& f) {
        auto* e = f.screen();
        ASSERT_TRUE(smifixture::Pick(f, *e->buySwitch, {{e->firstTable.get(), 1}}));
        const ui::Switch* first = f.rowSwitch(*e->firstTable, 0);
        const ui::Switch* second = f.rowSwitch(*e->secondTable, 0);
        ASSERT_TRUE(first && second);
        const ui::Rect row = f.h.frameInWindow(first);
        ASSERT_GT(row.height(), 0);
        for (const ui::Switch* s : {static_cast<const ui::Switch*>(e->buySwitch.get()), static_cast<const ui::Switch*>(e->sellSwitch.get()),
                                    static_cast<const ui::Switch*>(e->tradeSwitch.get()), second}) {
            const ui::Rect d = f.h.frameInWindow(s);
            EXPECT_NEAR(d.width(), row.width(), 0.01) << d.width() << " x " << d.height() << " pt beside " << row.width()
                                                       << " x " << row.height();
            EXPECT_NEAR(d.height(), row.height(), 0.01) << d.width() << " x " << d.height() << " pt beside "
                                                         << row.width() << " x " << row.height();
        }
    });
}
