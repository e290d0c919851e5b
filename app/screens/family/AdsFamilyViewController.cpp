// 1. messages  2. the advert row  3. creation and views  4. the list  5. the server's
// answers  6. deleting and posting  7. the text field
#include "app/shell/ui/UIViewExtensions.h"
#include "app/screens/family/AdsFamilyViewController.h"

#include <algorithm>

#include "app/screens/family/FamilyCells.h"
#include "app/screens/family/FamilyLook.h"
#include "app/shell/GUIHelper.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/RunLoop.h"
#include "src/core/DebugLog.h"

using family::ItemForAdsFamily;
using ui::Color;

namespace family {

namespace {
// The confirmation the deletion asks for, as the server's dialog window reads it.
constexpr const char* kDeleteQuestion = R"({
    "o" : 1,
    "i" : 0,
    "d" : 0,
    "h" : "",
    "s" : "Вы действительно желаете удалить данное объявление",
    "l" : "Подтвердить",
    "r" : "Отменить"
})";
// The row a change's advert fills once the chosen one is gone.
constexpr int kFifthRow = 4;
}  // namespace

// ---- 1. messages ----

std::optional<ModelForAdsFamily> ModelForAdsFamily::decode(const std::string& json)
{
    // Both arrays are taken as sent, with no check that their lengths agree; receiveAdverts pairs
    // them up.
    return FamilyDecode<ModelForAdsFamily>(json, "ModelForAdsFamily", [](const codable::Object& o, ModelForAdsFamily& r) {
        o.get("m", r.m);
        o.get("x", r.x);
    });
}

std::optional<ModelForAcceptAd> ModelForAcceptAd::decode(const std::string& json)
{
    return FamilyDecode<ModelForAcceptAd>(json, "ModelForAcceptAd", [](const codable::Object& o, ModelForAcceptAd& r) {
        o.get("t", r.t);
        o.get("b", r.b);
        o.get("k", r.k);
        o.get("n", r.n);
        o.get("x", r.x);
        // A message without "d" leaves r.d empty, which stays distinct from a "d" of 0.
        if (o.has("d")) {
            int64_t d = 0;
            o.get("d", d);
            r.d = d;
        }
        // The same limits as in receiveAdverts, so a row is bounded alike whether it came with the
        // whole list or with a change.
        r.k = CutServerText(r.k, kMaxAdvertBytes, "[Family] an advert's text");
        r.n = CutServerText(r.n, kMaxNameBytes, "[Family] an advert's author");
    });
}

std::string ModelForAddAd::encode() const { return codable::Writer().set("t", t).set("b", b).set("m", m).str(); }

// The defaults of t and b mark the message as a deletion, so the caller fills in x alone: id 42
// gives t 6, b 2, x 42.
std::string ModelForDeleteAd::encode() const { return codable::Writer().set("t", t).set("b", b).set("x", x).str(); }

// ---- 2. the advert row ----

void CustomAdsFamilyCollectionViewCell::registerIn(ui::CollectionView& list)
{
    ui::InterfaceFile::registerClass(kReuseIdentifier, [] { return ui::make<CustomAdsFamilyCollectionViewCell>(); });
    list.registerCell(kReuseIdentifier, [] {
        auto row = LoadCell<CustomAdsFamilyCollectionViewCell>(kReuseIdentifier);
        // cellForItem writes to both labels without a null check, so they have to be in place
        // before the row leaves this factory.
        EnsureOutlets(row->nameLabel, row->textLabel);
        row->layer().setCornerRadius(4);
        row->setBackgroundColor(Color::white(1, 0.12));
        return row;
    });
}

bool CustomAdsFamilyCollectionViewCell::setOutlet(const std::string& name,
                                                  const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"nameLabel", &nameLabel},
                                                                         {"textLabel", &textLabel}};
    return ConnectNamedOutlet(name, views.front(), labels);
}

}  // namespace family

using family::CustomAdsFamilyCollectionViewCell;

// ---- 3. creation and views ----

AdsFamilyViewController::AdsFamilyViewController(family::MainFamilyModel model, std::shared_ptr<RequestGate> requests)
    : FamilyScreen(std::move(model), std::move(requests))
{
    setNibName("AdsFamilyViewController");
}

AdsFamilyViewController::~AdsFamilyViewController()
{
    // The dialog is held by a shared pointer and may outlive this screen, while its delegate
    // points back here; left set, it would dangle.
    if (dialogView)
        dialogView->delegate = nullptr;
}

