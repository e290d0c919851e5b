// 1. the opening  2. creation and views  3. the rank list  4. the side menu and the pages
// 5. the server's messages
#include "app/shell/ui/UIViewExtensions.h"
#include "app/screens/family/SettingsFamilyViewController.h"

#include <algorithm>

#include "app/screens/family/FamilyCells.h"
#include "app/screens/family/FamilyLook.h"
#include "app/shell/ui/ChildScreens.h"
#include "app/shell/GUIHelper.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/Gesture.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace family {

// ---- 1. the opening ----

std::optional<ModelForSettings> ModelForSettings::decode(const std::string& json)
{
    // FamilyDecode supplies the parsing and the empty result on failure; the lambda only copies
    // the four keys into the record. The limits on the rank names are applied afterwards, and only
    // to a record that exists.
    auto m = FamilyDecode<ModelForSettings>(json, "ModelForSettings", [](const codable::Object& o, ModelForSettings& r) {
        o.get("st", r.st);
        o.get("r", r.r);
        o.get("cl", r.cl);
        o.get("rp", r.rp);
    });
    // The number of ranks is bounded before the names are cut, so no work goes into names that are
    // dropped anyway.
    if (m && m->r.size() > kMaxRanks) {
        DebugLog("[Family] %zu rank names: the first %zu shown\n", m->r.size(), kMaxRanks);
        m->r.resize(kMaxRanks);
    }
    // A name cut to its bound ends with an ellipsis, so that it does not read as whole.
    if (m)
        for (auto& name : m->r)
            if (name.size() > kMaxNameBytes)
                name = CutServerText(name, kMaxNameBytes, "[Family] a rank name") + "…";
    return m;
}

}  // namespace family

using family::RangsFamilyCollectionViewCell;

// ---- 2. creation and views ----

SettingsFamilyViewController::SettingsFamilyViewController(family::MainFamilyModel model, const std::string& json,
                                                           std::shared_ptr<RequestGate> requests)
    : FamilyScreen(std::move(model), std::move(requests)), tabs(0, [this](int row) { chooseEntry(row); })
{
    // The opening message is taken in by the constructor, before any view exists. viewDidLoad then
    // finds the ranks ready when it attaches the list, and no reload is needed.
    setNibName("SettingsFamilyViewController");
    // A settings message that does not decode still opens the screen, with no ranks.
    if (auto m = family::ModelForSettings::decode(json)) {
        // The decoded record is a local that ends with this block, so its vectors are moved out
        // and not copied.
        dataForCollectionView = std::move(m->r);
        dataAboutCapabilities = std::move(m->rp);
        idColor = m->cl;
    }
}

// Two lists, two plain views and one image are matched by name; every other name goes on to
// FamilyScreen. The first view alone is used, so an empty list is refused at the start.
bool SettingsFamilyViewController::setOutlet(const std::string& name,
                                             const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::CollectionView>*> lists[] = {
        {"collectionView", &collectionView}, {"collectionRangs", &collectionRangs}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"mainView", &mainView}, {"adsView", &adsView}};
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"closeImage", &closeImage}};
    return ConnectNamedOutlet(name, one, lists) || ConnectNamedOutlet(name, one, plain) ||
           ConnectNamedOutlet(name, one, images) || FamilyScreen::setOutlet(name, views);
}

void SettingsFamilyViewController::viewDidLoad()
{
    FamilyScreen::viewDidLoad();
    if (EnsureOutlets(collectionView, collectionRangs, mainView, adsView, closeImage))
        DebugLog("[Error]: SettingsFamilyViewController: the interface file did not give every view\n");
    // The side menu is run by tabs, which calls chooseEntry through the callback given in the
    // constructor. This screen is delegate and data source of collectionRangs only, so the list
    // methods below need not ask which list is calling.
    tabs.attach(*collectionView, adsView);
    collectionRangs->setBackgroundColor(Color::clear());
    RangsFamilyCollectionViewCell::registerIn(*collectionRangs);
    collectionRangs->setCollectionDelegate(this);
    collectionRangs->setDataSource(this);
}

void SettingsFamilyViewController::viewDidAppear(bool animated)
{
    FamilyScreen::viewDidAppear(animated);
    mainView->layer().setCornerRadius(8);
    // Only the top left corner is rounded.
    adsView->layer().setMaskedCorners(ui::kCornerMinXMinY);
    adsView->layer().setCornerRadius(8);
    adsView->setBackgroundColor(Color::rgb(246, 0, 0));
    family::TopLightLine(*adsView, adsView->frame().width());
    // The styling above may be repeated at each appearance; what follows may not, so new one-time
    // work belongs after this test.
    if (tapInstalled_)
        return;
    // Installed once: a recogniser added at every appearance would make one tap act twice.
    tapInstalled_ = true;
    onTap(*closeImage, *this, &SettingsFamilyViewController::closeImageAction);
}

void SettingsFamilyViewController::closeImageAction() { closeScreen(); }

// ---- 3. the rank list ----

int SettingsFamilyViewController::numberOfItems(ui::CollectionView&, int)
{
    return static_cast<int>(dataForCollectionView.size());
}

