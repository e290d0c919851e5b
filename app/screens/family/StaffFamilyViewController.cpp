// 1. creation and views  2. the list  3. choosing and acting  4. the server's answers
// 5. searching and filtering  6. the look
#include "app/screens/family/StaffFamilyViewController.h"

#include <algorithm>

#include "app/screens/family/FamilyCells.h"
#include "app/screens/family/FamilyLook.h"
#include "app/shell/GameRender.h"
#include "app/shell/ui/OneFieldMessages.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/Image.h"
#include "src/core/DebugLog.h"

using family::ModelForMember;
using ui::Color;

namespace {
// The first colour marks the filter kinds that are not chosen, the second lies behind the filter
// button while its menu is open.
const Color kFilterIdle = Color::rgb(68, 71, 84);
const Color kFilterOpen = Color::rgb(159, 40, 15);
}  // namespace

// ---- 1. creation and views ----

StaffFamilyViewController::StaffFamilyViewController(const std::string& json,
                                                     std::optional<family::MainFamilyModel> model,
                                                     std::shared_ptr<RequestGate> requests)
    : FamilyScreen(std::move(model), std::move(requests))
{
    setNibName("StaffFamilyViewController");
    // A message that does not decode leaves the list empty; viewDidLoad then hides the details
    // instead of choosing a first member.
    if (auto members = family::DecodeMembers(json))
        dataForCollectionView = std::move(*members);
    // The grid, the row numbers and the taps work on this second list, a copy that searching and
    // filtering rebuild from the full one. A member's `source` is its index in the full list, so
    // it still names the member after the rows have moved.
    filteredDataForCollectionView = dataForCollectionView;
}

// Tables pair each name in the interface file with the address of the field that keeps the view.
// They are tried in turn, and the first that takes the name ends the search. These outlets use
// just the first view, while the button groups further down take the whole vector. A name found in
// neither goes to the base screen.
bool StaffFamilyViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {
        {"titleLabel", &titleLabel},       {"nickname", &nickname},
        {"level", &level},                 {"rankName", &rankName},
        {"rank", &rank},                   {"reprimand", &reprimand},
        {"phone", &phone},                 {"changeRankLabel", &changeRankLabel},
        {"changeReprimandLabel", &changeReprimandLabel}, {"changeMuteLabel", &changeMuteLabel}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {
        {"mainView", &mainView},   {"redView", &redView},       {"bgForSearchButton", &bgForSearchButton},
        {"bgForFilterButton", &bgForFilterButton}, {"filterMenu", &filterMenu}, {"infoBlock", &infoBlock},
        {"imageOfPers", &imageOfPers}};
    const std::pair<const char*, std::shared_ptr<ui::Button>*> buttons[] = {
        {"searchButton", &searchButton}, {"filterButton", &filterButton}, {"kickButton", &kickButton}};
    const std::pair<const char*, std::shared_ptr<ui::CollectionView>*> lists[] = {{"collectionView", &collectionView}};
    const std::pair<const char*, std::shared_ptr<ui::TextField>*> fields[] = {
        {"textFieldForSearching", &textFieldForSearching}};
    const std::pair<const char*, std::shared_ptr<ui::ScrollView>*> scrolls[] = {{"scrollView", &scrollView}};
    if (ConnectNamedOutlet(name, one, labels) || ConnectNamedOutlet(name, one, plain) ||
        ConnectNamedOutlet(name, one, buttons) || ConnectNamedOutlet(name, one, lists) ||
        ConnectNamedOutlet(name, one, fields) || ConnectNamedOutlet(name, one, scrolls))
        return true;
    if (name == "skinImageView")
        skinImageView = std::dynamic_pointer_cast<ui::ImageView>(one);
    else if (name == "filterKind")
        filterKind = ViewsOfKind<ui::Button>(views);
    else if (name == "reduceButtons")
        reduceButtons = ViewsOfKind<ui::Button>(views);
    else if (name == "increaseButtons")
        increaseButtons = ViewsOfKind<ui::Button>(views);
    else if (name == "actionWithPersonButtons")
        actionWithPersonButtons = views;
    else
        return FamilyScreen::setOutlet(name, views);
    return true;
}

