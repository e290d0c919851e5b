// The marathon section (see MaraphonView.h).
//  the section: building, placing, filling, columns (the cells and the header have files of their own)

#include "app/screens/pass/MaraphonView.h"

#include <algorithm>

#include "app/screens/donate/DonateLook.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Path.h"
#include "platform/ui/Text.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace {

const Color kMarathonLine = Color::rgb(32, 33, 42);          // #20212A
const Color kMarathonCountdown = Color::rgb(225, 186, 8);    // #E1BA08

// The size is an upper limit: a text wider than its frame is shrunk to fit, which the fractional
// widths in layoutSubviews rely on.
std::shared_ptr<ui::Label> MarathonLabel(const std::string& text, double size, Color colour,
                                         ui::TextAlignment alignment = ui::TextAlignment::Center)
{
    auto l = ui::make<ui::Label>();
    l->setText(text);
    l->setFont(donate::Bold(size));
    l->setTextColor(colour);
    l->setTextAlignment(alignment);
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
}

}  // namespace

// ---- The section ------------------------------------------------------------------------------------

MaraphonView::MaraphonView()
{
    ui::FlowLayout flow;
    flow.scrollDirection = ui::ScrollDirection::Horizontal;
    // No gaps between columns, so that the pieces of the bar drawn by neighbouring cells meet in
    // one line.
    flow.minimumLineSpacing = 0;
    flow.minimumInteritemSpacing = 0;
    maraphonCollectionView = ui::make<ui::CollectionView>(flow);
    maraphonCollectionView->setBackgroundColor(donate::kSlate);
    maraphonCollectionView->setClipsToBounds(true);
    maraphonCollectionView->allowsSelection = false;
    maraphonCollectionView->setTag(2);
    maraphonCollectionView->setBounces(false);
    // cellForItem dequeues by this same name and casts to MaraphonCell, so the name and the type
    // must change together.
    maraphonCollectionView->registerCell<MaraphonCell>("MaraphonCell");
    maraphonLabel = MarathonLabel(ui::Uppercased("Ежедневное выполнение заданий открывает новые уровни"), 13,
                                  Color::black());
    maraphonLabel->setBackgroundColor(donate::kGold);
    maraphonLabel->layer().setCornerRadius(15);
    maraphonLabel->layer().setMaskedCorners(ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY);
    maraphonLabel->setClipsToBounds(true);
    // Recoloured by every update but never placed: they are not seen.
    leftViewForMaraphon = ui::make<ui::View>();
    rightViewForMaraphon = ui::make<ui::View>();
    leftViewForMaraphon->setBackgroundColor(kMarathonLine);
    rightViewForMaraphon->setBackgroundColor(kMarathonLine);
    toOpenNextLevelLabel =
        MarathonLabel("ДО ОТКРЫТИЯ СЛЕДУЮЩЕГО УРОВНЯ ОСТАЛОСЬ", 11, Color::white(), ui::TextAlignment::Right);
    toOpenNextLevelLabel->setNumberOfLines(2);
    // A sample text that stands until the first update gets through; update leaves it alone while
    // the levels are not known.
    toOpenNextLevelTimeLabel = MarathonLabel("23 ч. 52 м.", 11, kMarathonCountdown, ui::TextAlignment::Center);
    toOpenNextLevelTimeLabel->setBackgroundColor(donate::kGrey);
    toOpenNextLevelTimeLabel->layer().setCornerRadius(10);
    toOpenNextLevelTimeLabel->setClipsToBounds(true);
    clockView = ui::make<ui::ImageView>(ui::Image::named("clockView"));
    // The clock overlaps the end of the time's box and must stay in front of it whatever the order
    // of the children.
    clockView->layer().setZPosition(1);
    marLabel = ui::make<MaraphonLabel>();
    marLabel->layer().setCornerRadius(7.5);
    marLabel->setClipsToBounds(true);
    // Added before the banner, the countdown and the header, which therefore draw over the strip.
    addSubview(maraphonCollectionView);
    // Children of the strip, placed against the section: they stay while the strip scrolls.
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             maraphonLabel, toOpenNextLevelLabel, toOpenNextLevelTimeLabel, clockView, marLabel})
        addSubview(v);
    // Connected last, when the cell class is registered and the labels exist, as the strip may ask
    // for columns from here on.
    maraphonCollectionView->setDataSource(this);
    maraphonCollectionView->setCollectionDelegate(this);
}

