// 1. messages  2. the colour row  3. creation and views  4. the lists  5. the server's word
#include "app/shell/ui/UIViewExtensions.h"
#include "app/screens/family/ColorsFamilyViewController.h"

#include <algorithm>

#include "app/launcher/API.h"
#include "app/screens/family/FamilyCells.h"
#include "app/screens/family/FamilyLook.h"
#include "app/shell/GUIHelper.h"
#include "app/shell/ui/ChildScreens.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/Gesture.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace family {

// ---- 1. messages ----

std::optional<ColorsInputFamilyModel> ColorsInputFamilyModel::decode(const std::string& json)
{
    // Of these fields the screen acts on two: `n` decides whether the message counts, and `r` is
    // the id of the colour to mark.
    return FamilyDecode<ColorsInputFamilyModel>(json, "ColorsInputFamilyModel",
                                                [](const codable::Object& o, ColorsInputFamilyModel& m) {
                                                    o.get("t", m.t);
                                                    o.get("id", m.id);
                                                    o.get("s", m.s);
                                                    o.get("n", m.n);
                                                    o.get("r", m.r);
                                                });
}

std::string ColorsOutputFamilyModel::encode() const
{
    // Unlike the car park request, every key is written each time. The screen fills in just `r`,
    // the chosen colour's id; the others go out with their defaults.
    return codable::Writer().set("t", t).set("s", s).set("id", id).set("r", r).str();
}

// ---- 2. the colour row ----

void ColordsFamilyCollectionViewCell::registerIn(ui::CollectionView& list)
{
    // The same identifier registers the class, loads the row and is used by cellForItem to dequeue
    // it, so the three must stay in step.
    ui::InterfaceFile::registerClass(kReuseIdentifier, [] { return ui::make<ColordsFamilyCollectionViewCell>(); });
    list.registerCell(kReuseIdentifier, [] {
        auto row = LoadCell<ColordsFamilyCollectionViewCell>(kReuseIdentifier);
        // Must precede the styling, which reaches through the outlets unchecked.
        EnsureOutlets(row->colorView, row->colorOutsideView, row->nameLabel, row->placeImage);
        // The cast gives the braced list a single element type; without it the row's own pointer
        // type would differ from the other two and the loop would not compile.
        for (auto* v : {static_cast<ui::View*>(row.get()), row->colorOutsideView.get(), row->colorView.get()})
            v->layer().setCornerRadius(4);
        row->setBackgroundColor(Color::white(1, 0.12));
        // A starting fill only; cellForItem paints over it with the catalogue's colour.
        row->colorView->setBackgroundColor(Color::rgb(255, 0, 0));
        return row;
    });
}

bool ColordsFamilyCollectionViewCell::setOutlet(const std::string& name,
                                                const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"colorView", &colorView},
                                                                       {"colorOutsideView", &colorOutsideView}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"nameLabel", &nameLabel}};
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"placeImage", &placeImage}};
    // A name found in none of the tables yields false; the row has no further outlets to offer.
    return ConnectNamedOutlet(name, one, plain) || ConnectNamedOutlet(name, one, labels) ||
           ConnectNamedOutlet(name, one, images);
}

}  // namespace family

using family::ColordsFamilyCollectionViewCell;

// ---- 3. creation and views ----

ColorsFamilyViewController::ColorsFamilyViewController(family::MainFamilyModel model,
                                                       std::shared_ptr<RequestGate> requests)
    : FamilyScreen(std::move(model), std::move(requests)),
      indicator(std::make_shared<CustomScrollIndicator>()),
      tabs_(1, [this](int row) {
          // The left list has a single entry, and choosing it does the same as the close picture.
          if (row == 0)
              backToRanks();
      })
{
    setNibName("ColorsFamilyViewController");
    // The indicator is created with the screen, before any list is connected, so the scroll
    // callbacks can use it without a null check.
    indicator->setBackgroundColor(family::kListBackground);
    indicator->scrollElement().setBackgroundColor(family::kScrollRed);
}

ColorsFamilyViewController::~ColorsFamilyViewController() = default;

bool ColorsFamilyViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::CollectionView>*> lists[] = {
        {"collectionRangs", &collectionRangs}, {"mainCollectionView", &mainCollectionView}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"mainView", &mainView}, {"adsView", &adsView}};
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"closeImage", &closeImage}};
    // Names unknown here pass on to the base class, which connects the outlets the family screens
    // have in common.
    return ConnectNamedOutlet(name, one, lists) || ConnectNamedOutlet(name, one, plain) ||
           ConnectNamedOutlet(name, one, images) || FamilyScreen::setOutlet(name, views);
}

void ColorsFamilyViewController::viewDidLoad()
{
    if (auto api = launcher::API::shared())
        modelColors = api->familySystem();
    // A missing catalogue is logged and loading goes on: numberOfItems then reports 0 and the
    // screen opens with an empty colour list.
    if (!modelColors)
        DebugLog("[Family] no family catalogue: no chat colours to choose\n");
    FamilyScreen::viewDidLoad();
    // Has to run before the lists are used below, as they are dereferenced directly.
    if (EnsureOutlets(collectionRangs, mainCollectionView, mainView, adsView, closeImage))
        DebugLog("[Error]: ColorsFamilyViewController: the interface file did not give every view\n");
    // tabs_ takes charge of the left list. This class is the data source of collectionRangs alone,
    // which is why its list methods do not ask which list is calling.
    tabs_.attach(*mainCollectionView, adsView);
    collectionRangs->setBounces(false);
    collectionRangs->setBackgroundColor(Color::clear());
    ColordsFamilyCollectionViewCell::registerIn(*collectionRangs);
}

