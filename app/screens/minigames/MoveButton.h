#pragma once
// A dance move shown as a rounded, orange-edged button with the move's picture: the four
// move buttons of the dance game, its circle and the cells of its strip.

#include <memory>
#include <optional>

#include "app/screens/minigames/MiniGameKit.h"
#include "platform/ui/Control.h"
#include "platform/ui/Layout.h"

class MoveButton : public ui::Button {
public:
    enum class MoveType { handLeft, handRight, legLeft, legRight };
    static constexpr int kMoveCount = 4;
    // The move's picture name, the case's own name.
    static const char* imageName(MoveType type);

    explicit MoveButton(ui::Rect frame = {});
    const char* className() const override { return "MoveButton"; }

    // Stores the move and shows its picture.
    void setType(MoveType type);
    // The picture at 0.6 of the button in place of 0.8 (the circle).
    void fitImageToCircle();
    // Made on first use.
    minigames::ArtView& image();

    std::optional<MoveType> type;

private:
    void setupView();
    std::shared_ptr<minigames::ArtView> image_;
    ui::ConstraintRef imageWidth_, imageHeight_;
};
