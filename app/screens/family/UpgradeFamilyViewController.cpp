// 1. messages and panel texts  2. creation and views  3. the list and the panel
// 4. the request and the server's answer
#include "app/shell/ui/UIViewExtensions.h"
#include "app/screens/family/UpgradeFamilyViewController.h"

#include <algorithm>
#include <cmath>

#include "app/screens/family/FamilyCatalogue.h"
#include "app/screens/family/FamilyLook.h"
#include "app/shell/ui/OutletTables.h"
#include "app/shell/ui/PressAnimation.h"
#include "platform/ui/Gesture.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace family {

namespace {
// Used both when a row is drawn and when didSelectItem clears the old choice, so the two look the
// same.
const Color kIdleRow = Color::white(1, 0.12);

ui::TextAttributes Coloured(Color c)
{
    ui::TextAttributes a;
    a.foregroundColor = c;
    return a;
}
}  // namespace

// ---- 1. messages and panel texts ----

std::optional<InputFamilyUpgradeModel> InputFamilyUpgradeModel::decode(const std::string& json)
{
    auto m = FamilyDecode<InputFamilyUpgradeModel>(json, "InputFamilyUpgradeModel",
                                                   [](const codable::Object& o, InputFamilyUpgradeModel& r) {
                                                       o.get("m", r.m);
                                                       o.get("t", r.t);
                                                       o.get("y", r.y);
                                                   });
    // One level per kind: a shorter list would leave rows without a level.
    if (m && m->y.size() < static_cast<size_t>(kUpgradeKinds)) {
        DebugLog("[Family] upgrade levels for %zu kinds, not %d: ignored\n", m->y.size(), kUpgradeKinds);
        return std::nullopt;
    }
    // A longer list passes: y is only indexed with kinds below kUpgradeKinds. The size check above
    // is what lets the rest of the screen index it without checking again.
    return m;
}

std::string OutputFamilyUpgradeModel::encode() const
{
    codable::Writer w;
    w.set("t", t).set("s", s);
    // Tests whether an id is present, not its value, so kind 0 is still written:
    // {"t":4,"s":1,"id":0}. With no kind chosen the key is left out.
    if (id)
        w.set("id", *id);
    return w.str();
}

std::optional<OutputFamilyUpgradeModel> OutputFamilyUpgradeModel::decode(const std::string& json)
{
    return FamilyDecode<OutputFamilyUpgradeModel>(json, "OutputFamilyUpgradeModel",
                                                  [](const codable::Object& o, OutputFamilyUpgradeModel& r) {
                                                      o.get("t", r.t);
                                                      o.get("s", r.s);
                                                      // A missing id stays empty and does not become 0,
                                                      // which is a real kind.
                                                      if (o.has("id")) {
                                                          int64_t id = 0;
                                                          o.get("id", id);
                                                          r.id = id;
                                                      }
                                                  });
}

ui::AttributedString UpgradeCapabilityText(int kind, const launcher::ModelForUpgrade& e)
{
    const auto accent = Coloured(kAccentOrange), white = Coloured(Color::white());
    ui::AttributedString s("Возможности ");
    s.append(std::to_string(e.level) + " уровня\n\n", accent);
    // Each kind shows only the fields of the catalogue entry that matter to it. Kind 2 at level 3
    // with 20 people reads "Возможности 3 уровня", a blank line, then "Количество членов семьи 20
    // человек". An unknown kind gets the heading alone.
    switch (kind) {
    case 0:
        s.append("Хранить ", white);
        s.append(std::to_string(e.money) + "₽\n", accent);
        s.append("Хранить ", white);
        s.append(std::to_string(e.materials) + " материалов\n", accent);
        s.append("Хранить ", white);
        s.append(std::to_string(e.masks) + " масок\n", accent);
        s.append("Хранить ", white);
        s.append(std::to_string(e.gasoline) + " канистр с бензином\n", accent);
        break;
    case 1:
        s.append("Хранить ", white);
        s.append(std::to_string(e.ammo) + " боеприпасов\n", accent);
        break;
    case 2:
        s.append("Количество членов семьи ", white);
        s.append(std::to_string(e.people) + " человек\n", accent);
        break;
    default:
        break;
    }
    return s;
}

