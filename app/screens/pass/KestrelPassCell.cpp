// The level strip's column and its track title tiles (see KestrelPassCell.h).
//  1. building the column  2. placing it  3. configuring and the track looks  4. taps
//  5. the track title tile

#include "app/screens/pass/KestrelPassCell.h"

#include <algorithm>
#include <cmath>

#include "app/screens/donate/DonateLook.h"
#include "app/screens/pass/KestrelPassPrizeRender.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Path.h"
#include "platform/ui/Text.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace {

// Shared by every column.
const Color kGold = donate::kGold;
// Title background of a locked track; a reached one has gold.
const Color kGreyTitle = donate::kDarkCard;  // #38383D
const Color kRed = donate::kRed;
// Two roles: dark text on gold or white, and the colour of the line and badge while the standard
// track is locked.
const Color kDark = Color::rgb(32, 32, 42);       // #20202A
// The starting colour of the line pieces and the badge. The constructor's setStandardState call at
// once repaints the column's own line and the badge, so in the column it lasts on the left
// extension.
const Color kLine = Color::rgb(32, 33, 42);       // #20212A
const Color kBox = Color::rgb(86, 96, 126);       // #56607E
const Color kNextLevel = Color::rgb(93, 221, 39);  // #5DDD27

// The given size is the largest the text gets, since the label may shrink it to fit its width.
std::shared_ptr<ui::Label> ColumnLabel(double size, Color colour)
{
    auto l = ui::make<ui::Label>();
    l->setFont(donate::Bold(size));
    l->setTextColor(colour);
    l->setTextAlignment(ui::TextAlignment::Center);
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
}

// `tag` is the track, 1 premium and 0 standard, and getButtonTapped picks the item by it. Just the
// bottom corners are rounded, with the box's own radius, because the button fills the box's bottom
// edge; clipping makes the background picture follow them.
std::shared_ptr<ui::Button> CollectButton(double size, int64_t tag)
{
    auto b = ui::make<ui::Button>();
    b->setBackgroundImage(ui::Image::named("littleRedButtonBackground"));
    b->setBackgroundColor(kRed);
    b->setTitle("ПОЛУЧИТЬ");
    b->setTitleColor(Color::white());
    b->titleLabel().setFont(donate::Bold(size));
    b->titleLabel().setAdjustsFontSizeToFitWidth(true);
    b->layer().setCornerRadius(7.5);
    b->layer().setMaskedCorners(ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY);
    b->setClipsToBounds(true);
    b->setTag(tag);
    return b;
}

// The counterpart of CollectButton at the box's top edge, so the top corners are the rounded ones.
// Zero lines means no limit on the count; layoutSubviews reserves the height of two.
void StyleTitle(ui::Label& title)
{
    title.setNumberOfLines(0);
    title.setBackgroundColor(kGold);
    title.layer().setCornerRadius(7.5);
    title.layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMaxXMinY);
    title.setClipsToBounds(true);
}

// A name_ios that is present wins even when it is empty; `name` is used just when name_ios is
// absent.
std::string TrackTitle(const launcher::KestrelPassLevelItem& item)
{
    return ui::Uppercased(item.name_ios ? *item.name_ios : item.name);
}

}  // namespace

// ---- 1. Building the column ------------------------------------------------------------------------

