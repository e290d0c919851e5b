#include "app/screens/computer_club/ClubTableCells.h"

#include <algorithm>

#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Layer.h"
#include "platform/ui/OneSize.h"

using ui::Color;

namespace {
std::shared_ptr<ui::Label> makeLabel(ui::TextAlignment alignment, double size)
{
    auto l = ui::make<ui::Label>();
    l->setTextColor(Color::white());
    l->setTextAlignment(alignment);
    l->setFont(ui::Font::named("Montserrat-Bold", size));
    return l;
}
}  // namespace

namespace computerclub {

void LayOutPlayerRow(const PlayerRowParts& p, ui::Size row, int size)
{
    const double W = row.width, H = row.height;
    p.backView.setFrame({5, 3, std::max(0.0, W - 7), std::max(0.0, H - 5)});
    // The parts are measured against the row; backView's origin is taken off.
    const double ox = 5, oy = 3;
    const double w = size == 0 ? 0.1 : 0.07;
    p.placeView.setFrame({10 - ox, H / 4 - oy, 0.1 * W, 0.5 * H});
    p.posistionLabel.setFrame({p.placeView.frame().midX() - w * W / 2, -oy, w * W, H});
    // Bounds and centre, not frame: the view carries a scale.
    p.gameView.setBounds({0, 0, 0.25 * W, H});
    p.gameView.setCenter({W / 2 - ox + 0.125 * W, H / 2 - oy});
    // The picture as drawn is 40 % of its bounds' width about its centre. The name runs up
    // to it, so that a usual nickname reads on one line in an 800x600 window; the wins start
    // just past it, so that a 32-bit count reads whole at the least readable size there.
    const double pictureHalf = 0.4 * 0.125 * W;
    // The name starts 10 past the medal (a disc in its frame) or the place's digits.
    const double placeHalf = std::max(std::min(0.05 * W, 0.25 * H), p.posistionLabel.intrinsicContentSize().width / 2);
    const double nameLeft = p.placeView.frame().midX() + placeHalf + 10;
    const double nameRight = p.gameView.center().x - pictureHalf - 8;
    p.nameLabel.setFrame({nameLeft, -oy, std::max(0.0, nameRight - nameLeft), H});
    const double winsLeft = p.gameView.center().x + pictureHalf + 8;
    p.countWinsLabel.setFrame({winsLeft, -oy, std::max(0.0, W - 10 - ox - winsLeft), H});
}

double PlayerNameSize(int size, double regular)
{
    // On a phone the name starts at 11 and shrinks to its column: in a small window a
    // smaller one is not readable.
    return size == 2 ? regular : 11;
}

void RestylePlayerRow(ui::View& row, screens::NickRow& nick, ui::Label& posistionLabel, ui::Label& nameLabel,
                      ui::Label& countWinsLabel, int from, int to, double regularName)
{
    const double figures = to == 2 ? 17 : 14;
    for (ui::Label* l : {&posistionLabel, &countWinsLabel})
        if (l->font().size != figures)
            l->setFont(l->font().withSize(figures));
    // The nick sizes down from the name's full size: a new one is set up again.
    const double name = PlayerNameSize(to, regularName);
    if (PlayerNameSize(from, regularName) != name) {
        nameLabel.setFont(nameLabel.font().withSize(name));
        nick.setUp(row, nameLabel);
    }
}

void FitPlayerRowTexts(ui::View& row, screens::NickRow& nick, ui::Label& nameLabel, ui::Label& countWinsLabel)
{
    nick.setUp(row, nameLabel);
    countWinsLabel.setAdjustsFontSizeToFitWidth(true);
}

std::shared_ptr<ui::ImageView> MakeMedalPicture()
{
    auto v = ui::make<ui::ImageView>();
    v->setContentMode(ui::ContentMode::ScaleAspectFit);
    return v;
}

std::shared_ptr<ui::ImageView> MakeGamePicture()
{
    auto v = MakeMedalPicture();
    v->layer().setTransform(ui::Transform3D::scale(0.4, 0.6, 0.6));
    return v;
}

}  // namespace computerclub

