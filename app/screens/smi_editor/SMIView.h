#pragma once
// The advert editor's one full-screen view: the top strip (queue badge, advert text, the
// starting/edited toggle), the panel of four columns (advert type, goods list, the third
// column with its two stacked lists, the cost entry) and the bottom row (manual edit,
// send, cancel). It builds and places its controls and nothing more: the editor screen
// fills them, attaches its actions and runs the stages as the player's choices need.

#include <memory>
#include <vector>

#include "app/shell/ui/CustomScrollIndicator.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

namespace smieditor {

struct CaptionColumns;

// The manual edit field. The kit's field has no edit menu, so nothing can be pasted
// into it; typing is all it takes.
class NoPasteTextField : public ui::TextField {
public:
    const char* className() const override { return "NoPasteTextField"; }
};

class SMIView : public ui::View {
public:
    // Compact: phones held low; wide: the usual landscape; tall: tablets.
    enum class Layout { Compact, Wide, Tall };
    // The layout of the initial stages and of the goods section.
    static Layout LayoutFor(const ui::TraitCollection& traits);
    // The cost block's own test (an unspecified vertical class counts as wide).
    static Layout StateLayoutFor(const ui::TraitCollection& traits);

    SMIView();
    const char* className() const override { return "SMIView"; }
    // A queue count one line of the badge cannot hold at the least readable size takes two.
    void layoutSubviews() override;

    // Stages: each adds the subviews it places and activates their constraints; a stage
    // may run again once the screen has removed those subviews.
    void layoutForSizeClass();
    void layoutGoodsSection();  // compact
    void relayout();            // wide
    void relayoutB();           // tall
    void layoutSecondTable();
    void layoutForState();
    void layoutBackButton();

    std::shared_ptr<ui::View> topView;
    const std::shared_ptr<CustomScrollIndicator> indicatorLastTable, indicatorSecondTable;
    std::shared_ptr<ui::Label> countAdtLabel, adtLabel, primaryLabel, primaryTextLabel;
    std::shared_ptr<ui::ImageView> lineBreakTopView;
    std::shared_ptr<ui::Button> editedAdtButton;
    std::shared_ptr<NoPasteTextField> handEditAdtTextField;
    std::shared_ptr<ui::Button> sendButton, cancelButton, continueButton;
    std::shared_ptr<ui::View> adtView;
    std::shared_ptr<ui::Label> typeAdtLabel, typeGoodsLabel, someLabel, costLabel;
    std::shared_ptr<ui::ImageView> firstLineView, secondLineView, thirdLineView;
    std::shared_ptr<ui::TextField> totalCostTextField;
    std::shared_ptr<ui::Label> rublesLabel, buyLabel, sellLabel, tradeLabel;
    std::shared_ptr<ui::Switch> buySwitch, sellSwitch, tradeSwitch;
    std::shared_ptr<ui::TableView> firstTable, secondTable, lastTable;
    std::shared_ptr<ui::Button> backButton;

private:
    // The kinds' captions and the three lists' rows, drawn at one size.
    std::shared_ptr<CaptionColumns> captionColumns_;
    Layout layout() const { return LayoutFor(traitCollection()); }
    // Compact: the kinds' captions' least width and the first switch's place after them,
    // following the window's least readable size (layoutSubviews).
    std::vector<ui::ConstraintRef> kindRoom_;
    ui::ConstraintRef kindSwitch_;
    std::vector<ui::ConstraintRef> sizeClassConstraints_;  // the last layoutForSizeClass's
    // The goods section: spanning the second column (compact) or offset from the first divider.
    void placeGoodsSection(bool spanColumn);
};

}  // namespace smieditor