KestrelPassCell::KestrelPassCell()
{
    // Starting sizes for the compact look. The first layout picks the lasting ones, once the
    // window's layout class can be read.
    const double titleSize = 8, buttonSize = 9;
    layer().setCornerRadius(7.5);
    // The next-level button and the first column's line reach past the column.
    setClipsToBounds(false);
    contentView().setClipsToBounds(false);

    auto box = [](int64_t tag) {
        auto v = ui::make<ui::View>();
        v->setBackgroundColor(kBox);
        v->layer().setCornerRadius(7.5);
        v->setTag(tag);
        return v;
    };
    cellViewPremium = box(1);
    cellViewStandard = box(0);
    upperLabelPremium = ColumnLabel(titleSize, Color::white());
    upperLabelStandard = ColumnLabel(titleSize, Color::white());
    StyleTitle(*upperLabelPremium);
    StyleTitle(*upperLabelStandard);
    getButtonPremium = CollectButton(buttonSize, 1);
    getButtonStandard = CollectButton(buttonSize, 0);
    auto mark = [](const char* name) {
        auto v = ui::make<ui::ImageView>(ui::Image::named(name));
        v->setContentMode(ui::ContentMode::ScaleAspectFit);
        return v;
    };
    lockViewPremium = mark("lockView");
    lockViewStandard = mark("lockView");
    checkMarkPremium = mark("activeView");
    checkMarkStandard = mark("activeView");
    // The mark hangs over the box's right edge at the title's lower end, so it is raised above the
    // title and the other views in its box.
    checkMarkPremium->layer().setZPosition(1);
    checkMarkStandard->layer().setZPosition(1);
    premiumImage = ui::make<ui::ImageView>();
    standartImage = ui::make<ui::ImageView>();
    premiumImage->setContentMode(ui::ContentMode::ScaleAspectFit);
    standartImage->setContentMode(ui::ContentMode::ScaleAspectFit);

    progresslineView = ui::make<ui::View>();
    progresslineView->setBackgroundColor(kLine);
    // Depths within the column: boxes and prize pictures at 0, the line at 1, the level badge and
    // next-level button at 2. The line thus passes over the boxes, and the badge over the line.
    progresslineView->layer().setZPosition(1);
    // Not added here: layoutLeftProgressLine puts it into the column on request.
    leftProgresslineView = ui::make<ui::View>();
    leftProgresslineView->setBackgroundColor(kLine);
    // Made but never put into the column: showing it changes nothing.
    rightProgresslineView = ui::make<ui::View>();
    rightProgresslineView->setBackgroundColor(kLine);
    lastLevelButton = ui::make<ui::View>();
    lastLevelButton->setBackgroundColor(Color::white());
    lastLevelButton->setHidden(true);

    cornerLabel = ColumnLabel(17, Color::white());
    cornerLabel->setBackgroundColor(kLine);
    cornerLabel->layer().setCornerRadius(15);
    cornerLabel->setClipsToBounds(true);
    cornerLabel->layer().setZPosition(2);

    nextLevelButton = ui::make<ui::Button>();
    nextLevelButton->setBackgroundColor(kNextLevel);
    nextLevelButton->layer().setCornerRadius(7.5);
    nextLevelButton->layer().setZPosition(2);
    nextLevelButton->setHidden(true);
    buyRightView = ui::make<ui::View>();
    buyRightView->setBackgroundColor(Color::white());
    buyRightView->layer().setCornerRadius(7.5);
    // The arrow's disc and the price lie on top of the button; with interaction off they don't
    // take the taps meant for it.
    buyRightView->setUserInteractionEnabled(false);
    buyImage = ui::make<ui::ImageView>(ui::Image::named("buyKestrelPassLevel"));
    buyImage->setContentMode(ui::ContentMode::ScaleAspectFit);
    priceLevelButton = ColumnLabel(14, kDark);
    // The strip writes the catalogue's level price, the one the confirmation asks for.
    priceLevelButton->setUserInteractionEnabled(false);
    nextLevelButton->addSubview(priceLevelButton);
    nextLevelButton->addSubview(buyRightView);
    buyRightView->addSubview(buyImage);

    ui::View& c = contentView();
    c.addSubview(progresslineView);
    c.addSubview(lastLevelButton);
    // Title, lock, button and mark go inside their box and are placed in its coordinates. The
    // prize pictures are added to the column itself, after the boxes, and so lie over them.
    for (const auto& [boxView, title, button, lock, check] :
         {std::tuple{cellViewPremium, upperLabelPremium, getButtonPremium, lockViewPremium, checkMarkPremium},
          std::tuple{cellViewStandard, upperLabelStandard, getButtonStandard, lockViewStandard, checkMarkStandard}}) {
        c.addSubview(boxView);
        boxView->addSubview(title);
        boxView->addSubview(lock);
        boxView->addSubview(button);
        boxView->addSubview(check);
    }
    c.addSubview(premiumImage);
    c.addSubview(standartImage);
    c.addSubview(cornerLabel);
    c.addSubview(nextLevelButton);

    // Both buttons share one handler and are told apart by the tag given in CollectButton.
    for (ui::Button* b : {getButtonPremium.get(), getButtonStandard.get()})
        b->addAction(ui::kTouchUpInside, [this](ui::Control& sender) { getButtonTapped(sender.tag()); });
    // A tap on the box shows the award rather than collecting it. The recogniser carries its track
    // as a name, "1" premium and "0" standard, which showAward compares as text.
    for (const auto& [boxView, name] : {std::pair{cellViewPremium, "1"}, std::pair{cellViewStandard, "0"}}) {
        auto tap = std::make_shared<ui::TapGestureRecognizer>(
            [this](ui::GestureRecognizer& g) { showAward(g.name()); });
        tap->setName(name);
        boxView->addGestureRecognizer(tap);
    }
    // A new column looks locked on both tracks until its owner sets the states; configure leaves
    // them alone.
    setStandardState(kLocked);
    setPremiumState(kLocked);
}

