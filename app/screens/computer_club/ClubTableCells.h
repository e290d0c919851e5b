#pragma once
// The rows of the club's charts: one player of the picked game's top list (medal for the
// first three, place, name, the game's small picture, wins), and one game of the list that
// drops from the title strip. The charts write the parts and colour a row on selection;
// the rows have no behaviour of their own. Styled for the window's layout class, again
// when it changes.

#include <memory>
#include <string>
#include <vector>

#include "app/screens/shared/NickList.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class GamesTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "GamesTableViewCell";
    explicit GamesTableViewCell(std::string reuseIdentifier = kReuseIdentifier);
    const char* className() const override { return "GamesTableViewCell"; }
    void layoutSubviews() override;
    void prepareForReuse() override;

    std::shared_ptr<ui::View> backView;  // carries the selection colour
    std::shared_ptr<ui::Label> posistionLabel;
    std::shared_ptr<ui::ImageView> placeView;  // the medal
    std::shared_ptr<ui::Label> nameLabel;
    std::shared_ptr<ui::ImageView> gameView;
    std::shared_ptr<ui::Label> countWinsLabel;
    screens::NickRow nick;  // nameLabel's, at its list's size
    int size = 0;           // 0 compact, 1 wide, 2 regular
};

class SortTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "SortTableViewCell";
    explicit SortTableViewCell(std::string reuseIdentifier = kReuseIdentifier);
    const char* className() const override { return "SortTableViewCell"; }
    void layoutSubviews() override;

    static constexpr double kNameSize = 14;
    std::shared_ptr<ui::Label> gameNameLabel;
    // Every name of the list, written by the charts: all rows take the size of the one that
    // needs the smallest to fit its line.
    std::vector<std::string> listNames;
};

namespace computerclub {
// A row's colours: selected slate blue, deselected and reused translucent white.
inline const ui::Color kRowSelected = ui::Color::rgb(77, 88, 119);
inline const ui::Color kRowDeselected = ui::Color{1, 1, 1, 0.12};

// One player's line, as the rows and the player's own line lay it out: the parts inside
// backView, measured against the whole row.
struct PlayerRowParts {
    ui::View& backView;
    ui::ImageView& placeView;
    ui::Label& posistionLabel;
    ui::Label& nameLabel;
    ui::ImageView& gameView;
    ui::Label& countWinsLabel;
};
void LayOutPlayerRow(const PlayerRowParts& parts, ui::Size row, int size);
// The nickname and the wins as long as the server sends them: the wins shrink on one line,
// the name reads as a nick (NickRow).
// The name's font size in the layout class size, regular on a tablet.
double PlayerNameSize(int size, double regular);
// Sets the row's fonts again for the layout class to, after those of the class from.
void RestylePlayerRow(ui::View& row, screens::NickRow& nick, ui::Label& posistionLabel, ui::Label& nameLabel,
                      ui::Label& countWinsLabel, int from, int to, double regularName);
void FitPlayerRowTexts(ui::View& row, screens::NickRow& nick, ui::Label& nameLabel, ui::Label& countWinsLabel);
// The row's pictures, drawn in their image's shape inside their frames: the medal, and the
// game's picture at 40 % of its width and 60 % of its height about its centre.
std::shared_ptr<ui::ImageView> MakeMedalPicture();
std::shared_ptr<ui::ImageView> MakeGamePicture();
}  // namespace computerclub
