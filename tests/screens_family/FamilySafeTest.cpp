// The family safe: its contents from the menu's summary, the two stores, the request to
// interact with one and the server's answers (new contents, or its message back and the
// family screens closed).
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"

using Strings = std::vector<std::string>;

namespace {
// The text expected from the menu's summary, one numbered line for each of five values. Tests
// compare it whole, so the order of the values, the wording and the final newline all count.
const char* const kSafeLines =
    "1. 1250000₽\n2. 3400 материалов\n3. 12 масок\n4. 8 канистр с бензином\n5. 15 бронежилетов\n";

// Goes to the safe as a player would: family screens, menu, then a tap on the menu's row 2 (the
// third). Both constructors run open() after the members' null initialisers, so a safe that was
// not found stays null, and each test asserts on it before going on.
struct SafeScreen {
    explicit SafeScreen(uiharness::WindowPixels pixels) : f(pixels) { open(); }
    SafeScreen() { open(); }
    void open()
    {
        EXPECT_NE(f.openFamily(), nullptr);
        menu = f.openMenu();
        EXPECT_NE(menu, nullptr);
        EXPECT_TRUE(f.tapRow(*menu->collectionView, 2));
        // The safe is looked up by type among the menu's children, because menu->safeVC is a
        // different controller, as the test of the server's answers shows.
        for (auto& c : menu->children())
            if (auto* s = dynamic_cast<SafeFamilyViewController*>(c.get()))
                safe = s;
        EXPECT_NE(safe, nullptr);
        // Drops whatever opening the screens sent, so that sent() holds just the messages caused
        // by the test itself.
        f.h.clearPosts();
    }
    FamilyScreensHarness f;
    MenuFamilyViewController* menu = nullptr;
    SafeFamilyViewController* safe = nullptr;
};
}  // namespace

TEST(FamilySafe, OpensOnTheSafeWithTheFamilysContents)
{
    SafeScreen g;
    ASSERT_NE(g.safe, nullptr);
    // The first letter is the one-byte Latin C and the other three are Cyrillic. The comparison is
    // by bytes, so a title typed wholly in Cyrillic would look the same and fail.
    EXPECT_EQ(g.safe->topicLabel->text(), "C\u0415\u0419\u0424") << "the Latin C first";
    EXPECT_EQ(g.safe->nameOfPage->text(), g.safe->topicLabel->text());
    ASSERT_TRUE(g.safe->textCaseLabel->attributedText());
    const auto& text = *g.safe->textCaseLabel->attributedText();
    EXPECT_EQ(text.string(), kSafeLines);
    // Run 0 is read next, so too few runs must stop the test here.
    ASSERT_GE(text.runs().size(), 2u);
    EXPECT_EQ(text.runs()[0].attributes.foregroundColor, ui::Color::rgb(255, 166, 29)) << "the values' colour";
    EXPECT_EQ(g.safe->mainCollectionView->numberOfItems(0), 2);
    EXPECT_EQ(g.safe->header.familyName->text(), "Северные Волки");
}

