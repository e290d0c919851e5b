/*
 * Checks the advert editor's view alone, with no controller or server: which layout the size
 * classes select, which parts are placed at creation and which wait for a later stage, and where
 * the frames end up. Apart from the size class table, the tests work on a view that has already
 * had one layout pass. Those that call the view's layout methods run another pass before they read
 * frames.
 */
#include <gtest/gtest.h>

#include "app/screens/smi_editor/SMICell.h"
#include "app/screens/smi_editor/SMIView.h"

namespace {

using smieditor::SMIView;
using ui::SizeClass;

// The view at the game's 1280 by 720, laid out under the traits of the test window.
struct Sized {
    std::shared_ptr<SMIView> view = std::make_shared<SMIView>();
    Sized()
    {
        view->setFrame({0, 0, 1280, 720});
        view->layoutIfNeeded();
    }
    void relayout() { view->layoutIfNeeded(); }
};

// True only for a direct child; a part nested inside another subview does not count.
bool IsChild(const SMIView& v, const ui::View& child) { return child.superview() == &v; }

TEST(AdvertEditorView, LayoutFollowsTheSizeClasses)
{
    struct Case {
        SizeClass h, v;
        SMIView::Layout stages, state;
    } cases[] = {
        {SizeClass::Compact, SizeClass::Compact, SMIView::Layout::Compact, SMIView::Layout::Compact},
        {SizeClass::Regular, SizeClass::Compact, SMIView::Layout::Wide, SMIView::Layout::Wide},
        {SizeClass::Compact, SizeClass::Regular, SMIView::Layout::Tall, SMIView::Layout::Tall},
        // Unspecified vertical: tall for the stages, wide for the cost block.
        {SizeClass::Regular, SizeClass::Unspecified, SMIView::Layout::Tall, SMIView::Layout::Wide},
    };
    for (const Case& c : cases) {
        ui::TraitCollection t;
        t.horizontal = c.h;
        t.vertical = c.v;
        // The two choices agree in the first three rows and part in the last, so neither function
        // can stand in for the other.
        EXPECT_EQ(SMIView::LayoutFor(t), c.stages);
        EXPECT_EQ(SMIView::StateLayoutFor(t), c.state);
    }
}

TEST(AdvertEditorView, CreatedWithTheInitialStagesOnlyAndTheLastListHidden)
{
    Sized s;
    SMIView& v = *s.view;
    for (ui::View* placed : {(ui::View*)v.topView.get(), (ui::View*)v.adtView.get(), (ui::View*)v.firstTable.get(),
                             (ui::View*)v.typeGoodsLabel.get(), (ui::View*)v.tradeSwitch.get(),
                             (ui::View*)v.continueButton.get()})
        EXPECT_TRUE(IsChild(v, *placed)) << placed->className();
    // These parts already exist, as the dereferences below need, but have no parent until a later
    // layout call adds them.
    for (ui::View* later : {(ui::View*)v.secondTable.get(), (ui::View*)v.lastTable.get(), (ui::View*)v.someLabel.get(),
                            (ui::View*)v.backButton.get(), (ui::View*)v.costLabel.get(),
                            (ui::View*)v.indicatorLastTable.get(), (ui::View*)v.indicatorSecondTable.get()})
        EXPECT_FALSE(later->superview()) << later->className();
    EXPECT_TRUE(v.lastTable->isHidden());
    EXPECT_EQ(v.buySwitch->tag(), 0);
    EXPECT_EQ(v.sellSwitch->tag(), 1);
    EXPECT_EQ(v.tradeSwitch->tag(), 2);
    EXPECT_EQ(v.countAdtLabel->text(), "100");
    // Every list hands out the editor's row.
    for (auto* list : {v.firstTable.get(), v.secondTable.get(), v.lastTable.get()})
        EXPECT_TRUE(std::dynamic_pointer_cast<smieditor::SMICell>(list->dequeueReusableCell("SMICell", {0, 0})));
}

TEST(AdvertEditorView, RunningTheInitialLayoutAgainMovesNothing)
{
    Sized s;
    const ui::Rect panel = s.view->adtView->frame(), send = s.view->sendButton->frame();
    s.view->layoutForSizeClass();
    s.relayout();
    EXPECT_EQ(s.view->adtView->frame(), panel);
    EXPECT_EQ(s.view->sendButton->frame(), send);
    // Two empty frames would also compare equal, so this shows that the panel was really laid out.
    EXPECT_GT(panel.size.width, 0);
}

TEST(AdvertEditorView, GoodsSectionPlacedAgainLandsWhereItWas)
{
    Sized s;
    SMIView& v = *s.view;
    const ui::Rect caption = v.typeGoodsLabel->frame(), list = v.firstTable->frame();
    v.typeGoodsLabel->removeFromSuperview();
    v.firstTable->removeFromSuperview();
    // Compact puts the goods section back by its own call; the other layouts get it back through
    // the view's relayout.
    if (SMIView::LayoutFor(v.traitCollection()) == SMIView::Layout::Compact)
        v.layoutGoodsSection();
    else
        v.relayout();
    s.relayout();
    EXPECT_EQ(v.typeGoodsLabel->frame(), caption);
    EXPECT_EQ(v.firstTable->frame(), list);
}

TEST(AdvertEditorView, ThirdColumnStacksTheListsAndTheCostBlockShowsTheIndicator)
{
    Sized s;
    SMIView& v = *s.view;
    v.layoutSecondTable();
    v.layoutBackButton();
    s.relayout();
    // Both lists occupy one rectangle, so the hidden flag decides which of them shows.
    EXPECT_EQ(v.secondTable->frame(), v.lastTable->frame());
    EXPECT_GT(v.secondTable->frame().size.width, 0);
    EXPECT_TRUE(v.lastTable->isHidden());
    EXPECT_TRUE(v.indicatorLastTable->isHidden());
    EXPECT_DOUBLE_EQ(v.backButton->frame().origin.y, v.someLabel->frame().origin.y);

    v.layoutForState();
    s.relayout();
    EXPECT_FALSE(v.indicatorLastTable->isHidden());
    // The field starts 42 below the caption's bottom edge: a caption ending at y 100 puts it at
    // 142.
    EXPECT_DOUBLE_EQ(v.totalCostTextField->frame().origin.y, v.costLabel->frame().maxY() + 42);
    EXPECT_FALSE(v.indicatorSecondTable->superview());
}

}  // namespace
