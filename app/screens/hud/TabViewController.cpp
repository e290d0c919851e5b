// The player list.
//   1. the row
//   2. the screen: layout, timer, closing
//   3. lists from the native game, counter, requests
//   4. table, selection, scroll indicator
//   5. search
#include "app/screens/hud/TabViewController.h"

#include "app/screens/hud/HudArt.h"
#include "app/shell/GamePost.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Codable.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/ios.h"

using ui::Color;
using GUIID = GUIManager::GUIID;

namespace {

// Accent shared by the counter badge, a selected row and the moving part of the scroll indicator.
const Color kTabAccent = Color::rgb(226, 49, 12);
// Resting colour of a row. Everything that undoes a selection has to put this one back, and the
// scroll indicator's track uses it too.
const Color kTabRowBack{0, 0, 0, 0.1};

// A label for one column of the row. The autoresizing mask is off because the cell places the
// labels by constraints alone, and a long value shrinks instead of being cut.
std::shared_ptr<ui::Label> TabRowLabel()
{
    auto l = ui::make<ui::Label>();
    l->setFont(ui::Font::named("Montserrat-Regular", 15));
    l->setTextColor(Color::white());
    l->setTextAlignment(ui::TextAlignment::Left);
    l->setAdjustsFontSizeToFitWidth(true);
    l->setTranslatesAutoresizingMaskIntoConstraints(false);
    return l;
}

// The text cut to a byte bound at a character boundary.
std::string TabNickCut(const std::string& text, size_t bound)
{
    // Past this return the text is longer than the bound, so text[bound] below is a valid index.
    if (text.size() <= bound)
        return text;
    size_t end = bound;
    // text[end] is the first byte to be dropped. While it is a UTF-8 continuation byte (10xxxxxx)
    // the cut would split a character, so it moves back. With a bound of 64, one Latin letter
    // followed by 40 Cyrillic ones has a continuation byte at 64, so the cut falls at 63 and keeps
    // the Latin letter and 31 whole Cyrillic ones.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Lower case for Latin and Cyrillic letters; other bytes unchanged.
std::string TabFoldCase(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and
        // never equal 0xD0 or 0xD1 below.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c + 32);
        } else if ((c == 0xD0 || c == 0xD1) && i + 1 < s.size()) {
            // Two-byte Cyrillic: U+0400..U+042F are capitals.
            unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            // The main alphabet lies 0x20 below its small letters, the row with Ё 0x50 below. So А
            // (0x410) becomes 0x430 and Ё (0x401) becomes 0x451.
            if (cp >= 0x410 && cp <= 0x42F)
                cp += 0x20;
            else if (cp >= 0x400 && cp <= 0x40F)
                cp += 0x50;
            // Both bytes are rebuilt because the lead byte can change too: Р is D0 A0 (0x420) and
            // its small letter is D1 80 (0x440).
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
            // The second byte is already used up. A lead byte that ends the string has no second
            // byte and goes through the plain copy below.
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

// ---- 1. the row ----

TabPlayerCell::TabPlayerCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(reuseIdentifier),
      backView(ui::make<ui::View>()),
      idLabel(TabRowLabel()),
      nickLabel(TabRowLabel()),
      levelLabel(TabRowLabel()),
      pingLabel(TabRowLabel())
{
    setBackgroundColor(Color::clear());
    // The table's own highlight is off, so the colour of backView is the only sign of a selection.
    selectionStyle = ui::CellSelectionStyle::None;
    backView->setBackgroundColor(kTabRowBack);
    backView->layer().setCornerRadius(5);
    backView->setTranslatesAutoresizingMaskIntoConstraints(false);
    View& content = contentView();
    content.addSubview(backView);
    for (auto* l : {&idLabel, &nickLabel, &levelLabel, &pingLabel})
        content.addSubview(*l);
    nick.setUp(*this, *nickLabel);
    // The columns hang on the row's centre: id and nick fill the left half, level starts 10 points
    // right of the centre, and ping is fixed to the right edge. The backing is inset by 3 points
    // at top and bottom, which leaves a gap of 6 between neighbouring rows.
    ui::LayoutConstraint::activate({
        backView->leadingAnchor().equalTo(content.leadingAnchor()),
        backView->trailingAnchor().equalTo(content.trailingAnchor()),
        backView->topAnchor().equalTo(content.topAnchor(), 3),
        backView->bottomAnchor().equalTo(content.bottomAnchor(), -3),
        idLabel->leadingAnchor().equalTo(content.leadingAnchor(), 25),
        idLabel->widthAnchor().equalTo(content.widthAnchor(), 0.1, 0),
        nickLabel->leadingAnchor().equalTo(idLabel->trailingAnchor(), 10),
        nickLabel->trailingAnchor().equalTo(content.centerXAnchor()),
        levelLabel->leadingAnchor().equalTo(content.centerXAnchor(), 10),
        // A level as long as the server sends ends before the ping's column and shrinks.
        levelLabel->trailingAnchor().lessThanOrEqualTo(pingLabel->leadingAnchor(), -8),
        pingLabel->trailingAnchor().equalTo(content.trailingAnchor(), -20),
        pingLabel->widthAnchor().equalTo(content.widthAnchor(), 0.13, 0),
    });
    // This width is a wish, not a demand: at priority 999 it yields to the required limit before
    // the ping column. In a row 700 wide the level starts at 360 and would end at 640, but ping
    // begins at 589, so the label stops at 581. As a required constraint it would contradict that
    // limit.
    auto levelWidth = levelLabel->widthAnchor().equalTo(content.widthAnchor(), 0.4, 0);
    levelWidth->setPriority(999);
    levelWidth->setActive(true);
    for (auto* l : {&idLabel, &nickLabel, &levelLabel, &pingLabel})
        ui::LayoutConstraint::activate({(*l)->heightAnchor().equalTo(backView->heightAnchor()),
                                        (*l)->centerYAnchor().equalTo(backView->centerYAnchor())});
}

void TabPlayerCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    nick.layOut();
}

// A reused cell may still carry the accent colour and another player's data. Dropping `player`
// also makes configure() do nothing until cellForRow assigns a new one.
void TabPlayerCell::prepareForReuse()
{
    backView->setBackgroundColor(kTabRowBack);
    for (auto* l : {&idLabel, &nickLabel, &levelLabel, &pingLabel})
        (*l)->setText("");
    player.reset();
}

void TabPlayerCell::configure()
{
    if (!player)
        return;
    idLabel->setText(std::to_string(player->id));
    nickLabel->setText(player->nick);
    levelLabel->setText(std::to_string(player->level) + " уровень");
    pingLabel->setText(std::to_string(player->ping) + " ms");
}

void TabPlayerCell::setSelected(bool selected, bool animated)
{
    ui::TableViewCell::setSelected(selected, animated);
    backView->setBackgroundColor(selected ? kTabAccent : kTabRowBack);
}

// ---- 2. the screen ----

std::string TabViewController::TabOutcomingJSON::encode() const { return codable::Writer().set("t", t).str(); }

TabViewController::TabViewController()
{
    // This id goes with every message sent to the game and also names the interface that
    // closeTab() closes.
    guiId = GUIID::DIALOG_PLAYER_LIST;
    dismissTouches = false;
}

// The timer repeats and its block holds the screen only weakly, so it has to be stopped explicitly
// when the screen goes.
TabViewController::~TabViewController() { stopTimer(); }

void TabViewController::viewDidLoad()
{
    // Sizes: 0 when both directions are compact, 1 when only the height is, 2 when the height is
    // regular. It must be known before layout(), which picks its margins and fractions by it, and
    // heightForRow uses it later.
    const auto traits = view().traitCollection();
    if (traits.vertical == ui::SizeClass::Compact)
        size = traits.horizontal == ui::SizeClass::Compact ? 0 : 1;
    else
        size = 2;
    layout();
    // The cell class is registered before the data source is set and the table reloads, since
    // cellForRow dequeues by this name.
    listPlayerTableView->registerCell<TabPlayerCell>("TabPlayerCell");
    listPlayerTableView->setTableDelegate(this);
    listPlayerTableView->setDataSource(this);
    searchBar->setDelegate(this);
    listPlayerTableView->reloadData();
    // The controller owns the timer and the timer owns this block, so a strong pointer here would
    // keep both alive for good. shared_from_this() also requires that the controller is already
    // held by a shared_ptr, which is why this cannot be done in the constructor.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    timer = ui::Timer::scheduledTimer(kRefreshSeconds, true, [weak](ui::Timer&) {
        if (auto self = std::dynamic_pointer_cast<TabViewController>(weak.lock()))
            self->updateTabInfo();
    });
}

