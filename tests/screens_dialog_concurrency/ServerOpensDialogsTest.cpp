// The server's dialogs in the whole app, headless, with the game thread running and
// joined to a test server on 127.0.0.1 in this process: the server sends each dialog
// style as its show-dialog call, the window shows it, the test answers it by taps and
// typing, and the server must receive the answer's fields once. The kit's clock moves
// only when the test steps it; real time is spent only in bounded waits.
//
//   1. reading the window
//   2. the dialogs and their answers
//   3. the fixture: the shared headless app with its server (tests/support)

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "app/screens/dialog/DialogWindowView.h"
#include "app/shell/GUIManager.h"
#include "app/shell/ViewController.h"
#include "app/shell/ui/OutsideLinks.h"
#include "platform/foundation/DesktopBrowser.h"
#include "platform/ui/AlertController.h"
#include "netgame/NetIds.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Cp1251.h"
#include "platform/ui/Label.h"
#include "src/core/DebugLog.h"
#include "tests/support/HeadlessAppWithServer.h"
#include "tools/testserver/DialogCall.h"
#include "tools/testserver/GuiJsonFeed.h"
#include "transport/BitStream.h"
#include "transport/HuffmanStringCodec.h"

using GUIID = GUIManager::GUIID;

namespace {

using namespace wholeapp;

// Every log line of every thread while a test listens.
std::mutex gLogMutex;
// Guarded by gLogMutex. The first test empties it, lets the sink fill it from whichever thread
// logs, and searches it once the sink is removed.
std::vector<std::string> gLogLines;
// Stores a copy of the text, so a line stays readable for the search at the end of the test
// whatever the logging thread does with its buffer afterwards.
void CaptureDialogLog(const char* text)
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    gLogLines.emplace_back(text);
}

// ---- 1. reading the window ----

std::string LabelText(const char* name)
{
    auto* label = dynamic_cast<ui::Label*>(Find(name));
    if (!label)
        return "<none>";
    // Attributed text wins over the plain text when a label has both, and only its characters are
    // returned, so expectations need not mention colours.
    return label->attributedText() ? label->attributedText()->string() : label->text();
}

// ---- 2. the dialogs and their answers ----

struct DialogCase {
    const char* name;
    // Written to the wire as one byte and expected back unchanged in the window's data->i.
    int style;
    const char* header;  // UTF-8; sent as Windows-1251
    const char* content;
    const char* first;
    // Empty when the dialog has a single button; the window then has no dialogSecondButton at all.
    const char* second;
    // Checks what shows, then answers.
    void (*play)();
    // The expected answer fields. In the table r is 1 for the first button or a second tap on a
    // row, and 0 for the second button; l is the row counted from 0, or -1 for the styles without
    // rows; i is the typed text or a text from the chosen row.
    int r;
    int64_t l;
    const char* i;
};

// Quotes, a backslash, braces that are no colour tag and a line break: characters that quoting or
// markup handling could spoil on the way to the window.
const char* const kMessageText = "Сервер говорит: \"привет\" \\ {и} всё.\nВторая строка";

void AnswerMessage()
{
    EXPECT_EQ(LabelText("dialogHeader"), "Внимание");
    EXPECT_EQ(LabelText("dialogMessage"), dialog::PlainText(kMessageText));
    // Checked apart from the line above, whose expected value comes from PlainText itself and
    // would still match if that function dropped the line break.
    EXPECT_NE(LabelText("dialogMessage").find("\nВторая строка"), std::string::npos);
    EXPECT_EQ(Find("dialogSecondButton"), nullptr);
    ASSERT_TRUE(Tap(Find("dialogFirstButton")));
}

// Types through the placeholder, which has to be tapped first to give the field the input. The "$"
// and "€" do not come back: "Тайна$Zx9€" is answered as "ТайнаZx9". Windows-1251 has both
// characters, so the encoding is not what removes them.
void AnswerInput()
{
    EXPECT_EQ(LabelText("dialogMessage"), "Введите пароль:");
    ASSERT_NE(Find("dialogInput"), nullptr);
    ASSERT_TRUE(Tap(Find("dialogInputPlaceholder")));
    Type("Тайна$Zx9€");
    Advance(0.3);
    ASSERT_TRUE(Tap(Find("dialogFirstButton")));
}

