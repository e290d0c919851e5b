#pragma once
// The whole view of the dance game, built in code with no game logic: a title plate with
// the instruction, the four move buttons, the miss and bank boxes, the close button, the
// strip of moves between two orange lines, the circle and the time left. Each element is
// made on first access; setupLayout arranges them over the frame the owner gave the view.

#include <memory>

#include "app/screens/minigames/MoveButton.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class DanceView : public ui::View {
public:
    explicit DanceView(ui::Rect frame = {});
    const char* className() const override { return "DanceView"; }

    // Several constants come from the frame at the time of the call.
    void setupLayout();

    ui::View& topTittle();
    ui::Label& topLabel();
    minigames::ArtView& topImage();
    MoveButton& handLeft();
    MoveButton& legLeft();
    MoveButton& handRight();
    MoveButton& legRight();
    ui::View& errorView();
    ui::Button& errorTopLabel();
    ui::Label& errorBotLabel();
    ui::View& bankView();
    ui::Button& bankTopLabel();
    ui::Label& bankBotLabel();
    ui::Label& bottomLabel();
    ui::Button& closeButton();
    ui::CollectionView& danceCollection();
    ui::Button& topLineCollection();
    ui::Button& bottomLineCollection();
    MoveButton& circle();

private:
    std::shared_ptr<ui::View> topTittle_;
    std::shared_ptr<ui::Label> topLabel_;
    std::shared_ptr<minigames::ArtView> topImage_;
    std::shared_ptr<MoveButton> handLeft_, legLeft_, handRight_, legRight_;
    std::shared_ptr<ui::View> errorView_;
    std::shared_ptr<ui::Button> errorTopLabel_;
    std::shared_ptr<ui::Label> errorBotLabel_;
    std::shared_ptr<ui::View> bankView_;
    std::shared_ptr<ui::Button> bankTopLabel_;
    std::shared_ptr<ui::Label> bankBotLabel_;
    std::shared_ptr<ui::Label> bottomLabel_;
    std::shared_ptr<ui::Button> closeButton_;
    std::shared_ptr<ui::CollectionView> danceCollection_;
    std::shared_ptr<ui::Button> topLineCollection_, bottomLineCollection_;
    std::shared_ptr<MoveButton> circle_;
};
