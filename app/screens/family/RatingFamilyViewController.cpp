// 1. the rating record  2. creation and views  3. the rating  4. the list  5. the awards
#include "app/screens/family/RatingFamilyViewController.h"

#include <algorithm>

#include "app/screens/family/AwardsFamilyViewController.h"
#include "app/screens/family/FamilyCatalogueCells.h"
#include "app/screens/family/FamilyLook.h"
#include "app/shell/ui/OutletTables.h"
#include "app/shell/GUIHelper.h"
#include "app/shell/ui/ChildScreens.h"
#include "app/shell/ui/PressAnimation.h"
#include "platform/ui/RunLoop.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace {
// Any non-zero flag gives "sind", and only 0 gives "zk". The player's own panel and the list rows
// both choose their picture here, so one flag looks the same in both places.
const char* TypeIcon(int64_t flag) { return flag != 0 ? "sind" : "zk"; }
}  // namespace

// ---- 1. the rating record ----

namespace family {

// Reads the short keys into a fresh record, then bounds what the server sent before anything is
// laid out. A DecodingError raised anywhere in the block becomes nullopt, so the caller gets
// either a complete record or none.
std::optional<ModelForRatingFamily> ModelForRatingFamily::decode(const std::string& json)
{
    try {
        auto o = codable::Object::parse(json);
        ModelForRatingFamily r;
        o.get("p", r.p);
        o.get("tp", r.tp);
        o.get("tr", r.tr);
        o.get("tz", r.tz);
        o.get("mn", r.mn);
        o.get("m", r.m);
        // The cut is logged before the resize, because afterwards the size the server sent is
        // gone.
        if (r.mn.size() > kMaxRatingRows) {
            DebugLog("[Family] rating: %zu families, the first %zu shown\n", r.mn.size(), kMaxRatingRows);
            r.mn.resize(kMaxRatingRows);
        }
        // Row k owns the numbers 3k, 3k+1 and 3k+2, so this bound must stay three times the bound
        // on names. With 500 names at most 1500 numbers are kept, and the cut falls between two
        // rows and not inside one.
        if (r.m.size() > 3 * kMaxRatingRows)
            r.m.resize(3 * kMaxRatingRows);
        for (auto& name : r.mn)
            name = CutServerText(name, kMaxNameBytes, "[Family] a rated family's name");
        return r;
    } catch (const codable::DecodingError& e) {
        DebugLog("[Family] ModelForRatingFamily does not decode: %s\n", e.what());
        return std::nullopt;
    }
}

}  // namespace family

// ---- 2. creation and views ----

RatingFamilyViewController::RatingFamilyViewController(family::MainFamilyModel model,
                                                       std::shared_ptr<RequestGate> requests)
    : FamilyScreen(std::move(model), std::move(requests))
{
    setNibName("RatingFamilyViewController");
}

// Each table pairs an interface-file name with the address of the member that takes the view. The
// tables are tried in turn and the || chain stops at the first that accepts the name; what none of
// them takes goes to FamilyScreen. Only the first view of the list is used, so an empty list is
// refused before front() is called. A new outlet needs its row here and its place in the
// EnsureOutlets call.
bool RatingFamilyViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {
        {"yourName", &yourName},         {"yourRankLabel", &yourRankLabel}, {"yourRepLabel", &yourRepLabel},
        {"yourCaptureLabel", &yourCaptureLabel}, {"ratingLabel", &ratingLabel}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> panels[] = {{"ratingView", &ratingView},
                                                                        {"yourRankView", &yourRankView}};
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"yourImage", &yourImage},
                                                                             {"imageRating", &imageRating}};
    const std::pair<const char*, std::shared_ptr<ui::Button>*> buttons[] = {{"awardsFamily", &awardsFamily}};
    const std::pair<const char*, std::shared_ptr<ui::CollectionView>*> lists[] = {{"collectionView", &collectionView}};
    return ConnectNamedOutlet(name, one, labels) || ConnectNamedOutlet(name, one, panels) ||
           ConnectNamedOutlet(name, one, images) || ConnectNamedOutlet(name, one, buttons) ||
           ConnectNamedOutlet(name, one, lists) || FamilyScreen::setOutlet(name, views);
}

