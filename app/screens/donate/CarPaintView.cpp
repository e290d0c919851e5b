// The car page of the store (see CarPaintView.h).
//  1. creation and layout  2. filling  3. the colour list  4. buttons

#include "app/screens/donate/CarPaintView.h"

#include <algorithm>
#include <string>

#include "app/screens/donate/DonateLook.h"
#include "app/shell/GameRender.h"
#include "app/shell/GUIHelper.h"
#include "app/shell/ui/ListCells.h"
#include "platform/ui/Layer.h"
#include "src/core/DebugLog.h"

using launcher::Donate_Items;
using ui::Color;

namespace {

// Price text for the buttons and the crossed-out label: the number goes to decimal text first,
// then gets its thousands separators. The surcharge on a swatch does not pass through here, so it
// is shown ungrouped.
std::string Grouped(int64_t amount) { return String::groupedThousands(std::to_string(amount)); }

// A sum beyond 64 bits keeps the first amount.
int64_t Sum(int64_t a, int64_t b)
{
    int64_t out = 0;
    // The builtin returns true on overflow and leaves a wrapped number in out, so that result must
    // not be shown. 10000 and 105 give 10105; the largest int64_t plus 5 gives back the first
    // argument.
    return __builtin_add_overflow(a, b, &out) ? a : out;
}

}  // namespace

// ---- 1. Creation and layout -------------------------------------------------------------------

CarPaintView::CarPaintView()
{
    specsView = ui::make<SpecsView>();
    carNameLabel = ui::make<ui::Label>();
    carNameLabel->setTextColor(Color::white());
    carNameLabel->setTextAlignment(ui::TextAlignment::Center);
    carNameLabel->setFont(donate::Bold(17));
    carNameLabel->setAdjustsFontSizeToFitWidth(true);  // a long name on a narrow screen
    carNameLabel->setMinimumScaleFactor(0.5);
    ui::FlowLayout flow;
    flow.scrollDirection = ui::ScrollDirection::Vertical;
    colorCollectionView = ui::make<ui::CollectionView>(flow);
    colorCollectionView->setBackgroundColor(Color::clear());
    colorCollectionView->showsVerticalScrollIndicator = false;
    colorCollectionView->setBounces(false);
    colorCollectionView->allowsSelection = true;
    colorCollectionView->registerCell<ColorCell>(kColorCell);
    carView = ui::make<ui::ImageView>();
    // The render is square and the view is not: stretched, the car reads squashed.
    carView->setContentMode(ui::ContentMode::ScaleAspectFit);
    carColorLabel = ui::make<ui::Label>();
    carColorLabel->setText("ЦВЕТ");
    carColorLabel->setTextColor(Color::white());
    carColorLabel->setTextAlignment(ui::TextAlignment::Left);
    carColorLabel->setFont(donate::Bold(14));
    oldPriceLabel = ui::make<ui::Label>();
    oldPriceLabel->setTextAlignment(ui::TextAlignment::Center);
    oldPriceLabel->setTextColor(donate::kGrey);
    oldPriceLabel->setFont(donate::Bold(17));
    oldPriceLabel->setAdjustsFontSizeToFitWidth(true);
    oldPriceLabel->setHidden(true);
    carRedButton = ui::make<RedDonateButton>();
    carRedButton->layer().setCornerRadius(7);
    carRedButton->priceLabel->setFont(donate::Bold(17));
    // The action holds a plain this. A shared pointer to the page would make the button own the
    // page that owns it, and shared_from_this() cannot be used inside a constructor anyway.
    carRedButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { didCarPaintViewBuyButtonTapped(); });
    backButton = ui::make<ui::Button>();
    backButton->setImage(ui::Image::named("backButtonView"));
    backButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { carPaintViewBackButtonTapped(); });
    // Last, because it hands every view created above to addSubview.
    setupViews();
}

void CarPaintView::setupViews()
{
    colorCollectionView->setDataSource(this);
    colorCollectionView->setCollectionDelegate(this);
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             carView, specsView, carNameLabel, colorCollectionView, carColorLabel, oldPriceLabel, carRedButton,
             backButton})
        addSubview(v);
}