void ColorsFamilyViewController::viewDidAppear(bool animated)
{
    FamilyScreen::viewDidAppear(animated);
    mainView->layer().setCornerRadius(8);
    adsView->layer().setMaskedCorners(ui::kCornerMinXMinY);
    adsView->layer().setCornerRadius(8);
    adsView->setBackgroundColor(Color::rgb(246, 0, 0));
    family::TopLightLine(*adsView, adsView->bounds().width());
    // Connected at appearance and not at loading. From here on the list asks this object for its
    // rows, whose height sizeForItem derives from adsView.
    collectionRangs->setCollectionDelegate(this);
    collectionRangs->setDataSource(this);
    // Pinning needs the list to be inside a parent view. The flag is set only after it has been
    // done, so an appearance without a parent leaves it to the next one, and later appearances do
    // not pin twice.
    if (!indicatorPinned_ && collectionRangs->superview()) {
        UIScrollView::pinIndicatorRight(*collectionRangs, *indicator, 6);
        indicatorPinned_ = true;
    }
    if (tapInstalled_)
        return;
    // Installed once: a recogniser added at every appearance would make one tap act twice.
    tapInstalled_ = true;
    onTap(*closeImage, *this, &ColorsFamilyViewController::closeImageAction);
}

void ColorsFamilyViewController::closeImageAction() { backToRanks(); }

void ColorsFamilyViewController::backToRanks()
{
    // Held for the call: taking the view away may drop the last other owner.
    auto self = shared_from_this();
    // The host is told first, so that its menu goes back to the first entry, and then this screen
    // closes. If the host has already gone, the screen still closes.
    if (auto host = delegateClose.lock())
        host->returnToFirstEntry();
    closeScreen();
}

// ---- 4. the lists ----

int ColorsFamilyViewController::numberOfItems(ui::CollectionView&, int)
{
    // Rows match the catalogue's colours one to one, and the other list methods use the row
    // directly as an index into them.
    return modelColors ? static_cast<int>(modelColors->Colors.size()) : 0;
}

std::shared_ptr<ui::CollectionViewCell> ColorsFamilyViewController::cellForItem(ui::CollectionView& list,
                                                                                ui::IndexPath indexPath)
{
    auto cell = list.dequeueReusableCell(ColordsFamilyCollectionViewCell::kReuseIdentifier, indexPath);
    auto* row = dynamic_cast<ColordsFamilyCollectionViewCell*>(cell.get());
    // The dequeued cell is returned even when it cannot be filled, since the list expects a cell
    // for every row it asks about.
    if (!row || !modelColors || indexPath.row < 0 || indexPath.row >= static_cast<int>(modelColors->Colors.size()))
        return cell;
    const auto& c = modelColors->Colors[static_cast<size_t>(indexPath.row)];
    // A text that is no colour leaves the swatch without fill.
    row->colorView->setBackgroundColor(UIColor::fromHex(c.color).value_or(Color::clear()));
    row->nameLabel->setText(c.title);
    // Set for every row, so a reused cell loses an old mark. With `idColor` 4 only the colour
    // whose id is 4 shows the picture; before the server has named a colour, none does.
    row->placeImage->setHidden(!(idColor && *idColor == c.id));
    return cell;
}

std::optional<ui::Size> ColorsFamilyViewController::sizeForItem(ui::CollectionView& list, ui::IndexPath)
{
    // Rows are a tenth lower than adsView: a height of 50 gives 45, and a list 210 wide gives 200.
    // The floor of 1 covers views that have no size yet.
    return ui::Size{std::max(1.0, list.frame().width() - 10), std::max(1.0, 0.9 * adsView->bounds().height())};
}

// Sends the colour's catalogue id, not its row number. The mark does not move here; it waits for
// the server's answer in receiveJSON.
void ColorsFamilyViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath)
{
    if (!modelColors || indexPath.row < 0 || indexPath.row >= static_cast<int>(modelColors->Colors.size()))
        return;
    family::ColorsOutputFamilyModel m;
    m.r = modelColors->Colors[static_cast<size_t>(indexPath.row)].id;
    sendRequest(m.encode());
}

void ColorsFamilyViewController::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    // Keeps the indicator level with the list's position on every scroll, including while it is
    // hidden, so it appears in the right place at the next drag.
    UIScrollView::updateCustomScrollIndicator(scrollView, *indicator);
}

// The indicator is visible from the start of a drag until the finger lifts; scrolling that
// continues afterwards moves it unseen.
void ColorsFamilyViewController::scrollViewWillBeginDragging(ui::ScrollView&) { indicator->setHidden(false); }

void ColorsFamilyViewController::scrollViewDidEndDragging(ui::ScrollView&, bool) { indicator->setHidden(true); }

// ---- 5. the server's word ----

void ColorsFamilyViewController::receiveJSON(const std::string& json)
{
    auto m = family::ColorsInputFamilyModel::decode(json);
    // Only `n` equal to 1 is taken as a colour in force. A message with n 0 and r 5, or one that
    // fails to decode, leaves the earlier mark standing.
    if (!m || m->n != 1)
        return;
    // Stored before the reload, because the rows compare their ids with `idColor` as they are
    // drawn again.
    idColor = m->r;
    collectionRangs->reloadData();
}
