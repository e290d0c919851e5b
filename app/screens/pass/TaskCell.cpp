// The task panel's cell (see TaskCell.h).

#include "app/screens/pass/TaskCell.h"

#include "app/screens/donate/DonateLook.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Path.h"
#include "platform/ui/Text.h"

using ui::Color;

namespace {

const Color kHeader = donate::kDarkCard;             // #38383D
const Color kTrack = Color::rgb(157, 167, 193);      // #9DA7C1
const Color kFill = Color::rgb(126, 255, 71);        // #7EFF47

std::shared_ptr<ui::Label> CellLabel(double size)
{
    auto l = ui::make<ui::Label>();
    l->setFont(donate::Bold(size));
    l->setTextColor(Color::white());
    l->setTextAlignment(ui::TextAlignment::Center);
    return l;
}

}  // namespace

// Builds the views with the smaller type sizes and leaves the state to configure. The get button
// starts hidden and disabled, so a cell that isn't configured yet offers nothing to collect.
TaskCell::TaskCell()
{
    contentView().setBackgroundColor(donate::kGrey);
    contentView().layer().setCornerRadius(7.5);
    upperLabel = CellLabel(11);
    upperLabel->setAdjustsFontSizeToFitWidth(true);
    upperLabel->setNumberOfLines(2);  // the premium notice wraps on a narrow card
    upperLabel->setBackgroundColor(kHeader);
    upperLabel->layer().setCornerRadius(7.5);
    upperLabel->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMaxXMinY);
    upperLabel->setClipsToBounds(true);
    getButton = ui::make<ui::Button>();
    getButton->setBackgroundImage(ui::Image::named("littleRedButtonBackground"));
    getButton->setBackgroundColor(donate::kRed);
    getButton->setTitleColor(Color::white());
    getButton->titleLabel().setFont(donate::Bold(11));
    getButton->titleLabel().setAdjustsFontSizeToFitWidth(true);
    getButton->layer().setCornerRadius(5);
    getButton->setClipsToBounds(true);
    getButton->setHidden(true);
    getButton->setEnabled(false);
    refreshButton = ui::make<ui::Button>();
    refreshButton->setImage(ui::Image::named("refreshButtonView"));
    // Holds a bare `this`, so the button must not outlive the cell.
    refreshButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { refreshButtonTapped(); });
    taskLabel = CellLabel(11);
    taskLabel->setNumberOfLines(0);
    taskLabel->setAdjustsFontSizeToFitWidth(true);
    taskProgressView = ui::make<ui::ProgressView>(ui::ProgressViewStyle::Bar);
    taskProgressView->trackTintColor = kTrack;
    taskProgressView->progressTintColor = kFill;
    taskProgressView->layer().setCornerRadius(7.5);
    taskProgressView->setClipsToBounds(true);
    taskProgressLabel = CellLabel(9);
    taskProgressLabel->setTextColor(Color::black());
    plusPointsLabel = CellLabel(12);
    plusPointsLabel->setAdjustsFontSizeToFitWidth(true);
    // getButton goes in last so that it lies over the bottom of the cell, where its frame overlaps
    // the progress bar's.
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             upperLabel, taskLabel, refreshButton, taskProgressView, taskProgressLabel, plusPointsLabel, getButton})
        contentView().addSubview(v);
}

void TaskCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    // A tablet reads larger type; decided by the window the cell first lays out in.
    const bool tablet = donate::LayoutClass(*this) == 2;
    // Fonts are set only when the class changes, not on every layout. The smaller sizes here, 11,
    // 11, 9 and 12, repeat the constructor's and must be kept in step with them.
    if (tablet != tablet_) {
        tablet_ = tablet;
        upperLabel->setFont(donate::Bold(tablet ? 14 : 11));
        taskLabel->setFont(donate::Bold(tablet ? 20 : 11));
        taskProgressLabel->setFont(donate::Bold(tablet ? 11 : 9));
        plusPointsLabel->setFont(donate::Bold(tablet ? 14 : 12));
    }
    // Read after the base class has laid out, so that the content view has its current size.
    const double w = contentView().bounds().width(), h = contentView().bounds().height();
    upperLabel->setFrame({0, 0, w, 0.2718894009 * h});
    const double tw = 0.9954455446 * w, th = 0.1682488479 * h;
    taskLabel->setFrame({(w - tw) / 2, (h - th) / 2, tw, th});
    const double side = 0.06336633663 * w;
    refreshButton->setFrame({w - 3.5 - side, 5, side, side});
    const double bw = 0.6435643564 * w, bh = 0.1535483871 * h;
    taskProgressView->setFrame({10, h - 12 - bh, bw, bh});
    const ui::Rect bar = taskProgressView->frame();
    // Centred on the bar: half of 0.5 * w to the left and half of 0.15 * h up.
    taskProgressLabel->setFrame({bar.midX() - 0.25 * w, bar.midY() - 0.075 * h, 0.5 * w, 0.15 * h});
    const double ph = 0.12216589862 * h;
    // The points take what is left beside the bar. At w = 200 the bar ends near 138.7, leaving
    // about 61.3; the max keeps the width from going negative on a very narrow cell.
    plusPointsLabel->setFrame({bar.maxX(), bar.midY() - ph / 2, std::max(0.0, w - bar.maxX()), ph});
    const double gw = 0.6505049505 * w, gh = 0.35 * h;
    // Centred 5 above the lower edge, so the button hangs out of the cell: at h = 100 it runs from
    // 77.5 to 112.5. Clipping the content view would cut it off.
    getButton->setFrame({(w - gw) / 2, h - 5 - gh / 2, gw, gh});
}

// configure can return without touching anything, and a recycled cell would then still show the
// previous task's button. The rest keeps its old look until configure gets through.
void TaskCell::prepareForReuse() { getButton->setHidden(true); }

// taskItem must be set before this call: it supplies the type, text and goal, while `task`
// supplies the state and progress.
void TaskCell::configure(const TaskStruct& task)
{
    if (!taskItem || !task.item.typeTask)
        return;
    const int64_t state = *task.item.typeTask;
    // A state outside -1 to 2 leaves the cell exactly as it was.
    if (state < -1 || state > 2)
        return;
    // State 2 matches none of these flags. It falls through to the same gold header as state 1 but
    // gets no button.
    const bool inProgress = state == 0, done = state == 1, hidden = state == -1;
    // Header.
    if (hidden) {
        upperLabel->setText("Доступно с Kestrel Pass Premium");
        upperLabel->setTextColor(Color::white());
        upperLabel->setBackgroundColor(donate::kRed);
    } else if (inProgress) {
        upperLabel->setText(ui::Uppercased(taskItem->type));
        upperLabel->setTextColor(Color::white());
        upperLabel->setBackgroundColor(kHeader);
    } else {
        upperLabel->setText("ВЫПОЛНЕНО");
        upperLabel->setTextColor(Color::black());
        upperLabel->setBackgroundColor(donate::kGold);
    }
    contentView().setBackgroundColor(hidden ? kHeader : donate::kGrey);
    refreshButton->setHidden(!inProgress);
    // Shown and enabled together, so the button reacts only in state 1.
    getButton->setHidden(!done);
    getButton->setEnabled(done);
    // The real text of a hidden task is never put on the label, only the notice.
    taskLabel->setText(hidden ? ui::Uppercased("задание скрыто") : taskItem->text);
    taskProgressView->setHidden(!inProgress);
    taskProgressLabel->setHidden(!inProgress);
    if (inProgress) {
        // Missing progress counts as 0.
        const int64_t progress = task.item.progressTask.value_or(0);
        taskProgressLabel->setText(std::to_string(progress) + " из " + std::to_string(taskItem->count));
        // A goal of 0 shows a full bar once anything is done, an empty one before.
        const float share = taskItem->count > 0 ? static_cast<float>(progress) / static_cast<float>(taskItem->count)
                                                : (progress > 0 ? 1.0f : 0.0f);
        // Clamps the bar only: 7 of 5 gives 1.4 and draws as full, while the label still reads "7
        // из 5".
        taskProgressView->setProgress(std::clamp(static_cast<double>(share), 0.0, 1.0), true);
    }
    plusPointsLabel->setHidden(!inProgress);
}

void TaskCell::setGetAction(std::function<void()> action)
{
    // Cells are reused, so the earlier action is removed first; otherwise one tap would also run
    // the action of the task shown before. A negative value means none has been added.
    if (getAction_ >= 0)
        getButton->removeAction(getAction_);
    // An empty function may be passed. The check inside makes the tap do nothing, where calling it
    // would throw.
    getAction_ = getButton->addAction(ui::kTouchUpInside, [action = std::move(action)](ui::Control&) {
        if (action)
            action();
    });
}
