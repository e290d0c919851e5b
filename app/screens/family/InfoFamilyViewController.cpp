// 1. messages  2. the permission row  3. creation and views  4. renaming  5. the lists
// 6. the server's answers
#include "app/shell/ui/UIViewExtensions.h"
#include "app/screens/family/InfoFamilyViewController.h"

#include <algorithm>

#include "app/screens/family/FamilyCells.h"
#include "app/screens/family/FamilyLook.h"
#include "app/shell/ui/ChildScreens.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Text.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace family {

namespace {
const Color kHeldThumb = Color::rgb(226, 49, 14);
const Color kHeldTrack = Color::rgb(150, 86, 63);
const Color kNotHeldThumb = Color::rgb(76, 88, 122);
const Color kNotHeldTrack = Color::rgb(37, 39, 54, 0.49);
// The threshold an accepted "off" answer sets, whatever the rank.
constexpr int64_t kOffThreshold = 5;
}  // namespace

// ---- 1. messages ----

std::string ModelForChangePossibility::encode() const
{
    // Turning on permission 2 for rank 4 gives r 4, k 2 and n 1, beside the fixed t, s and id.
    return codable::Writer().set("t", t).set("s", s).set("id", id).set("r", r).set("k", k).set("n", n).str();
}

std::string ModelForChooseRank::encode() const
{
    // Here n carries the new name as text, whereas in the permission request the same key is the 1
    // or 0 of the switch.
    return codable::Writer().set("t", t).set("s", s).set("id", id).set("r", r).set("n", n).str();
}

std::optional<ModelForChangePossibilityReceive> ModelForChangePossibilityReceive::decode(const std::string& json)
{
    return FamilyDecode<ModelForChangePossibilityReceive>(
        json, "ModelForChangePossibilityReceive", [](const codable::Object& o, ModelForChangePossibilityReceive& a) {
            // n and k are read unconditionally, unlike r and b below, which applyPermission can
            // tell apart from absent ones.
            o.get("n", a.n);
            o.get("k", a.k);
            // Optional, but an integer when present.
            for (auto [key, out] : {std::pair{"r", &a.r}, std::pair{"b", &a.b}})
                if (o.has(key)) {
                    // Read through a plain integer because the target is an optional; a key that
                    // is absent leaves the optional empty.
                    int64_t v = 0;
                    o.get(key, v);
                    *out = v;
                }
        });
}

// ---- 2. the permission row ----

void InfoFamilyCollectionViewCell::registerIn(ui::CollectionView& list)
{
    // The class is registered under its name before the list can ask for a row, because the maker
    // below loads the row from the interface file by that same name.
    ui::InterfaceFile::registerClass(kReuseIdentifier, [] { return ui::make<InfoFamilyCollectionViewCell>(); });
    list.registerCell(kReuseIdentifier, [] {
        auto row = LoadCell<InfoFamilyCollectionViewCell>(kReuseIdentifier);
        // This branch is for an interface file that left an outlet out: the switch is put into the
        // row here so that it has a parent view.
        if (EnsureOutlets(row->name, row->switchCell))
            row->addSubview(row->switchCell);
        row->layer().setCornerRadius(4);
        row->setBackgroundColor(Color::white(1, 0.12));
        // The row owns the switch and the switch keeps the action, so a strong pointer in the
        // lambda would form a cycle and the row would never be freed.
        std::weak_ptr<InfoFamilyCollectionViewCell> weak = row;
        row->switchCell->addAction(ui::kValueChanged, [weak](ui::Control&) {
            if (auto self = weak.lock())
                self->changeSwitchStatus();
        });
        return row;
    });
}

bool InfoFamilyCollectionViewCell::setOutlet(const std::string& outlet,
                                             const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    // A view of the wrong class leaves the member null, yet the name still counts as handled.
    if (outlet == "name")
        name = std::dynamic_pointer_cast<ui::Label>(views.front());
    else if (outlet == "switchCell")
        switchCell = std::dynamic_pointer_cast<ui::Switch>(views.front());
    else
        return false;
    return true;
}

void InfoFamilyCollectionViewCell::changeSwitchStatus()
{
    // The switch has already moved when this runs: isOn() is the state the user wants, and !on is
    // the one to go back to.
    const bool on = switchCell->isOn();
    // cellForItem fills in both rank and send; a row it has not configured yet has neither.
    if (!rank || !send) {
        DebugLog("[Family] a permission switch before its rank is known: not sent\n");
        switchCell->setOn(!on, true);
        return;
    }
    ModelForChangePossibility m;
    m.r = *rank;
    // The tag is the row's index in kRankPermissions, set by cellForItem, and doubles as the
    // permission number.
    m.k = tag();
    m.n = on ? 1 : 0;
    // Nothing went out: the switch shows what the server still holds.
    if (!send(m.encode()))
        switchCell->setOn(!on, true);
}

