// 1. colours  2. the item cell and its hold-to-use fill  3. locked and small cells
// 4. the ring indicator  5. the active slot  6. previews
#include "app/screens/inventory/InventoryCells.h"

#include <algorithm>
#include <cmath>

#include "app/screens/inventory/ScreenKit.h"
#include "app/shell/GameRender.h"
#include "app/shell/ui/CellFromInterfaceFile.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Image.h"
#include "platform/ui/Path.h"
#include "platform/ui/Text.h"
#include "src/core/DebugLog.h"

using ui::Color;

// ---- 1. colours ----

namespace inventory {
Color Orange() { return Color::rgb(255, 99, 24); }
Color DarkRed() { return Color::rgb(198, 0, 0); }
Color IndicatorRed() { return Color::rgb(226, 49, 12); }
}  // namespace inventory

// ---- 2. the item cell and its hold-to-use fill ----

std::shared_ptr<CustomCollectionViewCellForInventory> CustomCollectionViewCellForInventory::load()
{
    // The cell comes from the interface file, then awakeFromNib() fills the gaps. That second step
    // is not optional: configure() and layoutSubviews() dereference the views and the count
    // gradient without a null check, and the fill code does the same with heightOfCellFill.
    auto cell = CellFromInterfaceFile<CustomCollectionViewCellForInventory>("CustomCollectionViewCellForInventory");
    cell->awakeFromNib();
    return cell;
}

// Only the first view of the list is used, and true means the name is known, not that a view was
// stored. A view of the wrong class casts to null for imageView or countOfItem; makeMissingViews()
// then puts a fresh one in its place.
bool CustomCollectionViewCellForInventory::setOutlet(const std::string& name,
                                                     const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    if (name == "imageView")
        imageView = std::dynamic_pointer_cast<ui::ImageView>(views.front());
    else if (name == "viewForCount")
        viewForCount = views.front();
    else if (name == "viewForGrad")
        viewForGrad = views.front();
    else if (name == "fillOfCell")
        fillOfCell = views.front();
    else if (name == "countOfItem")
        countOfItem = std::dynamic_pointer_cast<ui::Label>(views.front());
    else
        return false;
    return true;
}

// The order of creation is the stacking order: later subviews lie above earlier ones, so the fill
// ends up at the back and the badge in front. The label goes inside viewForCount, so that view
// must exist before the last block runs.
void CustomCollectionViewCellForInventory::makeMissingViews()
{
    auto& content = contentView();
    if (!fillOfCell) {
        fillOfCell = ui::make<ui::View>();
        content.addSubview(fillOfCell);
    }
    if (!viewForGrad) {
        viewForGrad = ui::make<ui::View>();
        content.addSubview(viewForGrad);
    }
    if (!imageView) {
        imageView = ui::make<ui::ImageView>();
        imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
        // Picture and badge start hidden, as an empty slot shows neither; configure() reveals them
        // and prepareForReuse() hides them again.
        imageView->setHidden(true);
        content.addSubview(imageView);
    }
    if (!viewForCount) {
        viewForCount = ui::make<ui::View>();
        viewForCount->setHidden(true);
        content.addSubview(viewForCount);
    }
    if (!countOfItem) {
        countOfItem = ui::make<ui::Label>();
        countOfItem->setFont(ui::Font::named("Montserrat-Bold", 11));
        countOfItem->setTextColor(Color::white());
        countOfItem->setTextAlignment(ui::TextAlignment::Center);
        viewForCount->addSubview(countOfItem);
    }
}

// The run loop keeps a scheduled timer; its block must not outlive the cell.
CustomCollectionViewCellForInventory::~CustomCollectionViewCellForInventory()
{
    if (timer)
        timer->invalidate();
}

