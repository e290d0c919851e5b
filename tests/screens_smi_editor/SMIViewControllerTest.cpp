// The advert editor's screen: the opening message, the server's later texts and counts, send,
// cancel and continue, the edit toggle, the two fields' rules, the lists' row counts and the
// look at appearance.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "SMIEditorHarness.h"
#include "SMIPanelChecks.h"
#include "platform/ui/Layer.h"
#include "tests/support/LongestServerTexts.h"
#include "tests/support/ScreenLogCapture.h"
#include "tests/support/ReadableText.h"

using Strings = std::vector<std::string>;
using Editor = smieditor::SMIViewController;

TEST(AdvertEditorOpening, DecodesBothKeysAndNothingPartially)
{
    auto ok = Editor::SmiJSON::decode(R"({"a":2,"d":"Куплю дом","x":[1]})");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->a, 2);
    EXPECT_EQ(ok->d, "Куплю дом");
    EXPECT_EQ(Editor::SmiJSON::decode(ok->encode())->d, "Куплю дом");
    for (const char* bad : {R"({"a":"2","d":"x"})", R"({"a":2})", R"({"d":"x"})", R"({"a":2,"d":7})", "[]", "a"})
        EXPECT_FALSE(Editor::SmiJSON::decode(bad)) << bad;
    EXPECT_EQ(Editor::SmiJSON::codingKey("a"), Editor::SmiJSON::CodingKeys::a);
    EXPECT_EQ(Editor::SmiJSON::codingKey("d"), Editor::SmiJSON::CodingKeys::d);
    for (const char* none : {"A", "", "ad"})
        EXPECT_FALSE(Editor::SmiJSON::codingKey(std::string_view(none))) << none;
    EXPECT_FALSE(Editor::SmiJSON::codingKey(0));
}

TEST(AdvertEditorScreen, OpensWithTheQueuedAdvertAndOnlyTheAdvertTypeColumn)
{
    EditorHarness f;
    auto* e = f.open();
    ASSERT_NE(e, nullptr);
    auto& v = f.view();
    EXPECT_TRUE(e->dismissTouches);
    EXPECT_EQ(v.countAdtLabel->text(), "3");
    EXPECT_EQ(f.advert(), "Продам дом в центре.\nЦена: 250000 рублей.");
    EXPECT_EQ(v.primaryLabel->text(), "НАЧАЛЬНЫЙ ТЕКСТ ОБЪЯВЛЕНИЯ:");
    EXPECT_FALSE(v.typeGoodsLabel->superview());
    EXPECT_FALSE(v.firstTable->superview());
    EXPECT_TRUE(f.h.isVisible(v.buySwitch.get()));
    EXPECT_TRUE(f.h.isVisible(v.continueButton.get()));
    ASSERT_TRUE(e->smiEditorBody && e->carsAndAccessories) << "the catalogues came from the web client";
    EXPECT_EQ(v.firstTable->numberOfRows(0), 6);
    EXPECT_EQ(e->view().backgroundColor(), ui::Color::rgb(32, 33, 43));

    // Sent right away: the queued text exactly, line feed and all.
    ASSERT_TRUE(f.tap(v.sendButton.get()));
    EXPECT_EQ(f.sent(), Strings{R"({"t":1,"s":"Продам дом в центре.\nЦена: 250000 рублей."})"});
    EXPECT_NE(f.editor(), nullptr) << "sending leaves the screen open";
}

