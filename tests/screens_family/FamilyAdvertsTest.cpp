// The family adverts: opened by the main screen on the server's list, the rows, posting,
// deleting through the confirmation dialog, and the server's changes. Checked by the rows,
// what the screen sent on screen 45 and on the dialog's own id.
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"
#include "app/screens/family/AdsFamilyViewController.h"

using Strings = std::vector<std::string>;

namespace {

std::string List(int count)
{
    std::string m, x;
    for (int i = 1; i <= count; ++i) {
        m += (i > 1 ? "," : "") + std::string("\"Объявление ") + std::to_string(i) + "\",\"Автор_" +
             std::to_string(i) + "\"";
        x += (i > 1 ? "," : "") + std::to_string(100 + i);
    }
    return R"({"t":6,"m":[)" + m + R"(],"x":[)" + x + "]}";
}

const char* const kAdded = R"({"t":6,"b":1,"k":"Сбор у мэрии в 20:00","n":"Дмитрий_Волков","x":200})";
const char* const kReplaced = R"({"t":6,"b":2,"k":"Сбор у мэрии в 20:00","n":"Дмитрий_Волков","x":200})";

// The notification button asks for the adverts; the server's list opens them.
struct Adverts {
    explicit Adverts(const std::string& list = List(5), const std::string& opening = familyfixture::kOpening)
    {
        open(list, opening);
    }
    Adverts(uiharness::WindowPixels pixels, const std::string& list) : f(pixels) { open(list, familyfixture::kOpening); }
    void open(const std::string& list, const std::string& opening)
    {
        auto* main = f.openFamily(opening);
        EXPECT_NE(main, nullptr);
        if (!main)
            return;
        EXPECT_TRUE(f.press(main->header.notificationButton.get()));
        EXPECT_TRUE(f.press(main->header.notificationButton.get()));
        EXPECT_EQ(f.sent(), Strings{R"({"t":6})"}) << "once until the server answers";
        f.reply(list);
        f.h.settle();
        ads = screen();
        EXPECT_NE(ads, nullptr);
        f.h.clearPosts();
    }
    AdsFamilyViewController* screen()
    {
        return f.family() ? dynamic_cast<AdsFamilyViewController*>(f.family()->adsScreen.get()) : nullptr;
    }
    // The rows shown, as "author: text" (the numbers of the fixture's adverts).
    Strings rows()
    {
        f.h.settle();
        Strings out;
        for (int r = 0; r < ads->collectionView->numberOfItems(0); ++r) {
            ads->collectionView->scrollToItem({0, r}, ui::ScrollPosition::Middle, false);
            f.h.settle();
            auto* c = dynamic_cast<family::CustomAdsFamilyCollectionViewCell*>(ads->collectionView->cellForItem({0, r}));
            out.push_back(c ? c->nameLabel->text() + ": " + c->textLabel->text() : "?");
        }
        return out;
    }
    void change(const std::string& json)
    {
        f.reply(json);
        f.h.settle();
    }
    FamilyScreensHarness f;
    AdsFamilyViewController* ads = nullptr;
};

std::string Row(int i) { return "Автор_" + std::to_string(i) + ": Объявление " + std::to_string(i); }
const std::string kNew = "Дмитрий_Волков: Сбор у мэрии в 20:00";

}  // namespace

