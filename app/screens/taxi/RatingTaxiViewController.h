#pragma once
// The taxi rating screen (DIALOG_TAXI_RATING, 18): after a ride the passenger gives one to
// five stars and may choose one of the three tips the server offers; "ОК" sends the one
// message of the screen's life and closes it.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/GUIManager.h"
#include "platform/ui/Control.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ViewController.h"

class RatingTaxiViewController : public ui::ViewController, public GUIInterface {
public:
    struct IncomingRatingTaxiJSON {
        std::vector<int64_t> p;
        static std::optional<IncomingRatingTaxiJSON> decode(const std::string& json);
    };

    explicit RatingTaxiViewController(const std::string& json);
    const char* className() const override { return "RatingTaxiViewController"; }

    // Data messages change nothing.
    void receiveJSON(const std::string&) override {}
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void chooseStars(ui::Button& sender);
    void choseTips(ui::Button& sender);
    void closeView();

    std::shared_ptr<ui::View> searchView;
    std::shared_ptr<ui::View> blurView;
    std::shared_ptr<ui::Button> firstStarButton, secondStarButton, thirdStarButton, foufthStarButton, fifthStarButton;
    std::shared_ptr<ui::Button> lowButton, mediumButton, highButton;
    std::shared_ptr<ui::Button> okButton;
    int64_t stars = -1;
    int64_t tips = -1;
    std::optional<IncomingRatingTaxiJSON> data;

private:
    std::array<ui::Button*, 5> starButtons() const;
    std::array<ui::Button*, 3> tipButtons() const;
    // Three lines of the title's faces at the size.
    static double titleLinesHeight(double size);
    ui::ConstraintRef titleLines_;
};
