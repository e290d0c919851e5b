// The server dialog window: its rows, columns, answers and input filter, and each style
// opened through the real router, answered by taps and drawn (goldens).
//
//   1. the data: rows, columns, answer texts, sizes, the input filter, the scroll bar
//   2. each style opened, answered and drawn

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/dialog/DialogInputView.h"
#include "app/screens/dialog/DialogModel.h"
#include "app/screens/dialog/DialogWindowView.h"
#include "app/shell/GUIManager.h"
#include "app/shell/ViewController.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Label.h"
#include "tools/screenharness/ScreenHarness.h"
#include "tests/support/LongestServerTexts.h"

using GUIID = GUIManager::GUIID;

namespace {

// ---- 1. the data ----

TEST(DialogData, ContentLinesBecomeRowsAndATableHeader)
{
    struct Case {
        const char* content;
        int style;
        std::vector<std::string> rows;
        std::vector<std::string> header;
    };
    // Only style 5 takes the first line away as column titles. The last case gives style 4 the
    // same kind of table, and there Name and Level stay as row 0. Lone titles under style 5 leave
    // no rows at all.
    const Case cases[] = {
        {"a\nb\n", 2, {"a", "b"}, {}},
        {"a\n\n", 2, {"a", ""}, {}},  // only one trailing break is dropped
        {"", 4, {}, {}},
        {"Name\tLevel\nAnn\t3\nBob\t12", 5, {"Ann\t3", "Bob\t12"}, {"Name", "Level"}},
        {"Name\tLevel", 5, {}, {"Name", "Level"}},
        {"Name\tLevel\nAnn\t3", 4, {"Name\tLevel", "Ann\t3"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        std::vector<std::string> header;
        const auto rows = dialog::MakeRows(c.content, c.style, &header);
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t k = 0; k < rows.size(); ++k) {
            EXPECT_EQ(rows[k].text, c.rows[k]);
            EXPECT_EQ(rows[k].idx, static_cast<int64_t>(k)) << "rows count from 0 after the header";
            EXPECT_FALSE(rows[k].selected);
            EXPECT_FALSE(rows[k].tabList.empty());
            if (k) {
                EXPECT_FALSE(rows[k] == rows[k - 1]) << "a row equals only itself";
            }
        }
        EXPECT_EQ(header, c.header);
    }
}

TEST(DialogData, ColumnsTakeTheWidestCellAndTheHeaderWidensThem)
{
    // One point per character, so widths read as lengths.
    auto measure = [](const std::string& s) { return static_cast<double>(s.size()); };
    std::vector<std::string> header;
    auto rows = dialog::MakeRows("Name\tLevel\nAnn\t3\n{FFFFFF}Roberta\t12", 5, &header);
    // Column 0 is as wide as Roberta, 7, where counting the tag would give 15. Column 1 holds 3
    // and 12, at most 2 wide, so the title Level raises it to 5.
    EXPECT_EQ(dialog::ColumnWidths(rows, header, measure), (std::vector<double>{7, 5}))
        << "tags are not measured; the header widens Level";
    // Three header cells over two columns: only column 0 widens, to the widest.
    rows = dialog::MakeRows("A\tB\tHeaderCell\nx\ty", 5, &header);
    // With more titles than columns the titles are not matched one to one: HeaderCell, 10 long,
    // goes to column 0 although it stands third, and column 1 keeps the 1 of its cell y.
    EXPECT_EQ(dialog::ColumnWidths(rows, header, measure), (std::vector<double>{10, 1}));
    EXPECT_TRUE(dialog::ColumnWidths({}, {}, measure).empty());
}

TEST(DialogData, ASelectedRowAnswersWithItsTail)
{
    // A colour tag decides which part is sent. The text after the last tag is the answer, 100 in
    // the first case. With no tag, or with nothing after the last one, the first cell is sent
    // instead, and it keeps its own tag as in the third case.
    const struct {
        const char* line;
        const char* answer;
    } cases[] = {
        {"{FFFFFF}Item\t{AFAFAF}100", "100"},
        {"Item\tPrice", "Item"},
        {"{FFFFFF}Name\t{AFAFAF}", "{FFFFFF}Name"},
        {"{E0584B}#1\t{FFFFFF}Закрыть конструктор редактирования\t{AFAFAF}нажмите для закрытия",
         "нажмите для закрытия"},
    };
    for (const auto& c : cases) {
        const auto rows = dialog::MakeRows(c.line, 2, nullptr);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(dialog::RowAnswerText(rows[0]), c.answer) << c.line;
    }
    // Both the tail and the tagged first cell of the closing row above are recognised. The match
    // needs the whole phrase, so its first word alone does not close anything.
    EXPECT_TRUE(dialog::ClosesEditor("нажмите для закрытия"));
    EXPECT_TRUE(dialog::ClosesEditor("{E0584B}#1"));
    EXPECT_FALSE(dialog::ClosesEditor("нажмите"));
}

TEST(DialogData, AnswersCarryFourKeysWithDZero)
{
    // The quote, the backslash and the line break would each spoil the JSON if written raw, so
    // parsing it back proves the escaping. d starts at 7 so that the expected 0 is not just its
    // starting value.
    const auto o = codable::Object::parse(dialog::AnswerJSON(1, -1, "a\"b\\c\n"));
    int64_t d = 7, r = 0, l = 0;
    std::string i;
    o.get("d", d);
    o.get("r", r);
    o.get("l", l);
    o.get("i", i);
    EXPECT_EQ(o.keys().size(), 4u);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(l, -1);
    EXPECT_EQ(i, "a\"b\\c\n");
}

TEST(DialogData, SizesFollowTheScreenAndTheFirstButton)
{
    // The first two checks differ only in width: 844 against 568 takes the cell font from 12 to 9.
    // The next two differ only in the leading flag, which takes the button font from 12 to 18 for
    // the same width and title.
    EXPECT_EQ(dialog::SizesFor(false, 844, "OK").sizeFontToCells, 12);
    EXPECT_EQ(dialog::SizesFor(false, 568, "OK").sizeFontToCells, 9);
    EXPECT_EQ(dialog::SizesFor(false, 844, "Подтвердить").fontForButtons, 12);
    EXPECT_EQ(dialog::SizesFor(true, 844, "Подтвердить").fontForButtons, 18);
    EXPECT_EQ(dialog::SizesFor(true, 1024, "OK").widthForButtons, 130);
}

TEST(DialogData, TheInputKeepsOnlySendableCharacters)
{
    EXPECT_EQ(dialog::FilterInput("Привет, мир!"), "Привет, мир!");
    // Characters are removed, not replaced, so the space before the euro sign stays at the end.
    // Those outside the allowed set go whole, whether they take three bytes or four, and leave no
    // broken UTF-8 behind.
    EXPECT_EQ(dialog::FilterInput("price $5 €"), "price 5 ");
    EXPECT_EQ(dialog::FilterInput("a😀b中c"), "abc");
    EXPECT_EQ(dialog::FilterInput("\xFF\xFE"), "") << "bytes that are not UTF-8 go too";
}

TEST(DialogData, TheScrollBarNeverDividesByZero)
{
    dialog::ScrollIndicatorState s;
    // A zero area and zero content would make the thumb's share of the track 0 / 0, which is not a
    // finite number.
    s.contentFrameChanged(0, 0);  // nothing measured yet
    s.scrollIndicatorAppeared(0);
    EXPECT_TRUE(std::isfinite(s.scrollerHeight) && std::isfinite(s.indicatorIffset));
    EXPECT_FALSE(s.messageBarShown());
    s.scrollIndicatorAppeared(100);
    s.contentFrameChanged(0, 100);  // content exactly as high as the area
    EXPECT_TRUE(std::isfinite(s.indicatorIffset));
    EXPECT_FALSE(s.messageBarShown());
    // A long content scrolled to its end: the thumb's bottom meets the track's bottom.
    s.contentFrameChanged(-300, 400);
    // The area shows 100 of 400, so the thumb is 100 * 100 / 400 = 25 high. Scrolled by 300 of 300
    // it has used all 75 points of free track, and 75 + 25 = 100.
    EXPECT_DOUBLE_EQ(s.scrollerHeight, 25);
    EXPECT_DOUBLE_EQ(s.indicatorIffset + s.scrollerHeight, 100);
    EXPECT_TRUE(s.messageBarShown());
}

// ---- 2. each style opened, answered and drawn ----

std::string Opening(int style, const std::string& header, const std::string& content, const std::string& first,
                    const std::string& second)
{
    return ViewController::dialogJSON(42, style, header, content, first, second);
}

std::string PlainLabel(ui::View* v)
{
    // A null view, or one of another type, fails the cast and gives a marker text, so a failed
    // lookup shows up as a readable mismatch and not a crash. When a label has attributed text,
    // that is read in place of its plain text.
    auto* label = dynamic_cast<ui::Label*>(v);
    if (!label)
        return "<none>";
    return label->attributedText() ? label->attributedText()->string() : label->text();
}

class DialogWindowScreen : public testing::Test {
protected:
    void SetUp() override { RegisterDialogWindow(); }
    // The registration is static and outlives the fixture, so it is taken back after each test by
    // registering null under the same name.
    void TearDown() override { GUIManager::registerHostedView("DialogWindowView", nullptr); }

    DialogWindowView* open(const std::string& json)
    {
        // The message goes through the router as a server's would, and settle() lets the window
        // finish opening before it is looked up. The result is null when no window came up, so
        // callers check it with ASSERT_NE before use.
        h.route(GUIID::DIALOG_WINDOW_VEXA, json);
        h.settle();
        auto* hosting = h.screen(GUIID::DIALOG_WINDOW_VEXA);
        return hosting ? dynamic_cast<DialogWindowView*>(h.find("dialogWindow")) : nullptr;
    }
    codable::Object answer()
    {
        // Exactly one message may have been sent, so tests that open several windows clear the
        // posts before each. at() throws when there is none, which fails the test where an
        // unchecked index would read past the end.
        EXPECT_EQ(h.posts().size(), 1u);
        EXPECT_EQ(h.posts().at(0).guiId, 10);
        return codable::Object::parse(h.posts().at(0).json);
    }
    static void expectAnswer(const codable::Object& o, int r, int64_t l, const std::string& i)
    {
        // -9 is none of the expected values, so a variable that was never written cannot pass by
        // luck.
        int64_t d = -9, gr = -9, gl = -9;
        std::string gi;
        o.get("d", d);
        o.get("r", gr);
        o.get("l", gl);
        o.get("i", gi);
        EXPECT_EQ(d, 0);
        EXPECT_EQ(gr, r);
        EXPECT_EQ(gl, l);
        EXPECT_EQ(gi, i);
    }
    void expectClosed()
    {
        h.settle();
        EXPECT_EQ(h.screen(GUIID::DIALOG_WINDOW_VEXA), nullptr) << "the window closes itself";
    }
    uiharness::ScreenHarness h;
};

TEST_F(DialogWindowScreen, AMessageShowsItsTextIntactAndOneButton)
{
    const std::string text = "Текст \"в кавычках\", \\обратная черта\\ и {\"o\":0,\"z\":1}\nвторая строка";
    auto* w = open(Opening(0, "{E0584B}Информация", text, "Закрыть", ""));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(PlainLabel(h.find("dialogHeader")), "Информация");
    // The data keeps the text exactly as sent; only the label shows it with the tags taken out.
    EXPECT_EQ(w->data->s, text);
    // Braces around six characters read as a colour tag, as in every server text.
    EXPECT_EQ(PlainLabel(h.find("dialogMessage")), dialog::PlainText(text));
    EXPECT_NE(PlainLabel(h.find("dialogMessage")).find("\\обратная черта\\ и "), std::string::npos);
    EXPECT_NE(h.find("dialogFirstButton"), nullptr);
    EXPECT_EQ(h.find("dialogSecondButton"), nullptr);
    EXPECT_EQ(h.find("dialogRow0"), nullptr);
    EXPECT_EQ(h.find("dialogInput"), nullptr);
    // The card stays inside 90 % of the screen and is centred.
    const ui::Rect card = h.frameInWindow(w->card());
    // The harness window is 844 x 390 points, so the card may be at most 759.6 wide and its centre
    // belongs at 844 / 2 = 422.
    EXPECT_LE(card.size.width, 0.9 * 844 + 0.5);
    EXPECT_NEAR(card.midX(), 422, 1);
    EXPECT_TRUE(h.snapshot("dialog_message").ok);
    ASSERT_TRUE(h.tap(h.find("dialogFirstButton")));
    expectAnswer(answer(), 1, -1, "");
    expectClosed();
}

// A 1280 x 720 window shows the phone-like screen larger: the card keeps to the screen
// in points, its text is drawn at the window's scale, and a touch at the button's
// pixels answers.
TEST(DialogWindowAtScreenScale, AMessageInA1280x720Window)
{
    RegisterDialogWindow();
    {
        uiharness::ScreenHarness h(uiharness::WindowPixels{1280, 720});
        const double scale = h.window().scale();
        // 720 pixels over 390 points give a scale of about 1.846, so the window is about 693
        // points wide and the card may take up to 624 of them.
        EXPECT_NEAR(h.window().bounds().height(), 390, 1e-9);
        h.route(GUIID::DIALOG_WINDOW_VEXA, Opening(0, "Информация", "Добро пожаловать на сервер!\nПриятной игры.", "Закрыть", ""));
        auto* w = dynamic_cast<DialogWindowView*>(h.find("dialogWindow"));
        ASSERT_NE(w, nullptr);
        const ui::Rect card = h.frameInWindow(w->card());
        EXPECT_LE(card.size.width, 0.9 * h.window().bounds().width() + 0.5);
        EXPECT_NEAR(card.midX(), h.window().bounds().width() / 2, 1);
        auto* message = dynamic_cast<ui::Label*>(h.find("dialogMessage"));
        ASSERT_NE(message, nullptr);
        EXPECT_GE(message->font().size * scale, 18) << "text of phone size, drawn larger";
        auto r = h.snapshot("dialog_message_1280x720");
        EXPECT_TRUE(r.ok) << r.message;
        const ui::Rect button = h.frameInWindow(h.find("dialogFirstButton"));
        // Frames are in points but touches arrive in pixels, so the centre is multiplied by the
        // scale. Unscaled, the touch would land up and to the left of the button's centre.
        h.window().touchBegan(1, button.midX() * scale, button.midY() * scale);
        h.advance(0.05);
        h.window().touchEnded(1, button.midX() * scale, button.midY() * scale);
        h.settle();
        ASSERT_EQ(h.posts().size(), 1u);
        EXPECT_EQ(h.screen(GUIID::DIALOG_WINDOW_VEXA), nullptr);
    }
    GUIManager::registerHostedView("DialogWindowView", nullptr);
}

TEST_F(DialogWindowScreen, AnInputSendsTheFilteredTextWithEitherButton)
{
    // The number is both the button to tap and the r expected back: 1 for the first, 0 for the
    // second. The typed text is sent in either case, unlike the row text of a list.
    for (int button : {1, 0}) {
        SCOPED_TRACE(button);
        h.clearPosts();
        auto* w = open(Opening(1, "Пароль", "Введите пароль от аккаунта:", "Ввод", "Отмена"));
        ASSERT_NE(w, nullptr);
        auto* input = dynamic_cast<ui::TextField*>(h.find("dialogInput"));
        ASSERT_NE(input, nullptr);
        EXPECT_TRUE(h.isVisible(h.find("dialogInputPlaceholder")));
        // The placeholder lies where the user taps, so a tap on it has to start editing; the text
        // typed next reaches the field only then.
        ASSERT_TRUE(h.tap(h.find("dialogInputPlaceholder")));
        h.typeText("Секрет $5€ 😀ок");
        h.advance(0.5);
        EXPECT_EQ(input->text(), "Секрет 5 ок");
        EXPECT_FALSE(input->isSecureTextEntry()) << "the text shows in clear";
        EXPECT_FALSE(h.isVisible(h.find("dialogInputPlaceholder")));
        if (button == 1) {
            EXPECT_TRUE(h.snapshot("dialog_input").ok);
        }
        ASSERT_TRUE(h.tap(h.find(button == 1 ? "dialogFirstButton" : "dialogSecondButton")));
        expectAnswer(answer(), button, -1, "Секрет 5 ок");
        expectClosed();
    }
}

TEST_F(DialogWindowScreen, AListSelectsItsFirstRowAndASecondTapAnswers)
{
    auto* w = open(Opening(2, "Выберите пункт", "Первый\nВторой\n{FFFFFF}Третий\t{AFAFAF}100\n", "Выбрать", "Отмена"));
    ASSERT_NE(w, nullptr);
    EXPECT_NE(h.find("dialogRow2"), nullptr);
    EXPECT_EQ(h.find("dialogRow3"), nullptr) << "a trailing line break adds no row";
    EXPECT_EQ(h.find("dialogMessage"), nullptr);
    ASSERT_TRUE(w->selected.has_value());
    EXPECT_EQ(w->selected->idx, 0) << "the first row is selected when the list shows";
    EXPECT_TRUE(h.snapshot("dialog_list").ok);
    // Row 2 is not the selected row yet, so this tap moves the selection and sends nothing.
    // Tapping the row that is already selected is what answers.
    ASSERT_TRUE(h.tap(h.find("dialogRow2")));
    EXPECT_TRUE(h.posts().empty()) << "a first tap only selects";
    EXPECT_EQ(w->selected->idx, 2);
    // The selection is animated, and the second tap is made only once isAnimated is false again.
    h.advance(0.3);
    EXPECT_FALSE(w->isAnimated);
    ASSERT_TRUE(h.tap(h.find("dialogRow2")));
    expectAnswer(answer(), 1, 2, "100");
    expectClosed();
}

TEST_F(DialogWindowScreen, ATabListAnswersWithTheSelectedRowsIndex)
{
    auto* w = open(Opening(4, "Игроки", "Ann\t3\tполицейский\nBob\t12\tмедик\nCarl\t7\tводитель", "Выбрать", "Отмена"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->arrayOfMaxWidth.size(), 3u);
    // Cell names carry the row and then the column, both from 0, so this is the third cell of
    // Bob's row.
    EXPECT_EQ(PlainLabel(h.find("dialogCell1_2")), "медик");
    // Cells of one column line up from row to row.
    EXPECT_NEAR(h.frameInWindow(h.find("dialogCell0_1")).minX(), h.frameInWindow(h.find("dialogCell2_1")).minX(), 0.5);
    EXPECT_TRUE(h.snapshot("dialog_tablist").ok);
    ASSERT_TRUE(h.tap(h.find("dialogRow1")));
    h.advance(0.3);
    // The second button still sends the index of the selected row, here 1, but leaves the text
    // empty. Only r tells the receiver that the choice was declined.
    ASSERT_TRUE(h.tap(h.find("dialogSecondButton")));
    expectAnswer(answer(), 0, 1, "");  // never the row's text
    expectClosed();
}

TEST_F(DialogWindowScreen, ATabListWithHeaderShowsTheHeaderRowAboveItsRows)
{
    auto* w = open(Opening(5, "Дома", "Адрес\tЦена\tСтатус\nул. Ленина, 1\t{33AA33}500000\tсвободен\n"
                                     "ул. Мира, 12\t{AA3333}1200000\tзанят",
                           "Купить", "Закрыть"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->tablistHeader, (std::vector<std::string>{"Адрес", "Цена", "Статус"}));
    EXPECT_EQ(PlainLabel(h.find("dialogHeaderCell1")), "Цена");
    EXPECT_NE(h.find("dialogRow1"), nullptr);
    EXPECT_EQ(h.find("dialogRow2"), nullptr);
    // The header row stands above the list, its cells over their columns.
    EXPECT_LT(h.frameInWindow(h.find("dialogHeaderCell0")).maxY(), h.frameInWindow(h.find("dialogRow0")).minY());
    EXPECT_NEAR(h.frameInWindow(h.find("dialogHeaderCell2")).minX(), h.frameInWindow(h.find("dialogCell0_2")).minX(),
                6.5);
    EXPECT_TRUE(h.snapshot("dialog_tablist_header").ok);
    // No row is tapped first: row 0 was selected when the list appeared, and indices do not count
    // the title line, so l is 0. The answer starts after the last tag and ends at the next tab,
    // which leaves 500000 without the status behind it.
    ASSERT_TRUE(h.tap(h.find("dialogFirstButton")));
    expectAnswer(answer(), 1, 0, "500000");  // the part after the last tag
    expectClosed();
}

TEST_F(DialogWindowScreen, UnknownStylesShowHeaderAndButtonsOnlyAndABadMessageNoWindow)
{
    // One number above the styles used in these tests and one below zero. The content has two
    // lines, yet no rows are shown, so the answer carries -1 as its index.
    for (int style : {6, -1}) {
        h.clearPosts();
        auto* w = open(Opening(style, "Заголовок", "строка\nещё", "OK", ""));
        ASSERT_NE(w, nullptr) << style;
        EXPECT_EQ(h.find("dialogMessage"), nullptr);
        EXPECT_EQ(h.find("dialogRow0"), nullptr);
        EXPECT_EQ(h.find("dialogIndicator"), nullptr);
        ASSERT_TRUE(h.tap(h.find("dialogFirstButton")));
        expectAnswer(answer(), 1, -1, "");
        expectClosed();
    }
    // This JSON is written by hand because dialogJSON() takes all the parts and could not leave
    // one out. An incomplete message is refused whole, not shown with blanks.
    h.route(GUIID::DIALOG_WINDOW_VEXA, R"({"o":1,"i":0,"h":"x"})");
    h.settle();
    EXPECT_EQ(h.screen(GUIID::DIALOG_WINDOW_VEXA), nullptr) << "keys missing: no window";
}

// A host screen showing the window as its confirmation box learns the button before
// the answer leaves.
TEST_F(DialogWindowScreen, AHostIsToldWhichButtonBeforeTheAnswer)
{
    struct Host : DialogWithAd {
        uiharness::ScreenHarness* h = nullptr;
        // The number of posts at the moment of the call proves the order: 0 means the host heard
        // first, 1 would mean the answer had already gone. It relies on the posts being cleared
        // before each pass.
        std::vector<std::pair<bool, size_t>> calls;  // confirmed, posts already sent
        void dialogClosed(bool confirmed) override { calls.push_back({confirmed, h->posts().size()}); }
    } host;
    host.h = &h;
    for (bool confirm : {true, false}) {
        h.clearPosts();
        auto* w = open(Opening(0, "", "Вы действительно желаете удалить данное объявление", "Подтвердить", "Отменить"));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->sizes.fontForButtons, 12);
        w->delegate = &host;
        ASSERT_TRUE(h.tap(h.find(confirm ? "dialogFirstButton" : "dialogSecondButton")));
        ASSERT_FALSE(host.calls.empty());
        EXPECT_EQ(host.calls.back(), std::make_pair(confirm, size_t{0}));
        expectAnswer(answer(), confirm ? 1 : 0, -1, "");
        expectClosed();
    }
}

TEST_F(DialogWindowScreen, ALongMessageScrollsInsideTheCardWithItsOwnBar)
{
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "Строка номер " + std::to_string(i) + "\n";
    auto* w = open(Opening(0, "Правила", text, "Понятно", ""));
    ASSERT_NE(w, nullptr);
    EXPECT_LE(h.frameInWindow(w->card()).size.height, 0.9 * 390 + 0.5);
    EXPECT_TRUE(w->scroll.messageBarShown());
    EXPECT_GT(w->scroll.scrollerHeight, 0);
    const double before = w->scroll.indicatorIffset;
    auto* area = dynamic_cast<ui::ScrollView*>(h.find("dialogMessageArea"));
    ASSERT_NE(area, nullptr);
    // Setting the offset by code still has to reach the scroll state: the thumb is expected to
    // move down and its bottom to meet the end of the track, within a point.
    area->setContentOffset(area->maximumContentOffset());
    h.settle();
    EXPECT_GT(w->scroll.indicatorIffset, before) << "the thumb follows the scroll";
    EXPECT_NEAR(w->scroll.indicatorIffset + w->scroll.scrollerHeight, w->scroll.scrollViewHeight, 1.0);
}

}  // namespace

// The longest texts a server's dialog carries: a 64-character header, a message of many
// long lines, list rows and tab-list cells with nicknames and 32-bit sums. Each style reads
// whole (or scrolls) in every window the fit check lays it out in.
TEST(DialogWindowLongestTexts, EachStyleFitsEveryWindow)
{
    RegisterDialogWindow();
    std::string header;
    while (header.size() < 64)
        header += "Ш";  // two bytes each: 32 wide letters
    std::string message, rows, tabRows = std::string("Игрок\tСумма\tСтатус\n");
    for (int i = 0; i < 20; ++i) {
        message += "Строка " + std::to_string(i) + ": " + longest::kNick + " перевёл вам " + longest::kCountText + " рублей\n";
        rows += longest::kNick + " " + longest::kCountText + "\n";
        tabRows += longest::kNick + "\t" + longest::kCountText + "\tне в сети\n";
    }
    const struct {
        int style;
        const std::string& content;
    } cases[] = {{0, message}, {1, message}, {2, rows}, {4, rows}, {5, tabRows}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        uiharness::ScreenHarness h(uiharness::WindowPixels{1280, 720});
        h.route(GUIID::DIALOG_WINDOW_VEXA, Opening(c.style, header, c.content, "Подтвердить", "Отменить"));
        h.settle();
        ASSERT_NE(h.find("dialogWindow"), nullptr);
        EXPECT_EQ(h.fitReport(), "");
    }
    GUIManager::registerHostedView("DialogWindowView", nullptr);
}

// The reviewer's texts: a button title of six words, a message that scrolls, a table of four
// columns wider than the card at the cells' full size. In every window the fit check lays
// the window out in, each caption stands inside its button, broken only between words, the
// cells shrink to stand inside their rows, and the message and the cells keep clear of the
// scroll bar.
TEST(DialogWindowLongestTexts, ButtonsAndTablesStayInsideTheirBoxesInEveryWindow)
{
    RegisterDialogWindow();
    const std::string first = "Принять правила и продолжить игру на сервере", second = "Отказаться и выйти";
    std::string body, table = "Игрок\tСумма\tСтатус\tФракция\n";
    for (int i = 0; i < 40; ++i)
        body += "Правила сервера запрещают использовать сторонние программы и оскорблять игроков. ";
    for (int i = 0; i < 12; ++i)
        table += longest::kNick + "\t" + longest::kCountText + "\tне в сети\tПолиция Лос-Сантоса\n";
    for (const auto& [style, content] : {std::pair{0, body}, std::pair{5, table}}) {
        SCOPED_TRACE(style);
        uiharness::ScreenHarness h(uiharness::WindowPixels{1280, 720});
        h.route(GUIID::DIALOG_WINDOW_VEXA, Opening(style, "Правила", content, first, second));
        h.settle();
        auto* w = dynamic_cast<DialogWindowView*>(h.find("dialogWindow"));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(h.fitReport(), "");
        for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
            SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
            // The open window is resized, not reopened, with the scale recomputed from the new
            // pixels. Buttons, cells and the bar are looked up again after settling, so nothing is
            // measured on views from an earlier size.
            h.window().resize(px.width, px.height, ui::Window::screenScaleForPixels(px.width, px.height));
            h.settle();
            std::vector<double> captionSizes;
            for (const auto& [name, text] : {std::pair{"dialogFirstButton", first}, std::pair{"dialogSecondButton", second}}) {
                ui::View* button = h.find(name);
                ASSERT_NE(button, nullptr);
                // The caption is taken as the button's first child; with no children the cast gets
                // null and the check below fails cleanly, where index 0 would read past the end.
                auto* caption = dynamic_cast<ui::Label*>(button->subviews().empty() ? nullptr : button->subviews()[0].get());
                ASSERT_NE(caption, nullptr) << "the caption is a label the fit check reads";
                std::string read;
                // The lines are joined with nothing between them, so they match the text only if
                // each one keeps the space it was broken at. An ellipsis or a lost word would fail
                // here as well.
                for (const std::string& line : caption->drawnLines())
                    read += line;
                EXPECT_EQ(read, text) << "whole, broken only between words";
                EXPECT_FALSE(ui::BreaksInsideAWord(ui::AttributedString(text), caption->font(), caption->bounds().width()));
                const ui::Rect drawn = caption->convertRectTo(caption->drawnTextRect(), nullptr);
                const ui::Rect box = button->convertRectTo(button->bounds(), nullptr);
                // A negative inset grows the box by half a point for rounding. The overlap equals
                // the drawn text only when no part of the text sticks out.
                EXPECT_TRUE(box.insetBy(-0.5, -0.5).intersection(drawn) == drawn) << "inside its button";
                EXPECT_GE(caption->font().size, ui::LeastReadableFontSize(*caption) - 0.01);
                captionSizes.push_back(caption->font().size);
            }
            ASSERT_EQ(captionSizes.size(), 2u);
            EXPECT_NEAR(captionSizes[0], captionSizes[1], 0.01) << "both captions at one size";
            const ui::Rect bar = h.frameInWindow(h.find("dialogIndicator"));
            if (style == 0) {
                auto* message = dynamic_cast<ui::Label*>(h.find("dialogMessage"));
                ASSERT_NE(message, nullptr);
                EXPECT_TRUE(w->scroll.messageBarShown());
                EXPECT_LT(message->convertRectTo(message->drawnTextRect(), nullptr).maxX(), bar.minX())
                    << "clear of the scroll bar";
            } else {
                for (int r = 0; r < 12; ++r)
                    for (int c = 0; c < 4; ++c) {
                        auto* cell = dynamic_cast<ui::Label*>(h.find("dialogCell" + std::to_string(r) + "_" + std::to_string(c)));
                        ASSERT_NE(cell, nullptr);
                        EXPECT_TRUE(cell->textFitsBounds()) << cell->text();
                        const ui::Rect row = h.frameInWindow(h.find("dialogRow" + std::to_string(r)));
                        const ui::Rect drawn = cell->convertRectTo(cell->drawnTextRect(), nullptr);
                        EXPECT_LE(drawn.maxX(), std::min(row.maxX(), bar.minX())) << cell->text();
                    }
            }
        }
    }
    GUIManager::registerHostedView("DialogWindowView", nullptr);
}

// A table too wide for any row at the least readable size: its widest columns are cut with
// an ellipsis inside their rows, never through a letter at the list's edge.
TEST(DialogWindowLongestTexts, ATableTooWideIsCutWithAnEllipsisInsideItsRows)
{
    RegisterDialogWindow();
    std::string table = "Игрок\tСумма\tСтатус\tФракция\tДолжность\n";
    // All four rows have the same text, so looking at row 0 alone is enough.
    for (int i = 0; i < 4; ++i)
        table += longest::kNick + "\t" + longest::kCountText + "\tне в сети\tПолиция Лос-Сантоса\tЗаместитель начальника\n";
    uiharness::ScreenHarness h(uiharness::WindowPixels{800, 600});
    h.route(GUIID::DIALOG_WINDOW_VEXA, Opening(5, "Фракции", table, "Закрыть", ""));
    h.settle();
    ASSERT_NE(h.find("dialogWindow"), nullptr);
    const ui::Rect bar = h.frameInWindow(h.find("dialogIndicator"));
    // Set once a column is found shortened. If it stayed false the table would have fitted, and
    // the checks on cut text would have had nothing to prove.
    bool cut = false;
    for (int c = 0; c < 5; ++c) {
        auto* cell = dynamic_cast<ui::Label*>(h.find("dialogCell0_" + std::to_string(c)));
        ASSERT_NE(cell, nullptr);
        const std::vector<std::string> lines = cell->drawnLines();
        ASSERT_EQ(lines.size(), 1u);
        cut |= lines[0].ends_with("…");
        EXPECT_TRUE(lines[0] == cell->text() || lines[0].ends_with("…")) << lines[0];
        const ui::Rect drawn = cell->convertRectTo(cell->drawnTextRect(), nullptr);
        EXPECT_LE(drawn.maxX(), std::min(h.frameInWindow(h.find("dialogRow0")).maxX(), bar.minX())) << cell->text();
        // Shrinking stops at the least readable size; after that the text is cut. The 0.01 allows
        // for rounding.
        EXPECT_GE(cell->font().size, ui::LeastReadableFontSize(*cell) - 0.01);
    }
    EXPECT_TRUE(cut);
    GUIManager::registerHostedView("DialogWindowView", nullptr);
}