void TabViewController::layout()
{
    ui::View& root = view();
    auto dim = ui::make<ui::View>();
    dim->setBackgroundColor(Color{0, 0, 0, 0.5});
    backgroundGradientView = ui::make<ui::ImageView>(HudArt("BG"));
    backgroundGradientView->setContentMode(ui::ContentMode::ScaleToFill);
    listLabel = ui::make<ui::Label>();
    listLabel->setText("Список игроков");
    listLabel->setTextColor(Color::white());
    listLabel->setFont(ui::Font::named("Montserrat-Bold", 17));
    listLabel->setAdjustsFontSizeToFitWidth(size != 2);
    exitButton = ui::make<ui::Button>();
    exitButton->setImage(HudArt("close"));
    exitButton->setName("exitButton");
    exitButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { closeTabButtonTapped(); });
    countLabel = ui::make<ui::Label>();
    countLabel->setTextColor(Color::white());
    countLabel->setFont(ui::Font::named("Montserrat-Bold", 17));
    countLabel->setTextAlignment(ui::TextAlignment::Center);
    countLabel->setAdjustsFontSizeToFitWidth(true);
    countLabel->setBackgroundColor(kTabAccent);
    countLabel->setClipsToBounds(true);
    // A starting value only; viewDidAppear() replaces it with half the real height, which depends
    // on the screen.
    countLabel->layer().setCornerRadius(12.5);
    searchBar = ui::make<ui::SearchBar>();
    searchBar->searchBarStyle = ui::SearchBarStyle::Minimal;
    searchBar->setBackgroundColor(Color::clear());
    ui::TextField& field = searchBar->searchTextField();
    field.setBackgroundColor(Color{2.0 / 3, 2.0 / 3, 2.0 / 3, 0.05});
    field.setTextColor(Color::white());
    field.setAttributedPlaceholder(ui::AttributedString(
        "Поиск игрока", ui::TextAttributes(ui::Font::named("Montserrat-Regular", 14), Color::white())));
    searchBar->setSearchIcon(HudArt("searchButton")->resized({15, 15}));
    tabTitleView = ui::make<TabTitleTableView>();
    listPlayerTableView = ui::make<ui::TableView>();
    listPlayerTableView->setBackgroundColor(Color::clear());
    listPlayerTableView->setBounces(false);
    listPlayerTableView->allowsSelection = true;
    listPlayerTableView->setName("playerTable");

    // The order is the stacking order: later views lie on top, so the dimming and the background
    // picture must stay first.
    for (auto v : std::initializer_list<std::shared_ptr<ui::View>>{dim, backgroundGradientView, listLabel, exitButton,
                                                                  countLabel, searchBar, tabTitleView,
                                                                  listPlayerTableView}) {
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        root.addSubview(v);
    }
    std::vector<ui::ConstraintRef> c;
    for (auto& full : {dim, std::shared_ptr<ui::View>(backgroundGradientView)}) {
        c.push_back(full->leadingAnchor().equalTo(root.leadingAnchor()));
        c.push_back(full->trailingAnchor().equalTo(root.trailingAnchor()));
        c.push_back(full->topAnchor().equalTo(root.topAnchor()));
        c.push_back(full->bottomAnchor().equalTo(root.bottomAnchor()));
    }
    // The header row hangs on listLabel: the close button and the counter centre on it vertically
    // and the search field centres on the counter, so moving the label's top moves them all.
    const bool tablet = size == 2;
    c.push_back(listLabel->leadingAnchor().equalTo(root.leadingAnchor(), tablet ? 60 : 35));
    c.push_back(listLabel->topAnchor().equalTo(root.topAnchor(), 35));
    c.push_back(listLabel->widthAnchor().equalTo(root.widthAnchor(), 0.2, 0));
    c.push_back(listLabel->heightAnchor().equalTo(root.heightAnchor(), 0.08, 0));

    c.push_back(exitButton->trailingAnchor().equalTo(root.trailingAnchor(), size == 0 ? -20 : -25));
    c.push_back(exitButton->centerYAnchor().equalTo(listLabel->centerYAnchor()));
    if (size == 0) {
        c.push_back(exitButton->widthAnchor().equalTo(root.widthAnchor(), 0.025132815, 0));
        c.push_back(exitButton->heightAnchor().equalTo(root.heightAnchor(), 0.05026563, 0));
    } else if (size == 1) {
        c.push_back(exitButton->widthAnchor().equalTo(root.widthAnchor(), 0.028483857, 0));
        c.push_back(exitButton->heightAnchor().equalTo(root.heightAnchor(), 0.056967714, 0));
    } else {
        c.push_back(exitButton->widthAnchor().equalToConstant(25));
        c.push_back(exitButton->heightAnchor().equalToConstant(25));
    }

    c.push_back(countLabel->trailingAnchor().equalTo(root.trailingAnchor(), size == 0 ? -50 : size == 1 ? -70 : -90));
    c.push_back(countLabel->centerYAnchor().equalTo(listLabel->centerYAnchor()));
    c.push_back(countLabel->widthAnchor().equalTo(root.widthAnchor(), tablet ? 0.15 : 0.18541667, 0));
    c.push_back(countLabel->heightAnchor().equalTo(root.heightAnchor(), tablet ? 0.05 : 0.0708333, 0));

    c.push_back(searchBar->centerXAnchor().equalTo(root.centerXAnchor()));
    c.push_back(searchBar->centerYAnchor().equalTo(countLabel->centerYAnchor()));
    c.push_back(searchBar->widthAnchor().equalTo(root.widthAnchor(), 0.4338541667, 0));
    c.push_back(searchBar->heightAnchor().equalTo(root.heightAnchor(), tablet ? 0.1 : 0.07083333333, 0));

    const double left = size == 1 ? 50 : 35, right = size == 1 ? 60 : 63.5;
    c.push_back(tabTitleView->leadingAnchor().equalTo(root.leadingAnchor(), left));
    c.push_back(tabTitleView->trailingAnchor().equalTo(root.trailingAnchor(), -right));
    // The label's height is a fraction of the screen's, so here the column titles follow its
    // bottom edge. The compact sizes use a fixed distance from the top instead.
    if (tablet)
        c.push_back(tabTitleView->topAnchor().equalTo(listLabel->bottomAnchor(), 35));
    else
        c.push_back(tabTitleView->topAnchor().equalTo(root.topAnchor(), size == 1 ? 95 : 75));
    c.push_back(tabTitleView->heightAnchor().equalToConstant(40));

    // The table takes its sides from the title view, so a changed margin moves the column titles
    // and the rows together.
    c.push_back(listPlayerTableView->leadingAnchor().equalTo(tabTitleView->leadingAnchor()));
    c.push_back(listPlayerTableView->trailingAnchor().equalTo(tabTitleView->trailingAnchor()));
    c.push_back(listPlayerTableView->topAnchor().equalTo(tabTitleView->bottomAnchor()));
    c.push_back(listPlayerTableView->bottomAnchor().equalTo(root.bottomAnchor(), -10));
    ui::LayoutConstraint::activate(c);

    indicator = ui::make<CustomScrollIndicator>();
    UIScrollView::pinIndicatorRight(*listPlayerTableView, *indicator, size == 1 ? 40 : 45);
    indicator->setBackgroundColor(kTabRowBack);
    indicator->scrollElement().setBackgroundColor(kTabAccent);
}