// ---- 2. Placing it -------------------------------------------------------------------------------------

void KestrelPassCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    if (!compact_) {
        // Read once, in the first window the column shows in: a reused column keeps its sizes.
        compact_ = donate::LayoutClass(*this) != 2;
        // Set once together with compact_, unlike the title size below, which is checked on each
        // pass because the least readable size comes from the window.
        const double button = *compact_ ? 9 : 13;
        getButtonPremium->titleLabel().setFont(donate::Bold(button));
        getButtonStandard->titleLabel().setFont(donate::Bold(button));
    }
    const bool compact = *compact_;
    // A compact column's prizes at 8 points, never below the window's least readable size.
    const double title = compact ? std::max(8.0, ui::LeastReadableFontSize(*this)) : 13;
    // Done before the boxes are placed, because the title's height is computed from this font's
    // line height. The comparison skips setting a font that already has the right size.
    for (ui::Label* l : {upperLabelPremium.get(), upperLabelStandard.get()})
        if (l->font().size != title)
            l->setFont(donate::Bold(title));
    const double w = contentView().bounds().width(), h = contentView().bounds().height();
    const double line = 11, badge = 30, gap = compact ? 4.5 : 14.5;
    // Boxes lie symmetrically above and below the badge. For a compact column 300 high, the badge
    // spans 135 to 165, a box is 111 high, and the boxes span 19.5 to 130.5 and 169.5 to 280.5.
    // They stay inside the column from a height of 150 when compact, and about 249 otherwise.
    const double boxH = (compact ? 0.37 : 0.38154) * h;
    progresslineView->setFrame({0, (h - line) / 2, w, line});
    // Reaches five column widths to the left and ends where the column's own line begins. It is
    // visible there because the column doesn't clip.
    leftProgresslineView->setFrame({-5 * w, (h - line) / 2, 5 * w, line});
    lastLevelButton->setFrame({0, (h - line) / 2, line, line});
    cornerLabel->setFrame({(w - badge) / 2, (h - badge) / 2, badge, badge});
    const double badgeTop = (h - badge) / 2, badgeBottom = badgeTop + badge;
    cellViewPremium->setFrame({10, badgeTop - gap - boxH, std::max(0.0, w - 20), boxH});
    cellViewStandard->setFrame({10, badgeBottom + gap, std::max(0.0, w - 20), boxH});
    for (const auto& [boxView, title, button, lock, check, image] :
         {std::tuple{cellViewPremium, upperLabelPremium, getButtonPremium, lockViewPremium, checkMarkPremium,
                     premiumImage},
          std::tuple{cellViewStandard, upperLabelStandard, getButtonStandard, lockViewStandard, checkMarkStandard,
                     standartImage}}) {
        const double bw = boxView->bounds().width(), bh = boxView->bounds().height();
        // The title holds two lines of its size; the picture starts below it.
        const double titleH = std::max({0.25 * bh, 20.0, std::ceil(2 * title->font().lineHeight())});
        // The height is the largest of a quarter of the box, 20 points and two text lines. In a
        // box 111 high the quarter gives 27.75, so a font with a line height above 13.875 takes
        // over.
        title->setFrame({0, 0, bw, titleH});
        button->setFrame({0, bh - 0.2 * bh, bw, 0.2 * bh});
        const double cw = compact ? 0.2170 * bw : 30, ch = compact ? 0.2047 * bh : 30;
        // Centred on the box's right edge, a quarter of the way down. For a compact box 80 wide
        // the mark is 17.36 wide and spans 71.32 to 88.68, half of it outside the box.
        check->setFrame({bw - cw / 2, 0.25 * bh - ch / 2, cw, ch});
        const double side = 0.1548 * bw;
        // The side comes from the box's width for both directions, so the lock's frame stays
        // square in a box of any shape.
        lock->setFrame({bw - 7 - side, bh - 6.5 - side, side, side});
        // The prize picture is the box's sibling, so its area is computed from the box's frame in
        // the column, not from its bounds. The area is centred, 70% of the box wide, and runs from
        // the title's bottom to 90% of the box's height; a title taller than that leaves a height
        // of zero.
        const ui::Rect b = boxView->frame();
        // A prize stretched wider (the premium coins') still keeps 4 points inside its box.
        KestrelPassPrizeRender::placePrize(
            *image, {b.minX() + (bw - 0.7 * bw) / 2, b.minY() + titleH, 0.7 * bw, std::max(0.0, 0.9 * bh - titleH)},
            std::max(0.0, bw - 8));
    }
    // Centred on the line's right end, half of it in the next column.
    // At least as wide as its price needs at 9 points; the price ends a gap before the
    // arrow's disc.
    const double nh = 1.5 * line, priceGap = 4;
    const double priceW =
        ui::MeasureText(ui::AttributedString(priceLevelButton->text()), priceLevelButton->font().withSize(9), 0, 1).width;
    // For a column 100 wide and a price measuring 30, the price needs 30 + 16.5 + 8 + 4 = 58.5,
    // which beats 0.4 * 100 = 40. The button then spans 70.75 to 129.25 around the column's right
    // end.
    const double nw = std::max(0.4 * w, priceW + nh + 8 + priceGap);
    nextLevelButton->setFrame({w - nw / 2, (h - nh) / 2, nw, nh});
    buyRightView->setFrame({nw - nh, 0, nh, nh});
    buyImage->setFrame({nh / 4, nh / 4, nh / 2, nh / 2});
    // In that example the disc starts at 58.5 - 16.5 = 42 and the price gets 8 to 38, exactly its
    // measured width and 4 points short of the disc.
    priceLevelButton->setFrame({8, 0, std::max(0.0, nw - nh - 8 - priceGap), nh});
}