void InfoFamilyCollectionViewCell::paint(Color thumb, Color track)
{
    // The track shows one colour whatever the state, as the server's answer painted it.
    switchCell->thumbTintColor = thumb;
    switchCell->onTintColor = track;
    switchCell->offTintColor = track;
    switchCell->setNeedsDisplay();
}

}  // namespace family

using family::InfoFamilyCollectionViewCell;

// ---- 3. creation and views ----

InfoFamilyViewController::InfoFamilyViewController(family::MainFamilyModel model, int64_t rankNumber,
                                                   std::vector<int64_t> thresholds, std::vector<std::string> names,
                                                   std::shared_ptr<RequestGate> requests)
    : FamilyScreen(std::move(model), std::move(requests)),
      rank(rankNumber),
      rankNames(std::move(names)),
      dataAboutCapabilities(std::move(thresholds)),
      tabs_(0, [this](int row) {
          // Row 0 is this page itself, so only row 1 acts. The delegate is assigned after
          // construction and held weakly, so it is looked up at the time of the tap and may be
          // gone by then.
          if (auto host = delegate.lock(); host && row == 1)
              host->showChatColours();
      })
{
    setNibName("InfoFamilyViewController");
    if (dataAboutCapabilities.size() < family::kRankPermissionCount) {
        // A permission without a threshold is held by no rank until the server says so.
        DebugLog("[Family] %zu permission thresholds, not %zu: the rest count as held by none\n",
                 dataAboutCapabilities.size(), family::kRankPermissionCount);
        // Growing the list to full length keeps indexing by permission in range for cellForItem
        // and applyPermission. With four thresholds given, permissions 4 and 5 get INT64_MAX,
        // which RankHolds compares as higher than any lesser rank. A longer list is kept whole.
        dataAboutCapabilities.resize(family::kRankPermissionCount, INT64_MAX);
    }
    // This only logs; showName repeats the range test before it indexes the names.
    if (rank < 1 || rank > static_cast<int64_t>(rankNames.size()))
        DebugLog("[Family] rank %lld of %zu names: its name is not shown\n", static_cast<long long>(rank),
                 rankNames.size());
}

bool InfoFamilyViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"nameSetLabel", &nameSetLabel},
                                                                         {"titleLabel", &titleLabel}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {
        {"iconSettings", &iconSettings}, {"textView", &textView},       {"acceptView", &acceptView},
        {"closeRankIcon", &closeRankIcon}, {"adsView", &adsView}};
    const std::pair<const char*, std::shared_ptr<ui::TextField>*> fields[] = {{"textField", &textField}};
    const std::pair<const char*, std::shared_ptr<ui::CollectionView>*> lists[] = {
        {"mainCollectionView", &mainCollectionView}, {"collectionRangs", &collectionRangs}};
    // Names that none of the four tables take go on to the base class.
    return ConnectNamedOutlet(name, one, labels) || ConnectNamedOutlet(name, one, plain) ||
           ConnectNamedOutlet(name, one, fields) || ConnectNamedOutlet(name, one, lists) ||
           FamilyScreen::setOutlet(name, views);
}

void InfoFamilyViewController::viewDidLoad()
{
    FamilyScreen::viewDidLoad();
    if (EnsureOutlets(nameSetLabel, titleLabel, iconSettings, textView, acceptView, closeRankIcon, adsView, textField,
                      mainCollectionView, collectionRangs))
        DebugLog("[Error]: InfoFamilyViewController: the interface file did not give every view\n");
    // As the field's delegate this screen filters what is typed and handles the return key.
    textField->setDelegate(this);
    textField->setAttributedPlaceholder(ui::AttributedString(
        " Введите название", ui::TextAttributes(textField->font(), Color::lightGray())));
    // The menu measures its rows by adsView, which it holds weakly, so the outlets have to be in
    // place by now.
    tabs_.attach(*mainCollectionView, adsView);
    collectionRangs->setBounces(false);
    collectionRangs->setBackgroundColor(Color::clear());
    InfoFamilyCollectionViewCell::registerIn(*collectionRangs);
    collectionRangs->setCollectionDelegate(this);
    collectionRangs->setDataSource(this);
    showName();
}

void InfoFamilyViewController::viewDidLayoutSubviews()
{
    FamilyScreen::viewDidLayoutSubviews();
    // The name follows the title's font, and comparing first means a layout pass with equal fonts
    // changes nothing and cannot set off another one.
    if (!(nameSetLabel->font() == titleLabel->font()))
        nameSetLabel->setFont(titleLabel->font());
}