bool AdsFamilyViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::CollectionView>*> lists[] = {{"collectionView", &collectionView}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {
        {"adsView", &adsView}, {"textView", &textView}, {"plusButton", &plusButton}};
    const std::pair<const char*, std::shared_ptr<ui::TextField>*> fields[] = {{"textField", &textField}};
    // The lookups stop at the first table that knows the name; a name unknown to all three goes to
    // the base class, whose answer is then returned.
    return ConnectNamedOutlet(name, one, lists) || ConnectNamedOutlet(name, one, plain) ||
           ConnectNamedOutlet(name, one, fields) || FamilyScreen::setOutlet(name, views);
}

void AdsFamilyViewController::viewDidLoad()
{
    FamilyScreen::viewDidLoad();
    // A true result is only logged and the setup goes on, so everything below depends on
    // EnsureOutlets having filled the gaps.
    if (EnsureOutlets(collectionView, adsView, textView, plusButton, textField))
        DebugLog("[Error]: AdsFamilyViewController: the interface file did not give every view\n");
    CustomAdsFamilyCollectionViewCell::registerIn(*collectionView);
    collectionView->setBackgroundColor(family::kListBackground.withAlpha(0.49));
    collectionView->setBounces(false);
    collectionView->setCollectionDelegate(this);
    collectionView->setDataSource(this);
    textField->setDelegate(this);
    textField->setTextColor(Color::white());
    // The prompt is ordinary text in the field, not a placeholder. That is why plusClick compares
    // against it and the editing callbacks remove it and put it back.
    if (textField->text().empty())
        textField->setText(family::kAdvertPrompt);
    // A family record whose k is 0 hides both posting controls; deleting is held back separately,
    // by the mayEdit check in didSelectItem.
    if (mainModel && !mayEdit()) {
        plusButton->setHidden(true);
        textField->setHidden(true);
    }
}

void AdsFamilyViewController::viewDidAppear(bool animated)
{
    FamilyScreen::viewDidAppear(animated);
    textView->layer().setCornerRadius(8);
    textView->setBackgroundColor(family::kListBackground.withAlpha(0.28));
    // The header rounds its top corners and the list, below, its bottom ones, so the two look like
    // one rounded panel.
    adsView->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMaxXMinY);
    adsView->layer().setCornerRadius(8);
    adsView->setBackgroundColor(Color::rgb(246, 0, 0));
    collectionView->layer().setMaskedCorners(ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY);
    collectionView->layer().setCornerRadius(8);
    // The width is read here rather than in viewDidLoad, where layout may not have settled it. A
    // header 300 wide gets a light strip starting at 30, 150 wide and 2 high.
    const double w = adsView->bounds().width();
    family::AddGradient(*adsView, "topLight", {Color::clear(), Color::white(), Color::clear()},
                        ui::GradientType::Axial, ui::Point{0, 0.5}, ui::Point{1, 0.5}, {w / 10, 0, w / 2, 2});
    if (tapInstalled_)
        return;
    // Installed once: a recogniser added at every appearance would post twice.
    tapInstalled_ = true;
    onTap(*plusButton, *this, &AdsFamilyViewController::plusClick);
}

// ---- 4. the list ----

void AdsFamilyViewController::reloadSoon()
{
    // The queued block holds the screen weakly, so it neither keeps a closed screen alive nor
    // touches it. If the view isn't loaded the reload is skipped; the data is already in
    // dataForCells, where the list reads it once it exists.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    ui::MainQueue::async([weak] {
        if (auto self = std::dynamic_pointer_cast<AdsFamilyViewController>(weak.lock()); self && self->isViewLoaded())
            self->collectionView->reloadData();
    });
}

// Row numbers are looked up as map keys, so this count covers every advert only while the keys run
// from 0 without a gap. The shifting in the methods below has to keep them so.
int AdsFamilyViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(dataForCells.size()); }

