// 1. creation and views  2. the server's messages  3. the list  4. search and filters
// 5. requests  6. the look
#include "app/screens/faction/StaffViewController.h"

#include <algorithm>

#include "app/screens/faction/FactionCells.h"
#include "app/screens/family/FamilyLook.h"
#include "app/screens/family/FamilyMessages.h"
#include "app/shell/GUIHelper.h"
#include "app/shell/GameRender.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Image.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace {
// Given to the base screen as its page number.
constexpr int64_t kStaffPage = 9;
// The rows stand this far inside the list's sides (the scroll indicator runs in the left one).
constexpr double kRowInset = 10;
// A details line is measured by its width alone, in a frame taller than its lines need.
constexpr double kTallerThanAnyLines = 1e4;
// A post's name is kept to 64 letters of two bytes (Cyrillic): a name the screen's lines
// cannot hold is cut there with an ellipsis, not by its bytes in the middle of a word.
constexpr size_t kRankNameBytes = 128;
const Color kFilterIdle = Color::rgb(68, 71, 84);
const Color kFilterChosen = Color::rgb(101, 115, 147);
}  // namespace

// ---- 1. creation and views ----

StaffViewController::StaffViewController(const faction::FactionScreenContext& c)
    : FactionScreen("StaffViewController", {kStaffPage, true, false, true, true}, c),
      indicator(ui::make<CustomScrollIndicator>())
{
    // Built with the controller, so the scroll callbacks have an indicator to work on;
    // viewDidAppear puts it beside the list.
    indicator->setBackgroundColor(family::kListBackground);
    indicator->scrollElement().setBackgroundColor(family::kScrollRed);
}

// The four collection names keep their whole list of views. Single views are looked up by name and
// type, and a name not found here goes on to the base screen.
bool StaffViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    if (name == "filterKind")
        filterKind = ViewsOfKind<ui::Button>(views);
    else if (name == "reduceButtons")
        reduceButtons = ViewsOfKind<ui::Button>(views);
    else if (name == "increaseButtons")
        increaseButtons = ViewsOfKind<ui::Button>(views);
    else if (name == "actionWithPersonButtons")
        actionWithPersonButtons = views;
    else {
        const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {
            {"mainView", &mainView},   {"filterMenu", &filterMenu}, {"bgForFilterButton", &bgForFilterButton},
            {"bgForSearchButton", &bgForSearchButton}, {"scrollView", &scrollView}, {"fireView", &fireView},
            {"infoBlock", &infoBlock}, {"viewForSkin", &viewForSkin}};
        const std::pair<const char*, std::shared_ptr<ui::CollectionView>*> lists[] = {{"collectionView", &collectionView}};
        const std::pair<const char*, std::shared_ptr<ui::Button>*> buttons[] = {{"searchButton", &searchButton},
                                                                               {"filterButton", &filterButton}};
        const std::pair<const char*, std::shared_ptr<ui::TextField>*> fields[] = {
            {"textFieldForSearching", &textFieldForSearching}};
        const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {
            {"titleLabel", &titleLabel}, {"level", &level},       {"rankName", &rankName},
            {"rank", &rank},             {"reprimand", &reprimand}, {"phone", &phone},
            {"nickName", &nickName},     {"rankChange", &rankChange}, {"reprimandChange", &reprimandChange}};
        const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"imageOfPers", &imageOfPers}};
        return ConnectNamedOutlet(name, one, plain) || ConnectNamedOutlet(name, one, lists) ||
               ConnectNamedOutlet(name, one, buttons) || ConnectNamedOutlet(name, one, fields) ||
               ConnectNamedOutlet(name, one, labels) || ConnectNamedOutlet(name, one, images) ||
               FactionScreen::setOutlet(name, views);
    }
    return true;
}

// Rank and reprimand buttons share the two action selectors; the sender's tag tells changeRank
// which button it was. The filter buttons pass their tag the same way.
bool StaffViewController::performAction(const std::string& selector, ui::Control& sender)
{
    if (selector == "increaseAction:")
        changeRank(sender.tag(), true);
    else if (selector == "reduceAction:")
        changeRank(sender.tag(), false);
    else if (selector == "searchTap:")
        searchTap();
    else if (selector == "filterButtonTap:")
        filterButtonTap();
    else if (selector == "choiceFilterTap:")
        choiceFilterTap(sender.tag());
    else
        return false;
    return true;
}