// The body ends in a line break after its third line, and that must not make a fourth, empty row:
// dialogRow2 exists and dialogRow3 does not.
void AnswerList()
{
    EXPECT_NE(Find("dialogRow2"), nullptr);
    EXPECT_EQ(Find("dialogRow3"), nullptr);
    EXPECT_EQ(Find("dialogMessage"), nullptr);
    ASSERT_TRUE(Tap(Find("dialogRow1")));
    // The kit's clock stands still unless stepped, so this puts time between the tap that selects
    // the row and the tap that answers with it.
    Advance(0.3);
    ASSERT_TRUE(Tap(Find("dialogRow1")));  // a second tap answers
}

// Cells are named by row and column from 0, so "12" in "Ann\t3\nBob\t12" is dialogCell1_1. The row
// is selected before the second button is tapped, and the answer still carries l = 1, but with r =
// 0 and an empty i.
void AnswerTabList()
{
    EXPECT_EQ(LabelText("dialogCell1_1"), "12");
    ASSERT_TRUE(Tap(Find("dialogRow1")));
    Advance(0.3);
    ASSERT_TRUE(Tap(Find("dialogSecondButton")));
}

// Of the three lines the first fills the header cells, which leaves Ann as row 0 and Bob as row 1.
// The answer's l therefore counts from the line after the header.
void AnswerTabListWithHeader()
{
    EXPECT_EQ(LabelText("dialogHeaderCell0"), "Имя");
    EXPECT_EQ(LabelText("dialogHeaderCell1"), "Уровень");
    EXPECT_EQ(LabelText("dialogCell0_0"), "Ann");
    EXPECT_EQ(Find("dialogRow2"), nullptr) << "the first line is the header";
    ASSERT_TRUE(Tap(Find("dialogFirstButton")));  // the first row is selected already
}

// The last three columns are the expected r, l and i. For the list, row 1 is
// "{FFFFFF}Второй\t{AFAFAF}200", and its answer is r = 1, l = 1 and i = "200": the part after the
// tab, without its colour tag.
const DialogCase kDialogs[] = {
    {"message", 0, "{FFCC00}Внимание", kMessageText, "Понятно", "",
     AnswerMessage, 1, -1, ""},
    {"input", 1, "Вход", "Введите пароль:", "Войти", "Отмена", AnswerInput, 1, -1, "ТайнаZx9"},
    {"list", 2, "Меню", "Первый\n{FFFFFF}Второй\t{AFAFAF}200\nТретий\n", "Выбрать", "Закрыть", AnswerList, 1, 1,
     "200"},
    {"tab list", 4, "Игроки", "Ann\t3\nBob\t12", "Выбрать", "Закрыть", AnswerTabList, 0, 1, ""},
    {"tab list with header", 5, "Игроки", "Имя\tУровень\nAnn\t3\nBob\t12", "Выбрать", "Закрыть",
     AnswerTabListWithHeader, 1, 0, "Ann"},
};

// Text that cannot be converted becomes empty, which the comparison with the window's data then
// reports as a mismatch.
std::string Cp1251(const char* utf8) { return ui::cp1251::fromUtf8(utf8).value_or(""); }

// Writes one length byte and then the bytes. The text must already be in Windows-1251 and at most
// 255 bytes long, the most that byte can count.
void WriteDialogText8(BitStream& s, const std::string& text)
{
    BitStream_WriteU8(s, static_cast<uint8_t>(text.size()));
    // An empty text is the zero length byte alone.
    if (!text.empty())
        s.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
}

// The show-dialog call as the server writes it.
void ShowDialogCall(BitStream& s, uint16_t id, const DialogCase& c)
{
    // The order is fixed, since the fields carry no names: id in 16 bits, style in 8, then title,
    // first button and second button, each with its length byte, and the Huffman-coded body last.
    BitStream_WriteU16(s, id);
    BitStream_WriteU8(s, static_cast<uint8_t>(c.style));
    WriteDialogText8(s, Cp1251(c.header));
    WriteDialogText8(s, Cp1251(c.first));
    WriteDialogText8(s, Cp1251(c.second));
    // Converted before coding, so the size passed on counts Windows-1251 bytes, not the longer
    // UTF-8 ones.
    const std::string body = Cp1251(c.content);
    HuffmanStringCodec::Instance()->EncodeString(body.data(), static_cast<int>(body.size()), s, 0);
}

// Passes on the result of SendCall. The tests assert it, so a call that was not sent fails there
// and not later as a wait that ran out.
bool SendDialog(const PeerAddress& client, uint16_t id, const DialogCase& c)
{
    BitStream call;
    ShowDialogCall(call, id, c);
    return gWorld->server->SendCall(RPC_SHOW_DIALOG, call, client);
}

// ---- 3. the fixture ----

