#pragma once
// The two kinds of button of the wires game: a wire picture that fills the button and
// a connector dot half outside the edge that faces the other column. Each carries the
// colour of the wire it was dealt; the screen compares colours to find pairs.

#include <memory>
#include <optional>

#include "app/screens/minigames/MiniGameKit.h"
#include "platform/ui/Control.h"

class LeftWireButton : public ui::Button {
public:
    LeftWireButton();
    const char* className() const override { return "LeftWireButton"; }
    std::shared_ptr<ui::View> roundView;
    std::optional<ui::Color> lineColor;  // the system blue until a wire is dealt
    std::shared_ptr<minigames::ArtView> wireView;
};

class RightWireButton : public ui::Button {
public:
    RightWireButton();
    const char* className() const override { return "RightWireButton"; }
    std::shared_ptr<ui::View> roundView;
    std::shared_ptr<minigames::ArtView> wireView;
    std::optional<ui::Color> lineColor;  // the system red until a wire is dealt
    void willMoveToSuperview(ui::View* superview) override;
};