// Interacting asks the server about the store on show; nothing changes until it answers.
TEST(FamilySafe, TheInteractionAsksAboutTheStoreOnShow)
{
    SafeScreen g;
    ASSERT_NE(g.safe, nullptr);
    // Two taps with no reply between them: the second finds the first request still waiting and
    // adds no message.
    ASSERT_TRUE(g.f.h.tap(g.safe->upButton.get()));
    ASSERT_TRUE(g.f.h.tap(g.safe->upButton.get()));
    EXPECT_EQ(g.f.sent(), Strings{R"({"t":5,"id":3,"r":0})"}) << "once until the server answers";
    // Row 1 is the second store. Choosing it changes the titles, the button's words and the row
    // colours, and hides the contents, all without a message.
    ASSERT_TRUE(g.f.tapRow(*g.safe->mainCollectionView, 1));
    EXPECT_TRUE(g.safe->textCaseLabel->isHidden());
    EXPECT_EQ(g.safe->topicLabel->text(), "СКЛАД");
    EXPECT_EQ(g.safe->nameOfPage->text(), "СКЛАД");
    EXPECT_EQ(g.safe->goToLabel->text(), std::string("Взаимодействовать с C") + "кладом");
    EXPECT_EQ(g.safe->mainCollectionView->cellForItem({0, 1})->backgroundColor(), ui::Color::rgb(77, 88, 119));
    EXPECT_EQ(g.safe->mainCollectionView->cellForItem({0, 0})->backgroundColor(), ui::Color::white(1, 0.12));
    // The request about store 0 is still unanswered, yet this one goes out: the wait holds back a
    // repeat of the same request, not the button. "r" is the row on show, 0 before and 1 now.
    ASSERT_TRUE(g.f.h.tap(g.safe->upButton.get()));
    EXPECT_EQ(g.f.sent().back(), R"({"t":5,"id":3,"r":1})");
    // Back on row 0 the opening contents are still there, since no answer has replaced them.
    ASSERT_TRUE(g.f.tapRow(*g.safe->mainCollectionView, 0));
    EXPECT_EQ(g.safe->goToLabel->text(), "Взаимодействовать с Сейфом");
    EXPECT_EQ(g.safe->textCaseLabel->attributedText()->string(),
              "1. 1250000₽\n2. 3400 материалов\n3. 12 масок\n4. 8 канистр с бензином\n5. 15 бронижелетов\n");
}

// A deposit: the server's new contents replace the text; its close answer comes back to
// it and closes the family screens.
TEST(FamilySafe, TheServersAnswersUpdateTheContentsOrCloseTheFamilyScreens)
{
    SafeScreen g;
    ASSERT_NE(g.safe, nullptr);
    // Only the first value differs from the opening, 1300000 in place of 1250000, so the new text
    // shows that the message was read.
    g.f.reply(familyfixture::kSafeContents);
    ASSERT_NE(g.menu->safeVC, nullptr) << "a safe message opens the kept safe over the one shown";
    // A bare pointer to a controller the menu holds; it is not used after the closing message
    // below, which takes the family screens away.
    auto* kept = g.menu->safeVC.get();
    EXPECT_NE(kept, g.safe);
    EXPECT_EQ(kept->textCaseLabel->attributedText()->string(),
              "1. 1300000₽\n2. 3400 материалов\n3. 12 масок\n4. 8 канистр с бензином\n5. 15 бронежилетов\n");
    // In turn: four values in place of five, a negative value, a string in place of the list, and
    // two values of "s" other than the closing 1. None may change the text or close the screens.
    for (const char* ignored : {R"({"t":5,"id":3,"np":[1,2,3,4]})", R"({"t":5,"id":3,"np":[1,2,-3,4,5]})",
                                R"({"t":5,"id":3,"np":"1,2,3,4,5"})", R"({"t":5,"id":3,"s":0})",
                                R"({"t":5,"id":3,"s":2})"}) {
        SCOPED_TRACE(ignored);
        g.f.reply(ignored);
        // rfind with position 0 can match only at the start, so this checks that the text still
        // begins with the updated first line.
        EXPECT_EQ(kept->textCaseLabel->attributedText()->string().rfind("1. 1300000₽\n", 0), 0u);
        EXPECT_NE(g.f.h.screen(GUIManager::GUIID::DIALOG_FAMILY_SYSTEM), nullptr);
    }
    EXPECT_TRUE(g.f.sent().empty());
    // "s":1 is what closes. The reply must equal this text in full, its "np" list included.
    const std::string close = R"({"t":5,"id":3,"s":1,"np":[0,0,0,0,0]})";
    g.f.reply(close);
    EXPECT_EQ(g.f.sent(), Strings{close});
    EXPECT_EQ(g.f.h.screen(GUIManager::GUIID::DIALOG_FAMILY_SYSTEM), nullptr);
}

TEST(FamilySafe, SnapshotAt1280x720)
{
    SafeScreen g(uiharness::WindowPixels{1280, 720});
    ASSERT_NE(g.safe, nullptr);
    // Half a second passes on the harness's clock, so the picture is not taken at the moment of
    // opening.
    g.f.h.advance(0.5);
    auto r = g.f.h.snapshot("family_safe_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
}