class ServerOpensDialogs : public HeadlessAppWithServer {
protected:
    // One world serves the whole suite, and the server's list of answers keeps growing across its
    // tests. That is why each test compares with a count taken before its own dialog.
    static void SetUpTestSuite()
    {
        RegisterDialogWindow();
        LaunchWorld("dialogs-test");
    }
    static void TearDownTestSuite()
    {
        // The world ends before the view's registration is replaced with null, so no running
        // dialog is left without it.
        EndWorld();
        GUIManager::registerHostedView("DialogWindowView", nullptr);
    }
};

}  // namespace

TEST_F(ServerOpensDialogs, EachStyleShowsAndItsAnswerReachesTheServerOnce)
{
    const PeerAddress client = Joined()->address;
    constexpr int kDialogScreen = 10;
    {
        // The lock is confined to this block because CaptureDialogLog takes the same mutex, which
        // is not recursive.
        std::lock_guard<std::mutex> lock(gLogMutex);
        gLogLines.clear();
    }
    DebugLog_SetSink(CaptureDialogLog);
    // Starts away from 0 and rises with each dialog, so an id that leaked into the answer's "d"
    // would differ from the expected 0.
    uint16_t dialogId = 40;
    for (const DialogCase& c : kDialogs) {
        SCOPED_TRACE(c.name);
        const size_t before = gWorld->join->GuiJsonReceived().size();
        ASSERT_TRUE(SendDialog(client, dialogId++, c));
        ASSERT_TRUE(FramesUntil([] { return Find("dialogWindow") != nullptr; })) << "the call opens the window";
        Advance(0.1);
        auto* window = dynamic_cast<DialogWindowView*>(Find("dialogWindow"));
        ASSERT_NE(window, nullptr);
        // data holds the texts as sent, colour tags included: the header here is still
        // "{FFCC00}Внимание", while the label checked in play() shows "Внимание".
        EXPECT_EQ(window->data->i, c.style);
        EXPECT_EQ(window->data->h, c.header) << "the texts arrive intact";
        EXPECT_EQ(window->data->s, c.content);
        EXPECT_EQ(window->data->l, c.first);
        EXPECT_EQ(window->data->r, c.second);
        c.play();
        // A failed ASSERT inside play() returns only from play(), so it has to be looked for here.
        // Breaking out, not returning, still reaches the removal of the log sink.
        if (HasFatalFailure())
            break;
        ASSERT_TRUE(FramesUntil([&] { return gWorld->join->GuiJsonReceived().size() > before; }))
            << "the server gets the answer";
        ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_WINDOW_VEXA) == nullptr; }))
            << "the window closed itself";
        // Ten more frames give a second answer time to arrive; without them the count below could
        // pass too early.
        for (int k = 0; k < 10; ++k)
            ASSERT_TRUE(Frame());
        const auto& received = gWorld->join->GuiJsonReceived();
        ASSERT_EQ(received.size(), before + 1) << "one answer";
        EXPECT_EQ(received[before].screen, kDialogScreen);
        EXPECT_EQ(received[before].sender, client);
        const auto answer = codable::Object::tryParse(ui::cp1251::toUtf8(received[before].text).value_or(""));
        ASSERT_TRUE(answer.has_value()) << received[before].text;
        // No case expects -9, so a key missing from the answer shows up as a mismatch. Starting
        // from -1 would hide a missing "l".
        int64_t d = -9, r = -9, l = -9;
        std::string i;
        answer->get("d", d);
        answer->get("r", r);
        answer->get("l", l);
        answer->get("i", i);
        // Also covers "i", whose absence would otherwise look the same as the empty text several
        // cases expect.
        EXPECT_EQ(answer->keys().size(), 4u);
        EXPECT_EQ(d, 0) << "never the server's dialog number";
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(l, c.l);
        EXPECT_EQ(i, c.i);
    }
    // Removed before the search so that no new lines are captured; the lock covers a call that may
    // still be under way on another thread.
    DebugLog_SetSink(nullptr);
    std::lock_guard<std::mutex> lock(gLogMutex);
    // "Zx9" is the ASCII part of the typed text, with the same bytes in UTF-8 and Windows-1251, so
    // it is found in whichever of the two a line was written.
    for (const std::string& line : gLogLines)
        EXPECT_EQ(line.find("Zx9"), std::string::npos) << "the typed text is never logged: " << line;
}