TEST(AdvertEditorScreen, EachAppearanceLaysOneMorePairOfGradients)
{
    EditorHarness f;
    auto* e = f.open();
    ASSERT_NE(e, nullptr);
    auto gradients = [](ui::View& v) {
        size_t n = 0;
        bool other = false;
        for (const auto& l : v.layer().sublayers())
            if (auto* g = dynamic_cast<ui::GradientLayer*>(l.get())) {
                ++n;
                EXPECT_FALSE(other) << "under everything the view draws";
                EXPECT_EQ(g->frame().size, v.frame().size);
            } else {
                other = true;
            }
        return n;
    };
    EXPECT_EQ(gradients(*f.view().topView), 1u);
    const auto* top = dynamic_cast<ui::GradientLayer*>(f.view().topView->layer().sublayers().front().get());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->colors(), (std::vector<ui::Color>{ui::Color::rgb(32, 33, 43), ui::Color::rgb(77, 88, 119)}));
    const auto* panel = dynamic_cast<ui::GradientLayer*>(f.view().adtView->layer().sublayers().front().get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->colors(), (std::vector<ui::Color>{ui::Color::rgb(77, 88, 119), ui::Color::rgb(32, 33, 43)}));
    e->viewDidAppear(false);
    EXPECT_EQ(gradients(*f.view().topView), 2u);
}

// An opening that does not read still opens the editor, with nothing to send.
TEST(AdvertEditorScreen, AnOpeningThatDoesNotReadOpensEmpty)
{
    EditorHarness f;
    auto* e = f.open(R"({"o":1,"a":"3"})");
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->data);
    EXPECT_EQ(f.view().countAdtLabel->text(), "0");
    ASSERT_TRUE(f.tap(f.view().sendButton.get()));
    EXPECT_TRUE(f.sent().empty()) << "an empty advert is not sent";
}