void StaffViewController::viewDidLoad()
{
    if (EnsureOutlets(mainView, filterMenu, bgForFilterButton, bgForSearchButton, scrollView, fireView, infoBlock,
                      viewForSkin, collectionView, searchButton, filterButton, textFieldForSearching, titleLabel, level,
                      rankName, rank, reprimand, phone, nickName, rankChange, reprimandChange, imageOfPers))
        DebugLog("[Error]: StaffViewController: the interface file did not give every view\n");
    FactionScreen::viewDidLoad();
    // Keeps the full size before the details are first fitted. showDetailsAtOneSize later gives
    // this label a smaller font, and reading it back then would shrink the text further on each
    // fit.
    if (level)
        detailsFont_ = level->font();
    if (nickName)
        screens::ShowAsNick(*nickName);
    collectionView->setBounces(false);
    // The cell class is registered before the data source is set, because cellForItem dequeues by
    // its reuse identifier.
    faction::CellForStaff::registerIn(*collectionView);
    collectionView->setDataSource(this);
    collectionView->setCollectionDelegate(this);
    collectionView->showsVerticalScrollIndicator = false;
    textFieldForSearching->setFont(ui::Font::named("Montserrat-Regular", 12));
    textFieldForSearching->setTextColor(Color::white());
    // The text field and fireView hold these callbacks and the screen holds the views, so a strong
    // pointer to the screen would keep it alive through its own children.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    textFieldForSearching->addAction(ui::kEditingChanged, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<StaffViewController>(weak.lock()))
            self->textFieldDidChanged();
    });
    // With members already present, selecting the first row also requests his details, which
    // arrive later through receiveJSON. With none, the card and its action rows are hidden.
    if (!dataOfPlayers.empty())
        selectRow(0);
    else
        clearDetails();
    fireView->setUserInteractionEnabled(true);
    fireView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = std::dynamic_pointer_cast<StaffViewController>(weak.lock()))
            self->fireAction();
    }));
}

// ---- 2. the server's messages ----

void StaffViewController::receiveJSON(const std::string& json)
{
    // Messages are told apart by shape: an "np" array of strings is a member list, and other
    // objects go by their type number. Type 2 carries a member's details; types 3 to 5 share one
    // model, and applyStatus decides by which of its fields are filled.
    auto parsed = codable::Object::tryParse(json);
    if (parsed && family::Peek<std::vector<std::string>>(*parsed, "np")) {
        if (auto list = faction::ModelForControlFraction::decode(json)) {
            // A new list replaces the one there was.
            dataOfPlayers = faction::StaffMembers(*list);
            // dataOfPlayers is the full list in the server's order; filteredData is the copy whose
            // positions are the rows on screen. Searches and filters rebuild the copy from the
            // full list.
            filteredData = dataOfPlayers;
        }
        return;
    }
    if (auto type = parsed ? faction::TypeOfJsonForFraction::decode(json) : std::nullopt) {
        if (type->type == 2) {
            if (auto details = faction::AddInfoAboutPlayer::decode(json))
                showDetails(*details);
        } else if (type->type >= 3 && type->type <= 5) {
            if (auto change = faction::PlayerStatusChanged::decode(json))
                applyStatus(*change);
        }
    } else if (!parsed) {
        DebugLog("[Faction] staff: a message that is not a JSON object\n");
    }
    // A status change can alter a rank or remove a row, so the rows are read again.
    redraw();
}