void InfoFamilyViewController::viewDidAppear(bool animated)
{
    FamilyScreen::viewDidAppear(animated);
    acceptView->setBackgroundColor(family::kScrollRed);
    acceptView->layer().setCornerRadius(8);
    textView->setBackgroundColor(Color::white(1, 0.12));
    textView->layer().setCornerRadius(8);
    if (tapsInstalled_)
        return;
    // Installed once: a recogniser added at every appearance would make one tap act twice.
    tapsInstalled_ = true;
    onTap(*closeRankIcon, *this, &InfoFamilyViewController::closeRankAction);
    onTap(*iconSettings, *this, &InfoFamilyViewController::editClick);
    onTap(*acceptView, *this, &InfoFamilyViewController::changeNick);
}

void InfoFamilyViewController::closeRankAction() { closeScreen(); }

// ---- 4. renaming ----

void InfoFamilyViewController::setEditing(bool on)
{
    // The label with its edit icon and the text box with its accept button are exact opposites;
    // editing() reads the state back from textView alone, so all four must change together.
    nameSetLabel->setHidden(on);
    iconSettings->setHidden(on);
    textView->setHidden(!on);
    acceptView->setHidden(!on);
}

void InfoFamilyViewController::showName()
{
    // Ranks count from 1 and the vector from 0, so rank 3 reads rankNames[2]. A rank outside the
    // names leaves the label as it was.
    if (rank >= 1 && rank <= static_cast<int64_t>(rankNames.size()))
        nameSetLabel->setText(rankNames[static_cast<size_t>(rank - 1)]);
}

void InfoFamilyViewController::editClick() { setEditing(true); }

void InfoFamilyViewController::changeNick()
{
    textField->resignFirstResponder();
    family::ModelForChooseRank m;
    m.r = rank;
    m.n = textField->text();
    // The editor stays open after sending; applyRename closes it when the answer arrives.
    sendRequest(m.encode());
}

bool InfoFamilyViewController::shouldChangeCharacters(ui::TextField&, size_t, size_t, const std::string& replacement)
{
    // Only the inserted piece is judged; its position and the text already in the field play no
    // part.
    return family::FamilyTextAccepted(replacement);
}

bool InfoFamilyViewController::textFieldShouldReturn(ui::TextField& field)
{
    // Return gives up the focus without sending anything; the name goes out through acceptView.
    field.resignFirstResponder();
    return true;
}

// ---- 5. the lists ----

int InfoFamilyViewController::numberOfItems(ui::CollectionView&, int)
{
    // The count is fixed by the permission table and not by the thresholds received.
    return static_cast<int>(family::kRankPermissionCount);
}

std::shared_ptr<ui::CollectionViewCell> InfoFamilyViewController::cellForItem(ui::CollectionView& list,
                                                                              ui::IndexPath indexPath)
{
    // Clamped before the cast, since a negative row would turn into a huge index.
    const auto row = static_cast<size_t>(std::max(0, indexPath.row));
    auto cell = list.dequeueReusableCell(InfoFamilyCollectionViewCell::kReuseIdentifier, indexPath);
    auto* permission = dynamic_cast<InfoFamilyCollectionViewCell*>(cell.get());
    // A cell of another class, or a row past the permissions, goes back unconfigured.
    if (!permission || row >= family::kRankPermissionCount)
        return cell;
    permission->name->setText(family::kRankPermissions[row]);
    const ui::Rect b = permission->bounds();
    // The scale is worked out separately for each axis from the row's size: a row 382.5 wide and
    // 46.5 high gives a factor of 1 on both, and one twice as wide stretches the switch only
    // sideways.
    permission->switchCell->setTransform(ui::AffineTransform::scale(b.width() / 7.5 / 51, b.height() / 1.5 / 31));
    // Rank, tag and send are set every time, because a reused cell still carries those of the row
    // it showed before.
    permission->rank = rank;
    permission->setTag(static_cast<int>(row));
    // The screen holds the list and the list its cells, so a strong pointer in send would keep the
    // screen alive. Once the screen is gone send returns false, and the switch flips back.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    permission->send = [weak](const std::string& json) {
        auto self = std::dynamic_pointer_cast<InfoFamilyViewController>(weak.lock());
        return self && self->sendRequest(json);
    };
    // The state comes from the stored thresholds, so a reload undoes any flip the server has not
    // confirmed. Rank 4 against threshold 3 is held, against 5 it is not. There is no animation,
    // as the row is only being filled.
    paintRow(*permission, family::RankHolds(rank, dataAboutCapabilities[row]), false);
    return cell;
}

void InfoFamilyViewController::paintRow(InfoFamilyCollectionViewCell& cell, bool held, bool animated)
{
    cell.switchCell->setOn(held, animated);
    if (held)
        cell.paint(family::kHeldThumb, family::kHeldTrack);
    else
        cell.paint(family::kNotHeldThumb, family::kNotHeldTrack);
}