TEST(FamilyAdverts, TheListShowsEachPairWithItsId)
{
    struct Case {
        std::string list;
        Strings rows;
    } cases[] = {
        {List(2), {Row(1), Row(2)}},
        {R"({"t":6,"m":["Объявление 1","Автор_1","Объявление 2"],"x":[101,102]})", {Row(1)}},
        {R"({"t":6,"m":["Объявление 1"],"x":[101]})", {}},
        {R"({"t":6,"m":["Объявление 1","Автор_1","Объявление 2","Автор_2"],"x":[101]})", {Row(1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        Adverts g(c.list);
        ASSERT_NE(g.ads, nullptr);
        EXPECT_EQ(g.rows(), c.rows);
        EXPECT_EQ(g.f.family()->header.counterAdsLabel->text(), "0") << "the list read: no new adverts";
    }
}

// The server's added advert goes on top; a list of five keeps five.
TEST(FamilyAdverts, AnAddedAdvertGoesOnTop)
{
    struct Case {
        int before;
        Strings after;
    } cases[] = {
        {0, {kNew}},
        {3, {kNew, Row(1), Row(2), Row(3)}},
        {5, {kNew, Row(1), Row(2), Row(3), Row(4)}},
        {7, {kNew, Row(1), Row(2), Row(3), Row(4), Row(5)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        Adverts g(c.before ? List(c.before) : R"({"t":6,"m":[],"x":[]})");
        ASSERT_NE(g.ads, nullptr);
        g.change(kAdded);
        EXPECT_EQ(g.rows(), c.after);
    }
}

TEST(FamilyAdverts, PostingSendsTheFieldsTextAndWaitsForTheServer)
{
    Adverts g;
    ASSERT_NE(g.ads, nullptr);
    EXPECT_FALSE(g.ads->plusButton->isHidden());
    ASSERT_TRUE(g.f.h.tap(g.ads->textField.get()));
    EXPECT_EQ(g.ads->textField->text(), "") << "editing begins empty";
    g.f.h.typeText("Сбор у мэрии$");
    g.f.h.typeText("Сбор у мэрии в 20:00");
    EXPECT_EQ(g.ads->textField->text(), "Сбор у мэрии в 20:00");
    ASSERT_TRUE(g.f.h.tap(g.ads->plusButton.get()));
    EXPECT_EQ(g.f.sent(), Strings{R"({"t":6,"b":1,"m":"Сбор у мэрии в 20:00"})"});
    EXPECT_EQ(g.ads->textField->text(), family::kAdvertPrompt);
    EXPECT_EQ(g.rows().size(), 5u) << "nothing changes before the server's answer";
    // The prompt is no advert: plus sends nothing while the field shows it, or nothing.
    ASSERT_TRUE(g.f.h.tap(g.ads->plusButton.get()));
    g.ads->textField->setText("");
    ASSERT_TRUE(g.f.h.tap(g.ads->plusButton.get()));
    EXPECT_EQ(g.f.sent().size(), 1u);
}

// The field's prompt is in the interface file's font: the app's Montserrat, not the
// platform's sans.
TEST(FamilyAdverts, TheFieldWritesInTheInterfaceFilesFont)
{
    Adverts g;
    ASSERT_NE(g.ads, nullptr);
    EXPECT_EQ(g.ads->textField->text(), family::kAdvertPrompt);
    EXPECT_EQ(g.ads->textField->font().name, "Montserrat-Regular");
    EXPECT_EQ(g.ads->textField->font().size, 13);
    const ui::LoadedFontFace face = ui::LoadedFace(g.ads->textField->font());
    EXPECT_EQ(face.family, "Montserrat");
    EXPECT_EQ(face.weight, 400);
}

TEST(FamilyAdverts, DeletingAsksFirstAndTheServersAnswerRemovesTheRow)
{
    Adverts g;
    ASSERT_NE(g.ads, nullptr);
    ASSERT_TRUE(g.f.tapRow(*g.ads->collectionView, 2));
    ASSERT_NE(g.ads->dialogView, nullptr);
    EXPECT_NE(g.f.h.findText("Вы действительно желаете удалить данное объявление"), nullptr);
    // Cancelled: the dialog goes, nothing is sent on the family's id.
    ASSERT_TRUE(g.f.h.tap(g.f.h.find("dialogSecondButton")));
    g.f.h.settle();
    EXPECT_EQ(g.ads->dialogView, nullptr);
    EXPECT_EQ(g.f.h.findText("Вы действительно желаете удалить данное объявление"), nullptr);
    EXPECT_TRUE(g.f.sent().empty());
    EXPECT_EQ(g.f.sent(GUIManager::GUIID::DIALOG_WINDOW_VEXA).size(), 1u) << "the dialog answers on its own id";
    // Confirmed: the advert's id goes out; the row stays until the server's answer.
    ASSERT_TRUE(g.f.tapRow(*g.ads->collectionView, 2));
    ASSERT_TRUE(g.f.h.tap(g.f.h.find("dialogFirstButton")));
    g.f.h.settle();
    EXPECT_EQ(g.f.sent(), Strings{R"({"t":6,"b":2,"x":103})"});
    EXPECT_EQ(g.rows(), (Strings{Row(1), Row(2), Row(3), Row(4), Row(5)}));
    g.change(kReplaced);
    EXPECT_EQ(g.rows(), (Strings{Row(1), Row(2), Row(4), Row(5), kNew}));
}

TEST(FamilyAdverts, ARemovalWithoutAReplacementMovesTheLaterRowsUp)
{
    Adverts g(List(3));
    ASSERT_NE(g.ads, nullptr);
    ASSERT_TRUE(g.f.tapRow(*g.ads->collectionView, 0));
    ASSERT_TRUE(g.f.h.tap(g.f.h.find("dialogFirstButton")));
    g.f.h.settle();
    EXPECT_EQ(g.f.sent(), Strings{R"({"t":6,"b":2,"x":101})"});
    g.change(R"({"t":6,"x":-1})");
    EXPECT_EQ(g.rows(), (Strings{Row(2), Row(3)}));
    // The position tapped last stays chosen: a second removal takes the row now there.
    g.change(R"({"t":6,"x":-1})");
    EXPECT_EQ(g.rows(), (Strings{Row(3)}));
}

// A family record that does not allow it: no field, no plus, no dialog.
TEST(FamilyAdverts, AMemberWithoutTheRightOnlyReads)
{
    std::string opening = familyfixture::kOpening;
    opening.replace(opening.find(R"("k":1)"), 5, R"("k":0)");
    Adverts g(List(3), opening);
    ASSERT_NE(g.ads, nullptr);
    EXPECT_TRUE(g.ads->plusButton->isHidden());
    EXPECT_TRUE(g.ads->textField->isHidden());
    ASSERT_TRUE(g.f.tapRow(*g.ads->collectionView, 1));
    EXPECT_EQ(g.ads->deletedCell, 1);
    EXPECT_EQ(g.ads->dialogView, nullptr);
    // The notification button plays its animation and asks nothing here.
    ASSERT_TRUE(g.f.press(g.ads->header.notificationButton.get()));
    EXPECT_TRUE(g.f.sent().empty());
}

TEST(FamilyAdverts, BrokenMessagesChangeNothing)
{
    Adverts g(List(3));
    ASSERT_NE(g.ads, nullptr);
    for (const char* broken : {R"({"t":6,"b":1,"k":"A","n":"B"})", R"({"t":6,"b":"1","k":"A","n":"B","x":1})",
                               R"({"t":6,"b":1,"k":5,"n":"B","x":1})", R"({"t":6,"b":2,"k":"A","n":"B","x":1})",
                               R"({"t":6,"x":-1})"}) {
        SCOPED_TRACE(broken);
        g.change(broken);
        EXPECT_EQ(g.rows(), (Strings{Row(1), Row(2), Row(3)}));
    }
}

TEST(FamilyAdverts, LooksRightAt1280x720)
{
    Adverts g(uiharness::WindowPixels{1280, 720}, List(5));
    ASSERT_NE(g.ads, nullptr);
    g.f.h.advance(0.5);
    auto r = g.f.h.snapshot("family_adverts_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
    ASSERT_TRUE(g.f.tapRow(*g.ads->collectionView, 1));
    g.f.h.advance(0.5);
    auto d = g.f.h.snapshot("family_adverts_delete_1280x720");
    EXPECT_TRUE(d.ok) << d.message;
}
