// 1. creation and views  2. the contents  3. the tabs  4. the request and the answers
// 5. the look
#include "app/screens/family/SafeFamilyViewController.h"

#include <algorithm>

#include "app/screens/family/FamilyCells.h"
#include "app/screens/family/FamilyLook.h"
#include "app/shell/GamePost.h"
#include "app/shell/ui/OutletTables.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace {
// The warehouse's caption begins "Cкладом" with the Latin C, as the server's clients show it.
const char* const kSafeCaption = "Взаимодействовать с Сейфом";
const std::string kWarehouseCaption = std::string("Взаимодействовать с C") + "кладом";
}  // namespace

// ---- 1. creation and views ----

SafeFamilyViewController::SafeFamilyViewController(family::MainFamilyModel model,
                                                   std::optional<family::CaseFamilyModel> storage,
                                                   std::shared_ptr<RequestGate> requests)
    : FamilyScreen(std::move(model), std::move(requests)), caseModel(std::move(storage))
{
    setNibName("SafeFamilyViewController");
}

// Works by tables of name and member address, tried one after another until one accepts the name,
// with FamilyScreen as the last resort. Only the first view is looked at, hence the early refusal
// of an empty list.
bool SafeFamilyViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"topicLabel", &topicLabel},
                                                                         {"nameOfPage", &nameOfPage},
                                                                         {"textCaseLabel", &textCaseLabel},
                                                                         {"goToLabel", &goToLabel}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {
        {"upgradeView", &upgradeView}, {"goToView", &goToView}, {"adsView", &adsView}};
    const std::pair<const char*, std::shared_ptr<ui::CollectionView>*> lists[] = {
        {"mainCollectionView", &mainCollectionView}};
    const std::pair<const char*, std::shared_ptr<ui::Button>*> buttons[] = {{"upButton", &upButton}};
    return ConnectNamedOutlet(name, one, labels) || ConnectNamedOutlet(name, one, plain) ||
           ConnectNamedOutlet(name, one, lists) || ConnectNamedOutlet(name, one, buttons) ||
           FamilyScreen::setOutlet(name, views);
}

bool SafeFamilyViewController::performAction(const std::string& selector, ui::Control&)
{
    // The button in the interface file refers to the action by this text; any other selector is
    // reported as not handled.
    if (selector != "upButtonAction")
        return false;
    upButtonAction();
    return true;
}

void SafeFamilyViewController::viewDidLoad()
{
    // Comes first because the captions are written straight into these outlets. Missing views are
    // logged and loading continues.
    if (EnsureOutlets(topicLabel, nameOfPage, textCaseLabel, goToLabel, mainCollectionView, upgradeView,
                            goToView, adsView, upButton))
        DebugLog("[Error]: SafeFamilyViewController: the interface file did not give every view\n");
    // Caption, page name and contents are set up for tab 0, which matches the initial activeCell.
    // A different starting tab would need all of these changed together.
    topicLabel->setText(namesCell[0]);
    nameOfPage->setText(namesCell[0]);
    textCaseLabel->setHidden(false);
    showStorageRecord(" бронежилетов\n");
    FamilyScreen::viewDidLoad();
    mainCollectionView->setBounces(false);
    mainCollectionView->setBackgroundColor(family::kListBackground.withAlpha(0.49));
    // Registered before the data source is set, so that the first request for a cell finds its
    // class.
    family::CustomMenuCollectionViewCell::registerIn(*mainCollectionView);
    mainCollectionView->setCollectionDelegate(this);
    mainCollectionView->setDataSource(this);
}

// ---- 2. the contents ----

ui::AttributedString SafeFamilyViewController::contentsText(const std::array<int64_t, 5>& v,
                                                            const std::string& armourUnit)
{
    // White marks the line numbers and orange the values. The order of the five values is fixed:
    // {500, 20, 3, 4, 1} reads 500₽, 20 materials, 3 masks, 4 canisters and 1 of the armour unit.
    // The text is built from its arguments alone, so both the opening record and a later answer go
    // through it.
    ui::TextAttributes white, value;
    white.foregroundColor = Color::white();
    value.foregroundColor = family::kAccentOrange;
    ui::AttributedString text("1. ");
    text.append(std::to_string(v[0]) + "₽\n", value);
    text.append("2. ", white);
    text.append(std::to_string(v[1]) + " материалов\n", value);
    text.append("3. ", white);
    text.append(std::to_string(v[2]) + " масок\n", value);
    text.append("4. ", white);
    text.append(std::to_string(v[3]) + " канистр с бензином\n", value);
    text.append("5. ", white);
    // The last unit comes from the caller complete with its leading space and line break; nothing
    // is added here.
    text.append(std::to_string(v[4]) + armourUnit, value);
    return text;
}

void SafeFamilyViewController::showStorageRecord(const char* armourUnit)
{
    // The storage record is optional. Without it the label is emptied, so no text from the
    // interface file is left standing.
    if (!caseModel) {
        textCaseLabel->setText("");
        return;
    }
    const auto& c = *caseModel;
    // Only the first number of each field is shown. The order in the braces has to follow the
    // numbered lines of contentsText, because the array carries no names and a swap would compile
    // unnoticed.
    textCaseLabel->setAttributedText(contentsText({c.my[0], c.ms[0], c.mk[0], c.kb[0], c.bt[0]}, armourUnit));
}