std::shared_ptr<ui::CollectionViewCell> AdsFamilyViewController::cellForItem(ui::CollectionView& list,
                                                                            ui::IndexPath indexPath)
{
    auto cell = list.dequeueReusableCell(CustomAdsFamilyCollectionViewCell::kReuseIdentifier, indexPath);
    auto* row = dynamic_cast<CustomAdsFamilyCollectionViewCell*>(cell.get());
    // A cell of another type, or none, is replaced by an empty plain cell, so the list always gets
    // an object back.
    if (!row)
        return std::make_shared<ui::CollectionViewCell>();
    // A row without an advert keeps what it showed.
    if (auto it = dataForCells.find(indexPath.row); it != dataForCells.end()) {
        row->nameLabel->setText(it->second.name);
        row->textLabel->setText(it->second.text);
    }
    return cell;
}

std::optional<ui::Size> AdsFamilyViewController::sizeForItem(ui::CollectionView& list, ui::IndexPath)
{
    // The lower bound of 1 keeps the size positive before layout, when widths and heights may
    // still be 0. A list 300 wide under a header 40 high gives rows of 290 by 44.
    return ui::Size{std::max(1.0, list.frame().width() - 10), std::max(1.0, adsView->bounds().height() * 1.1)};
}

// ---- 5. the server's answers ----

void AdsFamilyViewController::receiveAdverts(const std::string& json)
{
    auto ads = family::ModelForAdsFamily::decode(json);
    if (!ads)
        return;
    // Cleared only after the decoding succeeded, so an unreadable message leaves the old list on
    // show. With five texts and three ids the loop below keeps two adverts: at p = 2 it would need
    // a sixth text.
    dataForCells.clear();
    // A last text without its author, or a pair without its id, ends the list.
    for (size_t p = 0; 2 * p + 1 < ads->m.size() && p < ads->x.size() && p < family::kMaxAdverts; ++p)
        dataForCells[static_cast<int>(p)] = {CutServerText(ads->m[2 * p], family::kMaxAdvertBytes, "[Family] an advert"),
                                             CutServerText(ads->m[2 * p + 1], family::kMaxNameBytes,
                                                           "[Family] an advert's author"),
                                             ads->x[p]};
    reloadSoon();
}

void AdsFamilyViewController::receiveAdvertChange(const std::string& json)
{
    auto change = family::ModelForAcceptAd::decode(json);
    if (!change)
        return;
    const ItemForAdsFamily advert{change->k, change->n, change->x};
    // Moves the advert at `from` to `to`; false when there is none (the moving ends).
    auto move = [this](int from, int to) {
        // This copies: the advert at `from` stays there too, so the caller must overwrite or erase
        // the leftover. Inserting into a std::map leaves `it` valid, which makes the assignment
        // below sound.
        auto it = dataForCells.find(from);
        if (it == dataForCells.end())
            return false;
        dataForCells[to] = it->second;
        return true;
    };
    if (change->b == 1) {
        // The count is taken before the insertion. With three adverts, rows 2, 1 and 0 are copied
        // to 3, 2 and 1 and the new one takes row 0, making four. With five, row 4 goes to 5 and
        // that last entry is then erased, leaving five. Going downwards matters: upwards, row 0
        // would be copied over all the others.
        const int c = static_cast<int>(dataForCells.size());
        // Room is made from the fifth row up; a full list then loses its last entry.
        for (int p = std::min(c - 1, family::kFifthRow); p >= 0; --p)
            if (!move(p, p + 1))
                break;
        dataForCells[0] = advert;
        if (c > family::kFifthRow)
            dataForCells.erase(std::prev(dataForCells.end()));
        reloadSoon();
    } else if (change->b == 2 && deletedCell) {
        // The message names no row, so the one chosen last is used. With five adverts and row 1
        // chosen, rows 2, 3 and 4 move to 1, 2 and 3; the copy left in row 4 is then overwritten
        // by the advert the server sent, so nothing needs erasing.
        const int d = *deletedCell;
        dataForCells.erase(d);
        const int r = static_cast<int>(dataForCells.size());
        for (int j = d + 1; j <= r; ++j)
            if (!move(j, j - 1))
                break;
        dataForCells[family::kFifthRow] = advert;
        reloadSoon();
    }
}