// Fills the card from a type 2 answer. The five lines are only stored at first and then shown
// together, because their common font size depends on all of them.
void StaffViewController::showDetails(const faction::AddInfoAboutPlayer& d)
{
    if (!isViewLoaded())
        return;
    // Hidden while no member's details were on show (an empty list, a dismissal).
    showDetailsViews(true);
    auto line = [this](ui::Label& label, const std::string& heading, const std::string& v) {
        setDetailsLine(label, headedLine(label, heading, v));
    };
    const std::string name = CutServerText(d.nickname, 64, "[Faction] a member's name");
    line(*level, "Уровень: ", std::to_string(d.level));
    line(*rankName, "Должность:\n", CutServerText(d.rank_name, kRankNameBytes, "[Faction] a rank's name"));
    line(*rank, "Ранг: ", std::to_string(d.rank));
    // The count belongs to the heading's run and only the limit to the value's: two reprimands
    // give "Выговоров: 2 из " in the details font and "3" in the system font.
    line(*reprimand, "Выговоров: " + std::to_string(d.reprimand) + " из ", "3");
    line(*phone, "Телефон: ", CutServerText(d.phone, 32, "[Faction] a phone number"));
    showDetailsAtOneSize();
    nickName->setText(name);
    rankChange->setText(std::to_string(d.rank));
    reprimandChange->setText(std::to_string(d.reprimand));
    // Each portrait request takes a new number, and its callback compares that number with the
    // latest. If member A's request was 4 and B's is 5, A's late picture is dropped instead of
    // appearing on B's card.
    const int asked = ++portraitAsked_;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    GameRender::shared().requestRender(
        2, 0, d.skin_id, 1, 1,
        [weak, asked](std::shared_ptr<ui::Image> image) {
            auto self = std::dynamic_pointer_cast<StaffViewController>(weak.lock());
            // An empty result leaves the current picture in place.
            if (self && image && asked == self->portraitAsked_)
                self->imageOfPers->setImage(image);
        },
        0, -180, 0, 0, 0, 0, 1);
}

// Builds a line of two runs: the heading in the details font and the value in the system font, 22
// points when both size classes are regular and 12 otherwise. These are full sizes; the fitting
// step scales both runs by one factor.
ui::AttributedString StaffViewController::headedLine(const ui::Label& label, const std::string& heading,
                                                     const std::string& value)
{
    const ui::TraitCollection traits = view().traitCollection();
    const bool regular = traits.horizontal == ui::SizeClass::Regular && traits.vertical == ui::SizeClass::Regular;
    ui::AttributedString text(heading, ui::TextAttributes(detailsFont_, label.textColor()));
    text.append(value, ui::TextAttributes(ui::Font::system(regular ? 22 : 12), label.textColor()));
    return text;
}

// One run in the details font throughout, with no smaller or larger value part.
ui::AttributedString StaffViewController::plainLine(const ui::Label& label, const std::string& text) const
{
    return ui::AttributedString(text, ui::TextAttributes(detailsFont_, label.textColor()));
}

// details_ has one entry per label, found by the label's address, so a new text replaces the old
// one instead of adding a second line to measure. The entry holds a bare pointer, so the labels
// must outlive it. The stored text keeps its full sizes.
void StaffViewController::setDetailsLine(ui::Label& label, ui::AttributedString text)
{
    auto it = std::find_if(details_.begin(), details_.end(),
                           [&label](const ui::OneSizeText& t) { return t.label == &label; });
    if (it == details_.end())
        details_.push_back({&label, std::move(text)});
    else
        it->text = std::move(text);
}

// Finds the size at which each line fits, takes the smallest, and scales all the lines by it. With
// a details font of 20 and one line that fits only at 15, the factor is 0.75: headings become 15
// and a value of 12 becomes 9.
void StaffViewController::showDetailsAtOneSize()
{
    if (details_.empty() || !infoBlock)
        return;
    // The lines' frames span the block's width whatever their text; each is measured across
    // that width as tall as its lines need, not by the height a smaller size left it.
    infoBlock->layoutIfNeeded();
    // Starting from the full size means that the lines can shrink but not grow beyond it.
    double size = detailsFont_.size;
    for (const ui::OneSizeText& t : details_) {
        // A separate label does the measuring, with the real one's width, line count and break
        // mode, so the label on screen is not disturbed.
        ui::Label probe(ui::Rect{0, 0, t.label->bounds().width(), kTallerThanAnyLines});
        probe.setNumberOfLines(t.label->numberOfLines());
        probe.setLineBreakMode(t.label->lineBreakMode());
        size = std::min(size, ui::FittingSize(probe, t.text, detailsFont_, ui::LeastReadableFontSize(*t.label)));
    }
    const double k = size / detailsFont_.size;
    const ui::Font font = detailsFont_.withSize(size);
    for (const ui::OneSizeText& t : details_) {
        // The shown text is rebuilt from the stored full-size text each time. Scaling what the
        // label already shows would apply the factor again on every layout pass, and the text
        // could not grow back when the block gets wider.
        ui::AttributedString shown(t.text.string());
        for (const ui::AttributedString::Run& run : t.text.runs()) {
            ui::TextAttributes attributes = run.attributes;
            // A run without a font of its own has no size to scale.
            if (attributes.font)
                attributes.font->size *= k;
            shown.addAttributes(run.start, run.length, attributes);
        }
        // This also runs on every layout pass, so labels that already have the right font and text
        // are left alone.
        if (t.label->font() != font)
            t.label->setFont(font);
        if (t.label->attributedText() != shown)
            t.label->setAttributedText(std::move(shown));
    }
}