void TabViewController::viewWillAppear(bool)
{
    // Players may have been set before the view was loaded, when there was no label to write to;
    // this fills the counter in. The weak pointer lets the screen go away before the queued call
    // runs.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    ui::MainQueue::async([weak] {
        if (auto self = std::dynamic_pointer_cast<TabViewController>(weak.lock()))
            self->updateCountLabel();
    });
    Skel_SetTouchControlsHidden(1);
}

void TabViewController::viewDidAppear(bool)
{
    // Half the height gives fully rounded ends. The height is a fraction of the screen's, so it is
    // read here, once the label has been laid out.
    countLabel->layer().setCornerRadius(countLabel->bounds().height() / 2);
}

// A null parent means the controller is being removed. This path stops the timer but sends
// nothing; code 2 goes out only from closeTab().
void TabViewController::willMoveToParent(ui::ViewController* parent)
{
    // Whatever closes the screen, its requests stop with it.
    if (!parent)
        stopTimer();
}

// Can be called repeatedly: closeTab(), willMoveToParent() and the destructor may all run for one
// closing, and after the reset the later calls find no timer.
void TabViewController::stopTimer()
{
    if (timer)
        timer->invalidate();
    timer.reset();
}

void TabViewController::closeTab()
{
    // The timer stops first, so that no refresh request follows the closing message.
    stopTimer();
    send(2);
    GUIManager::shared().closeInterface(guiId);
}

