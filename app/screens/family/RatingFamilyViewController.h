#pragma once
// The family rating, laid over the family main screen for each rating message ({"t":7}):
// the rating's families as a list (place, badge, name, reputation, captures, type icon)
// and the player's family in a panel of its own, from which the awards open. It sends
// nothing about the rating itself; its trophy button does nothing here. UI thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/family/FamilyCatalogue.h"
#include "app/screens/family/FamilyScreen.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layout.h"

class AwardsFamilyViewController;

namespace family {

// The rating: the player's family's place, type flag, reputation and captures, then the
// listed families' names and three integers each (reputation, captures, type flag).
struct ModelForRatingFamily {
    int64_t p = 0, tp = 0, tr = 0, tz = 0;
    std::vector<std::string> mn;
    std::vector<int64_t> m;
    // The record, or none (one log line); at most kMaxRatingRows names are kept.
    static std::optional<ModelForRatingFamily> decode(const std::string& json);
};
inline constexpr size_t kMaxRatingRows = 500;

struct ItemForRatingFamily {
    int64_t rep = 0, capture = 0, sind = 0;
};

}  // namespace family

class RatingFamilyViewController : public family::FamilyScreen,
                                   public ui::CollectionViewDataSource,
                                   public ui::CollectionViewDelegate {
public:
    RatingFamilyViewController(family::MainFamilyModel model, std::shared_ptr<RequestGate> requests);
    const char* className() const override { return "RatingFamilyViewController"; }

    // A rating: held, its rows rebuilt and the list reloaded on the next turn of the main
    // queue. The own panel shows the rating held when the screen appears.
    void receiveJSON(const std::string& json) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;

    // Opens the awards over this screen, after the button's press animation.
    void goToAwardsScreen();

    int numberOfItems(ui::CollectionView&, int) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& list, ui::IndexPath) override;
    // Rows touch: five fill the list.
    std::optional<double> minimumLineSpacing(ui::CollectionView&, int) override { return 0; }
    void scrollViewDidScroll(ui::ScrollView& scrollView) override { list.scrolled(scrollView); }
    void scrollViewWillBeginDragging(ui::ScrollView&) override { list.dragging(true); }
    void scrollViewDidEndDragging(ui::ScrollView&, bool) override { list.dragging(false); }

    std::optional<family::ModelForRatingFamily> modelRating;
    std::map<int, family::ItemForRatingFamily> dataForCells;
    const std::vector<std::string> imagesOfRating{"firstFam", "secondFam", "thirdFam"};
    family::FamilyListIndicator list;
    std::shared_ptr<AwardsFamilyViewController> awardsScreen;

    std::shared_ptr<ui::CollectionView> collectionView;
    std::shared_ptr<ui::View> ratingView, yourRankView;
    std::shared_ptr<ui::Label> yourName, yourRankLabel, yourRepLabel, yourCaptureLabel, ratingLabel;
    std::shared_ptr<ui::ImageView> yourImage, imageRating;
    std::shared_ptr<ui::Button> awardsFamily;
    // Moves the own place's text onto its plate for places past the third.
    ui::ConstraintRef topInTheRatingConstraint;

private:
    void showOwnFamily();
};
