// 1. records  2. panels and cells  3. creation and layout  4. the grid  5. moves and close
#include "app/screens/robbery/RobberyBagViewController.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/screens/inventory/RecordDecode.h"
#include "app/screens/minigames/MiniGameKit.h"
#include "app/shell/GamePost.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Layer.h"
#include "platform/ui/RunLoop.h"
#include "src/core/DebugLog.h"

using ui::Color;
using GUIID = GUIManager::GUIID;

namespace {
// The number is not grouped: 45833 becomes "45833 ₽".
std::string RobberyAmountText(int64_t v) { return std::to_string(v) + " ₽"; }
}  // namespace

// ---- 1. records ----

std::optional<RobberyBagViewController::RobberyDialogJSON> RobberyBagViewController::RobberyDialogJSON::decode(
    const std::string& json)
{
    // Only "m" is read. The constructor copes with an empty result by leaving the stash at 0.
    return inventory::DecodeRecord<RobberyDialogJSON>(json, "[Robbery]", "RobberyDialogJSON",
                                                      [](const codable::Object& o, RobberyDialogJSON& r) {
                                                          o.get("m", r.m);
                                                      });
}

std::string RobberyBagViewController::OutcomingJSON::encode() const
{
    // The ordered variant keeps insertion order, so "t" is written before "s"; the plain json type
    // would sort the keys and put "s" first. A full bag gives {"t":0,"s":50000}.
    nlohmann::ordered_json j;
    j["t"] = t;
    j["s"] = s;
    return j.dump();
}

// ---- 2. panels and cells ----

RobberyBigLabel::RobberyBigLabel()
{
    setBackgroundColor(Color::rgb(0, 0, 0, 0.51));
    layer().setCornerRadius(12.5);
    setClipsToBounds(true);
    gradientView = ui::make<ui::ImageView>();
    gradientView->setContentMode(ui::ContentMode::ScaleToFill);
    addSubview(gradientView);
    // The loop goes over pointers to the two members, so assigning through l creates the labels in
    // place.
    for (auto* l : {&upperLabel, &downLabel}) {
        *l = ui::make<ui::Label>();
        (*l)->setTextColor(Color::white());
        (*l)->setTextAlignment(ui::TextAlignment::Center);
        (*l)->setAdjustsFontSizeToFitWidth(true);
        addSubview(*l);
    }
    // The controller later replaces the caption font with its own; the amount font stays as set
    // here.
    upperLabel->setFont(ui::Font::named("Montserrat-Bold", 30));
    downLabel->setFont(ui::Font::named("Montserrat-Bold", 45));
}

void RobberyBigLabel::layoutSubviews()
{
    const ui::Rect b = bounds();
    const double W = b.width(), H = b.height();
    // The caption has the same height as the gradient strip, so it sits centred on it.
    gradientView->setFrame({0, 0, W, 0.3163 * H});
    upperLabel->setFrame({(W - 0.3363 * W) / 2, 0, 0.3363 * W, 0.3163 * H});
    const double dw = 0.6421 * W, dh = 0.3551 * H;
    // In a tall layout the amount is centred 20 points below the middle: with H = 200, dh is 71.02
    // and y is 84.49. In compact height it is measured from the bottom edge instead: with H = 100
    // and the 15 point gap, y is 100 - 15 - 35.51 = 49.49.
    double y = H / 2 + 20 - dh / 2;
    if (compactHeight)
        y = H - (regularWidth ? 21.5 : 15) - dh;
    downLabel->setFrame({(W - dw) / 2, y, dw, dh});
}

RobberyCustomCollectionCell::RobberyCustomCollectionCell()
{
    layer().setCornerRadius(12.5);
    setClipsToBounds(true);
    gradientView = ui::make<ui::ImageView>(ui::Image::named("gradientCell"));
    gradientView->setContentMode(ui::ContentMode::ScaleToFill);
    moneyView = ui::make<ui::ImageView>();
    moneyView->setContentMode(ui::ContentMode::ScaleAspectFit);
    // The gradient is added first so that the money picture is drawn over it.
    contentView().addSubview(gradientView);
    contentView().addSubview(moneyView);
}