// ---- 3. lists, counter, requests ----

void TabViewController::setPlayers(const std::vector<int64_t>& ids, const std::string& nicks,
                                   const std::vector<int64_t>& levels, const std::vector<int64_t>& pings)
{
    // Starts with one empty nick so that there is always a current one to append to. "a|b" gives
    // two nicks, "a|" gives "a" and an empty one, and an empty string gives one empty nick.
    std::vector<std::string> nickList(1);
    for (char ch : nicks) {
        if (ch == '|')
            nickList.emplace_back();
        else
            nickList.back() += ch;
    }
    // The ids decide how many rows there are; the other lists only fill them in, and their surplus
    // is ignored.
    size_t count = ids.size();
    if (count > kMaxPlayers) {
        DebugLog("[Debug]: TabViewController: %zu players, the first %zu shown\n", count, kMaxPlayers);
        count = kMaxPlayers;
    }
    if (nickList.size() < count || levels.size() < count || pings.size() < count)
        DebugLog("[Debug]: TabViewController: %zu ids with %zu nicks, %zu levels, %zu pings; the rest left blank\n",
                 ids.size(), nickList.size(), levels.size(), pings.size());
    std::vector<TabPlayer> list;
    list.reserve(count);
    // A missing value becomes an empty nick or 0, so short lists never drop a player. Ids {7, 8}
    // with nicks "Ann|Bob", levels {3} and pings {40, 50} give Bob level 0 and ping 50.
    for (size_t i = 0; i < count; ++i) {
        TabPlayer p;
        p.id = ids[i];
        p.nick = i < nickList.size() ? TabNickCut(nickList[i], kMaxNickBytes) : std::string();
        p.level = i < levels.size() ? levels[i] : 0;
        p.ping = i < pings.size() ? pings[i] : 0;
        list.push_back(std::move(p));
    }
    players = std::move(list);
    // The shared list gets the nicks as cut above, the same text the rows show. It is updated
    // before the table reloads, because cellForRow hands it to each row.
    std::vector<std::string> shownNicks;
    shownNicks.reserve(players.size());
    for (const TabPlayer& p : players)
        shownNicks.push_back(p.nick);
    nicks_->setNicks(std::move(shownNicks));
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    ui::MainQueue::async([weak] {
        if (auto self = std::dynamic_pointer_cast<TabViewController>(weak.lock()))
            self->updateCountLabel();
    });
    // Before viewDidLoad() there is no table; the players are kept and the reload there shows
    // them.
    if (listPlayerTableView)
        listPlayerTableView->reloadData();
}