TEST_F(ServerOpensDialogs, ADialogWithoutATitleShowsNothing)
{
    const PeerAddress client = Joined()->address;
    DialogCase untitled = kDialogs[0];
    untitled.header = "";
    ASSERT_TRUE(SendDialog(client, 7, untitled));
    // There is no event to wait for when nothing should happen, so a fixed run of frames gives the
    // window its chance to open.
    for (int k = 0; k < 30; ++k)
        ASSERT_TRUE(Frame());
    EXPECT_EQ(GUIManager::shared().screen(GUIID::DIALOG_WINDOW_VEXA), nullptr);
}

// The two first buttons that lead to a page answer as any other and open the page from
// the shipped settings with the platform's opener, once however often they are tapped;
// when no browser starts, the player is told over the game.
TEST_F(ServerOpensDialogs, TheVKAndTelegramButtonsOpenTheirPages)
{
    const PeerAddress client = Joined()->address;
    std::vector<std::string> opened;
    bool browser = true;
    // The opener refers to the local opened and browser, so it must be replaced before the test
    // ends. Its result stands for whether a browser started.
    foundation::SetDesktopBrowserOpener([&](const std::string& url) {
        opened.push_back(url);
        return browser;
    });
    const struct {
        const char* button;
        const char* page;
    } links[] = {{"Перейти в VK", "https://example.org/kestrel-vale/community"},
                 {"Перейти в Telegram", "https://example.org/kestrel-vale/help-bot"}};
    uint16_t dialogId = 60;
    for (const auto& link : links) {
        SCOPED_TRACE(link.button);
        opened.clear();
        const size_t before = gWorld->join->GuiJsonReceived().size();
        // play is null because the test taps the button itself; SendDialog reads only the style
        // and the texts.
        DialogCase c{"link", 0, "Сообщество", "Вступайте!", link.button, "Позже", nullptr, 1, -1, ""};
        ASSERT_TRUE(SendDialog(client, dialogId++, c));
        ASSERT_TRUE(FramesUntil([] { return Find("dialogWindow") != nullptr; }));
        Advance(0.1);
        // Two taps must still give exactly one opened page, which the comparison with a
        // one-element list checks.
        ASSERT_TRUE(DoubleTap(Find("dialogFirstButton")));
        ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_WINDOW_VEXA) == nullptr; }));
        ASSERT_TRUE(FramesUntil([&] { return gWorld->join->GuiJsonReceived().size() > before; }));
        EXPECT_EQ(opened, std::vector<std::string>{link.page});
    }

    // No browser: the answer still goes, and an alert over the game names the page.
    browser = false;
    opened.clear();
    const size_t before = gWorld->join->GuiJsonReceived().size();
    DialogCase c{"link", 0, "Сообщество", "Вступайте!", "Перейти в VK", "", nullptr, 1, -1, ""};
    ASSERT_TRUE(SendDialog(client, dialogId++, c));
    ASSERT_TRUE(FramesUntil([] { return Find("dialogWindow") != nullptr; }));
    Advance(0.1);
    ASSERT_TRUE(Tap(Find("dialogFirstButton")));
    ASSERT_TRUE(FramesUntil([&] { return gWorld->join->GuiJsonReceived().size() > before; }));
    Advance(0.5);
    // The opener was called and reported failure; it is not tried again.
    EXPECT_EQ(opened.size(), 1u);
    auto game = ViewController::current();
    ASSERT_NE(game, nullptr);
    auto* alert = dynamic_cast<ui::AlertController*>(game->presentedViewController());
    ASSERT_NE(alert, nullptr) << "the player is told";
    EXPECT_EQ(alert->title(), kOutsideLinkFailedTitle);
    EXPECT_NE(alert->message().find(links[0].page), std::string::npos);
    EXPECT_TRUE(alert->tapAction("Закрыть"));
    Advance(0.5);
    EXPECT_EQ(game->presentedViewController(), nullptr);
    foundation::SetDesktopBrowserOpener(nullptr);
}