void RobberyCustomCollectionCell::layoutSubviews()
{
    // The base class lays out first, because the content view's bounds are read straight after.
    ui::CollectionViewCell::layoutSubviews();
    const ui::Rect b = contentView().bounds();
    gradientView->setFrame(b);
    // The picture's box is centred: in a 100 by 100 cell it is 75.107 by 62.809 at x 12.4465, y
    // 18.5955. The gradient fills the whole cell.
    const double w = 0.75107 * b.width(), h = 0.62809 * b.height();
    moneyView->setFrame({(b.width() - w) / 2, (b.height() - h) / 2, w, h});
}

// ---- 3. creation and layout ----

std::vector<RobberyBagViewController::CellModel> RobberyBagViewController::UnshuffledCells()
{
    // Each of the four pictures appears three times. The name only chooses the picture; every cell
    // carries the same share.
    std::vector<CellModel> cells;
    for (const char* name : {"money4", "money2", "money3", "money1", "money2", "money4", "money1", "money3", "money4",
                             "money2", "money1", "money3"})
        cells.push_back({name, true});
    return cells;
}

RobberyBagViewController::RobberyBagViewController(const std::string& json)
{
    guiId = GUIID::DIALOG_ROBBERY;
    dismissTouches = true;
    mainView = ui::make<ui::ImageView>(ui::Image::named("bagMainForRobbery"));
    mainView->setContentMode(ui::ContentMode::ScaleAspectFill);
    mainView->setClipsToBounds(true);
    helpLabel = ui::make<ui::Label>();
    helpLabel->setText("Выберите деньги из ячейки и нажмите на мешок");
    helpLabel->setTextColor(Color::white());
    helpLabel->setTextAlignment(ui::TextAlignment::Center);
    helpView = ui::make<ui::ImageView>(ui::Image::named("helpRobbery"));
    helpView->setContentMode(ui::ContentMode::ScaleAspectFit);
    closeButton = ui::make<ui::Button>();
    closeButton->setImage(ui::Image::named("closeRobbery"));
    bagView = ui::make<ui::ImageView>(ui::Image::named("bag_1"));
    bagView->setContentMode(ui::ContentMode::ScaleAspectFit);
    bagView->setUserInteractionEnabled(true);
    inBagView = ui::make<RobberyBigLabel>();
    inCellView = ui::make<RobberyBigLabel>();
    // The tuples copy the shared pointers, not the panels, so the settings reach the members
    // themselves.
    for (auto& [panel, caption, gradient] :
         {std::tuple{inBagView, "в мешке", "inBagGradient"}, std::tuple{inCellView, "в ячейке", "inCellGradient"}}) {
        panel->upperLabel->setFont(ui::Font::named("Montserrat-ExtraBold", 23));
        panel->upperLabel->setText(caption);
        panel->gradientView->setImage(ui::Image::named(gradient));
    }
    ui::FlowLayout flow;
    flow.sectionInset = {25, 31, 24, 32};
    bottomCollectionView = ui::make<ui::CollectionView>(flow);
    bottomCollectionView->setBackgroundColor(Color::rgb(0, 0, 0, 0.61));
    bottomCollectionView->layer().setCornerRadius(12.5);
    bottomCollectionView->setClipsToBounds(true);
    bottomCollectionView->setScrollEnabled(false);
    bottomCollectionView->setBounces(false);
    bottomCollectionView->registerCell<RobberyCustomCollectionCell>(RobberyCustomCollectionCell::kReuseIdentifier);
    // Shuffled once, here. Later code finds a cell by its row in this vector, so its order must
    // not change while the screen is open.
    money = minigames::shuffledCopy(UnshuffledCells());
    data = RobberyDialogJSON::decode(json);
    if (data) {
        // The server's amount, kept within what the screen can count.
        inCell = std::clamp<int64_t>(data->m, 0, kMaxStash);
        // Logged only when the clamp changed the value: -5 is kept as 0, and 2000000000 as
        // 1000000000.
        if (inCell != data->m)
            DebugLog("[Robbery] stash %lld is out of range: kept as %lld\n", static_cast<long long>(data->m),
                     static_cast<long long>(inCell));
    }
}