void StaffViewController::applyStatus(const faction::PlayerStatusChanged& c)
{
    // A rank or reprimand answer is the member's the change was asked for (the one on show
    // then), whatever row he stands in now and whoever is on show since; without a change
    // asked for, the member on show's. A member no longer listed takes nothing.
    const bool changes = (c.new_rank && c.new_rank_name) || c.new_reprimand;
    // Suppose a change was asked for account 7 and account 12 was selected before the answer came:
    // the target is 7, its row gets the new rank, and the card showing 12 is untouched.
    const std::optional<int64_t> target = changes && changedAccount_ ? changedAccount_ : shownAccount_;
    // One answer uses up the remembered account; a later change without a request falls back to
    // the member on show.
    if (changes)
        changedAccount_.reset();
    // The first test matters: two empty optionals compare equal, and without it nobody would count
    // as being on show.
    const bool onShow = target && target == shownAccount_;
    if (c.new_rank && c.new_rank_name && target) {
        const int64_t id = *target;
        // The two lists hold separate copies of a member. If only the visible one were updated,
        // the old rank would return when a search or filter rebuilds it.
        for (auto* list : {&filteredData, &dataOfPlayers}) {
            auto it = std::find_if(list->begin(), list->end(), [id](const faction::ModelForStuff& m) { return m.id == id; });
            if (it != list->end())
                it->rank = *c.new_rank;
        }
        if (onShow && isViewLoaded()) {
            setDetailsLine(*rank, plainLine(*rank, "Ранг: " + std::to_string(*c.new_rank)));
            const std::string post = CutServerText(*c.new_rank_name, kRankNameBytes, "[Faction] a rank's name");
            // The new post keeps its heading, as the details showed it.
            setDetailsLine(*rankName, headedLine(*rankName, "Должность:\n", post));
            rankChange->setText(std::to_string(*c.new_rank));
            showDetailsAtOneSize();
        }
    } else if (c.new_reprimand) {
        // Only the card of the member on show reads it.
        if (onShow && isViewLoaded()) {
            const std::string count = std::to_string(*c.new_reprimand);
            setDetailsLine(*reprimand, plainLine(*reprimand, "Выговоров: " + count + " из 3"));
            reprimandChange->setText(std::to_string(*c.new_reprimand));
            showDetailsAtOneSize();
        }
    } else if (c.dismissed_account_id) {
        // A dismissal names its account, so it does not depend on who is on show or on a
        // remembered request. An account missing from a list leaves that list unchanged.
        const int64_t id = *c.dismissed_account_id;
        auto same = [id](const faction::ModelForStuff& m) { return m.id == id; };
        if (auto it = std::find_if(dataOfPlayers.begin(), dataOfPlayers.end(), same); it != dataOfPlayers.end())
            dataOfPlayers.erase(it);
        if (auto it = std::find_if(filteredData.begin(), filteredData.end(), same); it != filteredData.end())
            filteredData.erase(it);
        // The member on show left: his card goes with him, and the buttons beside it.
        if (shownAccount_ == id)
            clearDetails();
        // Rows below the removed one move up: with the shown member in row 5 and row 2 removed,
        // the highlight must go to row 4.
        followShownMember();
    }
}