// The test server's dialog flag (and the feed's dialog line) as a test writes it: each
// style with its escapes, a body of 4 KiB less its end, the title and buttons at the
// lengths the client reads; each shows as written and is answered once. What the wire
// cannot carry is refused with why.
TEST_F(ServerOpensDialogs, TheTestServersDialogFlagShowsEveryStyleAsWritten)
{
    const PeerAddress client = Joined()->address;
    // The flag spells the line break as two characters, but the body holds one: 4000 + 1 + 94 =
    // 4095 bytes, or 4096 less one.
    const std::string longBody = std::string(4000, 'x') + "\\n" + std::string(94, 'y');
    const std::string longTitle(163, 'T'), longButton(127, 'B');
    const struct {
        std::string flag;
        int style;
        std::string title, first, second, body;  // as the window holds them (UTF-8)
    } cases[] = {
        {"3|0|{FFCC00}Внимание|Понятно||Строка\\nвторая \\| \\\\ конец", 0, "{FFCC00}Внимание", "Понятно", "",
         "Строка\nвторая | \\ конец"},
        {"4|1|Вход|Войти|Отмена|Введите пароль:", 1, "Вход", "Войти", "Отмена", "Введите пароль:"},
        {"5|2|Меню|Выбрать|Закрыть|Первый\\nВторой", 2, "Меню", "Выбрать", "Закрыть", "Первый\nВторой"},
        {"6|5|Игроки|Выбрать|Закрыть|Имя\\tУровень\\nAnn\\t3", 5, "Игроки", "Выбрать", "Закрыть",
         "Имя\tУровень\nAnn\t3"},
        {"65535|0|" + longTitle + "|" + longButton + "|" + longButton + "|" + longBody, 0, longTitle, longButton,
         longButton, std::string(4000, 'x') + "\n" + std::string(94, 'y')},
    };
    for (const auto& c : cases) {
        // Cut to 40 bytes because the last case's flag runs to over four thousand.
        SCOPED_TRACE(c.flag.substr(0, 40));
        std::string problem;
        const std::optional<TestServerCall> call = TestServer_ParseDialog(c.flag, &problem);
        ASSERT_TRUE(call) << problem;
        const size_t before = gWorld->join->GuiJsonReceived().size();
        // The length goes in bits, since a Huffman-coded body need not end on a whole byte.
        ASSERT_TRUE(gWorld->server->SendCallBytes(call->id, call->parameters.data(), uint32_t(call->bits), client));
        ASSERT_TRUE(FramesUntil([] { return Find("dialogWindow") != nullptr; })) << "the call opens the window";
        Advance(0.1);
        auto* window = dynamic_cast<DialogWindowView*>(Find("dialogWindow"));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->data->i, c.style);
        EXPECT_EQ(window->data->h, c.title);
        EXPECT_EQ(window->data->l, c.first);
        EXPECT_EQ(window->data->r, c.second);
        EXPECT_EQ(window->data->s, c.body);
        // Uses the second button where there is one, so both buttons are seen to answer and close
        // the window.
        ASSERT_TRUE(Tap(Find(c.second.empty() ? "dialogFirstButton" : "dialogSecondButton")));
        ASSERT_TRUE(FramesUntil([&] { return gWorld->join->GuiJsonReceived().size() > before; }))
            << "the server gets the answer";
        ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_WINDOW_VEXA) == nullptr; }));
    }

    // The feed's line is the flag's text after the time.
    std::string problem;
    const std::optional<GuiJsonFeed> feed = GuiJsonFeed::Parse("at 1.5 dialog " + cases[1].flag + "\n", &problem);
    ASSERT_TRUE(feed) << problem;
    ASSERT_EQ(feed->Entries().size(), 1u);
    EXPECT_EQ(feed->Entries()[0].call->parameters, TestServer_ParseDialog(cases[1].flag, &problem)->parameters);

    // Several cases sit one past a limit: id 65536, style 256, and a title or button of 256 bytes.
    // The last depends on the coded size: 20000 letters exceed 65535 bits once each takes four,
    // 80000 in all.
    const struct {
        std::string flag;
        const char* why;
    } refused[] = {
        {"1|0|a|b|c", "wants ID|STYLE|TITLE|FIRST|SECOND|BODY (six fields), not 5"},
        {"1|0|a|b|c|d|e", "wants ID|STYLE|TITLE|FIRST|SECOND|BODY (six fields), not 7"},
        {"1|0|a\\x|b|c|d", "a backslash not followed by n, t, | or \\"},
        {"65536|0|a|b|c|d", "the id must be 0 to 65535 and the style 0 to 255"},
        {"1|256|a|b|c|d", "the id must be 0 to 65535 and the style 0 to 255"},
        {"1|0|" + std::string(256, 'T') + "|b|c|d", "the title is over the 255 bytes its length byte counts"},
        {"1|0|a|" + std::string(256, 'B') + "|c|d", "the first button is over the 255 bytes its length byte counts"},
        {"1|0|a|b|c|🔥", "the body has characters without a Windows-1251 form (or is not UTF-8)"},
        {"1|0|a|b|c|" + std::string(20000, 'z'), "the body codes into more than the 65535 bits its count holds"},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(TestServer_ParseDialog(r.flag, &problem)) << r.flag.substr(0, 40);
        EXPECT_EQ(problem, r.why) << r.flag.substr(0, 40);
    }
}