TEST(AdvertEditorScreen, TheServersLaterMessagesByAction)
{
    struct Case {
        const char* message;
        const char* advert;  // expected text, or null: unchanged
        const char* badge;
    } cases[] = {
        {R"({"t":1,"d":"Куплю гараж."})", "Куплю гараж.", "3"},
        {R"({"t":2,"a":5})", nullptr, "5"},
        {R"({"t":2,"d":"Новый текст","a":7})", "Новый текст", "7"},
        {R"({"t":2,"d":7,"a":7})", nullptr, "7"},
        {R"({"t":4,"a":0})", nullptr, "0"},
        {R"({"t":4,"d":"не тот ключ"})", nullptr, "3"},
        {R"({"t":3,"d":"x","a":9})", nullptr, "3"},
        {R"({"t":0,"d":"Продам мотоцикл."})", "Продам мотоцикл.", "3"},
        {R"({"t":"1","d":"x"})", nullptr, "3"},
        {R"({"d":"x"})", nullptr, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EditorHarness f;
        ASSERT_NE(f.open(), nullptr);
        const std::string before = f.advert();
        f.reply(c.message);
        ASSERT_NE(f.editor(), nullptr);
        EXPECT_EQ(f.advert(), c.advert ? c.advert : before);
        EXPECT_EQ(f.view().countAdtLabel->text(), c.badge);
        EXPECT_EQ(f.view().primaryLabel->text(), "НАЧАЛЬНЫЙ ТЕКСТ ОБЪЯВЛЕНИЯ:");
        EXPECT_TRUE(f.sent().empty());
    }
}

// With the queue at zero, the last advert ends the visit: the editor cancels and closes.
TEST(AdvertEditorScreen, AnAdvertWithAnEmptyQueueCancelsAndCloses)
{
    EditorHarness f;
    ASSERT_NE(f.open(), nullptr);
    f.reply(R"({"t":4,"a":0})");
    f.reply(R"({"t":0})");
    EXPECT_NE(f.editor(), nullptr) << "without a text nothing happens";
    EXPECT_TRUE(f.sent().empty());
    f.reply(R"({"t":0,"d":"Последнее."})");
    f.h.advance(0.5);
    EXPECT_EQ(f.editor(), nullptr);
    EXPECT_EQ(f.sent(), Strings{R"({"t":0})"});
}

TEST(AdvertEditorScreen, CancelContinueAndAServersTextWithALineFeedGoOutAsTheyAre)
{
    EditorHarness f;
    ASSERT_NE(f.open(), nullptr);
    auto& v = f.view();
    ASSERT_TRUE(f.tap(v.cancelButton.get()));
    ASSERT_TRUE(f.tap(v.continueButton.get()));
    f.reply(R"({"t":1,"d":"Куплю дом.\nБюджет: свободный."})");
    ASSERT_TRUE(f.tap(v.sendButton.get()));
    EXPECT_EQ(f.sent(), (Strings{R"({"t":0})", R"({"t":2})", R"({"t":1,"s":"Куплю дом.\nБюджет: свободный."})"}));
    EXPECT_NE(f.editor(), nullptr);
}

// A second tap before the server has answered does not send the advert twice.
TEST(AdvertEditorScreen, ASecondTapAwaitsTheServersAnswer)
{
    EditorHarness f;
    ASSERT_NE(f.open(), nullptr);
    auto& v = f.view();
    ASSERT_TRUE(f.tap(v.sendButton.get()));
    ASSERT_TRUE(f.tap(v.sendButton.get()));
    ASSERT_TRUE(f.tap(v.continueButton.get()));
    ASSERT_TRUE(f.tap(v.continueButton.get()));
    const std::string advert = R"({"t":1,"s":"Продам дом в центре.\nЦена: 250000 рублей."})";
    EXPECT_EQ(f.sent(), (Strings{advert, R"({"t":2})"}));
    f.reply(R"({"t":4,"a":2})");
    ASSERT_TRUE(f.tap(v.sendButton.get()));
    EXPECT_EQ(f.sent(), (Strings{advert, R"({"t":2})", advert})) << "answered: it may go again";
}

TEST(AdvertEditorScreen, TheEditButtonTogglesBetweenTheQueuedAndTheEditedText)
{
    EditorHarness f;
    ASSERT_NE(f.open(), nullptr);
    auto& v = f.view();
    ASSERT_TRUE(f.tap(v.buySwitch.get()));
    ASSERT_TRUE(f.tap(v.editedAdtButton.get()));
    EXPECT_TRUE(f.editor()->adtButtonTapped);
    EXPECT_EQ(f.advert(), "Куплю \nБюджет: свободный.");
    EXPECT_EQ(v.primaryLabel->text(), "ИЗМЕНЕННЫЙ ТЕКСТ ОБЪЯВЛЕНИЯ:");
    ASSERT_TRUE(f.tap(v.editedAdtButton.get()));
    EXPECT_FALSE(f.editor()->adtButtonTapped);
    EXPECT_EQ(f.advert(), "Продам дом в центре.\nЦена: 250000 рублей.");
    EXPECT_EQ(v.primaryLabel->text(), "НАЧАЛЬНЫЙ ТЕКСТ ОБЪЯВЛЕНИЯ:");
}

// The manual text: only what the game's code page carries, mirrored into the advert, cut
// to 128 characters when editing ends, and sent on one line.
TEST(AdvertEditorScreen, TheManualTextIsEncodableBoundedAndMirrored)
{
    EditorHarness f;
    ASSERT_NE(f.open(), nullptr);
    auto& v = f.view();
    auto& field = *v.handEditAdtTextField;
    ASSERT_TRUE(f.tap(&field));
    f.h.typeText("Сдам");
    EXPECT_EQ(f.advert(), "Сдам");
    for (const char* refused : {"₽", "5£", "字", "😀", "ǅ"}) {
        f.h.typeText(refused);
        EXPECT_EQ(field.text(), "Сдам") << refused;
        EXPECT_EQ(f.advert(), "Сдам") << refused;
    }
    f.h.typeText(" гараж, №5 — €");
    EXPECT_EQ(f.advert(), "Сдам гараж, №5 — €");
    field.resignFirstResponder();
    f.h.advance(0.1);
    ASSERT_TRUE(f.tap(v.sendButton.get()));
    EXPECT_EQ(f.sent(), Strings{R"({"t":1,"s":"Сдам гараж, №5 — €"})"});

    field.setText("");
    ASSERT_TRUE(f.tap(&field));
    const std::string longText = std::string(120, 'a') + "ЖжЖжЖжЖжЖж";  // 130 characters
    f.h.typeText(longText);
    field.resignFirstResponder();
    f.h.advance(0.1);
    EXPECT_EQ(field.text(), std::string(120, 'a') + "ЖжЖжЖжЖж");
    EXPECT_EQ(f.advert(), field.text());
}

TEST(AdvertEditorScreen, TheCostTakesDigitsOnlyAndIsCutToTenWhenEditingEnds)
{
    EditorHarness f;
    ASSERT_NE(f.open(), nullptr);
    auto* e = f.editor();
    auto& cost = *f.view().totalCostTextField;
    struct Case {
        const char* replacement;
        bool accepted;
    } cases[] = {{"7", true}, {"7a", false}, {"-", false}, {"٣", false}, {"", true}, {"0123", true}};
    for (const Case& c : cases)
        EXPECT_EQ(e->shouldChangeCharacters(cost, 0, 0, c.replacement), c.accepted) << c.replacement;

    ASSERT_TRUE(f.tap(f.view().buySwitch.get()));
    ASSERT_TRUE(f.tapRow(*f.view().firstTable, 1));
    ASSERT_TRUE(f.tap(&cost));
    f.h.typeText("123456789012");
    EXPECT_EQ(cost.text(), "123456789012");
    cost.resignFirstResponder();
    f.h.advance(0.1);
    EXPECT_EQ(cost.text(), "1234567890");
}

// Row counts follow the catalogue of the current kind and the catalogue object's two lists.
TEST(AdvertEditorScreen, RowCountsWithAndWithoutACatalogue)
{
    {
        EditorHarness f("", "");
        auto* e = f.open();
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->smiEditorBody);
        for (int64_t kind : {0, 1, 7}) {
            e->accessSale = kind;
            EXPECT_EQ(e->numberOfRows(*f.view().firstTable, 0), 0);
        }
    }
    EditorHarness f;
    auto* e = f.open();
    ASSERT_NE(e, nullptr);
    auto& v = f.view();
    e->accessSale = 1;
    EXPECT_EQ(e->numberOfRows(*v.firstTable, 0), 2);
    e->accessSale = 9;
    EXPECT_EQ(e->numberOfRows(*v.firstTable, 0), 0) << "a kind the catalogue lacks lists nothing";
    e->smiCategory->array = {"a", "b", "c"};
    e->smiCategory->arrayLastTable = {"x"};
    EXPECT_EQ(e->numberOfRows(*v.secondTable, 0), 3);
    EXPECT_EQ(e->numberOfRows(*v.lastTable, 0), 1);
}