ui::AttributedString UpgradeMoneyText(int64_t money, int64_t price)
{
    // Money 500 and price 2000 read "На складе: 500 из 2000₽". The digits are not grouped here,
    // unlike in the token purchase.
    ui::AttributedString s("На складе: ");
    s.append(std::to_string(money) + " из " + std::to_string(price) + "₽", Coloured(kAccentOrange));
    return s;
}

}  // namespace family

using family::UpgradeFamilyCollectionViewCell;

// ---- 2. creation and views ----

UpgradeFamilyViewController::UpgradeFamilyViewController(family::MainFamilyModel model,
                                                         std::shared_ptr<RequestGate> requests)
    : FamilyScreen(std::move(model), std::move(requests))
{
    dismissTouches = false;
    setNibName("UpgradeFamilyViewController");
}

bool UpgradeFamilyViewController::setOutlet(const std::string& name,
                                            const std::vector<std::shared_ptr<ui::View>>& views)
{
    // An empty list is refused at once, before front() is used and without asking the base class.
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"textCaseLabel", &textCaseLabel},
                                                                         {"textCaseLabel2", &textCaseLabel2},
                                                                         {"topicLabel", &topicLabel},
                                                                         {"inBoxLabel", &inBoxLabel}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"mainView", &mainView},
                                                                       {"adsView", &adsView},
                                                                       {"upgradeView", &upgradeView},
                                                                       {"viewWithCaseLabels", &viewWithCaseLabels}};
    const std::pair<const char*, std::shared_ptr<ui::PageControl>*> pages[] = {{"pageControl", &pageControl}};
    const std::pair<const char*, std::shared_ptr<ui::ScrollView>*> scrolls[] = {{"scrollView", &scrollView}};
    const std::pair<const char*, std::shared_ptr<ui::CollectionView>*> lists[] = {
        {"mainCollectionView", &mainCollectionView}};
    const std::pair<const char*, std::shared_ptr<ui::Button>*> buttons[] = {{"upButton", &upButton}};
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"closeImage", &closeImage}};
    // The tables are tried in turn and the search stops at the first that knows the name. Names
    // found in none of them go to FamilyScreen, whose answer is returned.
    return ConnectNamedOutlet(name, one, labels) || ConnectNamedOutlet(name, one, plain) ||
           ConnectNamedOutlet(name, one, pages) || ConnectNamedOutlet(name, one, scrolls) ||
           ConnectNamedOutlet(name, one, lists) || ConnectNamedOutlet(name, one, buttons) ||
           ConnectNamedOutlet(name, one, images) || FamilyScreen::setOutlet(name, views);
}

void UpgradeFamilyViewController::viewDidLoad()
{
    FamilyScreen::viewDidLoad();
    // Must come before the views are set up below, as those lines use them unchecked.
    if (EnsureOutlets(pageControl, textCaseLabel, textCaseLabel2, topicLabel, inBoxLabel, scrollView,
                      mainCollectionView, mainView, adsView, upgradeView, viewWithCaseLabels, upButton, closeImage))
        DebugLog("[Error]: UpgradeFamilyViewController: the interface file did not give every view\n");
    // The screen keeps its own copy, and catalogueLevels hands out pointers into it. Without a
    // catalogue no level counts as listed and the panel is not filled.
    modelForUpgrade = family::CopyFamilyCatalogue("the family upgrade");
    scrollView->setDelegate(this);
    mainCollectionView->setBounces(false);
    mainCollectionView->setBackgroundColor(family::kListBackground.withAlpha(0.49));
    // cellForItem asks for rows by this cell's identifier, so it is registered before the data
    // source is set.
    UpgradeFamilyCollectionViewCell::registerIn(*mainCollectionView);
    mainCollectionView->setCollectionDelegate(this);
    mainCollectionView->setDataSource(this);
    pageControl->setNumberOfPages(2);
    // Weak for the same reason as in any callback a view keeps: the controller owns these views,
    // and a strong pointer would keep both alive for good.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    pageControl->addAction(ui::kValueChanged, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<UpgradeFamilyViewController>(weak.lock()))
            self->pageAction();
    });
    upButton->addAction(ui::kTouchUpInside, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<UpgradeFamilyViewController>(weak.lock()))
            self->upButtonAction();
    });
}