// Counts all players, also while a search shows fewer rows. Does nothing until layout() has made
// the label.
void TabViewController::updateCountLabel()
{
    if (countLabel)
        countLabel->setText("Онлайн: " + std::to_string(players.size()));
}

void TabViewController::requestUpdate() { send(1); }

void TabViewController::send(int64_t t)
{
    TabOutcomingJSON out;
    out.t = t;
    PostJsonToGame(guiId, out.encode());
}

// ---- 4. table ----

const std::vector<TabPlayer>& TabViewController::shownRows() const
{
    // The row count and the cells both go through here, so an index the table asks for refers to
    // the same list that was counted. Before the search field exists, all players are shown.
    return searchBar && !searchBar->text().empty() ? searchResults : players;
}

int TabViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(shownRows().size()); }

std::shared_ptr<ui::TableViewCell> TabViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = table.dequeueReusableCell("TabPlayerCell", indexPath);
    const auto& rows = shownRows();
    // A row outside the list leaves the cell blank, but a cell is returned all the same.
    if (auto* row = dynamic_cast<TabPlayerCell*>(cell.get());
        row && indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < rows.size()) {
        // The cell keeps its own copy of the player, so replacing the lists later does not affect
        // a row already on display.
        row->player = rows[static_cast<size_t>(indexPath.row)];
        row->configure();
        row->nick.setList(nicks_);
    }
    return cell;
}