std::shared_ptr<ui::CollectionViewCell> SettingsFamilyViewController::cellForItem(ui::CollectionView& list,
                                                                                 ui::IndexPath indexPath)
{
    auto cell = list.dequeueReusableCell(RangsFamilyCollectionViewCell::kReuseIdentifier, indexPath);
    auto* rank = dynamic_cast<RangsFamilyCollectionViewCell*>(cell.get());
    const int row = indexPath.row;
    // The cell is returned unfilled when the row lies outside the present names, since the list
    // needs a cell either way.
    if (!rank || row < 0 || row >= static_cast<int>(dataForCollectionView.size()))
        return cell;
    // All cells share one copy of the names. It is rebuilt only when the list differs by value,
    // for instance after takeRanks, so scrolling makes no new copies. Cells still holding the
    // former pointer keep the former vector alive, which is why a new one is made and the old one
    // is not edited.
    if (!rankNames_ || *rankNames_ != dataForCollectionView)
        rankNames_ = std::make_shared<const std::vector<std::string>>(dataForCollectionView);
    rank->show(dataForCollectionView[static_cast<size_t>(row)], rankNames_);
    // Set each time a cell is filled: a cell reused for row 7 after row 2 must report 7.
    rank->button->setTag(row);
    // One recogniser per row, reading the tag the row has when tapped.
    if (rank->button->gestureRecognizers().empty()) {
        // Both references are weak. The button owns its recogniser, so a strong reference to the
        // button inside the handler would form a ring that is never released, and one to the
        // screen would keep the screen alive through its own cells.
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        std::weak_ptr<ui::View> button = rank->button;
        rank->button->addGestureRecognizer(
            std::make_shared<ui::TapGestureRecognizer>([weak, button](ui::GestureRecognizer&) {
                auto self = std::dynamic_pointer_cast<SettingsFamilyViewController>(weak.lock());
                if (auto b = button.lock(); self && b)
                    self->chooseRank(b->tag());
            }));
    }
    return cell;
}

std::optional<ui::Size> SettingsFamilyViewController::sizeForItem(ui::CollectionView& list, ui::IndexPath)
{
    // The list's width less 10, and nine tenths of adsView's height: 40 gives rows of 36. The
    // floor of 1 covers views not laid out yet.
    return ui::Size{std::max(1.0, list.frame().width() - 10), std::max(1.0, 0.9 * adsView->bounds().height())};
}

void SettingsFamilyViewController::chooseRank(int row)
{
    // The row comes from a button's tag and the names may have been replaced since, so it is
    // checked again here.
    if (!mainModel || row < 0 || row >= static_cast<int>(dataForCollectionView.size()))
        return;
    // Rows count from 0 and the rank passed on counts from 1, so the first row opens rank 1. The
    // page is built from the thresholds and names held at this moment. Keeping it in infoVC lets
    // receiveJSON hand it later answers.
    infoVC = std::make_shared<InfoFamilyViewController>(*mainModel, row + 1, dataAboutCapabilities,
                                                        dataForCollectionView, requests());
    // Set before the page is shown, so that it has its host from the start. shared_from_this needs
    // the screen to be owned by a shared_ptr, which rules out calling this from the constructor.
    infoVC->delegate = std::dynamic_pointer_cast<family::FamilyRankHost>(shared_from_this());
    ShowChildScreen(*this, infoVC, true);
}

// ---- 4. the side menu and the pages ----

void SettingsFamilyViewController::chooseEntry(int i)
{
    // Every entry moves the mark, but only entry 1 opens a page from here.
    tabs.setCurrent(*collectionView, i);
    if (i != 1 || !mainModel)
        return;
    colorsVC = std::make_shared<ColorsFamilyViewController>(*mainModel, requests());
    colorsVC->delegateClose = std::dynamic_pointer_cast<family::CloseColorsFamilyVC>(shared_from_this());
    // The colour in use is handed over before the page is shown, because the page marks it.
    colorsVC->idColor = idColor;
    ShowChildScreen(*this, colorsVC, false);
}

void SettingsFamilyViewController::showChatColours()
{
    // Goes through the menu's own path, so the page gets the same delegate and colour as after a
    // tap. The mark is then put back on entry 0, while the page stays open.
    chooseEntry(1);
    tabs.setCurrent(*collectionView, 0);
}

void SettingsFamilyViewController::returnToFirstEntry() { tabs.setCurrent(*collectionView, 0); }

// Replaces names and thresholds together, so a rank opened afterwards is built from a matching
// pair. The reload comes last: it makes the list ask for its row count and cells again, and these
// must come from the new names.
void SettingsFamilyViewController::takeRanks(const std::vector<std::string>& rankNames,
                                             const std::vector<int64_t>& thresholds)
{
    dataForCollectionView = rankNames;
    dataAboutCapabilities = thresholds;
    collectionRangs->reloadData();
}

// ---- 5. the server's messages ----

void SettingsFamilyViewController::receiveJSON(const std::string& json)
{
    auto s = family::S::decode(json);
    // Two tests, for the message and for the field in it: a message that does not decode, or has
    // no "s", is ignored.
    if (!s || !s->s)
        return;
    // Answers are routed by "s": 1 and 2 go to the rank page, 3 to the colours page, each as the
    // whole original text for the page to read itself. If the page concerned was never opened its
    // pointer is null and the answer is dropped, as is one with any other number.
    if ((*s->s == 1 || *s->s == 2) && infoVC) {
        infoVC->receiveJSON(json);
    } else if (*s->s == 3 && colorsVC) {
        colorsVC->receiveJSON(json);
        // Kept for the next opening of the colours page, which marks it.
        idColor = colorsVC->idColor;
    }
}