void UpgradeFamilyViewController::viewDidLayoutSubviews()
{
    FamilyScreen::viewDidLayoutSubviews();
    // The panel's two pages side by side in the scroll view: the current level's text on
    // the first, the next level's on the second.
    const ui::Rect b = scrollView->bounds();
    // One page is exactly the scroll view's width. For a width of 300 the content is 600 wide and
    // the two texts run from 16 to 284 and from 316 to 584. The max keeps a view narrower than the
    // margins, as it may be before layout, from giving a negative width.
    const double w = b.width(), h = b.height();
    scrollView->setContentSize(ui::Size{2 * w, h});
    viewWithCaseLabels->setFrame(ui::Rect{0, 0, 2 * w, h});
    textCaseLabel->setFrame(ui::Rect{16, 0, std::max(0.0, w - 32), h});
    textCaseLabel2->setFrame(ui::Rect{w + 16, 0, std::max(0.0, w - 32), h});
}

void UpgradeFamilyViewController::viewDidAppear(bool animated)
{
    FamilyScreen::viewDidAppear(animated);
    family::PutPicture(*upButton, "upBtnFam");
    mainView->layer().setCornerRadius(8);
    adsView->layer().setMaskedCorners(ui::kCornerMinXMinY);
    adsView->layer().setCornerRadius(8);
    adsView->setBackgroundColor(Color::rgb(246, 0, 0));
    upgradeView->layer().setCornerRadius(8);
    upgradeView->setBackgroundColor(Color::white(1, 0.12));
    family::TopLightLine(*adsView, adsView->bounds().width());
    if (tapsInstalled_)
        return;
    // Installed once: a recogniser added at every appearance would make one tap act twice.
    tapsInstalled_ = true;
    onTap(*closeImage, *this, &UpgradeFamilyViewController::closeImageAction);
}

// The cross only takes this screen away; the screens beneath stay as they are.
void UpgradeFamilyViewController::closeImageAction()
{
    // Holds the controller until the method returns, since removing its view may let go of the
    // last other reference to it.
    auto self = shared_from_this();
    view().removeFromSuperview();
}

// ---- 3. the list and the panel ----

std::vector<const launcher::ModelForUpgrade*> UpgradeFamilyViewController::catalogueLevels(int kind,
                                                                                           int64_t level) const
{
    // The pointers lead into modelForUpgrade and are valid only while it is not replaced. The
    // result is empty for an unlisted level. Should the catalogue list a level twice, both entries
    // come back, and callers that loop over them end with the last.
    std::vector<const launcher::ModelForUpgrade*> out;
    if (modelForUpgrade)
        for (const auto& e : modelForUpgrade->Upgrade)
            if (e.id == kind && e.level == level)
                out.push_back(&e);
    return out;
}

UpgradeFamilyCollectionViewCell* UpgradeFamilyViewController::cellOf(int row)
{
    // Gives null for a row with no cell on show as well as for a cell of another type, so callers
    // test the result.
    return dynamic_cast<UpgradeFamilyCollectionViewCell*>(mainCollectionView->cellForItem({0, row}));
}

std::shared_ptr<ui::CollectionViewCell> UpgradeFamilyViewController::cellForItem(ui::CollectionView& list,
                                                                                 ui::IndexPath indexPath)
{
    auto cell = list.dequeueReusableCell(UpgradeFamilyCollectionViewCell::kReuseIdentifier, indexPath);
    auto* row = dynamic_cast<UpgradeFamilyCollectionViewCell*>(cell.get());
    const int r = indexPath.row;
    // A cell of another type or a row outside the kinds goes back untouched. The range check also
    // covers the indexing below.
    if (!row || r < 0 || r >= family::kUpgradeKinds)
        return cell;
    // Until the levels message arrives, the rows get their background but no text.
    if (levels) {
        const int64_t level = levels->y[static_cast<size_t>(r)];
        // A level the catalogue does not list shows no level line: a reused row would
        // otherwise keep another kind's.
        const bool listed = !catalogueLevels(r, level).empty();
        // For level 3 this reads "3 ур. / 7 ур.". The 7 is part of the text and not taken from
        // kTopUpgradeLevel, so the two have to change together.
        row->levelLabel->setText(listed ? std::to_string(level) + " ур. / 7 ур." : std::string());
        row->textLabel->setText(kArrayNames[static_cast<size_t>(r)]);
    }
    const bool chosen = activeCell == r;
    // Set in both cases, because a reused cell still carries the colour of the row it showed
    // before.
    row->setBackgroundColor(chosen ? family::kChosen : family::kIdleRow);
    // This is how the panel follows new levels: reloadLevels has the rows drawn again, and drawing
    // the chosen one refills the panel. Without it the panel would show the old level and money
    // until the next tap.
    if (chosen)
        fillDescriptionPanel(r);
    return cell;
}

