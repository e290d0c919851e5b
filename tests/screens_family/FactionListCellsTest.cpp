// The staff rows of the faction and family lists, loaded from their interface files:
// insignia, rank mark, ring and online dot for each member.
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"
#include "app/screens/faction/FactionCells.h"
#include "app/screens/family/FamilyCells.h"

namespace {

// Walks the objects of the interface file in order and returns the first one that is a Cell, or
// null when none is. The returned pointer shares ownership, so the cell outlives the list it was
// loaded from. Callers assert on it before touching its views.
template <class Cell>
std::shared_ptr<Cell> LoadCell(const char* file)
{
    for (auto& o : ui::InterfaceFile::load(file))
        if (auto c = std::dynamic_pointer_cast<Cell>(o))
            return c;
    return nullptr;
}


const ui::Color kGreen = ui::Color::rgb(0, 255, 0), kRed = ui::Color::rgb(255, 0, 0);

}  // namespace

TEST(FactionStaffCell, InsigniaRankMarkRingAndDot)
{
    FamilyScreensHarness f;
    auto cell = LoadCell<faction::CellForStaff>("CellForStaff");
    ASSERT_NE(cell, nullptr);
    // Faction and rank together pick the insignia: 6 and 11 share the MVD pictures, 8 and 0 have
    // none, and ranks 0 and 11 fall outside the pictures. The top mark follows the rank alone, so
    // rank 10 shows it even in faction 0. Only status 0 gives the red dot; 2 and -1 are green.
    struct Case {
        int64_t faction, rank, status;
        const char* insignia;  // "" for none
        bool top;
        ui::Color dot;
    } cases[] = {{6, 3, 1, "rank3MVD", false, kGreen},     {2, 10, 0, "rank10FSB", true, kRed},
                 {1, 7, 2, "rank7GOVERNMENT", false, kGreen}, {3, 1, -1, "rank1MED", false, kGreen},
                 {4, 9, 1, "rank9SMI", false, kGreen},     {11, 5, 1, "rank5MVD", false, kGreen},
                 {8, 3, 1, "", false, kGreen},             {0, 10, 1, "", true, kGreen},
                 {6, 0, 0, "", false, kRed},               {6, 11, 1, "", false, kGreen}};
    // One cell takes all the cases in turn, as a recycled row would, so configure has to undo what
    // the last member left. After rank 10 in faction 2, the next case needs the mark gone, the
    // ring back and the dot green again.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.faction) + "/" + std::to_string(c.rank));
        cell->configure({"Анна_Смирнова", 7, c.rank, c.status}, c.faction);
        EXPECT_EQ(faction::CellForStaff::rankIconName(c.faction, c.rank), c.insignia);
        EXPECT_EQ(cell->name->text(), "Анна_Смирнова");
        EXPECT_EQ(cell->rank->text(), std::to_string(c.rank));
        if (*c.insignia) {
            ASSERT_TRUE(cell->icon->image());
            EXPECT_EQ(cell->icon->image()->name(), c.insignia);
        } else {
            EXPECT_FALSE(cell->icon->image());
        }
        EXPECT_EQ(static_cast<bool>(cell->imageForRank->image()), c.top);
        EXPECT_EQ(cell->progresView->isHidden(), c.top);
        EXPECT_TRUE(SameColour(cell->onlineIndicator->backgroundColor(), c.dot));
    }
    EXPECT_DOUBLE_EQ(cell->progresView->progress(), 0.6) << "the staff rows never set the ring";
    // A row recycled while chosen must lose its highlight, or another member would appear chosen.
    cell->setBackgroundColor(faction::kRowChosen);
    cell->prepareForReuse();
    EXPECT_TRUE(SameColour(cell->backgroundColor(), faction::kRowIdle));
}

TEST(FamilyStaffCell, AnUnknownStatusKeepsTheDot)
{
    FamilyScreensHarness f;
    auto cell = LoadCell<family::CellForStaffFamily>("CellForStaffFamily");
    ASSERT_NE(cell, nullptr);
    cell->configure("Олег", 1, 5);
    EXPECT_TRUE(SameColour(cell->onlineIndicator->backgroundColor(), kGreen));
    // Status 2 follows status 1, so the dot is expected to stay green. The faction's row differs:
    // there status 2 turns a red dot green.
    cell->configure("Олег", 2, 5);
    EXPECT_TRUE(SameColour(cell->onlineIndicator->backgroundColor(), kGreen));
    cell->configure("Олег", 0, 5);
    EXPECT_TRUE(SameColour(cell->onlineIndicator->backgroundColor(), kRed));
    EXPECT_EQ(cell->rankLabel->text(), "5");
}