void RobberyBagViewController::viewDidLoad()
{
    // The order is back to front: the background comes first and the grid last. The list holds raw
    // pointers, so shared_from_this recovers the owning pointer that addSubview takes.
    for (ui::View* v : std::initializer_list<ui::View*>{mainView.get(), helpLabel.get(), helpView.get(),
                                                        closeButton.get(), inBagView.get(), inCellView.get(),
                                                        bagView.get(), bottomCollectionView.get()})
        view().addSubview(v->shared_from_this());
    // The fonts and panel flags are settled from the traits once, here, while
    // viewDidLayoutSubviews reads the traits afresh on each pass.
    const auto traits = traitCollection();
    const bool compactV = traits.vertical == ui::SizeClass::Compact;
    helpLabel->setFont(ui::Font::named("Montserrat-Bold", compactV ? 15.5 : 23));
    for (auto* p : {inBagView.get(), inCellView.get()}) {
        p->compactHeight = compactV;
        p->regularWidth = traits.horizontal == ui::SizeClass::Regular;
    }
    updateAmountLabels();
    bottomCollectionView->setDataSource(this);
    bottomCollectionView->setCollectionDelegate(this);
    // The handlers hold only a weak reference to the flag. When the controller is destroyed the
    // flag goes with it, lock() returns null and the captured this is not touched.
    std::weak_ptr<bool> alive = alive_;
    bagView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([this, alive](auto&) {
        if (alive.lock())
            replaceMoney();
    }));
    closeButton->addAction(ui::kTouchUpInside, [this, alive](ui::Control&) {
        if (alive.lock())
            closeRobberyView();
    });
}

void RobberyBagViewController::viewDidAppear(bool)
{
    // The background darkens towards the top.
    for (const auto& l : std::vector<std::shared_ptr<ui::Layer>>(mainView->layer().sublayers()))
        if (l->name() == "robberyShade")
            l->removeFromSuperlayer();
    // The shade of an earlier appearance was removed by name above, so repeated appearances do not
    // stack shades and darken the picture further. That loop walks a copy of the layer list
    // because removal changes the original.
    auto shade = std::make_shared<ui::GradientLayer>();
    shade->setName("robberyShade");
    shade->setColors({Color::rgb(0, 0, 0, 1), Color::rgb(0, 0, 0, 0)});
    shade->setLocations({0, 1});
    // The frame is taken from the bounds as they are now; the layout pass does not resize the
    // shade.
    shade->setFrame(mainView->bounds());
    mainView->layer().insertSublayer(shade, 0);
}