TEST(AdvertEditorScreen, LooksRightWhenOpened)
{
    EditorHarness f;
    ASSERT_NE(f.open(), nullptr);
    auto shot = f.h.snapshot("smi_editor_opened");
    EXPECT_TRUE(shot.ok) << shot.message;
}

// A near-square window is a phone's screen at the app's scale (568 points wide): the editor
// takes the phone layout there, its send button beside cancel.
TEST(AdvertEditorScreen, FitsANearSquareWindow)
{
    EditorHarness f(smifixture::kBody, smifixture::kCars, {700, 620});
    ASSERT_NE(f.open(), nullptr);
    EXPECT_EQ(f.h.fitReport(), "");
}

// In every window the fit check lays the editor out in, opened there: the panel ends where
// the manual field and its buttons begin (in a near-square window it ran 13 points over
// their tops), the fit check finds nothing covered, and the send and cancel texts keep
// their inner margin (at 700x620 "ОТПРАВИТЬ" ran edge to edge); a window that changes size takes
// the panel's and the top strip's gradients with it.
TEST(AdvertEditorScreen, ThePanelEndsAboveTheManualFieldAndItsButtonsInEveryWindow)
{
    smifixture::InEachFitWindow<EditorHarness>([](EditorHarness& f) {
        auto& v = f.view();
        EXPECT_EQ(smifixture::PanelOver(f.h, *v.adtView,
                                        {v.handEditAdtTextField.get(), v.sendButton.get(), v.cancelButton.get()}),
                  "");
        EXPECT_EQ(f.h.fitReport(), "");
        for (const auto& button : {v.sendButton, v.cancelButton}) {
            SCOPED_TRACE(button->titleLabel().text());
            readable::ExpectWholeWithInnerMargin(f.h, button->titleLabel(), *button);
        }
        // The manual field's placeholder reads whole inside the field's inner margin (at
        // 800x600 it ran edge to edge).
        readable::ExpectFieldTextWithInnerMargin(*v.handEditAdtTextField);
    });
    EditorHarness f;
    ASSERT_NE(f.open(), nullptr);
    f.h.resizeWindow({700, 620});
    EXPECT_EQ(smifixture::GradientsNotFilling({f.view().adtView.get(), f.view().topView.get()}), "");
}

