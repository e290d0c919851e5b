#pragma once
// The lobby's card of one club game: its picture and name, the players in its lobby and
// one button, "участвовать" or "покинуть". The card keeps its own copy of the game, draws
// from it and reports a tap on its button to the lobby; it sends nothing and changes no
// game. Made in code only; styled for the window's layout class, again when it changes.

#include <memory>
#include <optional>
#include <string>

#include "app/screens/computer_club/ComputerClubMessages.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// The lobby, as its cards see it.
class GameCellDelegate {
public:
    virtual ~GameCellDelegate() = default;
    virtual void joinLeaveTapped(computerclub::Game game) = 0;
};

class GamesCollectionViewCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "GamesCollectionViewCell";
    GamesCollectionViewCell();
    const char* className() const override { return "GamesCollectionViewCell"; }
    void layoutSubviews() override;
    void prepareForReuse() override;

    void configure();
    void joinLeaveButtonTapped();

    std::weak_ptr<GameCellDelegate> delegate;
    std::shared_ptr<ui::ImageView> backgroundImage;
    std::shared_ptr<ui::Label> gameNameLabel;
    std::shared_ptr<ui::ImageView> gameImageView;
    std::shared_ptr<ui::Label> countPlayerLabel;
    std::shared_ptr<ui::ImageView> humanImageView;
    std::shared_ptr<ui::Button> jounLeaveButton;
    std::shared_ptr<ui::View> backBackgroundView;  // carries the selection colour
    std::string gameDescription;
    int size = 0;  // 0, 1 phone, 2 tablet
    std::optional<computerclub::Game> game;

private:
    void applyLayoutClass(int layoutClass);
};