bool StaffFamilyViewController::performAction(const std::string& selector, ui::Control& sender)
{
    // A row's plus and minus carry the row's action as their tag: 0 rank, 1 reprimand, 2 mute.
    const bool rowButton = sender.tag() >= 0 && sender.tag() <= 2;
    // The cast is done for every sender, but its result is used only when rowButton holds. A plus
    // or minus with another tag sends nothing and still counts as handled.
    const auto action = static_cast<family::ActionType>(sender.tag());
    if (selector == "increaseAction:") {
        if (rowButton)
            sendAction(action, family::ActionForMemeber::plus);
    } else if (selector == "reduceAction:") {
        if (rowButton)
            sendAction(action, family::ActionForMemeber::minus);
    } else if (selector == "fireAction:")
        sendAction(family::ActionType::fire, family::ActionForMemeber::plus);
    else if (selector == "searchTap:")
        searchTap();
    else if (selector == "filterButtonTap:")
        filterButtonTap();
    else if (selector == "choiceFilterTap:")
        choiceFilterTap(sender);
    else
        return false;
    return true;
}

void StaffFamilyViewController::viewDidLoad()
{
    FamilyScreen::viewDidLoad();
    if (EnsureOutlets(titleLabel, nickname, level, rankName, rank, reprimand, phone, changeRankLabel,
                            changeReprimandLabel, changeMuteLabel, mainView, redView, bgForSearchButton,
                            bgForFilterButton, filterMenu, infoBlock, imageOfPers, collectionView, searchButton,
                            filterButton, kickButton, textFieldForSearching, scrollView))
        DebugLog("[Error]: StaffFamilyViewController: the interface file did not give every view\n");
    if (nickname)
        screens::ShowAsNick(*nickname);
    // This view is held weakly and is not in the list above, so it gets its own replacement.
    // skinStandIn_ must own that view: with the weak pointer alone it would be destroyed at once,
    // and the rendered picture would have nowhere to go.
    if (skinImageView.expired()) {
        skinStandIn_ = ui::make<ui::ImageView>();
        skinImageView = skinStandIn_;
    }
    collectionView->setBounces(false);
    collectionView->setBackgroundColor(family::kListBackground);
    family::CellForStaffFamily::registerIn(*collectionView);
    collectionView->setCollectionDelegate(this);
    collectionView->setDataSource(this);
    textFieldForSearching->setFont(ui::Font::named("Montserrat-Regular", 12));
    textFieldForSearching->setTextColor(Color::white());
    // The field belongs to the screen and the field keeps this callback, so a strong pointer here
    // would tie the two in a cycle and neither would be freed.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    textFieldForSearching->addAction(ui::kEditingChanged, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<StaffFamilyViewController>(weak.lock()))
            self->textFieldChanged();
    });
    // The screen opens by asking for the first member's details. With an empty list there is
    // nobody to ask about, so the details are hidden instead.
    if (!dataForCollectionView.empty()) {
        chooseMember(0);
    } else {
        scrollView->setHidden(true);
        infoBlock->setHidden(true);
        nickname->setHidden(true);
    }
    textFieldForSearching->setDelegate(this);
}

// ---- 2. the list ----

int StaffFamilyViewController::numberOfItems(ui::CollectionView&, int)
{
    return static_cast<int>(filteredDataForCollectionView.size());
}