// The three advert kinds beside their switches read as one group: in every window they are
// drawn at one size ("Собеседования", the longest, shrank alone to 8 points beside 15).
TEST(AdvertEditorScreen, TheAdvertKindsAreDrawnAtOneSizeInEveryWindow)
{
    smifixture::InEachFitWindow<EditorHarness>([](EditorHarness& f) {
        auto& v = f.view();
        const double size = v.buyLabel->effectiveFontSize();
        for (const ui::Label* kind : {v.sellLabel.get(), v.tradeLabel.get()})
            EXPECT_NEAR(kind->effectiveFontSize(), size, 0.01) << kind->text();
        EXPECT_GE(size, ui::kMinimumReadableFontSize);
    });
}

// The largest opening: a 32-bit queue and a starting text as long as an advert a player
// types, in every window the fit check lays the editor out in.
TEST(AdvertEditorScreen, TheLongestOpeningFitsEveryWindow)
{
    EditorHarness f;
    ASSERT_NE(f.open(R"({"o":1,"a":)" + longest::kCountText + R"(,"d":")" + longest::kAdvert + "\"}"), nullptr);
    f.h.advance(0.5);
    EXPECT_EQ(f.h.fitReport("longest_smi_editor"), "");
}

using smifixture::Drawn;
using smifixture::DrawnSwitch;

// Between a column's heading and the dividers either side of it, points.
constexpr double kHeadingClear = 8;

// The property column opened in every window the fit check lays the editor out in: its
// snapshot's window takes another layout, so the phone's windows never held it. The rows'
// captions read whole beside their switches ("Квартиры", "Транспорт", "Аксессуары" ran
// under them at 800x600 and 700x620), all at one size; the column's heading keeps clear of
// the dividers either side and is drawn at the size of the advert type's.
TEST(AdvertEditorScreen, ThePropertyColumnFitsEveryWindow)
{
    smifixture::InEachFitWindow<EditorHarness>([](EditorHarness& f) {
        auto& v = f.view();
        ASSERT_TRUE(smifixture::Pick(f, *v.sellSwitch));
        EXPECT_EQ(f.h.fitReport(), "");

        ui::TableView& list = *v.firstTable;
        ASSERT_EQ(list.numberOfRows(0), 6);
        auto* top = dynamic_cast<smieditor::SMICell*>(list.cellForRow({0, 0}));
        ASSERT_NE(top, nullptr);
        const double size = top->textLabel().effectiveFontSize();
        EXPECT_GE(size, ui::kMinimumReadableFontSize);
        for (int r = 0; r < list.numberOfRows(0); ++r) {
            auto* cell = dynamic_cast<smieditor::SMICell*>(list.cellForRow({0, r}));
            ASSERT_NE(cell, nullptr) << r;
            ui::Label& caption = cell->textLabel();
            SCOPED_TRACE(caption.text());
            EXPECT_NEAR(caption.effectiveFontSize(), size, 0.01);
            const ui::Rect drawn = caption.convertRectTo(caption.drawnTextRect(), nullptr);
            EXPECT_LE(drawn.maxX(), f.h.frameInWindow(cell->switchElement.get()).minX());
        }

        const ui::Label& heading = *v.typeGoodsLabel;
        EXPECT_NEAR(heading.effectiveFontSize(), v.typeAdtLabel->effectiveFontSize(), 0.01);
        const ui::Rect drawn = heading.convertRectTo(heading.drawnTextRect(), nullptr);
        EXPECT_GE(drawn.minX() - f.h.frameInWindow(v.firstLineView.get()).maxX(), kHeadingClear - 0.01);
        EXPECT_GE(f.h.frameInWindow(v.secondLineView.get()).minX() - drawn.maxX(), kHeadingClear - 0.01);
    });
}