void CustomCollectionViewCellForInventory::awakeFromNib()
{
    makeMissingViews();
    // The fill grows up from the bottom edge by its height constraint.
    if (fillOfCell->superview()) {
        // Without this the view's frame would be turned into constraints of its own, which would
        // fight the anchors below. The height starts at 0, so the fill is invisible until a long
        // press makes it grow.
        fillOfCell->setTranslatesAutoresizingMaskIntoConstraints(false);
        ui::View& host = *fillOfCell->superview();
        heightOfCellFill = fillOfCell->heightAnchor().equalToConstant(0);
        ui::LayoutConstraint::activate({fillOfCell->leftAnchor().equalTo(host.leftAnchor()),
                                        fillOfCell->rightAnchor().equalTo(host.rightAnchor()),
                                        fillOfCell->bottomAnchor().equalTo(host.bottomAnchor()), heightOfCellFill});
    }
    layer().setCornerRadius(9);
    setClipsToBounds(true);
    viewForCount->layer().setCornerRadius(2);
    // Only the two left corners of the badge are rounded.
    viewForCount->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMinXMaxY);
    viewForCount->setClipsToBounds(true);
    countOfItem->setAdjustsFontSizeToFitWidth(true);
    countGradient_ = std::make_shared<ui::GradientLayer>();
    countGradient_->setColors({inventory::Orange(), inventory::DarkRed()});
    countGradient_->setStartPoint({0, 0.5});
    countGradient_->setEndPoint({1, 0.5});
    // Index 0 puts the gradient behind the label's layer; added on top it would cover the count.
    viewForCount->layer().insertSublayer(countGradient_, 0);
    fillOfCell->setBackgroundColor(inventory::DarkRed());
    addGestureRecognizer(std::make_shared<ui::LongPressGestureRecognizer>(
        [this](ui::GestureRecognizer& g) { createTimerWithGesture(g); }));
}

// Sizes the badge to the configured count, then gives the picture the space left above it.
// Everything is worked out afresh from count_ and the current bounds, so a pass after a resize or
// a new count owes nothing to the one before.
void CustomCollectionViewCellForInventory::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const ui::Rect b = contentView().bounds();
    viewForGrad->setFrame(b);
    // The badge grows with its count up to the cell's width less a margin; a count wider
    // still (seven digits and more on a small cell) shrinks to fit rather than being cut.
    // Counts read at the size a five-digit stack fits the widest badge at (the cells of a
    // grid alike), the badge as high as that text, in the bottom right corner inside a
    // picked cell's border; the picture stands above it, clear of the count.
    constexpr double kCountFontSize = 11;
    // The size is set back to 11 on each pass because the label's font was overwritten with the
    // fitted size by the previous one.
    const ui::Font full = countOfItem->font().withSize(kCountFontSize);
    const auto measure = [&full](const std::string& text, double size) {
        return ui::MeasureText(ui::AttributedString(text), full.withSize(size), 0, 1, ui::LineBreakMode::Clip);
    };
    // A cell 60 wide gives a badge between 27 and 52 wide; one 100 wide gives 34 to 92. The outer
    // max matters only for tiny cells: at a width of 10, b.width() - 8 is 2, less than the
    // narrowest 4.5, and the limits would cross.
    const double narrowest = std::min(34.0, b.width() * 0.45), widest = std::max(narrowest, b.width() - 8);
    const double least = ui::LeastReadableFontSize(*this);
    const double size = inventory::GridCountFontSize(full, widest, least);
    countOfItem->setFont(full.withSize(size));
    // A count whose digits no badge holds at the least readable size (ten digits in a small
    // cell) reads in its largest unit instead, on a badge as wide as the cell's border lets
    // it, rather than cut to its first digits.
    std::string shown = count_;
    double room = widest;
    // The test uses the least readable size, so a count is shortened only when shrinking the font
    // cannot save it. The 0.01 absorbs rounding in the measured widths.
    if (measure(count_, least).width > widest + 0.01) {
        room = std::max(widest, b.width() - 2 * inventory::kPickedBorderWidth);
        // The first form the room holds; else the narrowest.
        double best = measure(count_, least).width;
        // The check at the top of the loop comes before any replacement, so a full count that fits
        // the wider room stays whole. After that a form is taken only if it is narrower than the
        // best so far. When there are no short forms, the full count stays.
        for (const std::string& form : inventory::ShortCountTexts(count_)) {
            if (best <= room + 0.01)
                break;
            if (const double w = measure(form, least).width; w < best) {
                best = w;
                shown = form;
            }
        }
    }
    if (countOfItem->text() != shown)
        countOfItem->setText(shown);
    const double textW = measure(shown, size).width;
    // The text gets 8 points of padding in all, then the limits apply. In a cell 60 wide, a text
    // 20.3 wide gives 21 + 8 = 29; one 10 wide gives 18 and is raised to 27.
    const double badgeW = std::min(std::max(std::ceil(textW) + 8, narrowest), room);
    // Measured on "0" rather than on the count, so badges at the same font size have the same
    // height whatever they show.
    const double badgeH = std::min(16.0, std::ceil(measure("0", size).height) + 1);
    const double inset = inventory::kPickedBorderWidth;
    const double badgeY = b.maxY() - inset - badgeH;
    viewForCount->setFrame({b.maxX() - inset - badgeW, badgeY, badgeW, badgeH});
    countOfItem->setFrame({0, 0, badgeW, badgeH});
    countGradient_->setFrame({0, 0, badgeW, badgeH});
    const double top = b.y() + inset;
    // The picture ends one point above the badge. The max calls keep the frame from going negative
    // in a cell too small for both.
    imageView->setFrame({b.x() + 4, top, std::max(0.0, b.width() - 8), std::max(0.0, badgeY - 1 - top)});
    if (gradient)
        gradient->setFrame(bounds());
}