std::shared_ptr<ui::CollectionViewCell> StaffFamilyViewController::cellForItem(ui::CollectionView& list,
                                                                               ui::IndexPath indexPath)
{
    auto cell = list.dequeueReusableCell(family::CellForStaffFamily::kReuseIdentifier, indexPath);
    auto* member = dynamic_cast<family::CellForStaffFamily*>(cell.get());
    const auto row = static_cast<size_t>(indexPath.row);
    // A row outside the displayed list gets the cell without any content, or a plain cell when
    // none was dequeued; the list is always given a cell to show.
    if (!member || indexPath.row < 0 || row >= filteredDataForCollectionView.size())
        return cell ? cell : std::make_shared<ui::CollectionViewCell>();
    const ModelForMember& m = filteredDataForCollectionView[row];
    member->configure(m.nick, m.status, m.rank);
    // The nicks come from the full list, not the displayed one, so narrowing the rows does not
    // change what their text is sized by. The cells are all given the same nicks_ object.
    std::vector<std::string> nicks;
    nicks.reserve(dataForCollectionView.size());
    for (const ModelForMember& each : dataForCollectionView)
        nicks.push_back(each.nick);
    nicks_->setNicks(std::move(nicks));
    member->nick.setList(nicks_);
    // The member whose details are shown stands out.
    member->setBackgroundColor(confirmedMember_ == m.source ? family::kChosen : Color::white(1, 0.06));
    return cell;
}

std::optional<ui::Size> StaffFamilyViewController::sizeForItem(ui::CollectionView& list, ui::IndexPath)
{
    const ui::Rect b = list.bounds();
    // For a list of 400 by 770 a row is 375 wide and 100 high. The lower limit of 1 keeps the size
    // positive while the list has no bounds yet.
    return ui::Size{std::max(1.0, b.width() - 25), std::max(1.0, b.height() / 7.7)};
}

void StaffFamilyViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath)
{
    chooseMember(indexPath.row);
}

void StaffFamilyViewController::redraw() { collectionView->reloadData(); }

// Turns a place in the full list into a row of the displayed one by searching for its source.
// Empty means that a search or filter has left the member out.
std::optional<int> StaffFamilyViewController::rowOf(size_t member) const
{
    for (size_t i = 0; i < filteredDataForCollectionView.size(); ++i)
        if (filteredDataForCollectionView[i].source == member)
            return static_cast<int>(i);
    return std::nullopt;
}

// ---- 3. choosing and acting ----

void StaffFamilyViewController::sendChoice(const ModelForMember& member)
{
    family::ModelForMemberChoice choice;
    choice.n = member.nick;
    // The member joins the queue only if the request went out. An entry without a request would
    // take the next answer, and each later answer would then go to the wrong member.
    if (sendRequest(choice.encode()))
        pendingChoices_.push_back(member.source);
}

// The row counts in the displayed list, and one outside it is ignored. activeCell remembers the
// row for receiveJSON, which falls back on it when no choice is waiting for an answer.
void StaffFamilyViewController::chooseMember(int row)
{
    if (row < 0 || static_cast<size_t>(row) >= filteredDataForCollectionView.size())
        return;
    sendChoice(filteredDataForCollectionView[static_cast<size_t>(row)]);
    activeCell = row;
}

// The request holds only the action and the direction, with no member in it, so the choice sent
// before it decides whom it affects. A row button's tag passes through unchanged: the plus with
// tag 1 gives r = 1 and k = 1.
void StaffFamilyViewController::sendAction(family::ActionType action, family::ActionForMemeber direction)
{
    family::ModelForActionWithMembers m;
    m.r = static_cast<int64_t>(action);
    m.k = static_cast<int64_t>(direction);
    sendRequest(m.encode());
}

// ---- 4. the server's answers ----

void StaffFamilyViewController::receiveJSON(const std::string& json)
{
    auto kind = family::S::decode(json);
    if (!kind)
        return;
    if (kind->s == 1) {
        auto details = family::AddInfoAboutMember::decode(json);
        if (!details)
            return;
        // The oldest choice still waiting is the one this answers; without one, the
        // member last chosen.
        std::optional<size_t> member;
        // Choosing A and then B leaves A, B in the queue: the first answer takes A and the second
        // takes B, even though B's row is the active one by then.
        if (!pendingChoices_.empty()) {
            member = pendingChoices_.front();
            pendingChoices_.pop_front();
        } else if (activeCell && static_cast<size_t>(*activeCell) < filteredDataForCollectionView.size()) {
            member = filteredDataForCollectionView[static_cast<size_t>(*activeCell)].source;
        }
        // The queue has already moved on here, so a choice answered with another `r` uses up its
        // place too and the following answers stay matched. The details on screen are then left as
        // they were.
        if (details->r == 1)
            showDetails(*details, member);
    } else if (kind->s == 2) {
        auto answer = R::decode(json);
        if (!answer) {
            DebugLog("[Family] members: an action's answer without an integer \"r\"\n");
            return;
        }
        // Carried out: the details of the member acted on are asked for again. That
        // member, not whoever a search or filter has put at its row since: the next action
        // applies to the member of the last choice.
        if (answer->r == 1 && confirmedMember_ && *confirmedMember_ < dataForCollectionView.size()) {
            // A member still in the displayed list is chosen through its row, which also updates
            // activeCell. One that is filtered out has no row, so the request is sent from its
            // record in the full list. Both ways add the member to pendingChoices_, as the answer
            // needs.
            if (auto row = rowOf(*confirmedMember_))
                chooseMember(*row);
            else
                sendChoice(dataForCollectionView[*confirmedMember_]);
        }
    }
    // Reloading the list brings up the new mark and the new rank that showDetails may have set.
    redraw();
}