// Every frame is worked out anew from the section's bounds, and the order matters: on a phone the
// caption places the time's box, the box places the clock, and both of these place the header.
// Changing one fraction therefore moves what comes after it.
void MaraphonView::layoutSubviews()
{
    const double W = bounds().width(), H = bounds().height();
    regular_ = donate::LayoutClass(*this) == 2;
    maraphonCollectionView->setFrame(bounds());
    maraphonLabel->setFont(donate::Bold(regular_ ? 25 : 13));
    maraphonLabel->setFrame({(W - 0.7583333333 * W) / 2, 0, 0.7583333333 * W, 0.0652083333 * H});
    if (!regular_) {
        const ui::Rect caption{50, H - 26.5 - 0.15 * H, 0.2804166667 * W, 0.15 * H};
        toOpenNextLevelLabel->setFrame(caption);
        const double vh = 0.085625 * H;
        // The clock stands on the box's left end: the box runs on by the clock's width so
        // that its centred time stays clear of it.
        toOpenNextLevelTimeLabel->setFrame({caption.maxX() + 40, caption.midY() - vh / 2, 0.11 * W + 25, vh});
        const ui::Rect value = toOpenNextLevelTimeLabel->frame();
        clockView->setFrame({value.minX() - 12.5, value.midY() - 12.5, 25, 25});
        // A narrow screen widens the header leftwards, up to the time's box.
        const double marX = W < 600 ? std::min(W - 30 - 0.3 * W, value.maxX() + 8) : W - 30 - 0.3 * W;
        // At W = 568 the time's box ends near 336.8, so the header starts at 344.8 and not at
        // 367.6, and is 193.2 wide in place of 170.4. Its right edge stays 30 in from the
        // section's, and its middle is level with the clock's.
        marLabel->setFrame({marX, clockView->frame().midY() - 0.09 * H, W - 30 - marX, 0.18 * H});
    } else {
        // The constructor's 11 points and radius of 10 suit the phone; the large layout replaces
        // them.
        toOpenNextLevelLabel->setFont(donate::Bold(18));
        toOpenNextLevelTimeLabel->setFont(donate::Bold(18));
        toOpenNextLevelTimeLabel->layer().setCornerRadius(20);
        const ui::Rect caption{50, H - 130 - 0.084375 * H, 0.2804166667 * W, 0.084375 * H};
        toOpenNextLevelLabel->setFrame(caption);
        clockView->setFrame({caption.maxX() + 8, caption.midY() - 22.5, 45, 45});
        // The box begins at the clock's left edge and has its height, so the clock covers its left
        // end; here the clock is placed first and the box follows it.
        toOpenNextLevelTimeLabel->setFrame({clockView->frame().minX(), caption.midY() - 22.5, 0.12 * W, 45});
        marLabel->setFrame({W - 20 - 0.3885416667 * W, caption.midY() - 0.05 * H, 0.3885416667 * W, 0.1 * H});
    }
    // sizeForItem takes the column size from the strip's bounds, so the sizes have to be asked for
    // again once the frame has changed.
    maraphonCollectionView->invalidateLayout();
}

// Touches the texts, the two side views and the remembered numbers only. cellArray is not changed
// and the strip is not reloaded, so the columns keep their looks.
void MaraphonView::update(const MaraphonJSONIncoming& message)
{
    if (!maraphonLevelsArray)
        return;
    const int64_t tm = message.tm;
    // Hours within a day, then minutes within an hour; whole days and odd seconds are dropped. A
    // tm of 85920 gives 23 hours and 3120 seconds over, which is 52 minutes.
    toOpenNextLevelTimeLabel->setText(std::to_string(tm % 86400 / 3600) + " ч. " + std::to_string(tm % 3600 / 60) +
                                      " м.");
    marLabel->taskLabel->setText("Заданий выполнено сегодня: " + std::to_string(message.tc) + " из 5");
    // Whole days, rounded down, after full years of 365 days are taken off: an mtd of 200000 shows
    // 2.
    marLabel->timeLeftLabel->setText("До конца марафона осталось: " +
                                     std::to_string(message.mtd % 31536000 / 86400) + " дн.");
    isLastOpened = message.it;
    level = 6;
    leftViewForMaraphon->setBackgroundColor(donate::kGold);
    rightViewForMaraphon->setBackgroundColor(level < static_cast<int64_t>(maraphonLevelsArray->size()) ? kMarathonLine
                                                                                                        : donate::kGold);
}

void MaraphonView::getPrize(const launcher::KestrelPassLevelItem& level)
{
    DebugLog("[Pass] marathon prize %lld\n", static_cast<long long>(level.id));
}