double TabViewController::heightForRow(ui::TableView&, ui::IndexPath)
{
    return size == 0 ? 30 : size == 1 ? 35 : 60;
}

void TabViewController::didSelectRow(ui::TableView& table, ui::IndexPath indexPath)
{
    // If the table has no cell for this row, the cast gives null and nothing is painted.
    if (auto* row = dynamic_cast<TabPlayerCell*>(table.cellForRow(indexPath)))
        row->backView->setBackgroundColor(kTabAccent);
}

void TabViewController::didDeselectRow(ui::TableView& table, ui::IndexPath indexPath)
{
    if (auto* row = dynamic_cast<TabPlayerCell*>(table.cellForRow(indexPath)))
        row->backView->setBackgroundColor(kTabRowBack);
}

void TabViewController::viewDidLayoutSubviews()
{
    // The indicator is made in layout(), so a layout pass before that has nothing to hide.
    if (indicator && listPlayerTableView)
        indicator->hideIfFits(*listPlayerTableView);
}

void TabViewController::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    if (!indicator)
        return;
    // Only while there are more players than the list shows.
    UIScrollView::showCustomScrollIndicator(scrollView, *indicator);
}

void TabViewController::scrollViewWillBeginDragging(ui::ScrollView& scrollView)
{
    if (indicator)
        UIScrollView::showCustomScrollIndicator(scrollView, *indicator);
}

void TabViewController::scrollViewDidEndDragging(ui::ScrollView&, bool)
{
    if (indicator)
        indicator->setHidden(true);
}

// ---- 5. search ----

bool TabViewController::nickContains(const std::string& nick, const std::string& text)
{
    // Both sides are folded, so "ИВАН" finds "иван". Comparing bytes is enough: in valid UTF-8 a
    // match cannot begin in the middle of a character. An empty text is found in every nick.
    return TabFoldCase(nick).find(TabFoldCase(text)) != std::string::npos;
}

void TabViewController::textDidChange(ui::SearchBar& bar, const std::string& text)
{
    if (!text.empty()) {
        // Every change filters the full list again rather than the previous results, so deleting a
        // letter brings back the rows it had excluded.
        searchResults.clear();
        for (const auto& p : players)
            if (nickContains(p.nick, text))
                searchResults.push_back(p);
    } else {
        // Clearing the field also puts the keyboard away. The old results may stay, since
        // shownRows() ignores them while the field is empty.
        bar.resignFirstResponder();
    }
    // Comes after the filtering, because the reload asks for the row count and cells from the new
    // results.
    listPlayerTableView->reloadData();
}

// The list is already filtered on every keystroke, so this button only has to close the keyboard.
void TabViewController::searchBarSearchButtonClicked(ui::SearchBar& bar) { bar.resignFirstResponder(); }