// Fills the details from one answer. Some numbers are written twice, once in a sentence and once
// alone between the plus and minus: rv = 2 gives "Выговоров: 2 из 3" and also "2".
void StaffFamilyViewController::showDetails(const family::AddInfoAboutMember& d, std::optional<size_t> member)
{
    level->setText("Уровень: " + std::to_string(d.rb));
    rankName->setText("Должность: " + d.rn);
    reprimand->setText("Выговоров: " + std::to_string(d.rv) + " из 3");
    phone->setText("Телефон: " + std::to_string(d.rp));
    rank->setText("Ранг: " + std::to_string(d.rk));
    if (member)
        if (auto row = rowOf(*member)) {
            // This must be a reference, since the rank is written into the displayed row itself
            // and the reload in receiveJSON then draws it.
            ModelForMember& shown = filteredDataForCollectionView[static_cast<size_t>(*row)];
            nickname->setText(shown.nick);
            changeRankLabel->setText(std::to_string(d.rk));
            shown.rank = d.rk;
            confirmedActiveCell = *row;
        }
    changeMuteLabel->setText(std::to_string(d.m));
    changeReprimandLabel->setText(std::to_string(d.rv));
    // The index in the full list is kept rather than the row, so the mark and the repeated request
    // still find this member after the list is searched or sorted.
    if (member)
        confirmedMember_ = member;
    // The picture arrives through a callback, by which time the view may be gone; the weak pointer
    // lets it drop the result then. A null image leaves the earlier picture in place.
    std::weak_ptr<ui::ImageView> skin = skinImageView;
    GameRender::shared().requestRender(
        2, 1000, d.sk, 1, 1,
        [skin](std::shared_ptr<ui::Image> image) {
            if (auto v = skin.lock(); v && image)
                v->setImage(image);
        },
        20, 180, -45, 0, 0, 0, 1);
}

// ---- 5. searching and filtering ----

void StaffFamilyViewController::searchTap()
{
    textFieldForSearching->setHidden(!textFieldForSearching->isHidden());
    // Read after the switch above, so it tells the new state: the title and the filter button give
    // way while the field is shown.
    const bool searching = !textFieldForSearching->isHidden();
    titleLabel->setHidden(searching);
    filterButton->setHidden(searching);
    // filterButtonTap only toggles, so it is called just when the menu is open; without this test
    // a search would open a closed menu.
    if (!filterMenu->isHidden())
        filterButtonTap();
}

void StaffFamilyViewController::textFieldChanged()
{
    const std::string& text = textFieldForSearching->text();
    filteredDataForCollectionView.clear();
    // The search starts from the full list each time, so deleting a letter brings members back,
    // and it replaces a filter chosen earlier. The match is anywhere in the nick and depends on
    // case: "van" finds "Ivan" but "Van" does not. An empty field shows everyone.
    for (const auto& m : dataForCollectionView)
        if (text.empty() || m.nick.find(text) != std::string::npos)
            filteredDataForCollectionView.push_back(m);
    redraw();
}