// The store is held weakly; once it is gone the request is dropped without a word.
void MaraphonView::showAward(const launcher::KestrelPassLevelItem& level)
{
    if (auto store = popUpDelegate.lock())
        store->marathonGetAward(level);
}

// `index` is written by cellForItem and can outlive the list it was taken from, so it is checked
// against the present levels. The test for a negative value comes before the cast, which would
// turn it into a huge unsigned number.
void MaraphonView::getAward()
{
    auto store = popUpDelegate.lock();
    if (!store || !maraphonLevelsArray || index < 0 || static_cast<std::size_t>(index) >= maraphonLevelsArray->size())
        return;
    store->marathonGetAward((*maraphonLevelsArray)[static_cast<std::size_t>(index)]);
}

// Without levels the strip still shows its columns, which cellForItem then returns unconfigured.
// The cap keeps the cast to int within range.
int MaraphonView::numberOfItems(ui::CollectionView&, int)
{
    if (!maraphonLevelsArray)
        return kColumnsWithoutLevels;
    return static_cast<int>(std::min<std::size_t>(maraphonLevelsArray->size(), 100000));
}

// A strip 960 wide gets columns of 109, so the seven columns without levels, 763 wide in all, fit
// with the side insets and need no scrolling.
std::optional<ui::Size> MaraphonView::sizeForItem(ui::CollectionView& cv, ui::IndexPath)
{
    return ui::Size{0.1135416667 * cv.bounds().width(), cv.bounds().height()};
}

// Takes a cell from the strip's pool, sets its look from the level and its state, wires the award
// button of a ready column, fits the bar's end pieces and lastly asks for the prize picture. A
// cell may come back from another column, so whatever is set for one case must be reset for the
// others.
std::shared_ptr<ui::CollectionViewCell> MaraphonView::cellForItem(ui::CollectionView& cv, ui::IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<MaraphonCell>(cv.dequeueReusableCell("MaraphonCell", indexPath));
    if (!cell || !maraphonLevelsArray)
        return cell;
    const int r = indexPath.item();
    // cellArray runs parallel to the levels by position; a column that lacks an entry in either is
    // returned as it was dequeued.
    if (r < 0 || static_cast<std::size_t>(r) >= maraphonLevelsArray->size() ||
        static_cast<std::size_t>(r) >= cellArray.size())
        return cell;
    const launcher::KestrelPassLevelItem& item = (*maraphonLevelsArray)[static_cast<std::size_t>(r)];
    const LevelItem& entry = cellArray[static_cast<std::size_t>(r)];
    // The cell's codes are not the enum's values: Lock is 1 in State, while code 1 means taken.
    // Casting the state would show locked levels as taken.
    const uint8_t code = entry.state == State::Done ? 0 : entry.state == State::Getted ? 1 : 2;
    cell->configure(code, item);
    // The flag outranks the state: a column marked ready gets look 0 even if its state is still
    // Lock.
    if (entry.level) {
        cell->configure(0, item);
        index = r;
        // Once per button: every ready column reports the level configured last.
        if (!cell->awardWired) {
            // The flag lives in the cell and survives reuse; without it each pass through here
            // would add another action, and one tap would ask for the award several times.
            cell->awardWired = true;
            // Held weakly because the section owns the strip, the strip its cells and the cells
            // this action; a strong pointer would close the circle and keep them all alive.
            std::weak_ptr<MaraphonView> self = std::dynamic_pointer_cast<MaraphonView>(shared_from_this());
            cell->nameLabel->addAction(ui::kTouchUpInside, [self](ui::Control&) {
                if (auto view = self.lock())
                    view->getAward();
            });
        }
    }
    const int last = numberOfItems(cv, 0) - 1;
    // A reused end column's extra piece does not follow it into the middle.
    cell->leftProgressView->setHidden(true);
    cell->rightProgressView->setHidden(true);
    // The section's insets leave 30 before the first column and 20 after the last, where the bar
    // would otherwise break off.
    if (r == 0) {
        cell->leftProgressView->setHidden(false);
        cell->rightProgressView->setHidden(true);
        cell->layoutLeftProgressView();
    }
    if (r == last) {
        cell->rightProgressView->setHidden(false);
        cell->leftProgressView->setHidden(true);
        cell->layoutRightProgressView();
    }
    render.showPrize(cell->image, item.id, item.typeId, item.awardId, 20, 180, 45);
    cell->setNeedsLayout();  // a prize's stretch narrows its picture
    return cell;
}
