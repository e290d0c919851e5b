#pragma once
// The title strip over the club's chart: "№", "ИМЯ", the game button "ИГРА▽" and "ПОБЕД" in
// white on the club's red. The game button opens and closes the charts' list of games; the
// strip reports its taps and never changes the button itself. Laid out for the window's
// layout class, again when it changes.

#include <memory>

#include "platform/ui/Control.h"
#include "platform/ui/Label.h"

// The charts, as the title strip sees them.
class TitleTableViewDelegate {
public:
    virtual ~TitleTableViewDelegate() = default;
    virtual void gameButtonTapped() = 0;
};

class TitleTableView : public ui::View {
public:
    TitleTableView();
    const char* className() const override { return "TitleTableView"; }
    void layoutSubviews() override;
    void gameButtonTapped();

    std::weak_ptr<TitleTableViewDelegate> delegate;
    std::shared_ptr<ui::Label> posistionLabel;
    std::shared_ptr<ui::Label> nameLabel;
    std::shared_ptr<ui::Button> gameButton;
    std::shared_ptr<ui::Label> countWinsLabel;
    int size = 0;  // 0 compact, 1 wide, 2 regular

private:
    void applyLayoutClass(int layoutClass);
};