// Shows the count and unhides the picture view, but does not set the image; that is left to the
// caller. A null item changes nothing, so a reused cell must go through prepareForReuse() first or
// it would keep showing its former item.
void CustomCollectionViewCellForInventory::configure(const ItemForInventoryWithCount* item)
{
    if (!item)
        return;
    imageView->setHidden(false);
    viewForCount->setHidden(false);
    // The full count is kept apart from the label because layoutSubviews() may put a short form
    // there, and a later pass must start from the whole number.
    count_ = inventory::CountBadgeText(*item);
    countOfItem->setText(count_);
    setNeedsLayout();  // the badge's width follows the count
}

// Returns the cell to the look of an empty slot. The old count stays in count_ and the label,
// which does no harm to the display since the badge is hidden until configure() replaces both.
void CustomCollectionViewCellForInventory::prepareForReuse()
{
    layer().setBorderWidth(0);
    layer().setBorderColor(Color::clear());
    imageView->setImage(nullptr);
    imageView->setHidden(true);
    viewForCount->setHidden(true);
    if (gradient) {
        // The layer above holds its own reference, so dropping only the pointer would leave the
        // background drawn under the next item.
        gradient->removeFromSuperlayer();
        gradient.reset();
    }
}

// Starts the fill when a long press begins and takes it back when the finger lifts. Lifting before
// the fill completes uses nothing; a completed fill has already been handled by fillingOfCell().
void CustomCollectionViewCellForInventory::createTimerWithGesture(ui::GestureRecognizer& gesture)
{
    if (gesture.state() == ui::GestureState::Began) {
        // useAction() carries no slot, so the press first selects this one the way a tap would.
        // The slot number is the cell's tag, which the owner must therefore keep equal to its
        // index in section 0.
        if (auto d = delegate.lock())
            if (auto* grid = d->collectionView())
                d->didSelectItem(*grid, ui::IndexPath{0, tag()});
        // The run loop would keep an earlier timer ticking beside the new one, and the fill would
        // grow at double speed.
        if (timer)
            timer->invalidate();
        timer = ui::Timer::scheduledTimer(0.01, true, [this](ui::Timer&) { fillingOfCell(); });
    } else if (gesture.state() == ui::GestureState::Ended) {
        if (timer)
            timer->invalidate();
        timer.reset();
        heightOfCellFill->setConstant(0);
    }
}

// One tick of the timer raises the fill by a point. In a cell 60 high the height climbs to 80 in
// 80 ticks and the next tick triggers the use, about 0.8 seconds in all. The 20 points beyond the
// top are clipped, so the cell looks full for a moment before it acts.
void CustomCollectionViewCellForInventory::fillingOfCell()
{
    if (heightOfCellFill->constant() < bounds().height() + 20) {
        heightOfCellFill->setConstant(heightOfCellFill->constant() + 1);
        layoutIfNeeded();
        return;
    }
    // Stop first: the use may reload the grid and reuse this cell.
    auto running = std::move(timer);
    // This runs inside the timer's own block. The local pointer keeps the timer alive until the
    // function returns, while the member is already empty and free for a new press.
    if (running)
        running->invalidate();
    heightOfCellFill->setConstant(0);
    if (auto d = delegate.lock())
        d->useAction();
}