bool RatingFamilyViewController::performAction(const std::string& selector, ui::Control&)
{
    // Compared by text, so this string has to match the action name in the interface file.
    if (selector != "goToAwardsScreen")
        return false;
    goToAwardsScreen();
    return true;
}

void RatingFamilyViewController::viewDidLoad()
{
    // Runs before anything else because the lines below dereference the outlets without testing
    // them. A true result is only logged, and loading goes on.
    if (EnsureOutlets(collectionView, ratingView, yourRankView, yourName, yourRankLabel, yourRepLabel,
                            yourCaptureLabel, ratingLabel, yourImage, imageRating, awardsFamily))
        DebugLog("[Error]: RatingFamilyViewController: the interface file did not give every view\n");
    collectionView->setBounces(false);
    FamilyScreen::viewDidLoad();
    // The trophy asks for this very screen: here it does nothing.
    header.trophyButton->setUserInteractionEnabled(false);
    if (mainModel)
        yourName->setText(mainModel->n);
    // The constraint that places the own place's text against its plate.
    if (auto* panel = ratingLabel->superview())
        for (const auto& c : panel->constraints())
            if (c->firstItem() == ratingLabel.get() && c->firstAttribute() == ui::LayoutAttribute::Top)
                topInTheRatingConstraint = c;
}

// Can run more than once for one screen, so every step must bear repeating: texts, corners and
// colours are simply set again, and the list is wired up only while it has no data source.
void RatingFamilyViewController::viewDidAppear(bool animated)
{
    list.pin(*collectionView, 10);
    // The own panel is filled here and not in receiveJSON. A rating may arrive before the views
    // exist, and by now the outlets are loaded.
    if (modelRating)
        showOwnFamily();
    FamilyScreen::viewDidAppear(animated);
    family::PutPicture(*awardsFamily, "awardsFamily");
    // The two corners with the greatest y, the bottom ones. The upper two of ratingView are
    // rounded further down with the same radius, so the pair reads as one plate.
    yourRankView->layer().setMaskedCorners(ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY);
    yourRankView->layer().setCornerRadius(8);
    yourRankView->setBackgroundColor(family::kListBackground);
    // The data source doubles as the mark that the list is ready: receiveJSON tests it before
    // reloading. The cell class is registered first, since the list may ask for cells as soon as
    // it has a source.
    if (!collectionView->dataSource()) {
        family::CustomRatingFamilyCollectionViewCell::registerIn(*collectionView);
        collectionView->setDataSource(this);
        collectionView->setCollectionDelegate(this);
    }
    ratingView->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMaxXMinY);
    ratingView->layer().setCornerRadius(8);
    ratingView->setBackgroundColor(family::kScrollRed);
}

// ---- 3. the rating ----

void RatingFamilyViewController::showOwnFamily()
{
    // Dereferenced without a test, so the caller must already have checked modelRating, as
    // viewDidAppear does.
    const auto& r = *modelRating;
    yourRepLabel->setText(std::to_string(r.tr));
    yourCaptureLabel->setText(std::to_string(r.tz));
    // Places 1 to 3 have a picture each. Every other value, 0 included, takes the common picture
    // and spells the place out: p = 7 shows "7 место".
    switch (r.p) {
    case 1:
        imageRating->setImage(family::Picture("pic_numberFam"));
        break;
    case 2:
        imageRating->setImage(family::Picture("secondState"));
        break;
    case 3:
        imageRating->setImage(family::Picture("thirdState"));
        break;
    default:
        imageRating->setImage(family::Picture("anotherStatepng"));
        ratingLabel->setHidden(false);
        ratingLabel->setText(std::to_string(r.p) + " место");
        // The constant is set outright, not added to, so a second appearance leaves the text where
        // it was. The reference is empty when viewDidLoad found no matching constraint.
        if (topInTheRatingConstraint)
            topInTheRatingConstraint->setConstant(-50);
        break;
    }
    yourRankLabel->setText(std::to_string(r.p));
    yourImage->setImage(family::Picture(TypeIcon(r.tp)));
}

