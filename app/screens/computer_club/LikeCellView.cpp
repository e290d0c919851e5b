#include "app/screens/computer_club/LikeCellView.h"

#include <algorithm>

#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Layer.h"

using ui::Color;

namespace {
std::shared_ptr<ui::Label> WhiteLabel(ui::TextAlignment alignment, double fontSize)
{
    auto l = ui::make<ui::Label>();
    l->setTextColor(Color::white());
    l->setTextAlignment(alignment);
    l->setFont(ui::Font::named("Montserrat-Bold", fontSize));
    return l;
}
}  // namespace

LikeCellView::LikeCellView()
{
    size = UIView::layoutClass(*this);
    const bool regular = size == 2;
    backView = ui::make<ui::View>();
    backView->setBackgroundColor(Color{0.33, 0.33, 0.33, 1});  // the system's dark grey
    backView->layer().setCornerRadius(5);
    posistionLabel = WhiteLabel(ui::TextAlignment::Center, regular ? 17 : 14);
    posistionLabel->setText("12");
    placeView = ui::make<ui::ImageView>();
    nameLabel = WhiteLabel(ui::TextAlignment::Left, regular ? 14 : size == 1 ? 9 : 7);
    nameLabel->setAdjustsFontSizeToFitWidth(true);
    gameView = ui::make<ui::ImageView>();
    // The picture is drawn at 40 % of the width and 60 % of the height about its centre.
    gameView->layer().setTransform(ui::Transform3D::scale(0.4, 0.6, 0.6));
    countWinsLabel = WhiteLabel(ui::TextAlignment::Center, regular ? 17 : 14);
    setBackgroundColor(Color{0.036, 0.038, 0.036, 0.5});
    addSubview(backView);
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             placeView, posistionLabel, nameLabel, gameView, countWinsLabel})
        backView->addSubview(v);
}

void LikeCellView::layoutSubviews()
{
    const double W = bounds().width(), H = bounds().height();
    backView->setFrame({5, 3, W - 7, H - 5});
    // The parts are measured against the row; backView's origin is taken off.
    const double ox = 5, oy = 3;
    const double w = size == 0 ? 0.1 : 0.07;
    placeView->setFrame({10 - ox, H / 2 - 0.25 * H - oy, 0.1 * W, 0.5 * H});
    const double placeMid = placeView->frame().midX();
    posistionLabel->setFrame({placeMid - w * W / 2, -oy, w * W, H});
    const double nameLeft = posistionLabel->frame().maxX() + 20;
    nameLabel->setFrame({nameLeft, -oy, std::max(0.0, W / 2 - ox - nameLeft), H});
    // Bounds and centre, not frame: the view carries a scale.
    gameView->setBounds({0, 0, 0.25 * W, H});
    gameView->setCenter({W / 2 - ox + 0.125 * W, H / 2 - oy});
    const double winsLeft = W / 2 - ox + 0.25 * W + 15;
    countWinsLabel->setFrame({winsLeft, -oy, std::max(0.0, W - 10 - ox - winsLeft), H});
}