// The shown member is identified by account, and activeCell is only his current row, worked out
// again after filtering or a removal. If a filter hides him, activeCell is empty but shownAccount_
// stays, so his card remains and his highlight returns with his row.
void StaffViewController::followShownMember()
{
    activeCell.reset();
    if (!shownAccount_)
        return;
    const int64_t id = *shownAccount_;
    auto it = std::find_if(filteredData.begin(), filteredData.end(), [id](const faction::ModelForStuff& m) { return m.id == id; });
    if (it != filteredData.end())
        activeCell = static_cast<int>(it - filteredData.begin());
}

void StaffViewController::clearDetails()
{
    // The account and the portrait number are reset even before the view is loaded; only the views
    // need it.
    shownAccount_.reset();
    ++portraitAsked_;  // a portrait still on its way is the member's who left
    if (!isViewLoaded())
        return;
    showDetailsViews(false);
    imageOfPers->setImage(nullptr);
}

void StaffViewController::showDetailsViews(bool shown)
{
    // The rank, reprimand and dismissal rows act on the member on show: without one they go
    // too, so that no change is asked for nobody.
    for (auto* v : {infoBlock.get(), static_cast<ui::View*>(imageOfPers.get()), static_cast<ui::View*>(nickName.get()),
                    scrollView.get()})
        v->setHidden(!shown);
    for (auto& row : actionWithPersonButtons)
        row->setHidden(!shown);
}

// ---- 3. the list ----

int StaffViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(filteredData.size()); }

std::shared_ptr<ui::CollectionViewCell> StaffViewController::cellForItem(ui::CollectionView& list,
                                                                        ui::IndexPath indexPath)
{
    auto cell = list.dequeueReusableCell(faction::CellForStaff::kReuseIdentifier, indexPath);
    auto* member = dynamic_cast<faction::CellForStaff*>(cell.get());
    const auto row = static_cast<size_t>(indexPath.row);
    // The list must be given a cell in any case, so a row out of range or a cell of another class
    // yields the plain cell, or a blank one if there is none.
    if (!member || indexPath.row < 0 || row >= filteredData.size())
        return cell ? cell : std::make_shared<ui::CollectionViewCell>();
    member->configure(filteredData[row], fractionID.value_or(0));
    std::vector<std::string> nicks;
    nicks.reserve(dataOfPlayers.size());
    for (const faction::ModelForStuff& each : dataOfPlayers)
        nicks.push_back(each.name);
    // Taken from all members and not from the filtered rows, so a search does not change the nick
    // list that the cells share.
    nicks_->setNicks(std::move(nicks));
    member->nick.setList(nicks_);
    // An empty activeCell equals no row, so nothing is highlighted then.
    if (activeCell == indexPath.row)
        member->setBackgroundColor(faction::kRowChosen);
    return cell;
}

std::optional<ui::Size> StaffViewController::sizeForItem(ui::CollectionView& list, ui::IndexPath)
{
    const ui::Rect b = list.bounds();
    // About 7.7 rows fill the list's height: a list of 320 by 385 gives rows of 300 by 50. The
    // lower bound of 1 keeps the size positive while the list has no size yet.
    return ui::Size{std::max(1.0, b.width() - 2 * kRowInset), std::max(1.0, b.height() / 7.7)};
}

void StaffViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath) { selectRow(indexPath.row); }

// Requests the member's details and makes him the one on show without waiting for the answer, so
// rank changes and status messages from now on refer to him.
void StaffViewController::selectRow(int row)
{
    if (row < 0 || static_cast<size_t>(row) >= filteredData.size())
        return;
    faction::ModelForReceivingAddInfoAboutPlayer ask;
    ask.account_id = filteredData[static_cast<size_t>(row)].id;
    sendRequest(ask.encode());
    // Only the old row is repainted here, and only if the list currently has a cell for it. The
    // new row gets its colour at the next reload, when cellForItem compares it with activeCell.
    if (activeCell)
        if (auto* old = collectionView->cellForItem({0, *activeCell}))
            old->setBackgroundColor(faction::kRowIdle);
    activeCell = row;
    shownAccount_ = ask.account_id;
}