// ---- 3. locked and small cells ----

CustomCollectionViewCellVIP::CustomCollectionViewCellVIP()
{
    setBackgroundColor(Color::rgb(25, 25, 30, 0.85));
    layer().setCornerRadius(9);
    setClipsToBounds(true);
}

void CustomCollectionViewCellVIP::draw(ui::Canvas& canvas, const ui::Rect&)
{
    // A padlock in the middle.
    const ui::Rect b = bounds();
    // The lock is drawn in units of s, 28% of the shorter side. From c.y the shackle reaches up
    // 0.77 s and the body down 0.35 s, so lowering the centre by 0.2 s puts the whole shape about
    // in the middle.
    const double s = std::min(b.width(), b.height()) * 0.28;
    const ui::Point c{b.midX(), b.midY() + s * 0.2};
    const Color lock = Color::white(1.0, 0.35);
    ui::BezierPath shackle;
    // Clockwise from pi to 0 runs over the top, giving the upper half of a circle whose centre
    // lies on the top edge of the body.
    shackle.addArc({c.x, c.y - s * 0.45}, s * 0.32, M_PI, 0, true);
    canvas.strokePath(shackle, lock, s * 0.12);
    canvas.fillPath(ui::BezierPath::roundedRect({c.x - s * 0.5, c.y - s * 0.45, s, s * 0.8}, s * 0.12), lock);
}

CustomCollectionViewCells2::CustomCollectionViewCells2()
{
    imageCell = ui::make<ui::ImageView>();
    imageCell->setName("imageCell");
    imageCell->setContentMode(ui::ContentMode::ScaleAspectFit);
    contentView().addSubview(imageCell);
    countView = ui::make<ui::View>();
    countView->setName("countView");
    contentView().addSubview(countView);
    layer().setCornerRadius(7);
    countView->setBackgroundColor(inventory::IndicatorRed());
    countView->layer().setCornerRadius(2);
    countView->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMinXMaxY);
}

void CustomCollectionViewCells2::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const ui::Rect b = contentView().bounds();
    imageCell->setFrame({b.x() + 3, b.y() + 3, b.width() - 6, b.height() - 6});
    // The badge has a fixed size, touches the right edge and ends 4 points above the bottom.
    countView->setFrame({b.maxX() - 26, b.maxY() - 18, 26, 14});
}

// ---- 4. the ring indicator ----

ProgressViewForInventory::ProgressViewForInventory()
{
    progressLayer = std::make_shared<ui::ShapeLayer>();
    progressLayer->setName("progressLayer");
}

// Only a new layout redraws by itself. progress is a plain field, so code that changes it must
// call redraw() to see the effect.
void ProgressViewForInventory::layoutSubviews()
{
    ui::View::layoutSubviews();
    redraw();
}

// One circle serves twice. As the layer's mask it is stroked 3 wide and limits everything drawn to
// a thin ring; as progressLayer it is stroked 10 wide in red up to the current share. The mask
// trims that broad stroke, so the red part has exactly the ring's width.
void ProgressViewForInventory::redraw()
{
    const ui::Rect b = bounds();
    const ui::Rect ring{b.x() + 3, b.y() + 3, std::max(0.0, b.width() - 6), std::max(0.0, b.height() - 6)};
    // The circle starts at the top and runs clockwise (the quarter turn of the ring).
    const double r = std::min(ring.width(), ring.height()) / 2;
    ui::BezierPath path;
    // The path is a full turn starting at the top, so the stroke end can be the share itself: 0.25
    // stops at three o'clock.
    path.addArc({ring.midX(), ring.midY()}, r, -M_PI / 2, 3 * M_PI / 2, true);
    auto mask = std::make_shared<ui::ShapeLayer>();
    mask->setPath(path);
    mask->setLineWidth(3);
    mask->setFillColor(std::nullopt);
    // Only the opacity of a mask counts, so the black is never seen.
    mask->setStrokeColor(Color::black());
    layer().setMask(mask);
    // A ratio that is not finite (a zero maximum) draws as empty.
    const double share = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    progressLayer->setPath(path);
    progressLayer->setStrokeStart(0);
    progressLayer->setStrokeEnd(share);
    progressLayer->setLineWidth(10);
    progressLayer->setFillColor(std::nullopt);
    progressLayer->setStrokeColor(inventory::IndicatorRed());
    progressLayer->setFrame(b);
    // redraw() runs many times on the same layer; it is attached on the first run only.
    if (progressLayer->superlayer() != &layer())
        layer().addSublayer(progressLayer);
}