// Everything on the right hangs on the specs panel, so its frame is set first and read back. On an
// 800 x 400 page the panel is about 165 wide with its left edge at 595, the buy button starts at y
// 340 and the old price at y 282. Below a width of about 680 the 140 minimum takes over.
void CarPaintView::layoutSubviews()
{
    const double w = bounds().width(), h = bounds().height();
    backButton->setFrame({38, 14, 0.04895833333 * w, 0.09791666667 * h});
    // On a narrow screen the panel keeps room for its captions beside their values.
    const double panelW = std::max(0.2057291667 * w, 140.0);
    specsView->setFrame({w - 40 - panelW, 23, panelW, 0.559375 * h});
    const ui::Rect panel = specsView->frame();
    const double buttonH = 0.12 * h;
    carRedButton->setFrame({panel.maxX() - panelW, h - 12 - buttonH, panelW, buttonH});
    oldPriceLabel->setFrame({carRedButton->frame().minX(), carRedButton->frame().minY() - 10 - buttonH, panelW, buttonH});
    const double nameW = 0.334375 * w;
    carNameLabel->setFrame({(w - nameW) / 2, panel.minY(), nameW, 0.06145833333 * h});
    // The preview fills the height left of the panel.
    const double carW = 0.6 * w;
    // At a width of 800 this spans from about x 95 to 575 over the full height, so it overlaps
    // both the name label and the right part of the colour list.
    carView->setFrame({panel.minX() - 20 - carW, 0, carW, h});
    const double listTop = panel.midY() - 20;
    // The list ends level with the bottom of the buy button. On a very low page its top would pass
    // that point, and the clamp keeps the height from going negative.
    colorCollectionView->setFrame({41.5, listTop, 100, std::max(0.0, carRedButton->frame().maxY() - listTop)});
    carColorLabel->setFrame({41.5, listTop - 3 - 20, 100, 20});
    // Cell sizes are fractions of the list's bounds (see sizeForItem), so they have to be asked
    // for again once the frame changes.
    colorCollectionView->invalidateLayout();
}

// ---- 2. Filling ------------------------------------------------------------------------------------

void CarPaintView::requestPreview(int64_t colour1, int64_t colour2)
{
    // The image arrives through a callback that may outlive the page, so it holds the page weakly.
    // The page must already be owned by a shared_ptr, and item must be set: both callers check it
    // before coming here.
    std::weak_ptr<CarPaintView> self = std::static_pointer_cast<CarPaintView>(shared_from_this());
    GameRender::shared().requestRender(
        7, item->internalId, item->gameId, colour1, colour2,
        [self](std::shared_ptr<ui::Image> image) {
            auto page = self.lock();
            // When no image comes back, the previous picture stays.
            if (!page || !image)
                return;
            page->carView->setImage(std::move(image));
            page->carView->layer().setTransform(ui::Transform3D::scale(0.6, 0.6, 0.6));
        },
        20, 180, 45, 0, 0, 0, 0.78f);
}

// Fills the page from item, which must be set beforehand. It stops at the first missing piece:
// without colours the specs, name and price stay as they were, and without a name or subtitle the
// price does.
void CarPaintView::configure()
{
    if (!item)
        return;
    specsView->item = item;
    if (!item->colors)
        return;
    // The preview needs the car's two colours; a shorter list draws none (one log line).
    if (item->colors->size() < 2)
        DebugLog("[Donate] vehicle %lld has fewer than two colours: no preview\n", (long long)item->internalId);
    else
        requestPreview((*item->colors)[0], (*item->colors)[1]);
    specsView->configure();
    // The iOS text wins where there is one; header and subheader are chosen independently.
    const std::optional<std::string>& name = item->header_ios ? item->header_ios : item->header;
    const std::optional<std::string>& subtitle = item->subheader_ios ? item->subheader_ios : item->subheader;
    if (!name || !subtitle)
        return;
    carNameLabel->setText(*name + " " + *subtitle);
    const std::string currency = item->rubles ? "₽" : "KC";
    if (!item->salePercent) {
        carRedButton->priceLabel->setText(Grouped(item->basePrice) + " " + currency);
        // Hidden again explicitly, since an earlier item with a sale may have left it showing.
        oldPriceLabel->setHidden(true);
        return;
    }
    carRedButton->priceLabel->setText(Grouped(donate::CurrentPrice(*item)) + " " + currency);
    oldPriceLabel->setAttributedText(
        donate::CrossedOut(Grouped(item->basePrice) + " " + currency, donate::Bold(17), donate::kGrey));
    oldPriceLabel->setTextColor(donate::kGrey);
    oldPriceLabel->setHidden(false);
}

// ---- 3. The colour list ------------------------------------------------------------------------------