// The advert kinds (the first column) and the rows of the lists on show beside them read as
// one set of captions in every window: all at one size, the largest at which each fits (the
// kinds stood smaller than the property rows beside them), never below the least readable
// size. With the property list; with the vehicle classes; with a class's vehicles.
TEST(AdvertEditorScreen, TheKindsAndTheListsRowsShareOneSizeInEveryWindow)
{
    const std::vector<int> picks[] = {{}, {3}, {3, 3}};
    for (const std::vector<int>& rows : picks) {
        SCOPED_TRACE(std::to_string(rows.size()) + " rows picked");
        smifixture::InEachFitWindow<EditorHarness>([&rows](EditorHarness& f) {
            auto& v = f.view();
            ui::TableView* lists[] = {v.firstTable.get(), v.secondTable.get(), v.lastTable.get()};
            std::vector<std::pair<ui::TableView*, int>> picked;
            for (size_t k = 0; k < rows.size(); ++k)
                picked.emplace_back(lists[k], rows[k]);
            ASSERT_TRUE(smifixture::Pick(f, *v.sellSwitch, picked));
            std::vector<const ui::Label*> captions = {v.buyLabel.get(), v.sellLabel.get(), v.tradeLabel.get()};
            ASSERT_TRUE(lists[rows.size()]->superview() && !lists[rows.size()]->isHidden());
            for (size_t k = 0; k <= rows.size(); ++k) {
                ui::TableView& list = *lists[k];
                if (!list.superview() || list.isHidden())
                    continue;  // the class's vehicles stand in the classes' place
                ASSERT_GT(list.numberOfRows(0), 0) << "list " << k;
                for (int r = 0; r < list.numberOfRows(0); ++r) {
                    auto* cell = dynamic_cast<smieditor::SMICell*>(list.cellForRow({0, r}));
                    ASSERT_NE(cell, nullptr) << r;
                    captions.push_back(&cell->textLabel());
                }
            }
            smifixture::ExpectWholeAtOneSize(captions);
        });
    }
}

// The advert kinds' switches are drawn the shape they have in the game's 16:9 window in
// every window (at 800x600 the track came out 22 by 18 pixels, nearly round, its thumb
// off-centre): their width for their height, read off the drawn pixels, within a pixel.
TEST(AdvertEditorScreen, TheKindSwitchesKeepTheirShapeInEveryWindow)
{
    Drawn reference;
    {
        EditorHarness wide;
        ASSERT_NE(wide.open(), nullptr);
        reference = DrawnSwitch(wide.h, *wide.view().buySwitch);
    }
    ASSERT_GT(reference.height, 0);
    const double shape = double(reference.width) / reference.height;
    EXPECT_GT(shape, 1.4) << "a pill, longer than high";
    smifixture::InEachFitWindow<EditorHarness>([shape](EditorHarness& f) {
        auto& v = f.view();
        for (const ui::Switch* s : {v.buySwitch.get(), v.sellSwitch.get(), v.tradeSwitch.get()}) {
            const Drawn d = DrawnSwitch(f.h, *s);
            ASSERT_GT(d.height, 0);
            const double pixel = shape * (1.0 / d.width + 1.0 / d.height);
            EXPECT_NEAR(double(d.width) / d.height, shape, pixel) << d.width << " x " << d.height << " px";
        }
    });
}

