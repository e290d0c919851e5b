/*
 * Shows a rank promotion and lets the player collect it. The constructor decodes the context's
 * JSON into mainData, setOutlet receives the views, viewDidLoad writes the number, rewards and
 * insignia into them, and viewDidAppear adds the gradients and fits the collect plate once frames
 * can be read. Both view steps place things by rewardCount, so the hidden slots and the plate's
 * left edge agree. A tap on the collect control reaches getLevel through performAction, which
 * sends the request and takes the view away.
 */
#include "app/screens/faction/PromotionViewController.h"

#include <algorithm>

#include "app/screens/faction/FactionCells.h"
#include "app/screens/family/FamilyLook.h"
#include "app/shell/ui/OutletTables.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace {
const Color kPanel = Color::rgb(37, 39, 54);
}

// A missing faction id becomes 0, so fractionId starts out holding a value. mainData stays empty
// when the JSON does not decode, and the methods below test for that.
PromotionViewController::PromotionViewController(const faction::FactionScreenContext& c)
    : fractionId(c.fractionId.value_or(0)), mainData(faction::ModelForPromotion::decode(c.json)), requests_(c.requests)
{
    dismissTouches = true;
    guiId = GUIManager::GUIID::DIALOG_FRACTIONS;
    setNibName("PromotionViewController");
    // getLevel calls the gate without a null check, so a context without one gets a stand-alone
    // gate here.
    if (!requests_)
        requests_ = std::make_shared<RequestGate>([](const std::string&) { return std::string(); });
}

// The two reward names take the whole collection of views, because a reward's position in it
// matters. The other names connect only the first view.
bool PromotionViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    if (name == "imageViewOfReward") {
        imageViewOfReward = ViewsOfKind<ui::ImageView>(views);
        return true;
    }
    if (name == "countLabelOfReward") {
        countLabelOfReward = ViewsOfKind<ui::Label>(views);
        return true;
    }
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"bgForGetButton", &bgForGetButton},
                                                                       {"mainView", &mainView}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {
        {"token", &token}, {"money", &money}, {"chest", &chest}, {"newLevel", &newLevel}};
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"imageOfLevel", &imageOfLevel}};
    // The tables are tried in turn and the first that accepts the name ends the search; false
    // tells the caller that no outlet here has that name.
    return ConnectNamedOutlet(name, one, plain) || ConnectNamedOutlet(name, one, labels) ||
           ConnectNamedOutlet(name, one, images);
}

bool PromotionViewController::performAction(const std::string& selector, ui::Control&)
{
    if (selector != "getLevel")
        return false;
    getLevel();
    return true;
}

// Zeros are skipped wherever they stand: rewards {500, 0, 2} give 2. Without decoded data the
// count is 0.
size_t PromotionViewController::rewardCount() const
{
    if (!mainData)
        return 0;
    return static_cast<size_t>(
        std::count_if(mainData->rank_reward.begin(), mainData->rank_reward.end(), [](int64_t r) { return r != 0; }));
}

