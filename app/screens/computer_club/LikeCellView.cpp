/*
 * Builds a single player row from the helpers the chart cells supply, so that its sizes and
 * positions come from the same place as theirs. The constructor makes and styles the views for one
 * layout class; layoutSubviews restyles them if the class has changed, then places them, then lets
 * the nickname lay itself out.
 */
#include "app/screens/computer_club/LikeCellView.h"


#include "app/screens/computer_club/ClubTableCells.h"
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
    placeView = computerclub::MakeMedalPicture();
    nameLabel = WhiteLabel(ui::TextAlignment::Left, computerclub::PlayerNameSize(size, 14));
    gameView = computerclub::MakeGamePicture();
    countWinsLabel = WhiteLabel(ui::TextAlignment::Center, regular ? 17 : 14);
    computerclub::FitPlayerRowTexts(*this, nick, *nameLabel, *countWinsLabel);
    setBackgroundColor(Color{0.036, 0.038, 0.036, 0.5});
    addSubview(backView);
    // The place picture goes in before the number, which therefore stands over it.
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             placeView, posistionLabel, nameLabel, gameView, countWinsLabel})
        backView->addSubview(v);
}

void LikeCellView::layoutSubviews()
{
    // A window of another class styles the row as one made there.
    if (const int now = UIView::layoutClass(*this); now != size) {
        // The helper is given both the old and the new class, so size may change only after this
        // call. The 14 is the base name size the constructor used too.
        computerclub::RestylePlayerRow(*this, nick, *posistionLabel, *nameLabel, *countWinsLabel, size, now, 14);
        size = now;
    }
    computerclub::LayOutPlayerRow({*backView, *placeView, *posistionLabel, *nameLabel, *gameView, *countWinsLabel},
                                  bounds().size, size);
    // Comes last, once the row has been placed for the current bounds and class.
    nick.layOut();
}
