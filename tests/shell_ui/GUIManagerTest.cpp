/*
 * Checks how the screen router turns a numeric dialog id and a JSON text into a decision. The
 * tests follow that path: a raw number becomes an id, the envelope's "o" and "c" fields are
 * decoded, and the id with the other fields selects a screen class. An empty class name means that
 * no screen was chosen. The last test watches the log through the process-wide sink, which it
 * installs for its own run and then takes off again.
 */
#include <gtest/gtest.h>

#include "app/shell/GUIManager.h"
#include "src/core/DebugLog.h"

using GUIID = GUIManager::GUIID;

// From -1 to 52 there are 54 numbers. Six of them (29, 41, 43, 44, 49, 51) have no case, which
// leaves the 48 counted at the end; -2, 53 and 255 lie outside the range.
TEST(ScreenIds, RawValuesConvertToTheirCasesAndGapsToNone)
{
    for (int raw : {29, 41, 43, 44, 49, 51, -2, 53, 255})
        EXPECT_FALSE(GUIManager::caseForRawValue(raw)) << raw;
    EXPECT_EQ(GUIManager::caseForRawValue(-1), GUIID::DIALOG_INVALID);
    EXPECT_EQ(GUIManager::caseForRawValue(47), GUIID::DIALOG_PAUSEMENU);
    // The index is not derived from the raw value: in ascending raw order 47 would stand at index
    // 44, after 48 numbers less four gaps. Reordering the declarations therefore changes this line
    // while the conversions above still hold.
    EXPECT_EQ(GUIManager::kAllCases[40], GUIID::DIALOG_PAUSEMENU) << "the 41st case in declaration order";
    EXPECT_EQ(GUIManager::rawValue(GUIID::DIALOG_ENTERTAINMENT_SYSTEM), 42);
    EXPECT_STREQ(GUIManager::caseName(GUIID::DIALOG_TAB), "DIALOG_TAB");
    int withCase = 0;
    for (int raw = -1; raw <= 52; ++raw)
        withCase += GUIManager::caseForRawValue(raw).has_value();
    EXPECT_EQ(withCase, 48);
}

// A field counts by being there, not by its value, so a "c" of 0 still closes. Null is the same as
// absent, while a string, a fraction or a non-object makes the whole decode fail. Decoding reports
// both fields when both are sent.
TEST(Envelope, OpenWinsCloseClosesAndTheRestIsData)
{
    struct Case {
        const char* text;
        bool decodes, open, close;
    } cases[] = {
        {R"({"o":1,"c":1})", true, true, true},
        {R"({"c":0})", true, false, true},
        {R"({"o":0})", true, true, false},
        {R"({})", true, false, false},
        {R"({"t":5,"x":"y"})", true, false, false},
        {R"({"o":null})", true, false, false},
        {R"({"o":"1"})", false, false, false},
        {R"({"c":1.5})", false, false, false},
        {R"([1])", false, false, false},
    };
    for (auto& c : cases) {
        auto d = GUIManager::InternalData::decode(c.text);
        EXPECT_EQ(d.has_value(), c.decodes) << c.text;
        if (d) {
            EXPECT_EQ(d->o.has_value(), c.open) << c.text;
            EXPECT_EQ(d->c.has_value(), c.close) << c.text;
        }
    }
    // Encoding leaves out a field with no value instead of writing null, so an empty envelope
    // gives "{}".
    GUIManager::InternalData d;
    d.c = 3;
    EXPECT_EQ(d.encode(), R"({"c":3})");
    EXPECT_EQ(GUIManager::InternalData{}.encode(), "{}");
}

