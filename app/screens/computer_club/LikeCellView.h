#pragma once
// The player's own line over the foot of the club's chart: place, nickname, the chosen
// game's picture and wins, drawn like one chart row. The charts write its texts and
// picture; it has no behaviour of its own. Styled for the window's layout class, again when
// it changes.

#include <memory>

#include "app/screens/shared/NickList.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class LikeCellView : public ui::View {
public:
    LikeCellView();
    const char* className() const override { return "LikeCellView"; }
    void layoutSubviews() override;

    std::shared_ptr<ui::View> backView;
    std::shared_ptr<ui::Label> posistionLabel;
    std::shared_ptr<ui::ImageView> placeView;  // stays empty; only places the number
    std::shared_ptr<ui::Label> nameLabel;
    std::shared_ptr<ui::ImageView> gameView;
    std::shared_ptr<ui::Label> countWinsLabel;
    screens::NickRow nick;  // nameLabel's, on its own
    int size = 0;           // 0 compact, 1 wide, 2 regular
};