// A row as tall as the list's header, or as its text needs where it does not fit there even
// at the least readable size.
std::optional<ui::Size> UpgradeFamilyViewController::sizeForItem(ui::CollectionView& list, ui::IndexPath indexPath)
{
    // The lower bounds keep the size positive while the list or the header has no size yet.
    const double width = std::max(1.0, list.frame().width() - 10);
    const double header = std::max(1.0, adsView->bounds().height());
    // With a header of 60, a text needing 48 gives a row of 60 and one needing 75 gives a row of
    // 75.
    return ui::Size{width, std::max(header, rowTextHeight(indexPath.row, {width, header}))};
}

// The height a kind's text needs in a row of the size, at the least readable size.
double UpgradeFamilyViewController::rowTextHeight(int row, ui::Size size)
{
    // Zero lets the header's height win in sizeForItem.
    if (!levels || row < 0 || row >= family::kUpgradeKinds)
        return 0;
    // Loaded on first use and kept, so that measuring does not load a cell for every row.
    if (!sizingRow_)
        sizingRow_ = family::LoadCell<UpgradeFamilyCollectionViewCell>(UpgradeFamilyCollectionViewCell::kReuseIdentifier);
    if (!sizingRow_->textLabel)
        return 0;
    // The spare row is laid out at the real size first, because the width left for the text comes
    // from the cell's own layout.
    sizingRow_->setFrame({0, 0, size.width, size.height});
    sizingRow_->layoutIfNeeded();
    const ui::Label& text = *sizingRow_->textLabel;
    // A separate label does the measuring, so the spare row's own label keeps its font. It has no
    // line limit and a height far beyond need, so only the width decides where the text wraps. The
    // text must be the one cellForItem writes, or the height will not fit it.
    auto probe = ui::make<ui::Label>();
    probe->setFont(text.font().withSize(ui::LeastReadableFontSize(*mainCollectionView)));
    probe->setNumberOfLines(0);
    probe->setText(kArrayNames[static_cast<size_t>(row)]);
    return probe->sizeThatFits({text.bounds().width(), 1e6}).height;
}

void UpgradeFamilyViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath)
{
    const int r = indexPath.row;
    if (r < 0 || r >= family::kUpgradeKinds)
        return;
    // Has to run before activeCell is overwritten, or the old row would stay marked. An old row
    // that is scrolled away needs nothing: cellForItem colours it when it returns.
    if (activeCell)
        if (auto* old = cellOf(*activeCell))
            old->setBackgroundColor(family::kIdleRow);
    for (auto* v : {inBoxLabel.get(), topicLabel.get(), textCaseLabel.get(), textCaseLabel2.get()})
        v->setHidden(false);
    // Switched on for every choice, because an earlier kind at the top level may have turned
    // paging off. fillDescriptionPanel must come after this and after the page control is shown,
    // as it turns them off again for a kind at the top.
    scrollView->setScrollEnabled(true);
    scrollView->setPagingEnabled(true);
    activeCell = r;
    topicLabel->setText(kArrNamesCell[static_cast<size_t>(r)]);
    pageControl->setHidden(false);
    // The dots and the scroll position are separate states, so both are put back to the first
    // page.
    pageControl->setCurrentPage(0);
    scrollView->setContentOffset(ui::Point{0, 0}, true);
    fillDescriptionPanel(r);
    if (auto* cell = cellOf(r))
        cell->setBackgroundColor(family::kChosen);
}

void UpgradeFamilyViewController::fillDescriptionPanel(int row)
{
    // Without the catalogue or the levels the panel keeps what it shows. The range check comes
    // before the row is used as an index.
    if (!modelForUpgrade || !levels || row < 0 || row >= family::kUpgradeKinds)
        return;
    const int64_t level = levels->y[static_cast<size_t>(row)];
    // Fills the first page from the current level and writes that level's price for now. At level
    // 3 the price of level 3 stands only until the loop below replaces it with that of level 4.
    for (const auto* e : catalogueLevels(row, level)) {
        if (level == family::kTopUpgradeLevel) {
            // Nothing past the top: the panel stays on its first page.
            pageControl->setHidden(true);
            scrollView->setPagingEnabled(false);
            scrollView->setScrollEnabled(false);
        }
        textCaseLabel->setAttributedText(family::UpgradeCapabilityText(row, *e));
        inBoxLabel->setAttributedText(family::UpgradeMoneyText(levels->m, e->price));
    }
    // Must run second, so that the price of the next level is the one left standing. Where the
    // catalogue has no next level, as past the top, the loop does nothing and the current level's
    // price remains.
    for (const auto* e : catalogueLevels(row, level + 1)) {
        textCaseLabel2->setAttributedText(family::UpgradeCapabilityText(row, *e));
        inBoxLabel->setAttributedText(family::UpgradeMoneyText(levels->m, e->price));
    }
}

