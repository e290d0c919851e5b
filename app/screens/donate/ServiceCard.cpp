// The services page's card (see ServiceCard.h).

#include "app/screens/donate/ServiceCard.h"

#include "app/screens/donate/CardCollectionCell.h"
#include "app/screens/donate/DonateLook.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Text.h"

using ui::Color;

namespace {

std::shared_ptr<ui::Label> CardLabel(double size, Color text, std::optional<Color> background = std::nullopt)
{
    return donate::CentredLabel("", donate::Bold(size), text, background);
}

}  // namespace

ServiceCard::ServiceCard()
{
    layer().setCornerRadius(12.5);
    // Clipping stays off because the buy button hangs half its height below the card's bottom
    // edge.
    setClipsToBounds(false);
    overView = ui::make<ui::View>();
    overView->setBackgroundColor(donate::kSlate);
    overView->layer().setCornerRadius(12.5);
    iconView = ui::make<ui::ImageView>();
    iconView->setContentMode(ui::ContentMode::ScaleAspectFit);
    mainLabel = CardLabel(12, Color::white());
    oldPriceLabel = CardLabel(15, donate::kGrey);
    // The old price and the three badges start hidden; configure reveals those the service calls
    // for.
    oldPriceLabel->setHidden(true);
    upperLabel = CardLabel(14, Color::black(), donate::kGold);
    upperLabel->setClipsToBounds(true);
    upperLabel->layer().setCornerRadius(12.5);
    upperLabel->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMaxXMinY);
    redButton = donate::PictureButton("", "littleRedButtonBackground", 12);
    redButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { didServiceCardBuyButtonTapped(); });
    newLabel = CardLabel(13, Color::white(), donate::kRed);
    newLabel->setText("NEW");
    newLabel->setClipsToBounds(true);
    newLabel->layer().setCornerRadius(3);
    newLabel->setHidden(true);
    stockLabel = CardLabel(12, Color::black(), donate::kGold);
    stockLabel->setClipsToBounds(true);
    stockLabel->layer().setCornerRadius(3);
    stockLabel->setHidden(true);
    saleView = ui::make<SaleView>();
    saleView->layer().setCornerRadius(3);
    saleView->setClipsToBounds(true);
    saleView->setHidden(true);
    // The body goes in first so that the strip, the button and the badges, added after it, are
    // drawn over it.
    addSubview(overView);
    overView->addSubview(iconView);
    overView->addSubview(mainLabel);
    overView->addSubview(oldPriceLabel);
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{upperLabel, redButton, newLabel, stockLabel, saleView})
        addSubview(v);
}

void ServiceCard::layoutSubviews()
{
    const double w = bounds().width(), h = bounds().height();
    overView->setFrame({0, 3.5, w, std::max(0.0, h - 3.5)});
    upperLabel->setFrame({0, 0, w, 0.1171875 * h});
    // The body's parts, in the body's coordinates (it starts 3.5 below the card's top).
    const double iw = 0.7349081365 * w, ih = 0.505859375 * h;
    iconView->setFrame({(w - iw) / 2, (h - ih) / 2 - 3.5, iw, ih});
    const double mw = 0.9186228482 * w;
    // Subtracting 3.5 turns a card position into a body position. With h = 400 the strip ends at
    // 46.875, so the name gets y = 53.375 in the body, which is 56.875 on the card: 10 below the
    // strip.
    mainLabel->setFrame({(w - mw) / 2, upperLabel->frame().maxY() + 10 - 3.5, mw, 0.06125 * h});
    const double ow = 0.2738654147 * w, oh = 0.04625 * h;
    oldPriceLabel->setFrame({(w - ow) / 2, h - 30 - oh - 3.5, ow, oh});
    const double bw = 0.6870109546 * w, bh = 0.15 * h;
    // Centred on the card's bottom edge: for h = 400 the button is 60 high and runs from 370 to
    // 430.
    redButton->setFrame({(w - bw) / 2, h - bh / 2, bw, bh});
    // The badges stand inside the card's right edge: NEW in its upper corner, the sale and
    // the discount above the middle.
    const double edge = w - 3;
    newLabel->setFrame({edge - 40, 3.5 + 3, 40, 20});
    stockLabel->setFrame({edge - 50, h / 2 - 20 - 10, 50, 20});
    // The countdown sits 10 above the discount: with h = 400 it covers 120 to 160 and the discount
    // 170 to 190.
    saleView->setFrame({edge - 50, h / 2 - 60 - 20, 50, 40});
}

// Shares the formatting of CardCollectionCell, so a change there also changes this card's
// countdown.
std::string ServiceCard::saleTimeText(std::optional<int64_t> seconds) { return CardCollectionCell::timeLeftText(seconds); }

// The same card is refilled for one service after another, so every optional part is either shown
// with new content or hidden; a branch that did neither would leave the previous service's badge
// standing.
void ServiceCard::configure()
{
    if (!item)
        return;
    // A missing flag and a flag of 0 both hide the marker.
    newLabel->setHidden(!item->isNew || *item->isNew == 0);
    if (!item->upTag) {
        upperLabel->setHidden(true);
    } else {
        upperLabel->setText(donate::UpTagText(*item->upTag));
        upperLabel->setHidden(false);
    }
    mainLabel->setText(item->header ? ui::Uppercased(*item->header) : "");
    // A service without a picture shows none; the rest is filled as for any other.
    iconView->setImage(item->imageId ? ui::Image::named(*item->imageId) : nullptr);
    // No time badge for a sale with no time left (0: over).
    const bool timed = item->timeLeft && *item->timeLeft > 0;
    saleView->setHidden(!timed);
    if (timed)
        saleView->saleTimeLeftLabel->setText(saleTimeText(item->timeLeft));
    // The presence of salePercent, not its size, decides whether the card shows a sale. Without it
    // the base price goes on the button and the method ends here, after hiding both sale labels.
    if (!item->salePercent) {
        oldPriceLabel->setHidden(true);
        stockLabel->setHidden(true);
        redButton->setTitle(donate::PriceText(item->basePrice, "KC"));
        return;
    }
    // The purchase confirmation starts from the same CurrentPrice, so both places have to go on
    // using it for the amounts to agree.
    redButton->setTitle(donate::PriceText(donate::CurrentPrice(*item), "KC"));
    stockLabel->setText("-" + std::to_string(*item->salePercent) + "%");
    stockLabel->setHidden(false);
    // The full price, struck through, while the sale is on.
    oldPriceLabel->setAttributedText(
        donate::CrossedOut(donate::PriceText(item->basePrice, "KC"), donate::Bold(15), donate::kGrey));
    oldPriceLabel->setHidden(false);
}

void ServiceCard::didServiceCardBuyButtonTapped()
{
    // Needs both a service and a living delegate; otherwise the tap is dropped. In the services
    // page the receiver is ServicesView::openService.
    auto d = delegate.lock();
    if (item && d)
        d->openService(*item);
}
