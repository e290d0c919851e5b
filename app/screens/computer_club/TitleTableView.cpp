/*
 * Makes the chart's four captions and spreads them over the strip's width. applyLayoutClass stores
 * the layout class and sets the alignments that depend on it; layoutSubviews calls it again on a
 * change and then computes the frames from left to right, each from those before it. The game
 * button is placed last because its position depends on how much room the wins' caption leaves.
 * Its taps go through gameButtonTapped to the delegate.
 */
#include "app/screens/computer_club/TitleTableView.h"

#include <algorithm>

#include "app/shell/ui/UIViewExtensions.h"

using ui::Color;

namespace {
std::shared_ptr<ui::Label> makeLabel(ui::TextAlignment alignment, const char* text)
{
    auto l = ui::make<ui::Label>();
    l->setText(text);
    l->setTextColor(Color::white());
    l->setTextAlignment(alignment);
    l->setFont(ui::Font::named("Montserrat-Bold", 14));
    return l;
}
}  // namespace

TitleTableView::TitleTableView()
{
    posistionLabel = makeLabel(ui::TextAlignment::Center, "№");
    nameLabel = makeLabel(ui::TextAlignment::Center, "ИМЯ");
    gameButton = ui::make<ui::Button>();
    gameButton->setTitle("ИГРА▽");
    gameButton->setTitleColor(Color::white());
    // White for the selected state as well, so the caption keeps its colour when the button is
    // selected from outside.
    gameButton->setTitleColor(Color::white(), ui::kStateSelected);
    gameButton->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 14));
    gameButton->titleLabel().setTextAlignment(ui::TextAlignment::Center);
    gameButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { gameButtonTapped(); });
    countWinsLabel = makeLabel(ui::TextAlignment::Right, "ПОБЕД");
    setBackgroundColor(Color::rgb(226, 49, 12));
    // Needs the labels and the button to exist already, as it reads and sets their alignments.
    applyLayoutClass(UIView::layoutClass(*this));
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{posistionLabel, nameLabel, gameButton, countWinsLabel})
        addSubview(v);
}

void TitleTableView::applyLayoutClass(int layoutClass)
{
    size = layoutClass;
    const auto align = [](ui::Label& l, ui::TextAlignment a) {
        // This also runs inside a layout pass, so an alignment that already holds is not written
        // again.
        if (l.textAlignment() != a)
            l.setTextAlignment(a);
    };
    align(*posistionLabel, size == 1 ? ui::TextAlignment::Left : ui::TextAlignment::Center);
    align(*nameLabel, size == 2 ? ui::TextAlignment::Left : ui::TextAlignment::Center);
    align(gameButton->titleLabel(), size == 1 ? ui::TextAlignment::Right : ui::TextAlignment::Center);
}

void TitleTableView::layoutSubviews()
{
    // A window of another class lays the strip out as one made there.
    if (const int now = UIView::layoutClass(*this); now != size)
        applyLayoutClass(now);
    const double W = bounds().width(), H = bounds().height();
    // compact, wide, regular
    const double positionLeft[] = {12, 22, 12}, nameGap[] = {20, 10, 20}, buttonShift[] = {0, 10, 0},
                 buttonWidth[] = {0.25, 0.16, 0.2}, winsShift[] = {35, 55, 35}, winsInset[] = {10, 10, 35};
    // At least as wide as "№" itself: in a narrow window 7% of the strip is less.
    posistionLabel->setFrame(
        {positionLeft[size], 0, std::max(0.07 * W, posistionLabel->intrinsicContentSize().width), H});
    // The name column fills what is left up to the middle. In a compact strip 400 wide, with "№"
    // narrower than 28, the number takes 12 to 40 and the name 60 to 200. In a very narrow strip
    // the width stops at 0 instead of turning negative.
    const double nameLeft = posistionLabel->frame().maxX() + nameGap[size];
    nameLabel->setFrame({nameLeft, 0, std::max(0.0, W / 2 - nameLeft), H});
    const double columnLeft = W / 2 + buttonShift[size];
    // Starts inside the button's span; right-aligned, so its text ends past the button's.
    const double winsLeft = columnLeft + winsShift[size];
    countWinsLabel->setFrame({winsLeft, 0, std::max(0.0, W - winsInset[size] - winsLeft), H});
    // In a narrow strip the button moves left until its title ends a clear gap short of the
    // wins' caption.
    const double buttonW = buttonWidth[size] * W;
    const double titleW = gameButton->titleLabel().intrinsicContentSize().width;
    const double winsText = W - winsInset[size] - countWinsLabel->intrinsicContentSize().width;
    const bool titleRight = gameButton->titleLabel().textAlignment() == ui::TextAlignment::Right;
    // Room is the space between the title's end and a point 14 before the wins' text; a negative
    // value is the shift to the left. Compact, 240 wide, title 50 and wins' text 60: the title
    // ends at 120 + 55 = 175, the wins' text starts at 170, room is 170 - 14 - 175 = -19 and the
    // button moves from 120 to 101.
    const double room = winsText - 14 - (columnLeft + (titleRight ? buttonW : (buttonW + titleW) / 2));
    gameButton->setFrame({columnLeft + std::min(0.0, room), 0, buttonW, H});
}

void TitleTableView::gameButtonTapped()
{
    if (const std::shared_ptr<TitleTableViewDelegate> charts = delegate.lock())
        charts->gameButtonTapped();
}
