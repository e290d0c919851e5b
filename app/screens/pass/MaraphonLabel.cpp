// The marathon's header (see MaraphonLabel.h). Sizes are fractions of the header; a tablet
// (any layout but a phone's compact height) has larger text and slightly other icons.

#include "app/screens/pass/MaraphonLabel.h"

#include <algorithm>

#include "app/screens/donate/DonateLook.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Path.h"

namespace {

// Only the corners in the mask are rounded, the others stay square; clipping holds the icon, a
// child of the badge, to that shape.
std::shared_ptr<ui::View> Badge(unsigned corners)
{
    auto v = ui::make<ui::View>();
    v->setBackgroundColor(donate::kGold);
    v->layer().setCornerRadius(7.5);
    v->layer().setMaskedCorners(corners);
    v->setClipsToBounds(true);
    return v;
}

std::shared_ptr<ui::Label> Line()
{
    auto l = ui::make<ui::Label>();
    l->setTextColor(ui::Color::white());
    l->setTextAlignment(ui::TextAlignment::Left);
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
}

}  // namespace

MaraphonLabel::MaraphonLabel()
{
    setBackgroundColor(donate::kGrey);
    layer().setCornerRadius(7.5);
    // With y running downwards this is the bottom right corner, the one that faces into the
    // header; the lower badge rounds its top right and bottom left.
    topView = Badge(ui::kCornerMaxXMaxY);
    bottomView = Badge(ui::kCornerMaxXMinY | ui::kCornerMinXMaxY);
    tasksView = ui::make<ui::ImageView>(ui::Image::named("tasksView"));
    timeLeftView = ui::make<ui::ImageView>(ui::Image::named("timeLeftView"));
    lineView = ui::make<ui::ImageView>(ui::Image::named("lineView"));
    taskLabel = Line();
    timeLeftLabel = Line();
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             topView, taskLabel, lineView, bottomView, timeLeftLabel})
        addSubview(v);
    topView->addSubview(tasksView);
    bottomView->addSubview(timeLeftView);
}

void MaraphonLabel::layoutSubviews()
{
    const double w = bounds().width(), h = bounds().height();
    const bool tablet = donate::LayoutClass(*this) == 2;
    for (ui::Label* l : {taskLabel.get(), timeLeftLabel.get()})
        l->setFont(donate::Bold(tablet ? 20 : 10));
    // Two badges of this height leave about 3% of the header between them for the rule. At h = 68
    // each is 33 high, they cover 0 to 33 and 35 to 68, and the rule sits at 33.5.
    const double bw = 0.1139410188 * w, bh = 0.4852941176 * h;
    topView->setFrame({0, 0, bw, bh});
    bottomView->setFrame({0, h - bh, bw, bh});
    // The frames are in the badge's own coordinates, because the icons are its children and not
    // the header's.
    auto centred = [](ui::View& icon, double iw, double ih, double bw, double bh) {
        icon.setFrame({(bw - iw) / 2, (bh - ih) / 2, iw, ih});
    };
    if (tablet) {
        centred(*tasksView, 0.5376470588 * bw, 0.5066666667 * bh, bw, bh);
        centred(*timeLeftView, 0.4888235294 * bw, 0.5009090909 * bh, bw, bh);
    } else {
        // Both sides come from the badge's width here, which keeps the icons square whatever the
        // header's height; the tablet's heights follow the badge's height instead.
        centred(*tasksView, 0.5176470588 * bw, 0.5176470588 * bw, bw, bh);
        centred(*timeLeftView, 0.4588235294 * bw, 0.4588235294 * bw, bw, bh);
    }
    const double gap = tablet ? 10 : 5, lh = 0.3382352941 * h;
    // Both lines run to the header's right edge, a little in from it.
    const double lw = std::max(0.0, w - bw - gap - 6);
    // At h = 68 a line is 23 high: the upper one runs from 6.5 to 29.5 and the lower one from 40.5
    // to 63.5, so both stay clear of the rule. On a header too narrow for text the width stops at
    // 0 and does not go negative.
    taskLabel->setFrame({bw + gap, 6.5, lw, lh});
    timeLeftLabel->setFrame({bw + gap, h - 4.5 - lh, lw, lh});
    lineView->setFrame({0, h / 2 - 0.5, std::max(0.0, w - 8), 1});
}