bool StaffFamilyViewController::shouldChangeCharacters(ui::TextField&, size_t, size_t, const std::string& replacement)
{
    // Only the inserted text is judged; the place and length of the change play no part.
    return family::FamilyTextAccepted(replacement);
}

bool StaffFamilyViewController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    return true;
}

void StaffFamilyViewController::filterButtonTap()
{
    filterMenu->setHidden(!filterMenu->isHidden());
    // The menu has been switched by now, so the colour follows its new state.
    bgForFilterButton->setBackgroundColor(filterMenu->isHidden() ? Color::clear() : kFilterOpen);
}

void StaffFamilyViewController::choiceFilterTap(ui::View& sender)
{
    // The tapped button is recognised by address and the others return to the idle colour, so one
    // kind at most is marked.
    for (auto& b : filterKind)
        b->setBackgroundColor(b.get() == &sender ? family::kChosen : kFilterIdle);
    switch (sender.tag()) {
    case 0:
    case 1: {
        // Tag 0 keeps status 1 and tag 1 keeps status 0. A member with another status appears
        // under neither, only under tags 2 and 3.
        const int64_t status = sender.tag() == 0 ? 1 : 0;
        filteredDataForCollectionView.clear();
        for (const auto& m : dataForCollectionView)
            if (m.status == status)
                filteredDataForCollectionView.push_back(m);
        break;
    }
    case 2:
        filteredDataForCollectionView = dataForCollectionView;
        // Lowest rank first, with members of equal rank left in the full list's order: ranks 3, 1,
        // 3 become 1, 3, 3 with the earlier 3 still ahead. The sort works on the copy, so the full
        // list and the source indexes into it stay valid.
        std::stable_sort(filteredDataForCollectionView.begin(), filteredDataForCollectionView.end(),
                         [](const ModelForMember& a, const ModelForMember& b) { return a.rank < b.rank; });
        break;
    case 3:
        // A fresh copy undoes whatever search, filter or sort came before.
        filteredDataForCollectionView = dataForCollectionView;
        break;
    default:
        // An unknown tag has not touched the list, so there is nothing to redraw.
        return;
    }
    redraw();
}

// ---- 6. the look ----

void StaffFamilyViewController::viewDidAppear(bool animated)
{
    FamilyScreen::viewDidAppear(animated);
    redView->setBackgroundColor(Color::rgb(246, 0, 0));
    textFieldForSearching->layer().setCornerRadius(10);
    // An empty view 10 wide at the field's left side keeps the text off the rounded edge. Its
    // height comes from the field's bounds at this moment.
    auto pad = ui::make<ui::View>(ui::Rect{0, 0, 10, textFieldForSearching->bounds().height()});
    textFieldForSearching->setLeftView(pad);
    // The placeholder borrows the field's font, which viewDidLoad has set before this runs.
    textFieldForSearching->setAttributedPlaceholder(
        ui::AttributedString("Введите ник для поиска ...",
                             ui::TextAttributes(textFieldForSearching->font(), Color::white(1, 0.6))));
    // Only the two lower corners are rounded, since y grows downwards; the upper edge stays
    // square.
    filterMenu->layer().setMaskedCorners(ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY);
    filterMenu->layer().setCornerRadius(7);
    filterMenu->layer().setShadowColor(Color::rgb(0, 0, 0));
    filterMenu->layer().setShadowOffset({0, 0});
    filterMenu->layer().setShadowRadius(7);
    filterMenu->layer().setShadowOpacity(0.3);
    for (auto& v : actionWithPersonButtons)
        v->layer().setCornerRadius(6);
    infoBlock->layer().setCornerRadius(6);
    imageOfPers->layer().setCornerRadius(6);
    mainView->layer().setCornerRadius(10);
    family::TopLightLine(*mainView, redView->bounds().width());
    collectionView->setBackgroundColor(family::kListBackground);
    for (auto& b : increaseButtons)
        family::PutPicture(*b, "increaseButton");
    for (auto& b : reduceButtons)
        family::PutPicture(*b, "reduceButton");
    family::PutPicture(*kickButton, "kickFamily");
    family::PutPicture(*searchButton, "searchButton");
    family::PutPicture(*filterButton, "filterButton");
}
