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
    // then takes the cell's whole width. One the whole width does not hold at that size (ten
    // digits in a small cell) goes on two lines inside the border, its first half above. The
    // picture stands above the badge, clear of the count.
    const double pad = 1.5;
    const std::string& digits = countLabel->text();
    const auto measure = [](const std::string& text, const ui::Font& f) {
        return ui::MeasureText(ui::AttributedString(text), f, 0, 1, ui::LineBreakMode::Clip);
    };
    const ui::Font full = countLabel->font().withSize(kCountFontSize);
    double inset = inventory::kPickedBorderWidth;
    const double least = ui::LeastReadableFontSize(*this);
    const ui::Font common = full.withSize(inventory::GridCountFontSize(full, b.width() - 2 * inset - 2 * pad, least));
    ui::Font font = common;
    // The widest line of the count at a size: on one line, or broken in two where the
    // longer line is narrowest.
    const auto lineWidth = [&](const ui::Font& f, bool split) {
        if (!split)
            return measure(digits, f).width;
        double widest = measure(digits, f).width;
        for (size_t k = 1; k < digits.size(); ++k)
            widest = std::min(widest, std::max(measure(digits.substr(0, k), f).width, measure(digits.substr(k), f).width));
        return widest;
    };
    const auto fitting = [&](double room, bool split) {
        font = split ? common.withSize(least) : common;
        while (font.size > least && lineWidth(font, split) + 2 * pad > room)
            font = font.withSize(std::max(least, font.size - 0.5));
        return lineWidth(font, split) + 2 * pad <= room;
    };
    bool split = false;
    if (!fitting(std::max(0.0, b.width() - 2 * inset), false)) {
        inset = 0;
        if (!fitting(b.width(), false)) {
            inset = inventory::kPickedBorderWidth;
            split = true;
            fitting(std::max(0.0, b.width() - 2 * inset), true);
        }
    }
    const double room = std::max(0.0, b.width() - 2 * inset);
    countLabel->setFont(font);
    countLabel->setNumberOfLines(split ? 2 : 1);
    countLabel->setLineBreakMode(split ? ui::LineBreakMode::CharWrap : ui::LineBreakMode::TruncateTail);
    const double narrowest = std::min(room, std::min(26.0, b.width() * 0.5));
    const double badgeW = std::clamp(std::ceil(lineWidth(font, split)) + 2 * pad, narrowest, room);
    const double lineH = ui::MeasureText(ui::AttributedString("0"), common, 0, 1, ui::LineBreakMode::Clip).height;
    const double textH =
        ui::MeasureText(ui::AttributedString(digits), font, split ? badgeW : 0, split ? 2 : 1,
                        split ? ui::LineBreakMode::CharWrap : ui::LineBreakMode::Clip)
            .height;
    const double badgeH = std::min(room, std::ceil(std::max(split ? 0.0 : lineH, textH)) + 1);
    const double badgeY = b.maxY() - inset - badgeH;
    countView->setFrame({b.maxX() - inset - badgeW, badgeY, badgeW, badgeH});
    countLabel->setFrame(countView->bounds());
    const double top = b.y() + inset;
    // An offer's arrow and its mark stand one above the other in a column on the left, above
    // the badge with a gap that grows with the cell, and the picture takes the room right of
    // them. Over a two-line badge they stand side by side instead where that leaves them
    // larger and the picture still as wide as it is high.
    double left = b.x() + 3;
    if (!downAndUpImageView->isHidden() || !stateImageView->isHidden()) {
        const double markX = b.x() + inset + 2;
        const double markY = top + 1.5;
        const double between = 1.5;
        const double gap = std::max(3.0, 0.075 * b.height());
        const double pictureH = std::max(0.0, badgeY - 1 - top);
        const double column = std::clamp((badgeY - gap - markY - between) / 2, 0.0, 12.0);
        const double row =
            std::clamp(std::min(badgeY - gap - markY, (b.maxX() - 3 - pictureH - 1 - markX - between) / 2), 0.0, 12.0);
        if (row > column) {
            downAndUpImageView->setFrame({markX, markY, row, row});
            stateImageView->setFrame({markX + row + between, markY, row, row});
            left = markX + 2 * row + between + 1;
        } else {
            downAndUpImageView->setFrame({markX, markY, column, column});
            stateImageView->setFrame({markX, markY + column + between, column, column});
            left = markX + column + 1;
        }
    }
    imageCell->setFrame({left, top, std::max(0.0, b.maxX() - 3 - left), std::max(0.0, badgeY - 1 - top)});
    if (glow)
        glow->setFrame(bounds());
}