void KestrelPassCell::prepareForReuse()
{
    // Scale 1 is the identity and undoes the stretch left by the previous prize. Items, texts and
    // track states are not reset here, so the owner has to configure the column and set both
    // states again.
    premiumImage->layer().setTransform(ui::Transform3D::scale(1, 1, 1));
    standartImage->layer().setTransform(ui::Transform3D::scale(1, 1, 1));
    nextLevelButton->setHidden(true);
    setNeedsLayout();  // the pictures' widths follow their stretch
}

void KestrelPassCell::layoutLeftProgressLine()
{
    // Added at most once, at the bottom of the stack; a repeated call just asks for a layout. The
    // frame comes from layoutSubviews, which sets it whether or not the view is in the column.
    if (!leftProgresslineView->superview())
        contentView().insertSubview(leftProgresslineView, 0);
    setNeedsLayout();
}

// ---- 3. Configuring and the track looks ---------------------------------------------------------------

void KestrelPassCell::configure(const std::optional<launcher::KestrelPassLevelItem>& standard,
                                const std::optional<launcher::KestrelPassLevelItem>& premium,
                                std::optional<int64_t> level, std::optional<int64_t> premiumFlag)
{
    // Stored before the check below, so taps go by the new values: a track without an item does
    // nothing when tapped. If either item is missing, the titles and the badge keep their earlier
    // texts.
    standartItem = standard;
    premiumItem = premium;
    currentLevel = level;
    isPremiumActivated = premiumFlag;
    if (!standard || !premium)
        return;
    upperLabelPremium->setText(TrackTitle(*premium));
    upperLabelStandard->setText(TrackTitle(*standard));
    // The badge shows the standard item's id; `level` is stored but not displayed.
    cornerLabel->setText(std::to_string(standard->id));
}

namespace {

// Three looks. Ready: gold title, mark and collect button. Collected: the same without the button.
// Any other code, including one not known here, counts as locked: grey title with white text, the
// lock, no mark and no button.
void TrackLook(uint8_t code, ui::Label& title, ui::Button& button, ui::ImageView& lock, ui::ImageView& check)
{
    const bool locked = code != KestrelPassCell::kReady && code != KestrelPassCell::kCollected;
    title.setBackgroundColor(locked ? kGreyTitle : kGold);
    title.setTextColor(locked ? Color::white() : kDark);
    lock.setHidden(!locked);
    check.setHidden(locked);
    button.setHidden(code != KestrelPassCell::kReady);
}

}  // namespace

// The standard track also drives the column's shared parts: line and badge turn gold and red once
// it is ready or collected. setPremiumState leaves them alone, so the two setters can be called in
// either order.
void KestrelPassCell::setStandardState(uint8_t code)
{
    cornerLabel->setTextColor(Color::white());
    TrackLook(code, *upperLabelStandard, *getButtonStandard, *lockViewStandard, *checkMarkStandard);
    const bool locked = code != kReady && code != kCollected;
    progresslineView->setBackgroundColor(locked ? kDark : kGold);
    cornerLabel->setBackgroundColor(locked ? kDark : kRed);
}

void KestrelPassCell::setPremiumState(uint8_t code)
{
    TrackLook(code, *upperLabelPremium, *getButtonPremium, *lockViewPremium, *checkMarkPremium);
}

// ---- 4. Taps ------------------------------------------------------------------------------------------