void RobberyBagViewController::viewDidLayoutSubviews()
{
    const ui::Rect b = view().bounds();
    const double W = b.width(), H = b.height();
    const auto traits = traitCollection();
    const bool compactV = traits.vertical == ui::SizeClass::Compact;
    const bool compactH = traits.horizontal == ui::SizeClass::Compact;
    // A: compact height, wide; B: both compact; C: tall.
    const char variant = compactV ? (compactH ? 'B' : 'A') : 'C';
    mainView->setFrame(b);
    const double helpH = 0.0523 * H;
    // The text gets its measured width plus 4 points, but at most W - 120 so that the sides stay
    // free. With W = 1000 and a measured 400, it is 404 wide and starts at 298.
    const double textW = std::min(W - 120, helpLabel->sizeThatFits({W, helpH}).width + 4);
    helpLabel->setFrame({(W - textW) / 2, 20, textW, helpH});
    const double gap = variant == 'A' ? 10 : variant == 'B' ? 5 : 20;
    const double iconSide = variant == 'C' ? 50 : 0.039 * W;
    // The icon hangs off the text's left edge, so the label's frame must be set first. In variant
    // A with W = 1000 and the text at 298, the icon is 39 wide and starts at 298 - 10 - 39 = 249.
    helpView->setFrame({helpLabel->frame().minX() - gap - iconSide, 20 + helpH / 2 - iconSide / 2, iconSide, iconSide});
    const double closeSide = 0.026 * W;
    closeButton->setFrame({W - 31.5 - closeSide, 20 + helpH / 2 - closeSide / 2, closeSide, closeSide});
    const double a = variant == 'A' ? 31.5 : variant == 'B' ? 35 : 50;
    const double top = variant == 'A' ? 161 : variant == 'B' ? 120 : 320;
    const double pw = (variant == 'C' ? 0.25 : 0.2401) * W, ph = (variant == 'C' ? 0.15 : 0.2041) * H;
    // The panels mirror each other at the margin a. In variant A with W = 1000, each is 240.1 wide
    // and they start at 31.5 and 728.4.
    inBagView->setFrame({a, top, pw, ph});
    inCellView->setFrame({W - a - pw, top, pw, ph});
    const double bagTop = variant == 'A' ? 60 : variant == 'B' ? 50 : 150;
    const double bagW = (variant == 'A' ? 0.249479 : variant == 'B' ? 0.25 : 0.3) * W, bagH = 0.480208 * H;
    bagView->setFrame({(W - bagW) / 2, bagTop, bagW, bagH});
    const double c = variant == 'A' ? 21.5 : variant == 'B' ? 10 : 50;
    const double d = variant == 'C' ? 50 : 10;
    // The grid starts below the bag and takes the height that is left. In variant A with H = 400,
    // the bag ends at about 252.1, the grid starts at 273.6 and is 116.4 high. On a very short
    // view the remainder would be negative, so it is held at 0.
    const double gridW = 0.934375 * W, gridTop = bagTop + bagH + c;
    bottomCollectionView->setFrame({(W - gridW) / 2, gridTop, gridW, std::max(0.0, H - d - gridTop)});
}

// ---- 4. the grid ----

int RobberyBagViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(money.size()); }

std::shared_ptr<ui::CollectionViewCell> RobberyBagViewController::cellForItem(ui::CollectionView& grid,
                                                                             ui::IndexPath indexPath)
{
    auto cell = grid.dequeueReusableCell(RobberyCustomCollectionCell::kReuseIdentifier, indexPath);
    // prepareForReuse clears only the picture, so a recycled cell's old border has to be removed
    // here.
    cell->layer().setBorderWidth(0);
    auto* money1 = dynamic_cast<RobberyCustomCollectionCell*>(cell.get());
    const int row = indexPath.row;
    // An emptied cell gets no picture, so it shows just its gradient.
    if (money1 && row >= 0 && row < static_cast<int>(money.size()) && money[row].isFill)
        money1->moneyView->setImage(ui::Image::named(money[row].name));
    // The border is drawn again from selectedCell, so the choice survives a reload.
    if (selectedCell && selectedCell->row == row) {
        cell->layer().setBorderColor(Color::rgb(255, 149, 0));
        cell->layer().setBorderWidth(1);
    }
    return cell;
}

std::optional<ui::Size> RobberyBagViewController::sizeForItem(ui::CollectionView& grid, ui::IndexPath)
{
    const ui::Size g = grid.frame().size;
    const auto traits = traitCollection();
    // The grid does not scroll, so all twelve cells have to fit: six across take 0.84 of the width
    // and two rows 0.66 of the height, leaving the rest for insets and gaps.
    if (traits.vertical != ui::SizeClass::Compact)
        return ui::Size{0.14 * g.width, 0.33 * g.height};
    const double w = traits.horizontal == ui::SizeClass::Compact ? 0.13 : 0.1298885;
    return ui::Size{w * g.width, 0.32398396 * g.height};
}

