#include "app/screens/trade/CustomCollectionViewCells1.h"

#include <algorithm>
#include <cmath>

#include "app/screens/inventory/ScreenKit.h"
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
    countLabel->setFont(ui::Font::named("Montserrat-Bold", kCountFontSize));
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
    setNeedsLayout();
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
    setNeedsLayout();  // the marks take a column beside the picture
}

void CustomCollectionViewCells1::showEmpty()
{
    imageCell->setHidden(true);
    countView->setHidden(true);
    downAndUpImageView->setHidden(true);
    stateImageView->setHidden(true);
    setNeedsLayout();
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
    // The badge stays inside a picked cell's border, in the bottom right corner, as high as
    // its text. Counts read at the size a five-digit stack fits the badge at (10 points, less
    // in small cells), so the grid's cells show theirs alike; a longer count shrinks further,
    // down to the least readable size, and one too long for the room inside the border even
    // then (ten digits in a small cell) takes the cell's whole width. The picture stands above
    // the badge, clear of the count.
    const double pad = 1.5;
    const ui::AttributedString count(countLabel->text());
    const auto measure = [&count](const ui::Font& f) { return ui::MeasureText(count, f, 0, 1, ui::LineBreakMode::Clip); };
    const ui::Font full = countLabel->font().withSize(kCountFontSize);
    double inset = inventory::kPickedBorderWidth;
    const double least = ui::LeastReadableFontSize(*this);
    const ui::Font common = full.withSize(inventory::GridCountFontSize(full, b.width() - 2 * inset - 2 * pad, least));
    ui::Font font = common;
    const auto fitting = [&](double room) {
        while (font.size > least && measure(font).width + 2 * pad > room)
            font = font.withSize(std::max(least, font.size - 0.5));
        return measure(font).width + 2 * pad <= room;
    };
    if (!fitting(std::max(0.0, b.width() - 2 * inset))) {
        inset = 0;
        fitting(b.width());
    }
    const double room = std::max(0.0, b.width() - 2 * inset);
    countLabel->setFont(font);
    const ui::Size text = measure(font);
    const double narrowest = std::min(room, std::min(26.0, b.width() * 0.5));
    const double badgeW = std::clamp(std::ceil(text.width) + 2 * pad, narrowest, room);
    const double lineH = ui::MeasureText(ui::AttributedString("0"), common, 0, 1, ui::LineBreakMode::Clip).height;
    const double badgeH = std::min(room, std::ceil(std::max(lineH, text.height)) + 1);
    const double badgeY = b.maxY() - inset - badgeH;
    countView->setFrame({b.maxX() - inset - badgeW, badgeY, badgeW, badgeH});
    countLabel->setFrame(countView->bounds());
    const double top = b.y() + inset;
    // An offer's arrow and its mark stand one above the other in a column on the left, above
    // the badge, and the picture takes the room right of them.
    double left = b.x() + 3;
    if (!downAndUpImageView->isHidden() || !stateImageView->isHidden()) {
        const double markX = b.x() + inset + 2;
        const double markY = top + 2;
        const double mark = std::clamp(std::floor((badgeY - markY - 2) / 2), 0.0, 12.0);
        downAndUpImageView->setFrame({markX, markY, mark, mark});
        stateImageView->setFrame({markX, markY + mark + 2, mark, mark});
        left = markX + mark + 1;
    }
    imageCell->setFrame({left, top, std::max(0.0, b.maxX() - 3 - left), std::max(0.0, badgeY - 1 - top)});
    if (glow)
        glow->setFrame(bounds());
}
