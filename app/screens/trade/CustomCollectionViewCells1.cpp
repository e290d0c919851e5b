#include "app/screens/trade/CustomCollectionViewCells1.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Image.h"

using ui::Color;

void CustomCollectionViewCells1::registerIn(ui::CollectionView& grid)
{
    grid.registerCell<CustomCollectionViewCells1>(kReuseIdentifier);
    grid.registerCell<ui::CollectionViewCell>("plain");
}

CustomCollectionViewCells1::CustomCollectionViewCells1()
{
    countLabel = ui::make<ui::Label>();
    countLabel->setName("countLabel");
    countLabel->setFont(ui::Font::named("Montserrat-Bold", 10));
    countLabel->setTextColor(Color::white());
    countLabel->setTextAlignment(ui::TextAlignment::Center);
    countLabel->setAdjustsFontSizeToFitWidth(true);
    countView->addSubview(countLabel);
    downAndUpImageView = ui::make<ui::ImageView>();
    downAndUpImageView->setName("downAndUpImageView");
    downAndUpImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    downAndUpImageView->setHidden(true);
    contentView().addSubview(downAndUpImageView);
    stateImageView = ui::make<ui::ImageView>(ui::Image::named("tradeState"));
    stateImageView->setName("stateImageView");
    stateImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    stateImageView->setHidden(true);
    contentView().addSubview(stateImageView);
    imageCell->setHidden(true);
    countView->setHidden(true);
    setBackgroundColor(Color::rgb(30, 30, 36, 0.9));
    setClipsToBounds(true);
}

std::string CustomCollectionViewCells1::CountText(const ItemForTradekWithParameters& item)
{
    const int64_t* n = item.intCount();
    if (n && item.itemId() != inventory::kCharacterItemId)
        return std::to_string(*n);
    return "1";
}

void CustomCollectionViewCells1::applyCount(const ItemForTradekWithParameters* item)
{
    if (!item) {
        imageCell->setHidden(true);
        countView->setHidden(true);
        return;
    }
    imageCell->setHidden(false);
    countView->setHidden(false);
    countLabel->setHidden(false);
    countLabel->setText(CountText(*item));
    setNeedsLayout();  // the badge's width follows the count
}

void CustomCollectionViewCells1::configure(const ItemForTradekWithParameters* item)
{
    applyCount(item);
    downAndUpImageView->setHidden(true);
    stateImageView->setHidden(true);
}

void CustomCollectionViewCells1::configureForTrade(const ItemForTradekWithParameters* item, int markKind)
{
    applyCount(item);
    if (markKind == kOwnOffer || markKind == kPartnerOffer) {
        downAndUpImageView->setHidden(false);
        stateImageView->setHidden(false);
        downAndUpImageView->setImage(ui::Image::named(markKind == kOwnOffer ? "upArrow" : "downArrow"));
    } else if (markKind == kOwnInventory) {
        downAndUpImageView->setHidden(true);
        stateImageView->setHidden(true);
    }
}

void CustomCollectionViewCells1::showEmpty()
{
    imageCell->setHidden(true);
    countView->setHidden(true);
    downAndUpImageView->setHidden(true);
    stateImageView->setHidden(true);
}

void CustomCollectionViewCells1::prepareForReuse()
{
    CustomCollectionViewCells2::prepareForReuse();
    // A picked slot's border never follows the cell to another slot.
    layer().setBorderColor(Color::clear());
    layer().setBorderWidth(0);
}

void CustomCollectionViewCells1::layoutSubviews()
{
    CustomCollectionViewCells2::layoutSubviews();
    const ui::Rect b = contentView().bounds();
    // The badge grows leftwards with its count up to the cell's width, so a count of
    // thousands reads in full; a count wider still shrinks to fit.
    const ui::Rect badge = countView->frame();
    const double textW = ui::MeasureText(ui::AttributedString(countLabel->text()), countLabel->font(), 0, 1,
                                         ui::LineBreakMode::Clip)
                             .width;
    const double widest = std::max(0.0, b.width()), narrowest = std::min(badge.width(), widest);
    const double badgeW = std::clamp(std::ceil(textW) + 6, narrowest, widest);
    countView->setFrame({b.maxX() - badgeW, badge.y(), badgeW, badge.height()});
    countLabel->setFrame(countView->bounds());
    downAndUpImageView->setFrame({b.x() + 4, b.y() + 4, 12, 12});
    stateImageView->setFrame({b.maxX() - 16, b.y() + 4, 12, 12});
    if (glow)
        glow->setFrame(bounds());
}