// ---- 5. the active slot ----

ViewForActiveInventory::ViewForActiveInventory()
{
    itemImage = ui::make<ui::ImageView>();
    itemImage->setName("itemImage");
    itemImage->setContentMode(ui::ContentMode::ScaleAspectFit);
    itemImage->setHidden(true);
    addSubview(itemImage);
}

void ViewForActiveInventory::layoutSubviews()
{
    ui::View::layoutSubviews();
    const ui::Rect b = bounds();
    // The picture keeps 2 points clear on each side, and a slot smaller than that gets an empty
    // frame instead of a negative one.
    itemImage->setFrame({2, 2, std::max(0.0, b.width() - 4), std::max(0.0, b.height() - 4)});
}

// ---- 6. previews ----

namespace inventory {

ui::ImageRef PreviewPlaceholder() { return ui::Image::named("itemPreviewPlaceholder"); }

// Works on a copy of the pixels, so the picture passed in is unchanged. Null, missing, empty or
// inconsistent pictures give the placeholder, as does a failure to build the result.
ui::ImageRef Mirrored(const ui::ImageRef& picture)
{
    if (!picture || picture->isMissing() || picture->pixelWidth() <= 0)
        return PreviewPlaceholder();
    const int w = picture->pixelWidth(), h = picture->pixelHeight();
    std::vector<uint8_t> px = picture->rgba();
    // The swaps below trust w and h, so the buffer must hold exactly four bytes per pixel. The
    // cast comes first so that the product is computed in size_t and not in int.
    if (px.size() != static_cast<size_t>(w) * h * 4)
        return PreviewPlaceholder();
    for (int y = 0; y < h; ++y) {
        uint8_t* row = px.data() + static_cast<size_t>(y) * w * 4;
        // Whole pixels of four bytes are swapped, which keeps the channel order. With a width of
        // 5, columns 0 and 1 change places with 4 and 3, and the middle one stays.
        for (int x = 0; x < w / 2; ++x)
            std::swap_ranges(row + x * 4, row + x * 4 + 4, row + (w - 1 - x) * 4);
    }
    auto out = ui::Image::fromRGBA(w, h, px.data(), px.size(), picture->scale());
    return out ? out : PreviewPlaceholder();
}

// Chooses between two ways of drawing: a plate from its text, or a model from the catalogue. With
// plates false a plate item is drawn as an ordinary model. requestId goes along only with the
// model request; the plate request carries the item id.
void RequestItemPreview(int64_t requestId, const ItemForInventoryWithCount& item, bool plates,
                        std::function<void(ui::ImageRef)> completion)
{
    if (plates && IsPlateItem(item.item.id)) {
        // A plate whose count is not a text has nothing to write on it: no request is made and
        // completion is not called, so the caller must have something on show already.
        auto plate = PlateForItem(item);
        if (!plate)
            return;
        GameRender::shared().requestRenderPair(item.item.id, plate->style, plate->plate, plate->region,
                                               std::move(completion), static_cast<float>(item.item.x),
                                               static_cast<float>(item.item.y), static_cast<float>(item.item.z),
                                               static_cast<float>(item.item.zoom));
        return;
    }
    // PreviewForItem() may replace the catalogue's angles and zoom for certain models, whereas the
    // plate request above passes them on unchanged.
    const PreviewRequest r = PreviewForItem(item);
    GameRender::shared().requestRender(r.kind, requestId, r.model, r.colour1, r.colour2, std::move(completion), r.ax,
                                       r.ay, r.az, r.bx, r.by, r.bz, r.zoom);
}

}  // namespace inventory