void StaffViewController::redraw()
{
    // Messages can arrive before the list outlet is connected.
    if (collectionView)
        collectionView->reloadData();
}

void StaffViewController::scrollViewDidScroll(ui::ScrollView& sv)
{
    indicator->setHidden(false);
    UIScrollView::updateCustomScrollIndicator(sv, *indicator);
}

void StaffViewController::scrollViewWillBeginDragging(ui::ScrollView&) { indicator->setHidden(false); }

void StaffViewController::scrollViewDidEndDragging(ui::ScrollView&, bool) { indicator->setHidden(true); }

// ---- 4. search and filters ----

void StaffViewController::searchTap()
{
    // Whether the field is hidden serves as the search mode's flag: the first tap opens the search
    // in place of the title and filter button, the next one closes it.
    if (textFieldForSearching->isHidden()) {
        textFieldForSearching->setHidden(false);
        titleLabel->setHidden(true);
        filterButton->setHidden(true);
        // filterButtonTap is a toggle, so calling it with the menu already closed would open the
        // menu.
        if (!filterMenu->isHidden())
            filterButtonTap();
        return;
    }
    textFieldForSearching->setHidden(true);
    titleLabel->setHidden(false);
    filterButton->setHidden(false);
    textFieldForSearching->resignFirstResponder();
    // Closing the search brings back the whole list, without any filter chosen earlier.
    filteredData = dataOfPlayers;
    textFieldForSearching->setText("");
    followShownMember();
    redraw();
}

// Every edit searches the full list again, so deleting a letter brings rows back. The match is by
// exact bytes anywhere in the name: "van" finds "Ivanov", while "ivan" does not.
void StaffViewController::textFieldDidChanged()
{
    const std::string text = textFieldForSearching->text();
    if (text.empty()) {
        filteredData = dataOfPlayers;
    } else {
        filteredData.clear();
        for (const auto& m : dataOfPlayers)
            if (m.name.find(text) != std::string::npos)
                filteredData.push_back(m);
    }
    followShownMember();
    redraw();
}

void StaffViewController::filterButtonTap()
{
    filterMenu->setHidden(!filterMenu->isHidden());
    // Read after the toggle, so the colour follows the menu's new state.
    bgForFilterButton->setBackgroundColor(filterMenu->isHidden() ? Color::clear() : kFilterChosen);
}

// Each choice starts from the full list, so filters replace one another and do not combine. A tag
// outside 0 to 3 leaves the rows as they are.
void StaffViewController::choiceFilterTap(int tag)
{
    for (auto& b : filterKind)
        b->setBackgroundColor(b->tag() == tag ? kFilterChosen : kFilterIdle);
    auto only = [this](int64_t status) {
        filteredData.clear();
        for (const auto& m : dataOfPlayers)
            if (m.status == status)
                filteredData.push_back(m);
    };
    switch (tag) {
    // Tags and statuses run in opposite order: tag 0 keeps members of status 1, and tag 1 those of
    // status 0.
    case 0:
        only(1);
        break;
    case 1:
        only(0);
        break;
    case 2:
        filteredData = dataOfPlayers;
        // Sorts the copy only, so tag 3 can restore the server's order. Members that compare equal
        // stay in that order here too.
        std::stable_sort(filteredData.begin(), filteredData.end());
        break;
    case 3:
        filteredData = dataOfPlayers;
        break;
    default:
        break;
    }
    // Must come before the reload, since cellForItem reads activeCell to choose the highlighted
    // row.
    followShownMember();
    redraw();
}

// ---- 5. requests ----

void StaffViewController::changeRank(int tag, bool raise)
{
    // The account is remembered only when sendRequest reports success, so a request that was not
    // sent leaves an earlier pending one in place. The card does not change until the answer
    // reaches applyStatus.
    faction::ModelForChangeRank change;
    change.button = tag;
    change.change = raise ? 1 : 0;
    // The server applies it to the member on show: its answer is his.
    if (sendRequest(change.encode()))
        changedAccount_ = shownAccount_;
}