void PromotionViewController::viewDidLoad()
{
    // This runs before the outlets are first used, since the code below dereferences them without
    // checks.
    if (EnsureOutlets(bgForGetButton, mainView, token, money, chest, newLevel, imageOfLevel))
        DebugLog("[Error]: PromotionViewController: the interface file did not give every view\n");
    if (!mainData || !fractionId)
        return;
    newLevel->setText(std::to_string(mainData->new_rank));
    const std::vector<int64_t>& reward = mainData->rank_reward;
    // The two collections may differ in length; the shorter one bounds the index, so that it is
    // valid in both.
    const size_t slots = std::min(imageViewOfReward.size(), countLabelOfReward.size());
    // Slots past the rewards stay empty; a file with fewer slots than rewards shows what fits.
    for (size_t k = rewardCount(); k < reward.size() && k < slots; ++k) {
        // With rewards {500, 0, 2} and three slots, rewardCount is 2 and only slot 2 is hidden.
        imageViewOfReward[k]->setHidden(true);
        countLabelOfReward[k]->setHidden(true);
    }
    // slot counts the rewards shown so far while i is the kind of reward, so a zero leaves no gap.
    // With {500, 0, 2} the money label gets "500 P", i = 1 is skipped, and the chests go to slot 1
    // as "2 шт.". With {0, 3, 2} the star takes slot 0 and the chests slot 1.
    size_t slot = 0;
    for (size_t i = 0; i < reward.size() && i < 3; ++i) {
        if (reward[i] == 0)
            continue;
        if (i == 0) {
            money->setText(std::to_string(reward[i]) + " P");
        } else if (slot < slots) {
            imageViewOfReward[slot]->setImage(family::Picture(i == 1 ? "starForFraction" : "chestIcon"));
            countLabelOfReward[slot]->setText(std::to_string(reward[i]) + (i == 2 ? " шт." : ""));
        }
        // Money also uses up a slot, although its text goes to its own label; the next reward must
        // not land on slot 0.
        ++slot;
    }
    const std::string insignia = faction::CellForStaff::rankIconName(*fractionId, mainData->new_rank);
    imageOfLevel->setImage(insignia.empty() ? nullptr : family::Picture(insignia));
}

void PromotionViewController::viewDidAppear(bool)
{
    const ui::Rect b = mainView->bounds();
    // Each gradient goes beneath the ones before: the glow first, then the panel that
    // leaves a thin rim of the diagonal gradient added last.
    auto glow = family::AddGradient(*mainView, "glow", {Color::rgb(182, 191, 217), Color::clear()},
                                    ui::GradientType::Radial, ui::Point{0.5, 0.5}, ui::Point{1, 1}, b);
    glow->setLocations({-0.1, 1});
    // Two equal colours make a flat fill. The frame is inset by half a point on each side: bounds
    // of 300 by 200 give 299 by 199 at (0.5, 0.5), and the uncovered edge is the rim.
    auto inner = family::AddGradient(*mainView, "panel", {kPanel, kPanel}, ui::GradientType::Axial, std::nullopt,
                                     std::nullopt, {0.5, 0.5, b.width() - 1, b.height() - 1});
    inner->setCornerRadius(5);
    family::AddGradient(*mainView, "rim", {Color::white(), kPanel, Color::white()}, ui::GradientType::Axial,
                        ui::Point{0, 0}, ui::Point{1, 1}, b);
    mainView->layer().setCornerRadius(5);
    // The collect plate starts at the first slot the rewards left empty.
    const size_t k = rewardCount();
    // When the rewards fill every slot there is no empty one to start from, and the plate keeps
    // the frame it was laid out with.
    if (k < imageViewOfReward.size()) {
        // The slot's bounds are in its own coordinates, while the plate's frame is in its
        // superview's, so they are converted before the two are combined.
        const ui::Rect slot = imageViewOfReward[k]->convertRectTo(imageViewOfReward[k]->bounds(), bgForGetButton->superview());
        const ui::Rect plate = bgForGetButton->frame();
        // Only the left edge moves. A plate from 20 to 320 with the slot at 120 becomes 200 wide
        // and still ends at 320.
        bgForGetButton->setFrame({slot.x(), plate.y(), plate.maxX() - slot.x(), plate.height()});
    }
    // Added after the frame is set, because the gradient takes its size from the plate's bounds.
    family::AddGradient(*bgForGetButton, "plate", {Color::rgb(172, 0, 0), Color::rgb(220, 220, 220)},
                        ui::GradientType::Axial, ui::Point{0.5, 1}, ui::Point{0.5, 0}, bgForGetButton->bounds());
    bgForGetButton->layer().setCornerRadius(6);
}

void PromotionViewController::getLevel()
{
    requests_->send(guiId, faction::ModelForButton{2, 8}.encode());
    // viewIfLoaded does not create a view merely to remove it.
    if (auto v = viewIfLoaded())
        v->removeFromSuperview();
}
