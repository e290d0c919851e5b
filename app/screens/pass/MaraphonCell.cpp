// One level of the marathon strip (see MaraphonCell.h). A phone lays the cell out from its
// compact height, a tablet places the card and the bar lower.

#include "app/screens/pass/MaraphonCell.h"

#include <algorithm>
#include <cmath>

#include "app/screens/donate/DonateLook.h"
#include "app/screens/pass/KestrelPassPrizeRender.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Text.h"

using ui::Color;

namespace {
const Color kBar = Color::rgb(32, 33, 42);   // #20212A
const Color kCard = Color::rgb(86, 96, 126);  // #56607E
// A prize's name that takes no tap: a light slate grey, dimmer than an open name's white
// and still read at its small size on the strip.
const Color kDimmedName = Color::rgb(210, 213, 222);  // #D2D5DE
}  // namespace

MaraphonCell::MaraphonCell()
{
    layer().setCornerRadius(7.5);
    contentView().setClipsToBounds(false);
    setClipsToBounds(false);
    cellViewPremium = ui::make<ui::Button>();
    cellViewPremium->setBackgroundColor(kCard);
    cellViewPremium->layer().setCornerRadius(7.5);
    image = ui::make<ui::ImageView>(ui::Image::named("activeView"));
    image->setContentMode(ui::ContentMode::ScaleAspectFit);
    image->setUserInteractionEnabled(false);
    getButtonPremium = ui::make<ui::Button>();
    getButtonPremium->setTitleColor(Color::white());
    getButtonPremium->setHidden(true);
    lockViewPremium = ui::make<ui::ImageView>(ui::Image::named("lockView"));
    // Its frame is a share of the card's width by a share of its height: the lock keeps its shape.
    lockViewPremium->setContentMode(ui::ContentMode::ScaleAspectFit);
    checkMarkPremium = ui::make<ui::ImageView>(ui::Image::named("activeView"));
    cornerLabel = donate::CentredLabel("", donate::Bold(17), Color::white(), kBar);
    cornerLabel->layer().setCornerRadius(15);
    cornerLabel->setClipsToBounds(true);
    cornerLabel->layer().setZPosition(2);
    nameLabel = ui::make<ui::Button>();
    nameLabel->setTitleColor(Color::white());
    nameLabel->setTitleColor(kDimmedName, ui::kStateDisabled);
    nameLabel->titleLabel().setNumberOfLines(0);
    nameLabel->titleLabel().setTextAlignment(ui::TextAlignment::Center);
    nameLabel->layer().setCornerRadius(7.5);
    progressView = ui::make<ui::View>();
    progressView->setBackgroundColor(kBar);
    progressView->layer().setZPosition(1);
    leftProgressView = ui::make<ui::View>();
    leftProgressView->setBackgroundColor(donate::kGold);
    rightProgressView = ui::make<ui::View>();
    rightProgressView->setBackgroundColor(kBar);
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             cellViewPremium, getButtonPremium, nameLabel, progressView, cornerLabel})
        contentView().addSubview(v);
    cellViewPremium->addSubview(image);
    cellViewPremium->addSubview(lockViewPremium);
    cellViewPremium->addSubview(checkMarkPremium);
    configure(2, {});
}

void MaraphonCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const double w = contentView().bounds().width(), h = contentView().bounds().height();
    const bool tablet = donate::LayoutClass(*this) == 2;
    const ui::Rect card{10, tablet ? 120.0 : 40.5, std::max(0.0, w - 20), (tablet ? 0.2 : 0.2363877822) * h};
    cellViewPremium->setFrame(card);
    const double cw = card.width(), ch = card.height();
    // As high as the card and square, but never wider than the card (a phone's card is
    // narrower than high), its stretch included: a prize never spills onto the next card.
    KestrelPassPrizeRender::placePrize(*image, {(cw - ch) / 2, 0, ch, ch}, cw);
    const double check = (tablet ? 0.156 : 0.2170183486) * cw;
    checkMarkPremium->setFrame({cw - check, 0, check, check});
    const double lockW = (tablet ? 0.1548165138 : 0.2) * cw, lockH = (tablet ? 0.15 : 0.2) * ch;
    lockViewPremium->setFrame({cw - 4.5 - lockW, 3, lockW, lockH});
    const double rowH = 0.07569721116 * h;
    // The prize's name at 8 points on a phone, never below the window's least readable size,
    // its row as high as its two lines need there.
    const ui::Font nameFont = donate::Bold(tablet ? 12 : std::max(8.0, ui::LeastReadableFontSize(*this)));
    nameLabel->titleLabel().setFont(nameFont);
    // The title wraps at the card's width, not at the width it took at another font.
    nameLabel->titleLabel().setPreferredMaxLayoutWidth(cw);
    const double nameH = std::ceil(
        ui::MeasureText(ui::AttributedString(nameLabel->titleLabel().text()), nameFont, cw, 2).height);
    nameLabel->setFrame({(w - cw) / 2, card.maxY() + 8, cw, std::max(rowH, nameH)});
    getButtonPremium->titleLabel().setFont(donate::Bold(tablet ? 17 : 10));
    getButtonPremium->layer().setCornerRadius(tablet ? 10 : 5);
    getButtonPremium->setFrame({card.minX(), card.maxY() + 8, cw, rowH});
    const double barY = h / 2 + (tablet ? 45 : 25), barH = 0.02 * h;
    progressView->setFrame({0, barY - barH / 2, w + 2, barH});
    cornerLabel->setFrame({w / 2 - 17.5, barY - 17.5, 35, 35});
    leftProgressView->setFrame({-1.1 * w, barY - barH / 2, 1.1 * w, barH});
    rightProgressView->setFrame({w, barY - barH / 2, w, barH});
}

void MaraphonCell::configure(uint8_t code, const launcher::KestrelPassLevelItem& item)
{
    nameLabel->setTitle(item.name);
    cornerLabel->setText(std::to_string(item.id));
    const bool locked = code != 0 && code != 1;
    checkMarkPremium->setHidden(locked);
    lockViewPremium->setHidden(!locked);
    progressView->setBackgroundColor(locked ? kBar : donate::kGold);
    cornerLabel->setBackgroundColor(locked ? kBar : donate::kRed);
    nameLabel->setBackgroundColor(Color::clear());
    nameLabel->setEnabled(code == 0);
}

void MaraphonCell::layoutLeftProgressView()
{
    if (leftProgressView->superview() != &contentView())
        contentView().insertSubview(leftProgressView, 0);
    setNeedsLayout();
}

void MaraphonCell::layoutRightProgressView()
{
    if (rightProgressView->superview() != &contentView())
        contentView().insertSubview(rightProgressView, 0);
    setNeedsLayout();
}

void MaraphonCell::showAward()
{
    auto page = delegate.lock();
    if (page && maraphonItem)
        page->showAward(*maraphonItem);
}