void AdsFamilyViewController::removeChosenAdvert()
{
    if (!deletedCell)
        return;
    const int d = *deletedCell;
    dataForCells.erase(d);
    // The size after the erase equals the old last row, hence the inclusive bound. With three
    // adverts and row 0 chosen, r is 2 and rows 1 and 2 move to 0 and 1.
    const int r = static_cast<int>(dataForCells.size());
    for (int i = d + 1; i <= r; ++i) {
        auto it = dataForCells.find(i);
        if (it == dataForCells.end())
            break;
        dataForCells[i - 1] = it->second;
        // True only at the last row, whose copy is now a duplicate: in a list of three, the size
        // is 3 and i is 2. Unlike a change with b 2, no advert arrives to fill that row, so the
        // list gets shorter.
        if (static_cast<int>(dataForCells.size()) == i + 1)
            dataForCells.erase(i);
    }
    reloadSoon();
}

// ---- 6. deleting and posting ----

void AdsFamilyViewController::didSelectItem(ui::CollectionView& list, ui::IndexPath indexPath)
{
    // Remembered before any early return, because receiveAdvertChange, removeChosenAdvert and
    // dialogClosed all take the row from here.
    deletedCell = indexPath.row;
    auto* cell = dynamic_cast<CustomAdsFamilyCollectionViewCell*>(list.cellForItem(indexPath));
    if (!cell)
        return;
    // The completion runs after the animation, when the list may have dropped the cell, so it
    // holds it weakly.
    std::weak_ptr<ui::View> weakCell = std::static_pointer_cast<ui::View>(cell->shared_from_this());
    ui::View::animate(
        0.1, [cell] { cell->setTransform(ui::AffineTransform::scale(0.7, 0.7)); },
        [weakCell](bool) {
            if (auto c = weakCell.lock())
                c->setTransform(ui::AffineTransform::identity());
        });
    // A player who may not edit still sees the row react to the tap, but gets no question.
    if (!mayEdit())
        return;
    // A question still open is closed as refused, which sends nothing and keeps at most one dialog
    // on the screen.
    if (dialogView)
        dialogClosed(false);
    dialogView = DialogWindowView::make(family::kDeleteQuestion);
    if (!dialogView)
        return;
    dialogView->delegate = this;
    dialogView->setBackgroundColor(Color::clear());
    dialogView->setFrame(view().bounds());
    dialogView->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    view().addSubview(dialogView);
}

void AdsFamilyViewController::dialogClosed(bool confirmed)
{
    // The request carries the advert's id, not its row. A row with no advert sends nothing, yet
    // the dialog below still closes.
    if (confirmed && deletedCell)
        if (auto it = dataForCells.find(*deletedCell); it != dataForCells.end()) {
            family::ModelForDeleteAd m;
            m.x = it->second.id;
            sendRequest(m.encode());
        }
    if (!dialogView)
        return;
    // The delegate is cut before the view goes, so the dialog can't call back again. Moving the
    // pointer into the queued block also empties dialogView at once, and didSelectItem then sees
    // no open dialog.
    dialogView->delegate = nullptr;
    dialogView->removeFromSuperview();
    // Released on the next turn: the dialog is still answering on its own id.
    ui::MainQueue::async([dialog = std::move(dialogView)] {});
}

void AdsFamilyViewController::plusClick()
{
    DebugLog("[Family] adverts: click\n");
    family::ModelForAddAd m;
    m.m = textField->text();
    // The prompt, or nothing, is not the player's advert (a second tap would post the prompt).
    if (m.m.empty() || m.m == family::kAdvertPrompt) {
        textField->resignFirstResponder();
        return;
    }
    // The prompt returns only if the request was accepted for sending; otherwise the typed text
    // stays in the field for another tap.
    if (sendRequest(m.encode()))
        textField->setText(family::kAdvertPrompt);
    textField->resignFirstResponder();
}

// ---- 7. the text field ----

bool AdsFamilyViewController::shouldChangeCharacters(ui::TextField&, size_t, size_t, const std::string& replacement)
{
    // Only the inserted piece is judged; the position and the text already in the field play no
    // part.
    return family::FamilyTextAccepted(replacement);
}

bool AdsFamilyViewController::textFieldShouldReturn(ui::TextField& field)
{
    // The return key just ends the editing; posting is left to the plus button.
    field.resignFirstResponder();
    return true;
}

void AdsFamilyViewController::textFieldDidBeginEditing(ui::TextField& field) { field.setText(""); }

void AdsFamilyViewController::textFieldDidEndEditing(ui::TextField& field)
{
    // An empty field gets the prompt back, which plusClick takes as nothing typed; any other text
    // stays for it to post.
    if (field.text().empty() || field.text() == family::kAdvertPrompt)
        field.setText(family::kAdvertPrompt);
}
