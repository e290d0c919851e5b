// The advert editor in the whole app, headless, with the game thread running and joined to a
// test server on 127.0.0.1 in this process; the catalogues come from a local web API through
// the real web client. The server opens the editor with a queued advert; the player composes
// a new one step by step from the catalogue and sends it; the server must receive exactly the
// advert the preview showed, in Windows-1251, once, from this client.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/screens/news_editor/SmiViewController.h"
#include "app/screens/smi_editor/SMICell.h"
#include "app/screens/smi_editor/SMIEditorScreens.h"
#include "app/screens/smi_editor/SMIViewController.h"
#include "platform/ui/Cp1251.h"
#include "tests/screens_smi_editor/SMIEditorFixture.h"
#include "tests/support/HeadlessAppWithServer.h"

namespace {

using namespace wholeapp;
using Editor = smieditor::SMIViewController;

class ServerDrivesAdvertEditor : public ServerOpensScreens {
protected:
    static constexpr GUIID kEditor = GUIID::DIALOG_SMI_EDITOR;

    static void SetUpTestSuite()
    {
        catalogues() = std::make_unique<smifixture::ServedSMICatalogues>();
        RegisterSMIEditorScreens();
        LaunchWorld("smieditor-test");
    }
    static void TearDownTestSuite()
    {
        EndWorld();
        catalogues().reset();
    }
    static std::unique_ptr<smifixture::ServedSMICatalogues>& catalogues()
    {
        static std::unique_ptr<smifixture::ServedSMICatalogues> served;
        return served;
    }

    std::shared_ptr<Editor> OpenEditor(const std::string& utf8)
    {
        const auto text = ui::cp1251::fromUtf8(utf8);
        return text ? Open<Editor>(kEditor, *text, 0.3) : nullptr;
    }
    static bool Press(const ui::View* v)
    {
        const bool taken = Tap(v);
        Advance(0.4);
        return taken;
    }
    static bool PressRow(ui::TableView& table, int row)
    {
        table.scrollToRow({0, row}, ui::ScrollPosition::Middle, false);
        Advance(0.1);
        auto* cell = dynamic_cast<smieditor::SMICell*>(table.cellForRow({0, row}));
        return cell && Press(cell->switchElement.get());
    }
    static std::string Cp1251(const std::string& utf8) { return ui::cp1251::fromUtf8(utf8).value_or("?"); }
};

}  // namespace

TEST_F(ServerDrivesAdvertEditor, AnAdvertComposedFromTheCatalogueReachesTheServerAsPreviewed)
{
    auto editor = OpenEditor(R"({"o":1,"a":2,"d":"Продам дом.\nЦена: 100 рублей."})");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->smiEditorBody) << "the catalogue came through the web client";
    auto& v = *editor->mainView;
    EXPECT_EQ(v.countAdtLabel->text(), "2");

    // Sell, houses, in the centre, refurbished, for 7500.
    ASSERT_TRUE(Press(v.sellSwitch.get()));
    ASSERT_TRUE(PressRow(*v.firstTable, 0));
    ASSERT_TRUE(PressRow(*v.secondTable, 0));
    ASSERT_TRUE(PressRow(*v.lastTable, 1));
    ASSERT_TRUE(Press(v.totalCostTextField.get()));
    Type("7500");
    v.totalCostTextField->resignFirstResponder();
    Advance(0.2);
    const std::string preview = v.primaryTextLabel->text();
    EXPECT_EQ(preview, "Продам дом в центре С ремонтом\nЦена: 7500 рублей.");

    // Sent once; the server then counts the queue down and hands the next advert.
    ASSERT_TRUE(Press(v.sendButton.get()));
    ASSERT_TRUE(ServerGot(kEditor, 1));
    ASSERT_TRUE(SendUtf8(kEditor, R"({"t":2,"d":"Куплю гараж.","a":1})"));
    ASSERT_TRUE(FramesUntil([&] { return v.countAdtLabel->text() == "1"; }));
    EXPECT_EQ(v.primaryTextLabel->text(), "Куплю гараж.");

    // The last one: an interview; then the server closes the editor.
    ASSERT_TRUE(Press(v.tradeSwitch.get()));
    ASSERT_TRUE(PressRow(*v.firstTable, 1));
    ASSERT_TRUE(PressRow(*v.secondTable, 0));
    EXPECT_EQ(v.primaryTextLabel->text(), "Собеседования в Полицию Место проведения: База");
    ASSERT_TRUE(Press(v.sendButton.get()));
    ASSERT_TRUE(ServerGot(kEditor, 2));
    ExpectOnlyReceived(kEditor,
                       {Cp1251(R"({"t":1,"s":"Продам дом в центре С ремонтом Цена: 7500 рублей."})"),
                        Cp1251(R"({"t":1,"s":"Собеседования в Полицию Место проведения: База"})")},
                       2);
    ASSERT_TRUE(Send(kEditor, R"({"c":1})"));
    EXPECT_TRUE(Closed(kEditor));
}