void KestrelPassCell::getButtonTapped(int64_t tag)
{
    // Because one branch makes a temporary, the whole expression yields a copy that the reference
    // keeps alive to the end of the method. A delegate that reconfigures this column during the
    // call therefore doesn't change the item it was given. A tag other than 0 or 1 gives an empty
    // item and no call.
    const std::optional<launcher::KestrelPassLevelItem>& item =
        tag == 0 ? standartItem : tag == 1 ? premiumItem : std::optional<launcher::KestrelPassLevelItem>{};
    // Locking the weak pointer keeps the delegate alive for the call; if it is already gone, the
    // tap does nothing.
    auto d = delegate.lock();
    if (item && d)
        d->getPrize(*item);
}

void KestrelPassCell::showAward(const std::string& recogniserName)
{
    // The same choice as in getButtonTapped, also a copy, but by the recogniser's name; an unknown
    // name selects nothing.
    const std::optional<launcher::KestrelPassLevelItem>& item =
        recogniserName == "0" ? standartItem
        : recogniserName == "1" ? premiumItem
                                : std::optional<launcher::KestrelPassLevelItem>{};
    auto d = delegate.lock();
    if (item && d)
        d->showAward(*item);
}

void KestrelPassCell::setRowAction(ui::Control& control, std::function<void()> action)
{
    // Columns are reused, so a control may still carry the action of the row it served before. If
    // a column showed level 5 and now shows level 9, a tap would run both actions unless the old
    // one is removed first. The control's address is the key, so each control keeps one row action
    // of its own.
    auto old = rowActions_.find(&control);
    if (old != rowActions_.end())
        control.removeAction(old->second);
    // The new id replaces the old one in the map for the next removal. An empty function is
    // accepted: it still displaces the earlier action, and the tap then does nothing.
    rowActions_[&control] = control.addAction(ui::kTouchUpInside, [action = std::move(action)](ui::Control&) {
        if (action)
            action();
    });
}

// ---- 5. The track title tile ----------------------------------------------------------------------

TopViewKestrelPassCollection::TopViewKestrelPassCollection()
{
    backgroundImage = ui::make<ui::ImageView>(ui::Image::named("backgroundPassView"));
    topLabel = ColumnLabel(16, Color::white());
    // Replaces the bold font from ColumnLabel, so the upper line is regular and the lower one bold
    // at the same size.
    topLabel->setFont(ui::Font::named("Montserrat-Regular", 16));
    topLabel->setText("Kestrel Pass");
    bottomLabel = ColumnLabel(16, Color::white());
    bottomLabel->setText("KESTREL PASS");
    activateButton = ui::make<ui::Button>();
    activateButton->setTitle(ui::Uppercased("активировать"));
    activateButton->setTitleColor(Color::white());
    activateButton->titleLabel().setFont(donate::Bold(13));
    activateButton->titleLabel().setAdjustsFontSizeToFitWidth(true);
    activateButton->setBackgroundImage(ui::Image::named("littleRedButtonBackground"));
    activateButton->setBackgroundColor(kRed);
    activateButton->layer().setCornerRadius(7.5);
    activateButton->setClipsToBounds(true);
    activatedLabel = ui::make<ActivatedLabel>();
    // Added in drawing order: the picture behind the rest, and the button last, so that it lies
    // over the badge where their frames overlap.
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             backgroundImage, topLabel, bottomLabel, activatedLabel, activateButton})
        addSubview(v);
    activateButton->addAction(ui::kTouchUpInside,
                              [this](ui::Control&) { didRedButtonTopViewKestrelPassCollection(); });
}

void TopViewKestrelPassCollection::layoutSubviews()
{
    const double w = bounds().width(), h = bounds().height();
    backgroundImage->setFrame(bounds());
    topLabel->setFrame({0, 15, w, 25});
    bottomLabel->setFrame({0, 40, w, 25});
    const double badgeTop = 40 + 25 + 10;
    // Badge and button share a bottom edge 15 points above the tile's. In a tile 200 high the
    // badge runs from 75 to 185 and the button from 135 to 185. Below a height of 90 the badge's
    // height is held at zero instead of going negative.
    activatedLabel->setFrame({0.15 * w, badgeTop, 0.7 * w, std::max(0.0, h - 15 - badgeTop)});
    activateButton->setFrame({0.075 * w, h - 15 - 0.25 * h, 0.85 * w, 0.25 * h});
}

void TopViewKestrelPassCollection::didRedButtonTopViewKestrelPassCollection()
{
    // The tile changes nothing in itself on a tap; it passes the tap on, and without a living
    // delegate nothing happens.
    if (auto d = delegate.lock())
        d->activateTapped();
}
