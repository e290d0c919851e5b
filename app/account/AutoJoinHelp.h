#pragma once
// The auto-login help pop-up: a title, a divider, the explanation and an OK button across
// its lower edge. Any tap on it, the whole OK button's included, closes it and takes away
// its host's blur. The host makes it once, positions
// it and shows it over a dark blur; the pop-up sends nothing to the game. UI thread only.

#include <memory>

#include "platform/ui/Control.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class AutoJoinHelp;

// The host of the pop-up: what the pop-up needs of it to close.
class AutoJoinDelegate {
public:
    virtual ~AutoJoinDelegate() = default;
    // The pop-up the host shows (its helpAutoJoin).
    virtual AutoJoinHelp* autoJoinHelpShown() = 0;
    // The host's root view, which holds the blur.
    virtual ui::View* autoJoinHostView() = 0;
};

class AutoJoinHelp : public ui::Button {
public:
    static constexpr const char* kTitle = "Автовход";
    static constexpr const char* kExplanation =
        "При активации переключателя автовхода,система запомнит ваши данные и авторизует вас автоматически, при "
        "следующей авторизации без ввода данных. Активация автовхода работает в течении 15 минут после последнего "
        "отключения от сервера. По истечению времени после отключения игрока с сервера, автовход автоматически "
        "отключается";

    // Builds and lays out the elements; the host gives the pop-up its place and size.
    AutoJoinHelp();
    struct FromArchive {};
    // The elements only, neither added nor laid out (never used to show the pop-up).
    explicit AutoJoinHelp(FromArchive);
    const char* className() const override { return "AutoJoinHelp"; }
    // The OK button straddles the lower edge: its half below the bounds is the pop-up's too.
    bool pointInside(ui::Point p) const override;

    // Removes the host's pop-up and every blur directly on the host's root view; nothing
    // once the host is gone.
    void closeHelpView();

    std::weak_ptr<AutoJoinDelegate> delegate;
    std::shared_ptr<ui::Button> mainView;
    std::shared_ptr<ui::Label> mainLabel;
    std::shared_ptr<ui::ImageView> lineView;
    std::shared_ptr<ui::Label> descriptionLabel;
    std::shared_ptr<ui::Button> okButton;

private:
    void makeElements();
    void layOut();
};