int CarPaintView::numberOfItems(ui::CollectionView&, int)
{
    // At most 1000 swatches are listed, so 1200 colours give 1000 rows; no array gives an empty
    // list.
    return colorsArray ? static_cast<int>(std::min<std::size_t>(colorsArray->size(), 1000)) : 0;
}

std::shared_ptr<ui::CollectionViewCell> CarPaintView::cellForItem(ui::CollectionView& cv, ui::IndexPath indexPath)
{
    auto cell = cv.dequeueReusableCell(kColorCell, indexPath);
    auto* swatch = dynamic_cast<ColorCell*>(cell.get());
    // A row outside the array still returns its cell, only without setting a colour.
    if (swatch && colorsArray && indexPath.item() < static_cast<int>(colorsArray->size()))
        swatch->colorView->setBackgroundColor(UIColor::withHexString((*colorsArray)[indexPath.item()].color));
    return cell;
}

std::optional<ui::Size> CarPaintView::sizeForItem(ui::CollectionView& cv, ui::IndexPath)
{
    return ui::Size{0.9 * cv.bounds().width(), 0.22 * cv.bounds().height()};
}

// Records the choice for the purchase, then redraws the preview and the price. If the list has no
// cell for the row, nothing changes, the stored choice included.
void CarPaintView::didSelectItem(ui::CollectionView& cv, ui::IndexPath indexPath)
{
    auto* cell = dynamic_cast<ColorCell*>(cv.cellForItem(indexPath));
    if (!cell)
        return;
    cell->priceColorLabel->setHidden(false);
    cell->colorView->layer().setBorderColor(Color::white());
    if (!item)
        return;
    const int64_t row = indexPath.item();
    if (row != 0) {
        // One percent of the full price, even during a sale, in whole units rounded down, plus 5:
        // a base of 12345 gives 123 + 5 = 128. Row 0 costs nothing extra.
        colorPrice = item->basePrice / 100 + 5;
        colorId = row;
        cell->priceColorLabel->setBackgroundColor(donate::kRed);
    } else {
        cell->priceColorLabel->setBackgroundColor(donate::kSlate);
        colorPrice = 0;
        colorId = 0;
    }
    // The game paints the car in the swatch's colour by the colour's own number; the row
    // stays the colour the purchase names.
    const int64_t paint = colorsArray && row < static_cast<int64_t>(colorsArray->size())
                              ? (*colorsArray)[static_cast<std::size_t>(row)].gameColor
                              : row;
    requestPreview(paint, paint);
    // Set after the branch above because it shows the new colorPrice; row 0 reads " + 0 KC".
    cell->priceColorLabel->setText(" + " + std::to_string(colorPrice) + " KC");
    // After a choice the surcharge is in KC, so the price is too.
    if (!item->salePercent) {
        carRedButton->priceLabel->setText(Grouped(Sum(item->basePrice, colorPrice)) + " KC");
        return;
    }
    // The surcharge goes on both sums. With a base of 10000 and a current price of 8000 it is 105,
    // so the button shows 8105 and the crossed-out label 10105.
    carRedButton->priceLabel->setText(Grouped(Sum(donate::CurrentPrice(*item), colorPrice)) + " KC");
    oldPriceLabel->setAttributedText(
        donate::CrossedOut(Grouped(Sum(item->basePrice, colorPrice)) + " KC", donate::Bold(17), donate::kGrey));
}

// Undoes only the look of the swatch. colorPrice and colorId keep their values until the next
// selection overwrites them.
void CarPaintView::didDeselectItem(ui::CollectionView& cv, ui::IndexPath indexPath)
{
    auto* cell = dynamic_cast<ColorCell*>(cv.cellForItem(indexPath));
    if (!cell)
        return;
    cell->colorView->layer().setBorderColor(donate::kSlate);
    cell->priceColorLabel->setHidden(true);
}

// ---- 4. Buttons -----------------------------------------------------------------------------------------

void CarPaintView::carPaintViewBackButtonTapped()
{
    // The delegate is held weakly; once it is gone the tap does nothing.
    if (auto d = delegate.lock())
        d->closeCarPaint(type);
}

// Passes on the surcharge and row stored by the last selection. The surcharge travels apart from
// the item's price and is not added to it here.
void CarPaintView::didCarPaintViewBuyButtonTapped()
{
    auto d = delegate.lock();
    if (item && d)
        d->showCarConfirmation(*item, colorPrice, colorId);
}