void UpgradeFamilyViewController::pageAction()
{
    // Page 1 of a view 300 wide scrolls to x 300, where viewDidLayoutSubviews put the second text.
    scrollView->setContentOffset(ui::Point{scrollView->frame().width() * pageControl->currentPage(), 0}, true);
}

void UpgradeFamilyViewController::scrollViewDidEndDecelerating(ui::ScrollView& s)
{
    // The width is the divisor below, so a view without a size is left alone.
    const double w = s.frame().width();
    if (w <= 0)
        return;
    // Rounds to the nearest page: an offset of 290 at width 300 gives 0.97, so page 1.
    pageControl->setCurrentPage(static_cast<int>(std::round(s.contentOffset().x / w)));
}

// ---- 4. the request and the server's answer ----

void UpgradeFamilyViewController::reloadLevels() { mainCollectionView->reloadData(); }

void UpgradeFamilyViewController::receiveJSON(const std::string& json)
{
    // A message that cannot be read, or has too few levels, leaves the present levels and rows as
    // they are.
    auto m = family::InputFamilyUpgradeModel::decode(json);
    if (!m)
        return;
    // The levels are replaced whole, while activeCell is kept, so the player's choice survives the
    // redraw.
    levels = std::move(m);
    reloadLevels();
}

// With no row chosen the request goes out without an id. requestedKind_ is changed only when
// sendRequest reports success, so a press that sends nothing cannot replace the kind an earlier
// request is waiting on.
void UpgradeFamilyViewController::upButtonAction()
{
    family::OutputFamilyUpgradeModel request;
    if (activeCell)
        request.id = *activeCell;
    // The gate sends nothing while the same request awaits its answer.
    if (sendRequest(request.encode()))
        requestedKind_ = activeCell;
}

std::optional<int64_t> UpgradeFamilyViewController::applyUpgradeResult(const std::string& json)
{
    // An unreadable answer returns before requestedKind_ is cleared, so the request still counts
    // as waiting.
    auto answer = family::OutputFamilyUpgradeModel::decode(json);
    if (!answer)
        return std::nullopt;
    // The kind raised is the one the request named: the player may have chosen another
    // row since.
    const auto kind = requestedKind_;
    // Cleared before the answer's result is looked at: a refusal ends the request too, and a
    // second answer to it would find no kind and change nothing.
    requestedKind_.reset();
    if (answer->s != 1 || !kind || !levels)
        return std::nullopt;
    // The index needs no check here: requestedKind_ comes from activeCell, which didSelectItem
    // keeps within the kinds.
    auto& level = levels->y[static_cast<size_t>(*kind)];
    ++level;
    // Looked up after the level is raised: going from 3 to 4 costs the price listed for level 4,
    // the one the panel showed. If the catalogue does not list the new level, the price stays 0
    // while the level still rises.
    int64_t price = 0;
    for (const auto* e : catalogueLevels(*kind, level))
        price = e->price;
    levels->m = family::FamilyMoneyLess(levels->m, price);
    // The family's money in the header is the money the upgrade was paid with: it reads
    // what the panel does, not the sum before the purchase.
    if (mainModel) {
        // Uses the same subtraction as the panel's money. The label is tested on its own, so the
        // model is updated even when the header has none.
        mainModel->j = family::FamilyMoneyLess(mainModel->j, price);
        if (header.moneyLabel2)
            header.moneyLabel2->setText(std::to_string(mainModel->j));
    }
    // Comes after the level and the money have changed, because the rows and the panel are redrawn
    // from them.
    reloadLevels();
    // An empty result tells the caller that nothing changed here, while 0 is a granted upgrade
    // with no price to take off.
    return price;
}