void RatingFamilyViewController::receiveJSON(const std::string& json)
{
    // Decoded into a local first, so a message that does not decode leaves the rating and rows
    // already held untouched.
    auto rating = family::ModelForRatingFamily::decode(json);
    if (!rating)
        return;
    modelRating = std::move(rating);
    // Without this, a shorter rating would leave the figures of the previous one under its higher
    // row numbers.
    dataForCells.clear();
    const auto& m = modelRating->m;
    // Only whole triples become rows. With 7 numbers, k = 0 and k = 1 pass (2 and 5 are below 7)
    // and k = 2 fails (8 is not), so the seventh is ignored. The test is on 3k + 2 because size()
    // - 2 would wrap round for an empty vector.
    for (size_t k = 0; 3 * k + 2 < m.size(); ++k)
        dataForCells[static_cast<int>(k)] = {m[3 * k], m[3 * k + 1], m[3 * k + 2]};
    // The block runs later, when the screen may be gone; a weak reference lets it end quietly
    // then. If the list is not wired up yet there is nothing to reload, as viewDidAppear will
    // attach it to the rating already held.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    ui::MainQueue::async([weak] {
        if (auto self = std::dynamic_pointer_cast<RatingFamilyViewController>(weak.lock()))
            if (self->collectionView && self->collectionView->dataSource())
                self->collectionView->reloadData();
    });
}

// ---- 4. the list ----

int RatingFamilyViewController::numberOfItems(ui::CollectionView&, int)
{
    // Names decide the number of rows, not figures; cellForItem copes with a name that has none.
    return modelRating ? static_cast<int>(modelRating->mn.size()) : 0;
}

std::shared_ptr<ui::CollectionViewCell> RatingFamilyViewController::cellForItem(ui::CollectionView& grid,
                                                                               ui::IndexPath indexPath)
{
    auto cell = grid.dequeueReusableCell(family::CustomRatingFamilyCollectionViewCell::kReuseIdentifier, indexPath);
    auto* row = dynamic_cast<family::CustomRatingFamilyCollectionViewCell*>(cell.get());
    const int i = indexPath.row;
    // A row beyond the present names gets the dequeued cell as it is, since a cell has to be
    // returned in any case.
    if (!row || !modelRating || i < 0 || static_cast<size_t>(i) >= modelRating->mn.size())
        return cell;
    row->setFill(i);
    row->nickLabel->setText(modelRating->mn[static_cast<size_t>(i)]);
    // A name without its three figures shows only its place and name.
    auto item = dataForCells.find(i);
    if (item != dataForCells.end()) {
        row->configure(std::to_string(i + 1), std::to_string(item->second.rep), std::to_string(item->second.capture));
        row->imageType->setImage(family::Picture(TypeIcon(item->second.sind)));
    } else {
        row->configure(std::to_string(i + 1), "", "");
        // Cells are reused, so the icon is cleared or a row without figures would keep the one of
        // the row that used the cell before.
        row->imageType->setImage(nullptr);
    }
    const bool badge = i < static_cast<int>(imagesOfRating.size());
    // Set both ways for the same reason. With three pictures, rows 0 to 2 show a badge and row 3
    // onwards hides it.
    row->ratingImage->setHidden(!badge);
    if (badge)
        row->ratingImage->setImage(family::Picture(imagesOfRating[static_cast<size_t>(i)]));
    return cell;
}

std::optional<ui::Size> RatingFamilyViewController::sizeForItem(ui::CollectionView& grid, ui::IndexPath)
{
    // A fifth of the list's height, so a list 250 high gets rows of 50. The width follows the own
    // panel to keep rows and panel in line. The floor of 1 keeps the size positive while the views
    // still have no bounds.
    return ui::Size{std::max(1.0, yourRankView->bounds().width()), std::max(1.0, grid.bounds().height() / 5)};
}

// ---- 5. the awards ----

void RatingFamilyViewController::goToAwardsScreen()
{
    // Held weakly because the awards open only after the press animation, and the screen may have
    // been closed by then.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    PressThen(*awardsFamily, [weak] {
        auto self = std::dynamic_pointer_cast<RatingFamilyViewController>(weak.lock());
        if (!self || !self->mainModel)
            return;
        // A new awards screen is made at each press from the current family model, and it shares
        // this screen's request gate.
        self->awardsScreen = std::make_shared<AwardsFamilyViewController>(*self->mainModel, self->requests());
        ShowChildScreen(*self, self->awardsScreen, true);
    });
}