// The broken text "{oops" shows which ids depend on their data: the inventory needs a readable "i"
// and gets no screen, while the trunk is chosen from the id alone. The tutorial falls back to the
// plain hint when "m" is missing, of another type or neither 4 nor 5; registration has no such
// fallback for "r".
TEST(ScreenTable, SelectionRulesPickTheScreen)
{
    struct Case {
        GUIID id;
        const char* json;
        const char* screen;
    } cases[] = {
        {GUIID::DIALOG_TUNING, R"({"o":1,"w":0})", "StylingViewController"},
        {GUIID::DIALOG_TUNING, R"({"o":1,"w":3})", "TechnicalViewController"},
        {GUIID::DIALOG_TUNING, R"({"o":1,"w":4})", ""},
        {GUIID::DIALOG_TUNING, R"({"o":1})", ""},
        {GUIID::DIALOG_USER_INVENTORY, R"({"o":1,"i":1})", "InventoryViewController"},
        {GUIID::DIALOG_USER_INVENTORY, R"({"o":1,"i":2})", ""},
        {GUIID::DIALOG_USER_INVENTORY, "{oops", ""},
        {GUIID::DIALOG_CAR_TRUNK, "{oops", "TrunkViewController"},
        {GUIID::DIALOG_TUTORIAL, R"({"o":1,"m":4})", "EventViewControllerWithHint"},
        {GUIID::DIALOG_TUTORIAL, R"({"o":1,"m":5})", "EventViewControllerWithHint"},
        {GUIID::DIALOG_TUTORIAL, R"({"o":1,"m":"4"})", "ViewControllerWithHint"},
        {GUIID::DIALOG_TUTORIAL, R"({"o":1,"m":6})", "ViewControllerWithHint"},
        {GUIID::DIALOG_TUTORIAL, R"({"o":1})", "ViewControllerWithHint"},
        {GUIID::DIALOG_REGISTRATION, R"({"o":1,"r":1})", "AuthorizationViewController"},
        {GUIID::DIALOG_REGISTRATION, R"({"o":1,"r":0})", "RegistrationViewController"},
        {GUIID::DIALOG_REGISTRATION, R"({"o":1})", ""},
        {GUIID::DIALOG_REGISTRATION, R"({"o":1,"r":"1"})", ""},
        {GUIID::DIALOG_TAB, R"({"o":1})", ""},
        {GUIID::DIALOG_VOICE, R"({"o":1})", ""},
        {GUIID::DIALOG_PLATES, R"({"o":1})", ""},
        {GUIID::DIALOG_PLAYER_LIST, R"({"o":1})", "TabViewController"},
    };
    for (auto& c : cases)
        EXPECT_EQ(GUIManager::screenForOpen(c.id, c.json).className, c.screen) << GUIManager::caseName(c.id) << " " << c.json;
    // Plates open only with a "t", which is passed on as the plate type; the table above has the
    // same id without it and gets no screen.
    auto plates = GUIManager::screenForOpen(GUIID::DIALOG_PLATES, R"({"o":1,"t":3})");
    EXPECT_EQ(plates.className, "ViewController1");
    EXPECT_EQ(plates.plateType, 3);
    EXPECT_TRUE(GUIManager::screenForOpen(GUIID::DIALOG_MAP, "{}").plain);
    EXPECT_FALSE(GUIManager::screenForOpen(GUIID::DIALOG_DINER, "{}").plain);
}

namespace {
// The sink lambda captures nothing, so the lines are kept in static storage that it can reach by
// calling this function.
std::vector<std::string>& RouterLog()
{
    static std::vector<std::string> lines;
    return lines;
}
}  // namespace

TEST(ScreenTable, OpeningLogsTheScreenAndSizeNeverTheText)
{
    // Screen texts can carry personal data and codes.
    const std::string secret = "SECRET-CODE-4711";
    struct Case {
        GUIID id;
        std::string json;
    } cases[] = {
        {GUIID::DIALOG_TUNING, R"({"o":1,"w":0,"n":")" + secret + "\"}"},
        {GUIID::DIALOG_USER_INVENTORY, R"({"o":1,"i":1,"n":")" + secret + "\"}"},
        {GUIID::DIALOG_CAR_TRUNK, R"({"o":1,"n":")" + secret + "\"}"},
        {GUIID::DIALOG_TUTORIAL, R"({"o":1,"s":")" + secret + "\"}"},
        {GUIID::DIALOG_FAMILY_SYSTEM, R"({"o":1,"n":")" + secret + "\"}"},
    };
    RouterLog().clear();
    DebugLog_SetSink([](const char* line) { RouterLog().push_back(line); });
    for (const Case& c : cases) {
        // Remembering the count limits the search to lines written by this call, so a line from an
        // earlier case cannot satisfy it.
        const size_t before = RouterLog().size();
        GUIManager::screenForOpen(c.id, c.json);
        const std::string screen = "screen " + std::to_string(GUIManager::rawValue(c.id));
        const std::string size = std::to_string(c.json.size()) + " bytes";
        bool named = false;
        // The id and the size must stand in the same line; two separate lines with one each do not
        // count.
        for (size_t i = before; i < RouterLog().size(); ++i)
            named = named || (RouterLog()[i].find(screen) != std::string::npos &&
                              RouterLog()[i].find(size) != std::string::npos);
        EXPECT_TRUE(named) << GUIManager::caseName(c.id) << ": a line names the screen and the size";
    }
    // The sink comes off before the lines are walked, so nothing logged later can append to the
    // vector during the loop.
    DebugLog_SetSink(nullptr);
    for (const std::string& line : RouterLog())
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
}
