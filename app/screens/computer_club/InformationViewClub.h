#pragma once
// The lobby's help pop-up: the chosen game's name and description on a picture card, with
// a close button that asks the lobby to take it away (the pop-up never removes itself).
// Created once with the lobby and reused; the layout class is fixed at creation.

#include <memory>

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// The lobby, as its help pop-up sees it.
class InformationViewDelegate {
public:
    virtual ~InformationViewDelegate() = default;
    virtual void closeInformationView() = 0;
};

class InformationViewClub : public ui::View {
public:
    InformationViewClub();
    const char* className() const override { return "InformationViewClub"; }
    void layoutSubviews() override;
    void closeHelpView();

    std::weak_ptr<InformationViewDelegate> delegate;
    std::shared_ptr<ui::Button> closePopButton;
    std::shared_ptr<ui::ImageView> backgroundViewPop;
    std::shared_ptr<ui::Label> helpLabel;  // the game's name
    std::shared_ptr<ui::Label> textLabel;  // the game's description
    int size = 0;  // 0 compact, 1 wide, 2 regular
};
