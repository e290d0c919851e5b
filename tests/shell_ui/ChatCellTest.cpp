// The trade chat's row for the other player's messages.

#include <gtest/gtest.h>

#include <set>

#include "app/shell/ui/ChatTableViewCell2.h"
#include "tools/screenharness/ScreenHarness.h"

namespace {
// Hands out rows the way a chat list does and puts each cell's address into a set. Asking twice
// for the same cell object adds nothing, so the size of the set is the number of distinct cells
// made, not the number of rows shown.
struct Chat : ui::TableViewDataSource {
    int numberOfRows(ui::TableView&, int) override { return 40; }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath path) override
    {
        auto cell = std::dynamic_pointer_cast<ChatTableViewCell2>(
            table.dequeueReusableCell(ChatTableViewCell2::kReuseIdentifier, path));
        cell->senderName.lock()->setText("Вася");
        cell->messageText.lock()->setText("Сообщение " + std::to_string(path.row));
        made.insert(cell.get());
        return cell;
    }
    std::set<ChatTableViewCell2*> made;
};
}  // namespace

TEST(ChatCell, ReusedRowsKeepTheRoundedBubbleAndClearBackground)
{
    uiharness::ScreenHarness h;
    auto table = ui::make<ui::TableView>(ui::Rect{0, 0, 400, 300});
    table->rowHeight = 64;
    ChatTableViewCell2::registerIn(*table);
    Chat chat;
    table->setDataSource(&chat);
    h.showView(table);
    size_t firstScreen = chat.made.size();
    // With rows 64 points high, an offset of 64 * 30 = 1920 puts row 30 at the top edge. That is
    // why its text is the one looked for at the end. The 40 rows are 2560 points high, so the
    // offset stays inside the content.
    table->setContentOffset(ui::Point{0, 64 * 30});
    h.settle();
    EXPECT_LT(chat.made.size(), 40u) << "rows were reused";
    EXPECT_GE(chat.made.size(), firstScreen);
    for (ui::TableViewCell* c : table->visibleCells()) {
        auto* cell = dynamic_cast<ChatTableViewCell2*>(c);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->backgroundColor(), ui::Color::clear());
        ASSERT_TRUE(cell->viewForMessage.lock());
        EXPECT_EQ(cell->viewForMessage.lock()->layer().cornerRadius(), 6);
    }
    EXPECT_NE(h.findText("Сообщение 30"), nullptr);
}