// With the queue empty, the server's last text makes the editor cancel and close itself.
TEST_F(ServerDrivesAdvertEditor, TheLastAdvertOfAnEmptyQueueCancelsAndCloses)
{
    auto editor = OpenEditor(R"({"o":1,"a":0,"d":"Куплю мотоцикл."})");
    ASSERT_NE(editor, nullptr);
    editor.reset();
    ASSERT_TRUE(SendUtf8(kEditor, R"({"t":0,"d":"Очередь пуста."})"));
    EXPECT_TRUE(Closed(kEditor));
    ExpectOnlyReceived(kEditor, {R"({"t":0})"}, 2);
}

// The second editor, made for screen 24 in place of the first: an advert composed in steps
// and shown, then sent; the server's last text is answered at once with a cancel.
TEST_F(ServerDrivesAdvertEditor, TheSecondEditorComposesShowsAndSends)
{
    GUIManager::shared().setFactoryOverride([](GUIID id, const std::string& json) -> std::shared_ptr<ui::ViewController> {
        if (id != kEditor)
            return nullptr;
        return std::make_shared<newseditor::SmiViewController>(json);
    });
    struct Restore {
        ~Restore() { GUIManager::shared().setFactoryOverride(nullptr); }
    } restore;
    const auto opening = ui::cp1251::fromUtf8(R"({"o":1,"a":4,"d":"Продам гараж."})");
    ASSERT_TRUE(opening);
    auto editor = Open<newseditor::SmiViewController>(kEditor, *opening, 0.3);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->countAdtLabel->text(), "4");
    auto pressRow = [](ui::TableView& table, int row) {
        table.scrollToRow({0, row}, ui::ScrollPosition::Middle, false);
        Advance(0.1);
        auto* cell = dynamic_cast<smieditor::SMITableCell*>(table.cellForRow({0, row}));
        return cell && Press(cell->accessoryView());
    };

    // Sell, a business, a shop, in the south, for 90000.
    ASSERT_TRUE(Press(editor->sellSwitch.get()));
    ASSERT_TRUE(pressRow(*editor->firstTable, 2));
    ASSERT_TRUE(pressRow(*editor->secondTable, 0));
    ASSERT_TRUE(pressRow(*editor->secondTable, 0));
    ASSERT_TRUE(Press(editor->totalCostTextField.get()));
    Type("90000");
    editor->totalCostTextField->resignFirstResponder();
    ASSERT_TRUE(Press(editor->editedAdtButton.get()));
    const std::string shown = editor->primaryTextLabel->text();
    EXPECT_EQ(shown, "Продам бизнес магазин на юге \nЦена: 90000 Р.");
    ASSERT_TRUE(Press(editor->sendButton.get()));
    ASSERT_TRUE(ServerGot(kEditor, 1));
    ASSERT_TRUE(SendUtf8(kEditor, R"({"t":0,"d":"Очередь пуста."})"));
    ASSERT_TRUE(ServerGot(kEditor, 2));
    ExpectOnlyReceived(kEditor,
                       {Cp1251(R"({"t":1,"s":"Продам бизнес магазин на юге \nЦена: 90000 Р."})"), R"({"t":0})"}, 2);
    editor.reset();
    ASSERT_TRUE(Send(kEditor, R"({"c":1})"));
    EXPECT_TRUE(Closed(kEditor));
}