// The cost column opened in every window the fit check lays the editor out in, its field
// empty: the fit check finds nothing cut (the placeholder read "Введите су…" at 800x600)
// and the heading is drawn inside the panel, clear of the divider before it and of the
// panel's edge (at 800x600 it ran past that edge).
TEST(AdvertEditorScreen, TheCostColumnFitsEveryWindow)
{
    smifixture::InEachFitWindow<EditorHarness>([](EditorHarness& f) {
        auto& v = f.view();
        ASSERT_TRUE(smifixture::Pick(f, *v.sellSwitch, {{v.firstTable.get(), 0}}));
        ASSERT_TRUE(f.h.isVisible(v.costLabel.get()));
        ASSERT_TRUE(v.totalCostTextField->text().empty());
        EXPECT_EQ(f.h.fitReport(), "");

        const ui::Label& heading = *v.costLabel;
        EXPECT_TRUE(heading.textFitsBounds());
        EXPECT_GE(heading.effectiveFontSize(), ui::LeastReadableFontSize(heading) - 0.01);
        const ui::Rect drawn = heading.convertRectTo(heading.drawnTextRect(), nullptr);
        EXPECT_GE(drawn.minX() - f.h.frameInWindow(v.thirdLineView.get()).maxX(), kHeadingClear - 0.01);
        EXPECT_GE(f.h.frameInWindow(v.adtView.get()).maxX() - drawn.maxX(), kHeadingClear - 0.01);
    });
}

// The advert kinds' switches (the first column) and the lists' row switches beside them are
// drawn at one size in every window (at 800x600 and 1280x720 the kinds' came out smaller):
// their frames as drawn, scaled.
TEST(AdvertEditorScreen, TheKindAndRowSwitchesAreDrawnAtOneSizeInEveryWindow)
{
    smifixture::InEachFitWindow<EditorHarness>([](EditorHarness& f) {
        auto& v = f.view();
        ASSERT_TRUE(smifixture::Pick(f, *v.sellSwitch, {{v.firstTable.get(), 0}}));
        std::vector<const ui::View*> rows;
        for (ui::TableView* list : {v.firstTable.get(), v.secondTable.get()}) {
            auto* cell = dynamic_cast<smieditor::SMICell*>(list->cellForRow({0, 1}));
            ASSERT_NE(cell, nullptr);
            rows.push_back(cell->switchElement.get());
        }
        const ui::Rect row = f.h.frameInWindow(rows[0]);
        ASSERT_GT(row.height(), 0);
        for (const ui::View* s : {static_cast<const ui::View*>(v.buySwitch.get()), static_cast<const ui::View*>(v.sellSwitch.get()),
                                  static_cast<const ui::View*>(v.tradeSwitch.get()), rows[1]}) {
            const ui::Rect d = f.h.frameInWindow(s);
            EXPECT_NEAR(d.width(), row.width(), 0.01) << d.width() << " x " << d.height() << " pt beside " << row.width()
                                                       << " x " << row.height();
            EXPECT_NEAR(d.height(), row.height(), 0.01) << d.width() << " x " << d.height() << " pt beside "
                                                         << row.width() << " x " << row.height();
        }
    });
}

// Opened in every window, the editor's layout asks nothing it cannot have: at 640x360 the
// first switch was held after the kinds' captions by two copies of one constraint, the
// screen's own and the view's first, at two distances, and the layout logged a conflict.
TEST(AdvertEditorScreen, OpensInEveryWindowWithoutALayoutConflict)
{
    for (const uiharness::WindowPixels& w : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(w.width) + "x" + std::to_string(w.height));
        ScreenLogCapture log;
        EditorHarness f(smifixture::kBody, smifixture::kCars, w);
        ASSERT_NE(f.open(), nullptr);
        auto& v = f.view();
        ASSERT_TRUE(smifixture::Pick(f, *v.buySwitch, {{v.firstTable.get(), 0}}));
        EXPECT_EQ(log.count("unable to satisfy all required constraints"), 0u);
    }
}
