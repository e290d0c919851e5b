#pragma once
// The pass's rating page: on the left a dark card with confetti and a ribbon naming the
// player's place in the season's rating, with the refresh button on its lower edge; on the
// right the heading over a table of the season's best players with their medals and
// points. It computes and sends nothing: the store fills it from the rating messages and
// owns the refresh button's action. Made in code only. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/pass/PassMessages.h"
#include "app/screens/shared/NickList.h"
#include "app/shell/ui/ListCells.h"
#include "app/shell/ui/CustomButtonWithWhiteGradient.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

struct TopRating {
    std::string name;
    int64_t points = 0;
};

// A rating row whose nick reads at its list's size (screens::NickRow) and whose points keep
// an indent of up to five spaces, narrowed as far as they need to read whole.
class RatingRow : public RatingCell {
public:
    explicit RatingRow(const std::string& reuseIdentifier);
    void layoutSubviews() override;
    // The points' text without its indent.
    void setPoints(std::string text);
    screens::NickRow nick;  // nameLabel's, at the list's size

private:
    void indentPoints();
    std::string points_;
};

class RatingView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    RatingView();
    const char* className() const override { return "RatingView"; }
    void layoutSubviews() override;
    int numberOfRows(ui::TableView&, int) override;
    // Row 0 is the first place; rows from 3 on share one medal.
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView&, ui::IndexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    // The medal picture of a row.
    static const char* medalName(std::size_t row);

    std::shared_ptr<ui::View> ratingView;
    std::shared_ptr<ui::ImageView> confetiView, lentochkaView;
    std::shared_ptr<ui::Label> youTakeLabel, placeLabel, inRatingLabel;
    std::shared_ptr<CustomButtonWithWhiteGradient> refreshButton;
    std::shared_ptr<ui::TableView> ratingTableView;
    std::shared_ptr<ui::Label> headerView;
    std::shared_ptr<CustomScrollIndicator> indicator;
    std::vector<TopRating> topRatingPlayers;
    std::optional<RatingJSONIncoming> json;
    int64_t state = 0;

private:
    // Every row's nick as the rows show it: the rows share their size.
    std::shared_ptr<screens::NickList> nicks_ = std::make_shared<screens::NickList>();
    // The indicator hidden while every row fits, else its element sized to the content.
    void updateIndicator();
};