void RobberyBagViewController::setBorder(const std::optional<ui::IndexPath>& at, bool chosen)
{
    if (!at)
        return;
    // Changes the cell in place without a reload. The grid may have no cell at that path, and then
    // nothing is drawn.
    if (auto* cell = bottomCollectionView->cellForItem(*at)) {
        cell->layer().setBorderColor(Color::rgb(255, 149, 0));
        cell->layer().setBorderWidth(chosen ? 1 : 0);
    }
}

void RobberyBagViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath)
{
    const int row = indexPath.row;
    // An emptied cell cannot be chosen again, and tapping one leaves the current choice as it was.
    if (row < 0 || row >= static_cast<int>(money.size()) || !money[row].isFill)
        return;
    // The old border goes before the new one is drawn, so tapping the chosen cell again leaves it
    // bordered. In the other order it would lose its border.
    setBorder(selectedCell, false);
    setBorder(indexPath, true);
    selectedCell = indexPath;
}

// ---- 5. moves and close ----

void RobberyBagViewController::replaceMoney()
{
    // The choice is reset at the end of each move, so one chosen cell pays for one move and
    // further bag taps do nothing.
    if (!selectedCell)
        return;
    helpLabel->setText("Продолжайте опустошение ячеек");
    view().setNeedsLayout();  // the instruction's width follows its text
    if (inCell > 0) {
        bottomCollectionView->reloadData();
        // Both results are cut to whole numbers, so the bag gains 4166 while the stash loses 4167.
        // From a stash of 50000, the first move gives 4166 and 45833.
        inBag = static_cast<int64_t>(static_cast<double>(inBag) + kShare);
        inCell = static_cast<int64_t>(static_cast<double>(inCell) - kShare);
        const int row = selectedCell->row;
        // Emptying the cell makes didSelectItem refuse it and the next reload draw it blank.
        if (row >= 0 && row < static_cast<int>(money.size()))
            money[row].isFill = false;
        updateAmountLabels();
    }
    // The picture follows the amount. Starting from 50000, the fourth move brings the bag to 16664
    // and shows bag_2, and the tenth brings it to 41660 and shows bag_3.
    if (inBag > 15000)
        bagView->setImage(ui::Image::named(inBag > 39999 ? "bag_3" : "bag_2"));
    // Starting from 50000, eleven moves leave 4163 in the stash; the twelfth takes it to -3 and
    // the bag to 49992. Setting the exact end values hides what the cutting lost, and the grid is
    // taken off the screen.
    if (inCell < 1) {
        inCell = 0;
        inBag = kFullBag;
        bottomCollectionView->removeFromSuperview();
        updateAmountLabels();
    }
    // The border is cleared while selectedCell still names the cell. The reset has to precede the
    // reload, or cellForItem would draw the border again.
    setBorder(selectedCell, false);
    selectedCell.reset();
    bottomCollectionView->reloadData();
}

void RobberyBagViewController::updateAmountLabels()
{
    std::weak_ptr<bool> alive = alive_;
    // The amounts are read when the block runs, not when it is queued. The last move queues two
    // updates, and both show the final figures.
    ui::MainQueue::async([this, alive] {
        if (!alive.lock())
            return;
        inBagView->downLabel->setText(RobberyAmountText(inBag));
        inCellView->downLabel->setText(RobberyAmountText(inCell));
    });
}

void RobberyBagViewController::closeRobberyView()
{
    // One report of the haul: a second tap before the router removes the screen sends nothing.
    if (GUIManager::shared().isClosing(guiId))
        return;
    OutcomingJSON out;
    // Only the amount is filled in; "t" keeps its default 0. Closing without a move reports 0.
    out.s = inBag;
    const std::string json = out.encode();
    DebugLog("[Robbery] report %s\n", json.c_str());
    PostJsonToGame(guiId, json);
    // Holding a reference keeps the controller alive until this method returns, even if the router
    // releases its own during the call.
    auto self = shared_from_this();  // the router drops the screen on close
    GUIManager::shared().closeInterface(guiId);
}