// ---- A player of the top list -----------------------------------------------------------------

GamesTableViewCell::GamesTableViewCell(std::string reuseIdentifier) : ui::TableViewCell(std::move(reuseIdentifier))
{
    size = UIView::layoutClass(*this);
    backView = ui::make<ui::View>();
    backView->setBackgroundColor(computerclub::kRowDeselected);
    backView->layer().setCornerRadius(5);
    posistionLabel = makeLabel(ui::TextAlignment::Center, size == 2 ? 17 : 14);
    placeView = computerclub::MakeMedalPicture();
    nameLabel = makeLabel(ui::TextAlignment::Left, computerclub::PlayerNameSize(size, 13));
    gameView = computerclub::MakeGamePicture();
    countWinsLabel = makeLabel(ui::TextAlignment::Center, size == 2 ? 17 : 14);
    computerclub::FitPlayerRowTexts(*this, nick, *nameLabel, *countWinsLabel);
    setBackgroundColor(Color{0.036, 0.038, 0.036, 0.5});
    addSubview(backView);  // on the row itself, over its content view
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             placeView, posistionLabel, nameLabel, gameView, countWinsLabel})
        backView->addSubview(v);
}

void GamesTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    // A window of another class styles the row as one made there.
    if (const int now = UIView::layoutClass(*this); now != size) {
        computerclub::RestylePlayerRow(*this, nick, *posistionLabel, *nameLabel, *countWinsLabel, size, now, 13);
        size = now;
    }
    computerclub::LayOutPlayerRow({*backView, *placeView, *posistionLabel, *nameLabel, *gameView, *countWinsLabel},
                                  bounds().size, size);
    nick.layOut();
}

void GamesTableViewCell::prepareForReuse()
{
    backView->setBackgroundColor(computerclub::kRowDeselected);
    placeView->setImage(nullptr);
    gameView->setImage(nullptr);
    posistionLabel->setText("");
    nameLabel->setText("");
    countWinsLabel->setText("");
}

// ---- A game of the list --------------------------------------------------------------------------

SortTableViewCell::SortTableViewCell(std::string reuseIdentifier) : ui::TableViewCell(std::move(reuseIdentifier))
{
    gameNameLabel = makeLabel(ui::TextAlignment::Left, kNameSize);
    gameNameLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
    gameNameLabel->setAdjustsFontSizeToFitWidth(true);  // past two lines at the common size
    setBackgroundColor(Color{0.267, 0.277, 0.329, 1});
    addSubview(gameNameLabel);
}

void SortTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const double W = bounds().width(), H = bounds().height();
    gameNameLabel->setFrame({5, 0, std::max(0.0, W - 10), H});
    // One size for the whole list: the least any name needs on one line, never below the
    // least readable size; a name that still does not fit wraps between its words.
    // The probe stands in no window: the least size is the cell's window's.
    auto probe = ui::make<ui::Label>(gameNameLabel->bounds());
    const double least = ui::LeastReadableFontSize(*this);
    double common = kNameSize;
    for (const std::string& name : listNames)
        common = std::min(common, ui::FittingSize(*probe, ui::AttributedString(name),
                                                  ui::Font::named("Montserrat-Bold", kNameSize), least));
    const ui::Font font = ui::Font::named("Montserrat-Bold", common);
    gameNameLabel->setFont(font);
    const ui::AttributedString text(gameNameLabel->text());
    const double size = ui::FittingSize(*probe, text, font, least);
    const bool oneLine = ui::MeasureText(text, font.withSize(size), 0, 1, ui::LineBreakMode::Clip).width <=
                         probe->bounds().width() + 0.01;
    const int lines = oneLine ? 1 : 2;
    if (gameNameLabel->numberOfLines() != lines)
        gameNameLabel->setNumberOfLines(lines);
}