// Nothing is removed here: the member leaves the lists when the server's message names his
// account.
void StaffViewController::fireAction() { sendButton(18); }

// ---- 6. the look ----

ui::Rect StaffViewController::bandFrame() const
{
    // Over the rows, as wide as they are, down to the list.
    const ui::Rect list = collectionView->frame();
    // A list at (20, 60) and 320 wide gives a band at (30, 0), 300 wide and 60 high. A list
    // narrower than both insets gives width 0, not a negative one.
    return {list.x() + kRowInset, 0, std::max(0.0, list.width() - 2 * kRowInset), list.y()};
}

ui::Rect StaffViewController::glowFrame() const
{
    // Along the foot of the portrait's box, a fifth of its height.
    const ui::Rect skin = viewForSkin->bounds();
    // A box of 100 by 200 gives a strip 40 high starting at 160.
    return {0, skin.height() - skin.height() * 0.2, skin.width(), skin.height() * 0.2};
}

void StaffViewController::viewDidLayoutSubviews()
{
    FactionScreen::viewDidLayoutSubviews();
    // A layout pass may come before the outlets are connected.
    if (!mainView || !collectionView)
        return;
    // Brings the list's frame up to date before the band and the line are computed from it.
    mainView->layoutIfNeeded();
    // The band, the light line and the portrait's glow are sized by the views they lie on.
    const ui::Rect band = bandFrame(), line = family::TopLightLineFrame(collectionView->frame().width());
    // The layers are found by name, so these names must match the ones they were added under.
    // Before viewDidAppear has added them, the loop finds nothing to resize.
    for (const auto& l : mainView->layer().sublayers()) {
        const ui::Rect* want = l->name() == "staffBand" ? &band : l->name() == "topLine" ? &line : nullptr;
        if (want && !(l->frame() == *want))
            l->setFrame(*want);
    }
    // The labels' widths may have changed with the layout, and the common font size depends on
    // them.
    showDetailsAtOneSize();
    if (!viewForSkin)
        return;
    const ui::Rect glow = glowFrame();
    for (const auto& l : viewForSkin->layer().sublayers())
        if (l->name() == "skinGlow" && !(l->frame() == glow))
            l->setFrame(glow);
}

void StaffViewController::viewDidAppear(bool animated)
{
    FactionScreen::viewDidAppear(animated);
    const ui::Rect listFrame = collectionView->frame();
    const Color band = Color::rgb(74, 88, 122);
    // The same colour twice makes a flat band. Its frame comes from the function that the layout
    // pass uses, so both agree.
    family::AddGradient(*mainView, "staffBand", {band, band}, ui::GradientType::Axial, std::nullopt, std::nullopt,
                        bandFrame());
    textFieldForSearching->layer().setCornerRadius(10);
    // An empty view ten points wide keeps the text away from the rounded left edge.
    textFieldForSearching->setLeftView(ui::make<ui::View>(ui::Rect{0, 0, 10, 10}));
    textFieldForSearching->setAttributedPlaceholder(ui::AttributedString(
        "Введите ник для поиска ...", ui::TextAttributes(textFieldForSearching->font(), Color::white(1, 0.6))));
    // Only the two lower corners are rounded; the upper ones stay square.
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
    family::TopLightLine(*mainView, listFrame.width());
    family::AddGradient(*viewForSkin, "skinGlow", {Color::rgb(182, 191, 217), Color::clear()}, ui::GradientType::Radial,
                        ui::Point{0.5, 0.5}, ui::Point{1, 1}, glowFrame());
    mainView->layer().setCornerRadius(10);
    collectionView->setBackgroundColor(family::kListBackground);
    for (auto& b : increaseButtons)
        family::PutPicture(*b, "increaseButton");
    for (auto& b : reduceButtons)
        family::PutPicture(*b, "reduceButton");
    family::PutPicture(*searchButton, "searchButton");
    family::PutPicture(*filterButton, "filterButton");
    // Shown while the list scrolls.
    if (!indicator->superview() && collectionView->superview()) {
        // viewDidAppear can run more than once, so the indicator is pinned only while it has no
        // superview.
        indicator->pinLeft(*collectionView, 2);
        indicator->setHidden(true);
    }
}