// ---- 3. the tabs ----

std::shared_ptr<ui::CollectionViewCell> SafeFamilyViewController::cellForItem(ui::CollectionView& list,
                                                                              ui::IndexPath indexPath)
{
    auto cell = list.dequeueReusableCell(family::CustomMenuCollectionViewCell::kReuseIdentifier, indexPath);
    // namesCell has two entries, so the row is checked before it is used as an index.
    if (auto* row = dynamic_cast<family::CustomMenuCollectionViewCell*>(cell.get());
        row && (indexPath.row == 0 || indexPath.row == 1)) {
        row->labelNAme->setText(namesCell[static_cast<size_t>(indexPath.row)]);
        // The colour is worked out from activeCell each time, so a reused or reloaded cell comes
        // back with the right mark even if paintTab never reached it.
        row->setBackgroundColor(indexPath.row == activeCell ? family::kChosen : Color::white(1, 0.12));
    }
    return cell;
}

std::optional<ui::Size> SafeFamilyViewController::sizeForItem(ui::CollectionView& list, ui::IndexPath)
{
    // Row height is borrowed from adsView, and the floor of 1 keeps both sides positive before
    // layout has given the views a size.
    return ui::Size{std::max(1.0, list.frame().width() - 10), std::max(1.0, adsView->bounds().height())};
}

void SafeFamilyViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath) { selectTab(indexPath.row); }

void SafeFamilyViewController::paintTab(int tab, Color colour)
{
    // The list may have no cell for the tab at the moment, and then nothing is painted;
    // cellForItem gives the colour when the cell is made.
    if (auto* cell = mainCollectionView->cellForItem({0, tab}))
        cell->setBackgroundColor(colour);
}

// Switches captions and marks only and sends nothing; the server hears of the choice through
// upButtonAction. Values other than 0 and 1 are dropped, since the tab indexes namesCell.
void SafeFamilyViewController::selectTab(int tab)
{
    if (tab != 0 && tab != 1)
        return;
    // Contents are shown for the safe only: tab 0 reveals the label and tab 1 hides it.
    textCaseLabel->setHidden(tab != 0);
    if (tab == 0)
        showStorageRecord(" бронижелетов\n");
    // The old tab must lose its colour before activeCell is overwritten, or its number is lost.
    // The new tab is painted last, so choosing the tab already active clears it and then marks it
    // again.
    paintTab(activeCell, Color::white(1, 0.12));
    activeCell = tab;
    topicLabel->setText(namesCell[static_cast<size_t>(tab)]);
    nameOfPage->setText(namesCell[static_cast<size_t>(tab)]);
    goToLabel->setText(tab != 0 ? kWarehouseCaption : kSafeCaption);
    paintTab(tab, family::kChosen);
}

// ---- 4. the request and the answers ----

void SafeFamilyViewController::upButtonAction()
{
    // The tab number goes out as it is, 0 for the safe and 1 for the warehouse. Nothing on the
    // screen changes here; receiveJSON acts on the answer.
    family::SafeFamilyModel m;
    m.r = activeCell;
    sendRequest(m.encode());
}

void SafeFamilyViewController::receiveJSON(const std::string& json)
{
    std::string error;
    // The non-throwing parse: a malformed message is logged with its reason and leaves the screen
    // as it was.
    auto o = codable::Object::tryParse(json, &error);
    if (!o) {
        DebugLog("[Family] safe: %s\n", error.c_str());
        return;
    }
    // The isClosing test keeps a repeated message from being sent back and closing the interface a
    // second time while it is already on its way out.
    if (family::Peek<int64_t>(*o, "s") == 1 && !GUIManager::shared().isClosing(guiId)) {
        // The server asks for its own message back before the family screens close.
        PostJsonToGame(guiId, json);
        GUIManager::shared().closeInterface(guiId);
    }
    // Looked at independently of "s", so one message may carry both. A message without "np" leaves
    // the contents alone.
    if (auto np = family::Peek<std::vector<int64_t>>(*o, "np")) {
        // The size is tested first, and the || then keeps begin() + 5 from running past the end of
        // a short vector. Four numbers are refused, as are five with a negative among them; with
        // six, the sixth is neither checked nor shown.
        if (np->size() < 5 || std::any_of(np->begin(), np->begin() + 5, [](int64_t v) { return v < 0; })) {
            DebugLog("[Family] safe: contents of %zu numbers, or one below 0: not shown\n", np->size());
            return;
        }
        textCaseLabel->setAttributedText(contentsText({(*np)[0], (*np)[1], (*np)[2], (*np)[3], (*np)[4]},
                                                      " бронежилетов\n"));
    }
}

// ---- 5. the look ----

void SafeFamilyViewController::viewDidAppear(bool animated)
{
    FamilyScreen::viewDidAppear(animated);
    // Only looks are set here, all with fixed values, so running again at each appearance changes
    // nothing.
    family::PutPicture(*upButton, "goToFam");
    upgradeView->layer().setCornerRadius(8);
    upgradeView->setBackgroundColor(Color::white(1, 0.12));
    goToView->layer().setCornerRadius(8);
}
