// The balance badge (see MoneyLabel.h).

#include "app/screens/donate/MoneyLabel.h"

#include "app/screens/donate/DonateLook.h"

MoneyLabel::MoneyLabel()
{
    setBackgroundColor(donate::kDarkCard);
    moneyLabel = donate::CentredLabel("", donate::Bold(15), ui::Color::white());
    moneyLabel->setAdjustsFontSizeToFitWidth(false);
    rightView = ui::make<ui::View>();
    rightView->setBackgroundColor(donate::kSlate);
    moneyView = donate::CentredLabel("", donate::Bold(15), ui::Color::white());
    addSubview(moneyLabel);
    addSubview(rightView);
    rightView->addSubview(moneyView);
}

void MoneyLabel::layoutSubviews()
{
    const double w = bounds().width(), h = bounds().height();
    const double boxW = 0.2193548387 * w;
    rightView->setFrame({w - boxW, 0, boxW, h});
    const double sw = 0.8264705882 * boxW, sh = 0.5270833333 * h;
    moneyView->setFrame({(boxW - sw) / 2, (h - sh) / 2, sw, sh});
    // The amount keeps a gap from the mark and from the box, so that its last digit does not
    // run into the box when it shrinks to fill its room.
    constexpr double kGap = 2;
    const double left = coveredLeft + kGap;
    moneyLabel->setFrame({left, h / 4, std::max(0.0, rightView->frame().minX() - kGap - left), h / 2});
}