std::optional<ui::Size> InfoFamilyViewController::sizeForItem(ui::CollectionView& list, ui::IndexPath)
{
    // With a band 50 high and a list 200 wide a row is 190 by 45.
    return ui::Size{std::max(1.0, list.frame().width() - 10), std::max(1.0, 0.9 * adsView->bounds().height())};
}

// Choosing a permission row does nothing: its switch acts.
void InfoFamilyViewController::didSelectItem(ui::CollectionView&, ui::IndexPath) {}

// ---- 6. the server's answers ----

void InfoFamilyViewController::applyRename(int64_t answeredRank, bool taken)
{
    // The rank comes from the answer, not from this screen's own field, so it is checked before it
    // is used as an index.
    const bool known = answeredRank >= 1 && answeredRank <= static_cast<int64_t>(rankNames.size());
    if (!known)
        DebugLog("[Family] a rename answer for rank %lld of %zu: not applied\n", static_cast<long long>(answeredRank),
                 rankNames.size());
    // The accepted name is read from the text field, not from the answer, so the field has to keep
    // its text until the answer arrives.
    if (taken && known)
        rankNames[static_cast<size_t>(answeredRank - 1)] = textField->text();
    // Editing ends for a refused name and for an unknown rank too.
    setEditing(false);
    // A refused name reverts to the stored one.
    if (known)
        nameSetLabel->setText(rankNames[static_cast<size_t>(answeredRank - 1)]);
}

bool InfoFamilyViewController::applyPermission(const family::ModelForChangePossibilityReceive& a)
{
    // Checked before k is narrowed to int for the list or used as an index into the thresholds.
    if (a.k < 0 || a.k >= static_cast<int64_t>(family::kRankPermissionCount)) {
        DebugLog("[Family] a permission answer for permission %lld: dropped\n", static_cast<long long>(a.k));
        return false;
    }
    // The cell is looked up before any threshold changes, so when there is none the stored data
    // stays as it was.
    auto* cell = dynamic_cast<InfoFamilyCollectionViewCell*>(collectionRangs->cellForItem({0, static_cast<int>(a.k)}));
    if (!cell)
        return false;
    const auto k = static_cast<size_t>(a.k);
    // The user's flip is still showing, so inverting the switch restores the earlier state. The
    // thresholds were not touched by the request and need no undoing.
    if (a.n != 1) {
        // Refused: back to where it was, in the held colours as the server's answer paints it.
        cell->switchCell->setOn(!cell->switchCell->isOn(), true);
        cell->paint(family::kHeldThumb, family::kHeldTrack);
        return true;
    }
    // An absent b does not compare equal to 0, so such an answer is treated as turned on and goes
    // on to need a threshold.
    if (a.b == 0) {
        dataAboutCapabilities[k] = family::kOffThreshold;
        paintRow(*cell, false, true);
        return true;
    }
    if (!a.r) {
        DebugLog("[Family] a permission turned on without its threshold: dropped\n");
        return false;
    }
    // The check above guarantees a value here. An answer with k 2 and r 4 makes 4 the threshold of
    // the third permission, and the row is painted as held without comparing this rank with it.
    dataAboutCapabilities[k] = *a.r;
    paintRow(*cell, true, true);
    return true;
}

void InfoFamilyViewController::receiveJSON(const std::string& json)
{
    std::string error;
    // The parsed object is kept beside the decoded s because the rename branch picks its fields
    // straight from it.
    auto o = codable::Object::tryParse(json, &error);
    auto s = o ? family::S::decode(json) : std::nullopt;
    if (!o || !s) {
        DebugLog("[Family] rank screen: a message that does not decode%s%s\n", error.empty() ? "" : ": ",
                 error.c_str());
        // Rebuilding the rows from the stored thresholds takes back a flip that got no usable
        // answer.
        collectionRangs->reloadData();
    } else if (s->s == 2) {
        auto answer = family::ModelForChangePossibilityReceive::decode(json);
        // An answer that does not decode reloads the rows and still hands over, while one that
        // applyPermission drops leaves the method at once, so the host is not told.
        if (!answer)
            collectionRangs->reloadData();
        else if (!applyPermission(*answer))
            return;
    } else if (s->s == 1) {
        auto r = family::Peek<int64_t>(*o, "r");
        if (!r) {
            DebugLog("[Family] a rename answer without an integer \"r\"\n");
            collectionRangs->reloadData();
        } else {
            // A missing n does not compare equal to 1 and so counts as a refusal.
            applyRename(*r, family::Peek<int64_t>(*o, "n") == 1);
        }
    }
    // Reached after an unreadable message or an unknown s as well; the host then simply gets the
    // current lists again.
    handOver();
}

void InfoFamilyViewController::handOver()
{
    // Both lists go together whichever of them changed, and nothing happens if the host no longer
    // exists.
    if (auto host = delegate.lock())
        host->takeRanks(rankNames, dataAboutCapabilities);
}
