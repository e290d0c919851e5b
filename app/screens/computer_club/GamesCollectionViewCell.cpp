// The club's game card (see GamesCollectionViewCell.h).
//  1. creation and layout  2. drawing the game  3. tap and reuse

#include "app/screens/computer_club/GamesCollectionViewCell.h"

#include <algorithm>
#include <cmath>

#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Text.h"

using ui::Color;

namespace {
const Color kCountColor = Color::rgb(156, 126, 126);
const Color kSelectedFrame = Color::rgb(226, 49, 12);
}  // namespace

// ---- 1. Creation and layout -------------------------------------------------------------------

GamesCollectionViewCell::GamesCollectionViewCell()
{
    backgroundImage = ui::make<ui::ImageView>();
    backgroundImage->setImage(ui::Image::named("gamesBackgroundCellView"));
    // The face stretches to the card; its rounded corners and rim are the view's, so they
    // keep their shape on a card of any size.
    backgroundImage->layer().setCornerRadius(9);
    backgroundImage->layer().setBorderWidth(1);
    backgroundImage->layer().setBorderColor(Color::white(1, 0.18));
    backgroundImage->setClipsToBounds(true);
    gameNameLabel = ui::make<ui::Label>();
    gameNameLabel->setTextColor(Color::white());
    gameNameLabel->setTextAlignment(ui::TextAlignment::Center);
    gameNameLabel->setNumberOfLines(0);
    gameImageView = ui::make<ui::ImageView>();
    gameImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    countPlayerLabel = ui::make<ui::Label>();
    countPlayerLabel->setTextColor(kCountColor);
    countPlayerLabel->setAdjustsFontSizeToFitWidth(true);
    humanImageView = ui::make<ui::ImageView>();
    humanImageView->setImage(ui::Image::named("humainImageView"));
    humanImageView->setContentMode(ui::ContentMode::ScaleAspectFit);  // a square icon in a flat frame
    jounLeaveButton = ui::make<ui::Button>();
    jounLeaveButton->setTitle(ui::Uppercased("участвовать"));
    jounLeaveButton->setBackgroundImage(ui::Image::named("littleRedButtonBackground"));
    jounLeaveButton->setTitleColor(Color::white());
    jounLeaveButton->setTitleColor(Color::white(), ui::kStateSelected);
    jounLeaveButton->setClipsToBounds(false);
    jounLeaveButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { joinLeaveButtonTapped(); });
    backBackgroundView = ui::make<ui::View>();
    backBackgroundView->setBackgroundColor(Color::clear());
    backBackgroundView->layer().setCornerRadius(10);

    layer().setCornerRadius(10);
    setClipsToBounds(false);  // the button hangs below the lower edge
    // Later views lie above earlier ones.
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             backBackgroundView, backgroundImage, gameNameLabel, jounLeaveButton, countPlayerLabel, humanImageView,
             gameImageView})
        addSubview(v);
    applyLayoutClass(UIView::layoutClass(*this));
}

void GamesCollectionViewCell::applyLayoutClass(int layoutClass)
{
    size = layoutClass;
    const bool tablet = size == 2;
    gameNameLabel->setFont(ui::Font::named("Montserrat-Bold", tablet ? 21 : 13));
    countPlayerLabel->setTextAlignment(tablet ? ui::TextAlignment::Right : ui::TextAlignment::Left);
    countPlayerLabel->setFont(ui::Font::named("Montserrat-Regular", tablet ? 15 : 11));
    jounLeaveButton->titleLabel().setFont(ui::Font::named("Montserrat-Bold", tablet ? 15 : 10));
}

void GamesCollectionViewCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    // A window of another class styles the card as one made there.
    if (const int now = UIView::layoutClass(*this); now != size)
        applyLayoutClass(now);
    const double W = bounds().width(), H = bounds().height();
    const bool tablet = size == 2;
    backBackgroundView->setFrame({0, 0, W, H});
    // Inset by 2 over the full-size back view: the selection shows as a 2-point frame.
    backgroundImage->setFrame({2, 2, W - 4, H - 4});
    gameNameLabel->setFrame({0.1 * W, 20, 0.8 * W, 0.2 * H});
    const double buttonWidth = 0.724 * W, buttonHeight = 0.15 * H;
    jounLeaveButton->setFrame({(W - buttonWidth) / 2, H - buttonHeight / 2, buttonWidth, buttonHeight});
    const double countHeight = 0.08 * H;
    const double countTop = jounLeaveButton->frame().minY() - 5 - countHeight;
    const double humanWidth = tablet ? 30 : 20, humanGap = tablet ? 0 : 3, countRight = tablet ? 10 : 5;
    // A count longer than its share grows leftwards, the person icon before it, as far as
    // the card's picture frame; past that it shrinks.
    const double countRoom = std::max(0.0, W - 2 - 2 - humanWidth - humanGap - countRight);
    const double countWidth = std::max(
        (tablet ? 0.25 : 0.33) * W, std::min(countRoom, std::ceil(countPlayerLabel->intrinsicContentSize().width)));
    countPlayerLabel->setFrame({W - countRight - countWidth, countTop, countWidth, countHeight});
    humanImageView->setFrame(
        {countPlayerLabel->frame().minX() - humanGap - humanWidth, countTop, humanWidth, countHeight});
    const double imageTop = gameNameLabel->frame().maxY();
    gameImageView->setFrame({(W - 0.785 * W) / 2, imageTop, 0.785 * W, std::max(0.0, countTop - imageTop)});
}

// ---- 2. Drawing the game ------------------------------------------------------------------------

void GamesCollectionViewCell::configure()
{
    if (!game)
        return;
    setClipsToBounds(false);
    gameNameLabel->setText(game->nameGame);
    gameImageView->setImage(ui::Image::named(game->gameImage));
    gameDescription = game->gameDescription;
    // Until the first lobby counts the count, button and frame keep what they showed.
    if (!game->currentPlayersInGame)
        return;
    countPlayerLabel->setText(std::to_string(*game->currentPlayersInGame) + "/100");
    setNeedsLayout();  // the count's width follows its text
    if (game->isJoined == 1) {
        jounLeaveButton->setBackgroundImage(ui::Image::named("littleGrayButtonBackground"));
        jounLeaveButton->setTitle(ui::Uppercased("покинуть"));
    } else {
        jounLeaveButton->setTitle(ui::Uppercased("участвовать"));
        jounLeaveButton->setBackgroundImage(ui::Image::named("littleRedButtonBackground"));
    }
    jounLeaveButton->setEnabled(game->isBlocked != 1);
    backBackgroundView->setBackgroundColor(game->isSelected == 1 ? kSelectedFrame : Color::clear());
}

// ---- 3. Tap and reuse --------------------------------------------------------------------------

void GamesCollectionViewCell::joinLeaveButtonTapped()
{
    if (!game)
        return;
    const std::shared_ptr<GameCellDelegate> lobby = delegate.lock();
    if (!lobby)
        return;
    lobby->joinLeaveTapped(*game);  // the card's own copy; the lobby redraws the grid
}

void GamesCollectionViewCell::prepareForReuse()
{
    gameNameLabel->setText("");
    countPlayerLabel->setText("");
    gameImageView->setImage(nullptr);
    jounLeaveButton->setSelected(false);
    jounLeaveButton->setEnabled(true);
    backBackgroundView->setBackgroundColor(std::nullopt);
}
