// 1. creation  2. views and layout  3. incoming messages  4. answers to the player's
// moves  5. actions  6. grids: cells, previews, picks and moves  7. active slots
// Pop-ups are TradePopUps.cpp, the chat ChatViewController.cpp, the cell
// CustomCollectionViewCells1.cpp.
#include "app/screens/trade/TradeViewController.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/screens/inventory/ScreenKit.h"
#include "app/shell/GamePost.h"
#include "app/shell/GameRender.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/RunLoop.h"
#include "src/core/DebugLog.h"

using ui::Color;
using GUIID = GUIManager::GUIID;

namespace {
// The first subview (a caption) laid over the whole of its view; none in a broken file.
void TradeFillWithCaption(ui::View& v)
{
    if (v.subviews().empty())
        return;
    v.subviews().front()->setFrame(v.bounds());
}

// The left bar's captions at the interface file's 8 points, never below the window's least.
void TradeTabCaptionAtLeastReadable(ui::View& tab)
{
    constexpr double kTabCaptionSize = 8;
    auto* caption = tab.subviews().empty() ? nullptr : dynamic_cast<ui::Label*>(tab.subviews().front().get());
    if (!caption)
        return;
    // The larger of 8 and the window's least. The font is set only when its size differs, so
    // repeated layout passes leave the label alone.
    const double size = std::max(kTabCaptionSize, ui::LeastReadableFontSize(tab));
    if (caption->font().size != size)
        caption->setFont(caption->font().withSize(size));
}

const Color kTradeOrange = Color::rgb(255, 99, 24);
const Color kTradeNickRed = Color::rgb(226, 49, 12);
const Color kTradePanel = Color::rgb(21, 21, 21, 0.65);
const char* kTradeButtonOffer = "ОБМЕНЯТЬСЯ";
const char* kTradeButtonConfirm = "ПОДТВЕРДИТЬ";

// Colours run from left to right, and the negative z position keeps the layer behind its siblings.
// It has no frame yet: the caller must set one. The locations 0 and 1 suit a list of two colours,
// which is what the colour functions below return.
std::shared_ptr<ui::GradientLayer> TradeButtonGradient(std::vector<Color> colours)
{
    auto g = std::make_shared<ui::GradientLayer>();
    g->setColors(std::move(colours));
    g->setLocations({0, 1});
    g->setStartPoint({0, 0.5});
    g->setEndPoint({1, 0.5});
    g->setZPosition(-1);
    return g;
}

// A caption holding a nick, at the full size or smaller: on one line while it holds there at
// the least readable size; else on two lines broken at spaces, small enough for its longest
// word (the nick) to fill a line of its own. A word no line holds even at the least size is
// cut with an ellipsis, not broken: on its own second line when it ends the caption, else
// on one line. The least size is the window's (a probe label has none).
void FitCaptionWithNick(ui::Label& label, double full, double leastReadable)
{
    // Never above full, so a large window minimum does not enlarge the caption. It also keeps the
    // lower bound of the clamp further down from exceeding the upper one, which std::clamp
    // requires.
    const double least = std::min(full, leastReadable);
    // Starts from the full size each time, so a caption shrunk for a long nick grows back for a
    // short one.
    const ui::Font font = label.font().withSize(full);
    if (label.font() != font)
        label.setFont(font);
    if (label.numberOfLines() != 1)
        label.setNumberOfLines(1);
    // Whether it holds on one line at the least size (a probe's own check would take the
    // least size of no window).
    if (ui::MeasureText(ui::AttributedString(label.text()), font.withSize(least), 0, 1).width <= label.bounds().width() + 0.01)
        return;
    std::string longest, word;
    double longestWidth = 0;
    // The added space closes the last word, which would otherwise never be measured. Cutting at
    // the space byte cannot split a Cyrillic letter, as no UTF-8 multibyte character contains it.
    for (char c : label.text() + " ") {
        if (c != ' ') {
            word += c;
            continue;
        }
        const double w = ui::MeasureText(ui::AttributedString(word), font, 0, 1).width;
        if (w > longestWidth) {
            longestWidth = w;
            longest = word;
        }
        word.clear();
    }
    const double width = label.bounds().width();
    auto wordWidth = [&](double size) {
        return ui::MeasureText(ui::AttributedString(longest), font.withSize(size), 0, 1).width;
    };
    // A caption of nothing but spaces has no word. Leaving here also keeps longestWidth, the
    // divisor below, above zero.
    if (longest.empty())
        return;
    if (wordWidth(least) > width + 0.01) {
        const std::string& text = label.text();
        // "ДЕНЬГИ ОТ " plus the nick ends with the nick, so a nick too wide gets the second line
        // to itself. In the nick plus " ОТДАЕТ ВАМ:" it comes first, so the caption stays on one
        // line.
        if (text.size() > longest.size() && text.ends_with(" " + longest)) {
            label.setFont(font.withSize(least));
            label.setNumberOfLines(2);
        }
        return;
    }
    // Widths scale with the size but for rounding: from the proportional size, step down
    // until the word fits.
    double size = std::clamp(full * width / longestWidth, least, full);
    // Goes down by a quarter point, 10 to 9.75 and so on. It ends at the least size at the latest,
    // where the check above has already shown that the word fits.
    while (size > least && wordWidth(size) > width + 0.01)
        size = std::max(least, size - 0.25);
    label.setFont(font.withSize(size));
    label.setNumberOfLines(2);
}

// A gradient behind the view's content, replacing one laid there before.
void TradeGradientBehind(ui::View& v, const std::string& name, std::vector<Color> colours, double radius)
{
    // Walks a copy of the list, because removing a layer changes the list being walked. The name
    // is what lets a repeated layout replace its own gradient and leave other layers alone.
    for (const auto& l : std::vector<std::shared_ptr<ui::Layer>>(v.layer().sublayers()))
        if (l->name() == name)
            l->removeFromSuperlayer();
    auto g = TradeButtonGradient(std::move(colours));
    g->setName(name);
    // Takes the bounds as they are now and does not follow later changes, so the view needs its
    // frame first and a new call after each resize.
    g->setFrame(v.bounds());
    g->setCornerRadius(radius);
    v.setBackgroundColor(Color::clear());
    v.layer().setCornerRadius(radius);
    v.layer().insertSublayer(g, 0);
}

std::vector<Color> TradeOranges() { return {Color{1.0, 0.388, 0.094, 1}, Color{0.776, 0, 0, 1}}; }
std::vector<Color> TradeGreens() { return {Color::rgb(18, 221, 0), Color::rgb(10, 120, 0)}; }
std::vector<Color> TradeBlues() { return {Color::rgb(0, 87, 255), Color::rgb(0, 240, 255)}; }

void TradePanelLook(ui::View& v)
{
    v.setBackgroundColor(kTradePanel);
    v.layer().setCornerRadius(4);
}
}  // namespace

// ---- 1. creation ----

TradeViewController::TradeViewController(const std::string& json, std::vector<ItemForInventoryJSON> catalogue)
{
    dismissTouches = true;
    guiId = GUIID::DIALOG_USER_INVENTORY;
    setNibName("TradeViewController");
    // Made with the screen rather than on the first opening, because incoming messages are
    // appended to the chat whether or not it has been shown.
    chatVC = std::make_shared<ChatViewController>();
    orangeGradient = TradeButtonGradient(TradeOranges());
    greenGradient = TradeButtonGradient(TradeGreens());
    for (auto* ind : {&indicator1, &indicator2, &indicator3}) {
        *ind = std::make_shared<CustomScrollIndicator>();
        (*ind)->setBackgroundColor(Color::rgb(37, 39, 54));
        (*ind)->scrollElement().setBackgroundColor(kTradeNickRed);
    }
    // When decoding fails, model stays empty and so do the catalogue and the item maps. Code that
    // reads model later has to allow for that.
    model = trade::TradeMainModel::decode(json);
    if (!model)
        return;  // the screen stays empty
    data = std::move(catalogue);
    chatVC->catalogue = data;
    // Parsed without exceptions: bad text gives a discarded value, which is not an object, so the
    // blocks below are passed over.
    auto whole = nlohmann::json::parse(json, nullptr, false);
    // The array is turned back into text because BuildSlotMap reads JSON text. A missing or
    // differently typed field leaves the inventory map empty.
    if (whole.is_object() && whole.contains("it") && whole["it"].is_array())
        dataForPlayer = trade::BuildSlotMap(whole["it"].dump(), data, false);
    if (whole.is_object() && whole.contains("en") && whole["en"].is_string()) {
        nick = whole["en"].get<std::string>();
        chatVC->nickOfOtherPlayer = nick;
    }
    dataForActivity = trade::BuildSlotMap(nlohmann::json(model->ai).dump(), data, true);
    // Written after the map is built, so a nonzero nm takes key 0 even when the active items
    // already had an entry there.
    if (model->nm != 0)
        dataForActivity[0] = trade::SimCardEntry(model->nm);
}

// The callbacks in this file test whether the token still exists. The flag also turns false for
// code that holds the token itself and so keeps it from expiring.
TradeViewController::~TradeViewController() { *alive_ = false; }

int TradeViewController::offerCells() const
{
    // The server's number is brought into range while it still has 64 bits, so a huge one cannot
    // wrap when narrowed to int. A negative number, or no model, gives no cells.
    return model ? static_cast<int>(std::clamp<int64_t>(model->sl, 0, trade::kMaxOfferCells)) : 0;
}

int TradeViewController::nextOfferKey() const
{
    // One past the highest key, without filling gaps: keys 0, 1 and 3 give 4, an empty offer gives
    // 0. Negative keys are passed over.
    int next = 0;
    for (const auto& [key, item] : dataForTrade)
        if (key >= 0)
            next = std::max(next, key + 1);
    return next;
}

// ---- 2. views and layout ----

bool TradeViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    auto one = views.front();
    // Each table pairs a name in the interface file with the address of the member it fills. A new
    // outlet needs an entry here and a place in the EnsureOutlets call of connectViews.
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {
        {"outputMoneyLabel", &outputMoneyLabel}, {"moneyFromLabel", &moneyFromLabel}, {"weightPlayer", &weightPlayer},
        {"moneyLabel", &moneyLabel}, {"tradeLabel", &tradeLabel}, {"labelIndicator", &labelIndicator},
        {"nickLabel", &nickLabel}, {"textField", &textField}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {
        {"insideYourMoneyVIew", &insideYourMoneyVIew}, {"insideInfoVIew", &insideInfoVIew}, {"infoView", &infoView},
        {"sumView", &sumView}, {"yourMoneyView", &yourMoneyView}, {"tradeView", &tradeView},
        {"cancelTradeView", &cancelTradeView}, {"chatView", &chatView}, {"moneyFromView", &moneyFromView},
        {"leftBarView", &leftBarView}, {"viewInsideInventory", &viewInsideInventory}, {"chatIndicator", &chatIndicator},
        {"insideSumView", &insideSumView}, {"viewWithNick", &viewWithNick}, {"viewReload", &viewReload}};
    const std::pair<const char*, std::shared_ptr<ui::CollectionView>*> grids[] = {
        {"collectionView1", &collectionView1}, {"collectionView2", &collectionView2},
        {"collectionView3", &collectionView3}};
    if (ConnectNamedOutlet(name, one, labels) || ConnectNamedOutlet(name, one, plain) ||
        ConnectNamedOutlet(name, one, grids))
        return true;
    // These names stand for groups, so the whole list is kept instead of its first view.
    if (name == "menuButtons")
        menuButtons = views;
    else if (name == "cellsFromScrollView")
        cellsFromScrollView = views;
    else if (name == "horLines")
        horLines = views;
    else if (name == "imageCells")
        imageCells = ViewsOfKind<ui::ImageView>(views);
    else
        return false;
    return true;
}

// Outlets the interface file did not connect get detached stand-ins, so that a broken
// file gives an empty screen that still answers, never a crash.
void TradeViewController::connectViews()
{
    bool missing = EnsureOutlets(
        outputMoneyLabel, moneyFromLabel, weightPlayer, moneyLabel, tradeLabel, labelIndicator, nickLabel, textField,
        insideYourMoneyVIew, insideInfoVIew, infoView, sumView, yourMoneyView, tradeView, cancelTradeView, chatView,
        moneyFromView, leftBarView, viewInsideInventory, chatIndicator, insideSumView, viewWithNick, viewReload,
        collectionView1, collectionView2, collectionView3);
    // Written with |= and not with ||, so that the slot views are prepared even when an outlet was
    // already missing.
    missing |= inventory::PrepareActiveSlotViews(cellsFromScrollView, imageCells);
    // Layout reads horLines[0] and horLines[1] directly, so there must be two at the least.
    while (horLines.size() < 2) {
        horLines.push_back(ui::make<ui::View>());
        missing = true;
    }
    if (missing)
        DebugLog("[Error]: TradeViewController: the interface file did not connect every view\n");
    // Each grid has its scroll indicator pinned over its right edge.
    for (auto* g : {collectionView1.get(), collectionView2.get(), collectionView3.get()}) {
        // sizeForItem names the same edge; the two must agree, or the cells are sized for another
        // flow than the one set here.
        inventory::SetItemGridFlow(*g, inventory::GridEdge::UnderIndicator);
        g->setBounces(false);
    }
}

void TradeViewController::viewDidLoad()
{
    // Comes first, because everything below uses the views without testing for null.
    connectViews();
    std::weak_ptr<bool> alive = alive_;
    auto onTap = [alive](ui::View& v, std::function<void()> action) {
        inventory::OnTapWhileAlive(v, alive, std::move(action));
    };
    for (auto& tab : menuButtons) {
        // The tag is copied at load time, so the interface file's tags decide which entry of
        // openOtherInterface a tab reaches.
        const int k = tab->tag();
        onTap(*tab, [this, k] { openOtherInterface(k); });
    }
    for (auto& slot : cellsFromScrollView) {
        const int k = slot->tag();
        onTap(*slot, [this, k] { cellsScrollViewClick(k); });
    }
    renderActiveSlots();
    onTap(*textField, [this] { openTextFieldVC(); });
    onTap(*cancelTradeView, [this] { cancelClick(); });
    onTap(*tradeView, [this] { tradeClick(); });
    if (model) {
        setWeightText(model->w, model->mw, *weightPlayer);
        moneyLabel->setText(std::to_string(model->m) + " ₽");
    }
    for (auto* g : {collectionView1.get(), collectionView2.get(), collectionView3.get()}) {
        // The cell class is registered before the grid gets its data source, since cellForItem
        // asks for cells by that identifier.
        CustomCollectionViewCells1::registerIn(*g);
        g->setCollectionDelegate(this);
        g->setDataSource(this);
    }
    // The partner's nick may be long: the header and the money caption keep it whole on a
    // line (fitNickHeader, fitMoneyCaption).
    nickHeaderSize_ = nickLabel->font().size;
    // Both full sizes are read before the first fit. Fitting changes the labels' fonts, so a later
    // reading would make each new nick start from an already reduced size.
    moneyCaptionSize_ = moneyFromLabel->font().size;
    for (ui::Label* l : {nickLabel.get(), moneyFromLabel.get()}) {
        l->setNumberOfLines(2);
        l->setAdjustsFontSizeToFitWidth(true);
    }
    setNickTexts();
    outputMoneyLabel->setText("0 ₽");
    onTap(*chatView, [this] { openChat(); });
    onTap(*viewReload, [this] { reloadCollectionView(); });
    // Applies a count that may have been set before the views existed, when setUnread could not
    // reach the indicator.
    setUnread(countOfNotReadMessage);
}

void TradeViewController::setNickTexts()
{
    // Both captions depend on the nick, so a new nick refits both. Layout must follow as well,
    // because it decides from the nick's width whether the money panels are stacked.
    nickLabel->setText("ВЫ ОТДАЕТЕ " + nick + ":");
    fitNickHeader();
    fitMoneyCaption();
    view().setNeedsLayout();  // the money panels stand by the nick's width
}

void TradeViewController::fitNickHeader()
{
    // Without a recorded full size there is nothing to scale from, so the label keeps its font.
    if (nickHeaderSize_ > 0)
        FitCaptionWithNick(*nickLabel, nickHeaderSize_, ui::LeastReadableFontSize(*nickLabel));
}

void TradeViewController::fitMoneyCaption()
{
    // Fitted as plain text of the caption's font, then drawn in that size with the nick red.
    const std::string caption = "ДЕНЬГИ ОТ " + nick;
    ui::Font font = moneyFromLabel->font();
    int lines = moneyFromLabel->numberOfLines();
    if (moneyCaptionSize_ > 0) {
        // The fit is tried on a separate label with the same bounds, so the visible one does not
        // pass through the intermediate fonts. The least size still comes from the visible label,
        // which can belong to a window.
        ui::Label probe(moneyFromLabel->bounds());
        probe.setFont(font.withSize(moneyCaptionSize_));
        probe.setAdjustsFontSizeToFitWidth(true);
        probe.setText(caption);
        FitCaptionWithNick(probe, moneyCaptionSize_, ui::LeastReadableFontSize(*moneyFromLabel));
        font = probe.font();
        lines = probe.numberOfLines();
    }
    ui::AttributedString from("ДЕНЬГИ ОТ ", ui::TextAttributes(font, Color::white()));
    from.append(nick, ui::TextAttributes(font, kTradeNickRed));
    // Font, line count and text are set only when they differ. This runs inside layout passes,
    // where an unchanged caption should cause no new work.
    if (moneyFromLabel->font() != font)
        moneyFromLabel->setFont(font);
    if (moneyFromLabel->numberOfLines() != lines)
        moneyFromLabel->setNumberOfLines(lines);
    if (moneyFromLabel->attributedText() != from)
        moneyFromLabel->setAttributedText(from);
}

void TradeViewController::viewDidAppear(bool)
{
    UIScrollView::pinIndicatorRight(*collectionView1, *indicator1, 3);
    UIScrollView::pinIndicatorRight(*collectionView2, *indicator2, 3);
    UIScrollView::pinIndicatorRight(*collectionView3, *indicator3, 3);
    // Comes after the first layout has given the views their frames, which the gradients copy.
    setUpLayout();
    showListIndicator();
}

void TradeViewController::showListIndicator()
{
    // The own and the partner's grid share one place, so their indicators follow which of them is
    // hidden. The inventory grid is not swapped, and its indicator is left alone.
    indicator1->setHidden(collectionView1->isHidden());
    indicator3->setHidden(collectionView3->isHidden());
}

void TradeViewController::viewDidLayoutSubviews()
{
    const ui::Rect b = view().bounds();
    const double m = 8, W = b.width(), H = b.height();
    leftBarView->setFrame({m, m, 56, H - 2 * m});
    // The divisor is at least 1, so a file without tabs does not divide by zero.
    const double tabH = (H - 2 * m) / std::max<size_t>(menuButtons.size(), 1);
    for (size_t k = 0; k < menuButtons.size(); ++k) {
        menuButtons[k]->setFrame({0, k * tabH, 56, tabH - 2});
        TradeFillWithCaption(*menuButtons[k]);
        TradeTabCaptionAtLeastReadable(*menuButtons[k]);
    }
    // Starts right of the bar: 8 margin, 56 bar, 8 gap. A width of 800 gives this column 288, and
    // windows below about 444 give it the least, 160.
    const double ax = 72, aw = std::max(160.0, W * 0.36);
    viewWithNick->setFrame({ax, m, aw, 30});
    nickLabel->setFrame({10, 0, aw - 50, 30});
    fitNickHeader();
    viewReload->setFrame({aw - 32, 3, 26, 24});
    TradeFillWithCaption(*viewReload);
    // The money panels side by side under the grid, unless the partner's half cannot hold
    // the nick on a line at the least readable size: then one above the other, each the
    // column's width, the grid giving up a panel's height.
    const double halfW = (aw - m) / 2;
    const ui::Font least = moneyFromLabel->font().withSize(ui::LeastReadableFontSize(*moneyFromLabel));
    // Compares the nick at the least readable size with the caption's width in half a column,
    // which is 8 less than the panel. The 0.01 absorbs rounding.
    const bool stacked = ui::MeasureText(ui::AttributedString(nick), least, 0, 1).width > halfW - 8 + 0.01;
    const double panelW = stacked ? aw : halfW;
    // With H at 360 and the panels side by side the grid is 196 high, the panels run from 246 to
    // 302 and the buttons start at 310. Stacked, the grid loses 64 and is 132 high, the panels
    // start at 182 and 246, and the buttons stay where they were.
    const double gridH = H - 30 - 3 * m - 60 - 50 - (stacked ? 56 + m : 0);
    collectionView1->setFrame({ax, m + 34, aw, gridH});
    collectionView3->setFrame(collectionView1->frame());
    const double moneyY = m + 34 + gridH + m;
    yourMoneyView->setFrame({ax, moneyY, panelW, 56});
    insideYourMoneyVIew->setFrame({0, 0, panelW, 18});
    TradeFillWithCaption(*insideYourMoneyVIew);
    sumView->setFrame({4, 22, panelW - 8, 30});
    insideSumView->setFrame({2, 2, panelW - 12, 26});
    textField->setFrame(insideSumView->bounds());
    moneyFromView->setFrame(stacked ? ui::Rect{ax, moneyY + 56 + m, aw, 56} : ui::Rect{ax + halfW + m, moneyY, halfW, 56});
    // Its two lines at the least readable size, above the amount.
    const double twoLines = ui::MeasureText(ui::AttributedString("А\nА"),
                                            moneyFromLabel->font().withSize(ui::LeastReadableFontSize(view())), 0, 0)
                                .height;
    // Between 21 and 22 high from y 2, so the caption ends at 24 at the latest, where the amount
    // begins.
    moneyFromLabel->setFrame({4, 2, panelW - 8, std::min(22.0, std::max(21.0, twoLines))});
    // Needs the frame set just above, because the fit measures against the label's bounds.
    fitMoneyCaption();
    outputMoneyLabel->setFrame({4, 24, panelW - 8, 28});
    const double buttonsY = H - m - 42;
    tradeView->setFrame({ax, buttonsY, halfW, 42});
    tradeLabel->setFrame(tradeView->bounds().insetBy(ui::kButtonTextMargin, 0));
    cancelTradeView->setFrame({ax + halfW + m, buttonsY, halfW, 42});
    TradeFillWithCaption(*cancelTradeView);

    // A narrow window takes the player's grid's room from the chat column: its cells keep
    // room for a five-digit count at the least readable size inside a picked cell's border.
    const double bx = ax + aw + m, leastBw = 184;
    // At W 800 the column gets its full 150. At W 600 bx is 296, so 104 is left for the chat and
    // the player's grid gets exactly 184. At W 500 the chat stops at its floor of 80 and the grid
    // falls to 144.
    const double cw = std::min({150.0, std::max(110.0, W * 0.2), std::max(80.0, W - m - bx - m - leastBw)});
    const double cx = W - m - cw, bw = std::max(120.0, cx - m - bx);
    // Eight square cells with seven gaps of 4 fill the width: a bw of 266 gives 29.75, cut to 29
    // so that the row never runs past the grid.
    const double side = std::floor((bw - 7 * 4) / 8);
    viewInsideInventory->setFrame({bx, m, bw, H - 3 * m - side});
    collectionView2->setFrame({4, 4, bw - 8, viewInsideInventory->bounds().height() - 8});
    // The row's cells and pictures are indexed together, so imageCells needs a view for each slot;
    // connectViews prepares the two lists as a pair.
    for (size_t k = 0; k < cellsFromScrollView.size(); ++k) {
        cellsFromScrollView[k]->setFrame({bx + k * (side + 4), H - m - side, side, side});
        imageCells[k]->setFrame({2, 2, side - 4, side - 4});
    }
    infoView->setFrame({cx, m, cw, 64});
    insideInfoVIew->setFrame({0, 0, 6, 64});
    weightPlayer->setFrame({14, 8, cw - 20, 22});
    moneyLabel->setFrame({14, 34, cw - 20, 22});
    horLines[0]->setFrame({cx, m + 72, cw, 1});
    chatView->setFrame({cx, m + 80, cw, 42});
    TradeFillWithCaption(*chatView);
    chatIndicator->setFrame({cw - 26, 4, 20, 16});
    chatIndicator->layer().setCornerRadius(8);
    labelIndicator->setFrame(chatIndicator->bounds());
    horLines[1]->setFrame({cx, m + 130, cw, 1});
    // setUpLayout puts a gradient into insideInfoVIew, so a sublayer there shows that the look has
    // been applied and has to follow the new sizes. The first application is left to
    // viewDidAppear.
    if (insideInfoVIew->layer().sublayers().size() > 0)
        setUpLayout();  // gradients follow the views' sizes
}

void TradeViewController::setUpLayout()
{
    const double cornerRadius = 4;
    view().setBackgroundColor(Color::rgb(0, 0, 0, 0.6));
    for (auto& line : horLines) {
        // Can run again and again: old lines are taken out before new ones go in, and from a copy
        // of the list, since removal changes it.
        for (const auto& l : std::vector<std::shared_ptr<ui::Layer>>(line->layer().sublayers()))
            l->removeFromSuperlayer();
        line->layer().addSublayer(inventory::MakeFadingLine(line->bounds()));
    }
    orangeGradient->setFrame(viewWithNick->bounds());
    greenGradient->setFrame(viewWithNick->bounds());
    // Orange goes in only when neither gradient is in place. Without that test a layout pass would
    // lay orange into the header while the partner's list is shown with green.
    if (!orangeGradient->superlayer() && !greenGradient->superlayer())
        viewWithNick->layer().insertSublayer(orangeGradient, 0);
    viewWithNick->layer().setCornerRadius(4);
    viewWithNick->setBackgroundColor(Color::clear());
    TradeGradientBehind(*viewReload, "tradeOrange", TradeOranges(), cornerRadius);
    for (auto* v : {viewInsideInventory.get(), leftBarView.get(), moneyFromView.get()})
        TradePanelLook(*v);
    for (auto& v : cellsFromScrollView)
        TradePanelLook(*v);
    TradeGradientBehind(*chatView, "tradeBlue", TradeBlues(), cornerRadius);
    TradePanelLook(*cancelTradeView);
    cancelTradeView->layer().setBorderWidth(1);
    cancelTradeView->layer().setBorderColor(kTradeNickRed);
    TradeGradientBehind(*tradeView, "tradeOrange", TradeOranges(), cornerRadius);
    TradePanelLook(*infoView);
    TradeGradientBehind(*insideInfoVIew, "tradeOrange", TradeOranges(), cornerRadius);
    // Rounds the left corners only, where the strip meets the panel's rounded edge.
    insideInfoVIew->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMinXMaxY);
    TradePanelLook(*yourMoneyView);
    TradeGradientBehind(*insideYourMoneyVIew, "tradeGreen", TradeGreens(), 4);
    // Rounds the top corners only, as the caption strip sits at the top of its panel.
    insideYourMoneyVIew->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMaxXMinY);
    TradePanelLook(*sumView);
    insideSumView->layer().setCornerRadius(4);
    for (auto* g : {collectionView1.get(), collectionView2.get(), collectionView3.get()}) {
        g->layer().setCornerRadius(4);
        g->setBackgroundColor(Color::rgb(15, 15, 15, 0.65));
    }
    infoView->layer().setOpacity(0.85);
    if (countOfNotReadMessage == 0)
        chatIndicator->setHidden(true);
}

void TradeViewController::setWeightText(int64_t weight, int64_t maximum, ui::Label& label)
{
    inventory::SetWeightText(weight, maximum, label);
}

// ---- 3. incoming messages ----

void TradeViewController::receiveJSON(const std::string& json)
{
    // The text is parsed once to see whether it is JSON at all; the decoders then read the same
    // text for their own fields. A message with a missing or unknown t skips the switch's work but
    // is still searched for the weight below.
    auto parsed = nlohmann::json::parse(json, nullptr, false);
    std::optional<int64_t> t;
    if (parsed.is_discarded())
        DebugLog("[Trade] message is not JSON\n");
    else
        t = inventory::DecodeRequiredInt(json, "t", "T");
    if (t && *t >= 0 && *t <= 34) {
        switch (*t) {
        case 0:
            onPartnerItemAdded(json);
            break;
        case 1:
            onPartnerItemRemoved(json);
            break;
        case 3:
            // The partner's money: the label shows the new sum, the chat gets a line and the
            // unread count moves. A message that does not decode changes none of them.
            if (auto r = trade::OutputMoney::decode(json)) {
                outputMoneyLabel->setText(std::to_string(r->gm) + " ₽");
                chatVC->append(std::make_shared<ModelForMessageMoney>(r->gm));
                unreadStep();
            }
            break;
        case 5: {
            // Every answer of the kind answers its oldest request, a refusal too.
            const auto request = pendingOffers_.take();
            // The request was taken from the queue before s is looked at, so a refusal uses up its
            // place too. The decoded s may itself be empty, and an empty one does not equal 1.
            if (auto s = inventory::DecodeS(json); s && *s == 1 && request)
                onOwnItemOffered(*request);
            break;
        }
        case 6:
            // Two levels are tested: whether s could be decoded and whether it holds a value. 1
            // shows the money text kept in text, 0 brings back the prompt, and other values leave
            // the field as it is.
            if (auto s = inventory::DecodeS(json); s && *s) {
                if (**s == 1)
                    textField->setText(text + " ₽");
                else if (**s == 0)
                    textField->setText(std::string(kMoneyPrompt) + " ₽");
            }
            break;
        case 7:
            if (auto s = inventory::DecodeS(json))
                onTradeState(*s);
            break;
        case 9:
            if (auto s = inventory::DecodeS(json); s && *s && (**s == 0 || **s == 1)) {
                // Back to the first step: with accept at 0 the next tap on the button sends t 8
                // again.
                accept = 0;
                tradeLabel->setText(kTradeButtonOffer);
            }
            break;
        case 17:
            onNick(json);
            break;
        case 24: {
            // As with offers, the request is taken before the answer is judged, so that requests
            // and answers stay in step.
            const auto request = pendingTakeBacks_.take();
            if (auto s = inventory::DecodeS(json); s && *s == 1 && request)
                onOwnItemTakenBack(json, *request);
            break;
        }
        case 26:
            // From here a tap on the button sends t 9 instead of t 8, until an answer sets accept
            // back to 0.
            accept = 1;
            tradeLabel->setText(kTradeButtonConfirm);
            break;
        case 27: {
            // Taken first for the same reason: leaving a refused request in the queue would give
            // the next answer the wrong slots.
            const auto request = pendingTakeOuts_.take();
            if (auto s = inventory::DecodeS(json); s && *s == 1 && request)
                onActiveItemTakenOut(json, *request);
            break;
        }
        case 31:
            if (auto m = trade::Message::decode(json)) {
                chatVC->append(std::make_shared<ModelForMessage>(1, trade::BoundedChatLine(m->tx)));
                unreadStep();
            }
            break;
        case 34:
            // The router drops the inventory, and this screen with it.
            GUIManager::shared().closeInterface(GUIID::DIALOG_USER_INVENTORY);
            break;
        default:
            break;
        }
    }
    // Any message may carry the carried weight (a message without one is no fault). It is
    // also kept, so that an answer that changes only the maximum (t 27) shows the server's
    // latest weight, not the opening's.
    if (!parsed.is_discarded())
        if (auto w = inventory::DecodeWeight(json, false)) {
            if (model) {
                model->w = *w;
                setWeightText(*w, model->mw, *weightPlayer);
            }
        }
}

void TradeViewController::setUnread(int64_t n)
{
    countOfNotReadMessage = n;
    // The count is kept even when the indicator is not connected yet; viewDidLoad applies it then.
    if (chatIndicator)
        chatIndicator->setHidden(n == 0);
}

void TradeViewController::unreadStep()
{
    // While the chat is open its lines count as read. The number is written only here, and
    // setUnread hides the badge at 0, so an old number does not show.
    if (chatVC->isOpen)
        return;
    setUnread(countOfNotReadMessage + 1);
    labelIndicator->setText(std::to_string(countOfNotReadMessage));
}

namespace {
// The partner's item message, refused (one log line) when it moves no pieces.
std::optional<inventory::UseAndDeleteItem> TradePartnerItem(const std::string& json)
{
    auto r = inventory::UseAndDeleteItem::decode(json);
    // A count below 1 is accepted only for an item known to have no piece count. A negative one
    // would enlarge the stack on removal: 3 minus -2 is 5.
    if (r && (!r->ga || !inventory::HasNoPieceCount(*r->ga)) && r->s < 1) {
        DebugLog("[Trade] the partner's item message counts %lld pieces: ignored\n", static_cast<long long>(r->s));
        return std::nullopt;
    }
    return r;
}
}  // namespace

void TradeViewController::onPartnerItemAdded(const std::string& json)
{
    auto r = TradePartnerItem(json);
    if (!r)
        return;
    // The chat line comes before the grid is considered, so it appears even when the item is not
    // in the catalogue or the grid is full.
    chatVC->append(std::make_shared<ModelForMessageItem>(ActionTypeMessage::add, r->ga));
    unreadStep();
    if (r->ga && otherPlayerItems.size() < static_cast<size_t>(trade::kTradeGridCells))
        for (const auto& entry : data)
            if (entry.id == *r->ga) {
                auto item = std::make_shared<ItemForTradekWithParameters>();
                item->item = entry;
                // The type of the count matters later: a plate gets text, empty when nt is
                // missing, so intCount finds no number in it. Other items get the number of
                // pieces.
                if (inventory::IsPlateItem(*r->ga)) {
                    if (r->nt)
                        item->count = *r->nt;
                    else
                        item->count = std::string();
                } else {
                    item->count = r->s;
                }
                otherPlayerItems.push_back(std::move(item));
            }
    collectionView3->reloadData();
}

void TradeViewController::onPartnerItemRemoved(const std::string& json)
{
    auto r = TradePartnerItem(json);
    if (!r)
        return;
    chatVC->append(std::make_shared<ModelForMessageItem>(ActionTypeMessage::remove, r->ga));
    unreadStep();
    // Searches from the front and changes one entry at most.
    for (auto it = otherPlayerItems.begin(); it != otherPlayerItems.end(); ++it) {
        const int64_t* c = (*it)->intCount();
        // For this item s is compared with the entry's whole count and never subtracted: a count
        // of 57 is removed by s 57, and an entry with another count is passed over.
        if (r->ga && *r->ga == inventory::kCharacterItemId) {
            if (c && *c == r->s) {
                otherPlayerItems.erase(it);
                break;
            }
            continue;
        }
        if ((*it)->itemId() != r->ga)
            continue;
        // Taking out as many as offered or more empties the entry, never a negative count.
        if (c && *c > r->s)
            (*it)->count = *c - r->s;
        else
            otherPlayerItems.erase(it);
        // Of 5 pieces, taking 2 leaves 3, while taking 5 or 7 removes the entry. The loop has to
        // stop here, because after erase the iterator is no longer valid.
        break;
    }
    // Both flags false is how reloadLater is told to reload the partner's grid.
    reloadLater(false, false);
}

void TradeViewController::onNick(const std::string& json)
{
    auto r = trade::OutputNick::decode(json);
    if (!r)
        return;
    nick = r->en;
    // The chat keeps its own copy of the nick, so both have to change together.
    chatVC->nickOfOtherPlayer = nick;
    setNickTexts();
}

void TradeViewController::onTradeState(std::optional<int64_t> s)
{
    // An answer without a state changes nothing. State 1 locks the grids and resets the button, 2
    // unlocks them, 3 takes the own offer back, 4 leaves the screen and 5 empties the partner's
    // side.
    if (!s)
        return;
    switch (*s) {
    case 1:
        accept = 0;
        tradeLabel->setText(kTradeButtonOffer);
        disableInteraction();
        break;
    case 2:
        enableInteraction();
        break;
    case 3:
        resetOwnOffer();
        break;
    case 4:
        closeTrade();
        break;
    case 5:
        otherPlayerItems.clear();
        collectionView3->reloadData();
        break;
    default:
        break;
    }
}

void TradeViewController::closeTrade()
{
    // The holder is fetched before the view is removed, as there is no way to it afterwards. A
    // second call finds no holder and does nothing.
    ui::View* holder = view().superview();
    if (!holder)
        return;
    // Shows again whatever was hidden in the holder, views first and then layers, before this
    // screen leaves it.
    for (const auto& v : holder->subviews())
        v->setHidden(false);
    holder->setBackgroundColor(holder->backgroundColor().value_or(Color::black()).withAlpha(0.62));
    for (const auto& l : holder->layer().sublayers())
        l->setHidden(false);
    if (chatVC->isOpen)
        chatVC->closeChat();
    view().removeFromSuperview();
}

// ---- 4. answers to the player's moves ----

void TradeViewController::clearPicks()
{
    // Picks are cell positions, not records, so they must go once a move has changed what those
    // cells hold. The active slot's pick is separate and stays.
    transportCell1.reset();
    transportCell2.reset();
    activeCell1.reset();
    activeCell2.reset();
    count = 1;
}

void TradeViewController::reloadLater(bool offer, bool inventoryGrid)
{
    // The reload waits for a later turn of the main queue, so the handler that changed the maps
    // finishes first; by then the screen may be gone, hence the token. The flags name the own
    // grids, and with neither set the partner's grid reloads.
    std::weak_ptr<bool> alive = alive_;
    ui::MainQueue::async([this, alive, offer, inventoryGrid] {
        if (!alive.lock())
            return;
        if (offer)
            collectionView1->reloadData();
        if (inventoryGrid)
            collectionView2->reloadData();
        if (!offer && !inventoryGrid)
            collectionView3->reloadData();
    });
}

namespace {
// The entry a request moves, while its slot still holds the request's item; end otherwise
// (with a log line when the slot holds something else).
TradeItemMap::iterator TradeRequestSource(TradeItemMap& map, int slot, int64_t itemId)
{
    // The slot may have been emptied or refilled between request and answer. Comparing the item id
    // keeps a late answer from moving something else.
    auto it = map.find(slot);
    if (it != map.end() && it->second->itemId() != itemId) {
        DebugLog("[Trade] the answer's slot %d no longer holds item %lld: not applied\n", slot,
                 static_cast<long long>(itemId));
        return map.end();
    }
    return it;
}
}  // namespace

void TradeViewController::onOwnItemOffered(const MoveRequest& request)
{
    const int from = request.from;
    const int64_t amount = request.amount;
    // Chosen before anything moves, so the new entry gets a key that no offered item holds.
    const int key = nextOfferKey();
    auto src = TradeRequestSource(dataForPlayer, from, request.itemId);
    if (src == dataForPlayer.end())
        return;
    const int64_t* c = src->second->intCount();
    // Part of a stack: with 10 in slot 4 and an amount of 3, slot 4 keeps 7 and a new record with
    // 3 joins the offer. An amount equal to the count, or an item without an integer count, moves
    // the record itself.
    if (c && amount < *c) {
        auto moved = std::make_shared<ItemForTradekWithParameters>();
        moved->item = src->second->item;
        // An item that is never split goes over with its full count, even though the request's
        // amount is smaller. Subtracting would change a number that does not count pieces.
        if (trade::NeverSplit(src->second->itemId())) {
            moved->count = src->second->count;
            dataForTrade[key] = moved;
            dataForPlayer.erase(src);
        } else {
            src->second->count = *c - amount;
            moved->count = amount;
            dataForTrade[key] = moved;
        }
    } else {
        dataForTrade[key] = src->second;
        dataForPlayer.erase(src);
    }
    // Remembers the inventory slot the item came from. Taking it back and resetOwnOffer both
    // depend on it.
    if (auto it = dataForTrade.find(key); it != dataForTrade.end())
        it->second->slot = from;
    reloadLater(true, true);
    // The picks go when they are still the request's; a newer pick of the player stays.
    if (!transportCell2 || transportCell2->row == from)
        clearPicks();
    // Reset even when a newer pick stays, since the amount belonged to the move just finished.
    count = 1;
}

void TradeViewController::onOwnItemTakenBack(const std::string& json, const MoveRequest& request)
{
    auto r = trade::EditItemTrade::decode(json);
    if (!r)
        return;
    // Checked before the number is narrowed to int and used as a key; a slot outside the grid
    // would hold an item that no cell shows.
    if (r->n < 0 || r->n >= trade::kTradeGridCells) {
        DebugLog("[Trade] take-back answer names inventory slot %lld: ignored\n", static_cast<long long>(r->n));
        return;
    }
    const int n = static_cast<int>(r->n);
    const int key = request.from;
    const int64_t amount = request.amount;
    auto src = TradeRequestSource(dataForTrade, key, request.itemId);
    if (src == dataForTrade.end())
        return;
    // A reference of its own, so the record lives on when its map entry is erased, and c, which
    // points into it, stays valid.
    TradeItemRef source = src->second;
    const int64_t* c = source ? source->intCount() : nullptr;
    auto there = dataForPlayer.find(n);
    const int64_t* d = there != dataForPlayer.end() ? there->second->intCount() : nullptr;
    // Part of the offer returns: with 5 offered, 2 taken back and 4 already in slot n, the offer
    // keeps 3 and slot n gets a new record with 6.
    if (c && amount < *c) {
        auto back = std::make_shared<ItemForTradekWithParameters>();
        back->item = source->item;
        if (trade::NeverSplit(source->itemId())) {
            back->count = source->count;
            dataForPlayer[n] = back;
            dataForTrade.erase(key);
        } else {
            source->count = *c - amount;
            back->count = d ? *d + amount : amount;
            dataForPlayer[n] = back;
        }
    } else {
        // The whole entry returns: 5 offered and 4 in the slot make 9, and the offered record
        // replaces the one that was there.
        if (d && c)
            source->count = *d + *c;
        // An item back in the inventory has no origin slot; the field marks what is on offer.
        source->slot.reset();
        dataForPlayer[n] = source;
        dataForTrade.erase(key);
    }
    reloadLater(true, true);
    if (!transportCell1 || transportCell1->row == key)
        clearPicks();
    count = 1;
}

void TradeViewController::onActiveItemTakenOut(const std::string& json, const MoveRequest& request)
{
    auto r = trade::NewActiveTrade::decode(json);
    if (!r)
        return;
    if (model) {
        // The new cell count and weight limit apply even if the move below no longer fits, because
        // they come from the answer itself. The weight shown is the last one received.
        model->sl = r->ns;
        model->mw = r->nw;
        setWeightText(model->w, model->mw, *weightPlayer);
    }
    const int key = request.from;
    const int to = request.to;
    auto it = TradeRequestSource(dataForActivity, key, request.itemId);
    // The target must still be empty. Writing over an item that arrived there meanwhile would lose
    // it from the map.
    if (it != dataForActivity.end() && !dataForPlayer.count(to)) {
        dataForPlayer[to] = it->second;
        dataForActivity.erase(it);
        // Hidden here because renderActiveSlots walks the entries that exist and would not visit
        // the slot just emptied.
        if (key >= 0 && key < static_cast<int>(imageCells.size()))
            imageCells[key]->setHidden(true);
    } else {
        DebugLog("[Trade] the answer's move from active key %d to slot %d no longer fits: not applied\n", key, to);
    }
    // The offer grid reloads too, although no offered item moved, since its number of cells comes
    // from model->sl.
    reloadLater(true, true);
    renderActiveSlots();
    if (transportableCellFromActiveSlot == key)
        transportableCellFromActiveSlot.reset();
    // The tap that asked for this move left the target cell as a pick; it now holds the moved item
    // and is released.
    if (transportCell2 && transportCell2->row == to)
        transportCell2.reset();
}

// ---- 5. actions ----

bool TradeViewController::send(const std::string& json) { return PostJsonToGame(guiId, json); }

// Changes nothing on screen by itself. The trade view leaves when a t 7 message with state 4
// arrives.
void TradeViewController::cancelClick() { send(inventory::EncodeT(7)); }

void TradeViewController::tradeClick()
{
    // The button has two steps. With accept at 0 the grids and the money field are locked and t 8
    // goes out; after a t 26 message accept is 1 and the tap sends t 9.
    if (accept != 0) {
        send(inventory::EncodeT(9));
        return;
    }
    disableInteraction();
    send(inventory::EncodeT(8));
}

void TradeViewController::openOtherInterface(int tag)
{
    // Indexed by the tab's tag; the last two are not in sequence: tag 5 sends 16 and tag 6 sends
    // 15. A tag outside 0 to 6 sends 0.
    static const int kTradeMenuActions[7] = {10, 11, 12, 13, 14, 16, 15};
    // One message: a second tap before the router removes the inventory sends nothing.
    if (GUIManager::shared().isClosing(guiId))
        return;
    if (tag == 3)
        GUIManager::shared().onJsonData(GUIID::DIALOG_MENU, R"({"o":1})");
    const int t = tag >= 0 && tag <= 6 ? kTradeMenuActions[tag] : 0;
    // The message goes out before the tag is compared. A failed send leaves the inventory open,
    // and so does tag 6 even when it was sent.
    if (!PostJsonToGame(guiId, inventory::EncodeT(t)) || tag == 6)
        return;
    GUIManager::shared().closeInterface(guiId);
}

void TradeViewController::openTextFieldVC()
{
    auto input = std::make_shared<TextFieldViewController>();
    // Delegate and owned are set before the view loads, because the input's viewDidLoad copies the
    // delegate's text for a later restore.
    input->delegate = std::dynamic_pointer_cast<TradeViewController>(shared_from_this());
    // Without a model the limit is 0.
    input->owned = model ? model->m : 0;
    addChild(input);
    auto v = input->viewRef();
    v->setFrame(view().bounds());
    view().addSubview(v);
    input->didMoveToParent(this);
    // The keyboard rises once the input is on screen.
    input->textView->becomeFirstResponder();
}

void TradeViewController::openChat()
{
    setUnread(0);
    // The chat controller is kept between openings and may still be a child from the last one, so
    // it is added only when it has no parent.
    if (!chatVC->parent())
        addChild(chatVC);
    auto v = chatVC->viewRef();
    v->setFrame(view().bounds());
    view().addSubview(v);
    chatVC->didMoveToParent(this);
    // Makes unreadStep stop counting, and tells closeTrade that there is a chat to close.
    chatVC->isOpen = true;
}

void TradeViewController::setInteraction(bool enabled)
{
    // Covers the three grids and the money field. The chat, the tabs and the two trade buttons
    // still answer.
    for (auto* v : std::vector<ui::View*>{collectionView1.get(), collectionView2.get(), collectionView3.get(),
                                          textField.get()})
        v->setUserInteractionEnabled(enabled);
}

void TradeViewController::resetOwnOffer()
{
    enableInteraction();
    // Walks a copy, because entries are erased from the map on the way. An entry without an origin
    // slot stays in the offer.
    for (const auto& [key, r] : TradeItemMap(dataForTrade)) {
        if (!r->slot)
            continue;
        const int s = static_cast<int>(*r->slot);
        auto there = dataForPlayer.find(s);
        const int64_t* d = there != dataForPlayer.end() ? there->second->intCount() : nullptr;
        const int64_t* c = r->intCount();
        // Joins the pieces that were split off: 7 left in slot 4 and 3 offered from it make 10. If
        // the slot is empty or either count is not a number, the offered record itself goes back
        // into the slot.
        if (d && c)
            there->second->count = *d + *c;
        else {
            r->slot.reset();
            dataForPlayer[s] = r;
        }
        dataForTrade.erase(key);
    }
    trade::TradeMoneyModel m;
    m.em = 0;
    // The money offer is withdrawn with a sum of 0. The kept text turns into the prompt only if
    // that went out, so a t 6 answer with s 1 then shows the prompt.
    if (PostJsonToGame(guiId, m.encode()))
        text = kMoneyPrompt;
    collectionView3->reloadData();
    collectionView1->reloadData();
    collectionView2->reloadData();
}

void TradeViewController::reloadCollectionView()
{
    if (nick.empty())
        return;
    // Whether the own grid is hidden is the one record of which side is shown. Caption, gradient
    // and indicators are all switched from it together.
    if (collectionView1->isHidden()) {
        collectionView1->setHidden(false);
        collectionView3->setHidden(true);
        nickLabel->setText("ВЫ ОТДАЕТЕ " + nick + ":");
        fitNickHeader();
        // One gradient leaves before the other enters, so the header holds one at a time, which
        // the test in setUpLayout relies on.
        greenGradient->removeFromSuperlayer();
        viewWithNick->layer().insertSublayer(orangeGradient, 0);
    } else {
        collectionView1->setHidden(true);
        collectionView3->setHidden(false);
        nickLabel->setText(nick + " ОТДАЕТ ВАМ:");
        fitNickHeader();
        orangeGradient->removeFromSuperlayer();
        viewWithNick->layer().insertSublayer(greenGradient, 0);
    }
    showListIndicator();
}

// ---- 6. grids: cells, previews, picks and moves ----

int TradeViewController::numberOfItems(ui::CollectionView& grid, int)
{
    // The own offer has as many cells as the server allows; the other two grids have a fixed
    // number, filled or not.
    return &grid == collectionView1.get() ? offerCells() : trade::kTradeGridCells;
}

std::shared_ptr<ui::CollectionViewCell> TradeViewController::cellForItem(ui::CollectionView& grid,
                                                                        ui::IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<CustomCollectionViewCells1>(
        grid.dequeueReusableCell(CustomCollectionViewCells1::kReuseIdentifier, indexPath));
    if (!cell)
        return grid.dequeueReusableCell("plain", indexPath);
    // Cells are reused, so the glow is added once per cell and then kept; otherwise each reuse
    // would lay another one on top.
    if (!cell->glow) {
        auto g = inventory::MakeSlotGlow(cell->bounds());
        cell->layer().insertSublayer(g, 0);
        cell->glow = g;
    }
    // The tag ties a reused cell to its current row. The preview check in willDisplay compares it
    // when a picture arrives.
    cell->setTag(indexPath.row);
    return cell;
}

std::optional<ui::Size> TradeViewController::sizeForItem(ui::CollectionView& grid, ui::IndexPath)
{
    return inventory::ItemGridCellSize(grid, inventory::GridEdge::UnderIndicator);
}

TradeItemRef TradeViewController::recordAt(const ui::CollectionView& grid, int row) const
{
    // The own grids are maps with gaps, looked up by row; the partner's is a plain list, where a
    // row past the end has no record. An empty cell gives null in either case.
    const TradeItemMap* map = &grid == collectionView1.get() ? &dataForTrade
                              : &grid == collectionView2.get() ? &dataForPlayer
                                                                : nullptr;
    if (map) {
        auto it = map->find(row);
        return it != map->end() ? it->second : nullptr;
    }
    if (&grid == collectionView3.get() && row >= 0 && row < static_cast<int>(otherPlayerItems.size()))
        return otherPlayerItems[row];
    return nullptr;
}

void TradeViewController::willDisplay(ui::CollectionView& grid, ui::CollectionViewCell& c, ui::IndexPath indexPath)
{
    auto* cell = dynamic_cast<CustomCollectionViewCells1*>(&c);
    if (!cell)
        return;
    // Each grid supplies its record, its cell mark and a base for preview ids. The id is base plus
    // row, so the bases have to lie further apart than a grid has rows.
    const int row = indexPath.row;
    TradeItemRef record;
    int mark = 0;
    int64_t base = 0;
    if (&grid == collectionView1.get()) {
        auto it = dataForTrade.find(row);
        record = it != dataForTrade.end() ? it->second : nullptr;
        mark = CustomCollectionViewCells1::kOwnOffer;
        base = trade::kOfferPreviewBase;
    } else if (&grid == collectionView2.get()) {
        auto it = dataForPlayer.find(row);
        record = it != dataForPlayer.end() ? it->second : nullptr;
        mark = CustomCollectionViewCells1::kOwnInventory;
        base = trade::kInventoryPreviewBase;
    } else {
        // The partner's grid has more cells than items, so rows past the end of the list are drawn
        // empty.
        if (row < 0 || row >= static_cast<int>(otherPlayerItems.size())) {
            cell->configureForTrade(nullptr, CustomCollectionViewCells1::kOwnInventory);
            return;
        }
        record = otherPlayerItems[row];
        mark = CustomCollectionViewCells1::kPartnerOffer;
        base = trade::kPartnerPreviewBase;
    }
    auto inv = record ? record->asInventoryItem() : std::nullopt;
    if (!inv) {
        cell->showEmpty();
        return;
    }
    cell->configureForTrade(record.get(), mark);
    // The picture lands only where the same record still is: a late picture never shows
    // in a cell reused for another row or whose record moved away.
    std::weak_ptr<TradeItemRef::element_type> shown = record;
    ui::CollectionView* which = &grid;
    inventory::ShowItemPreview(cell->shared_from_this(), cell->imageCell, base + row, *inv, true, alive_,
                               [this, which, shown, row](const ui::View& v) {
                                   auto r = shown.lock();
                                   return r && v.tag() == row && recordAt(*which, row) == r;
                               });
}

void TradeViewController::scrollViewDidScroll(ui::ScrollView& s)
{
    if (&s == collectionView1.get()) {
        UIScrollView::updateCustomScrollIndicator(s, *indicator1);
        // Scrolling one of the two grids that share a place brings up its indicator and hides the
        // other's.
        indicator1->setHidden(false);
        indicator3->setHidden(true);
    } else if (&s == collectionView2.get()) {
        UIScrollView::updateCustomScrollIndicator(s, *indicator2);
    } else if (&s == collectionView3.get()) {
        UIScrollView::updateCustomScrollIndicator(s, *indicator3);
        indicator3->setHidden(false);
        indicator1->setHidden(true);
    }
}

void TradeViewController::openAmountPopUp(TradeType type, const TradeItemRef& item, int64_t slot)
{
    auto popUp = std::make_shared<PopUpViewControllerForTrade>();
    popUp->type = type;
    popUp->item = item;
    popUp->slot = slot;
    popUp->delegate = std::dynamic_pointer_cast<TradeViewController>(shared_from_this());
    // What the pop-up sent waits for its answer like a direct move.
    std::weak_ptr<bool> alive = alive_;
    // Kept with the request, so that the answer can check whether the slot still holds the same
    // item.
    const int64_t itemId = item->itemId().value_or(0);
    popUp->onSent = [this, alive, type, slot, itemId](int64_t amount) {
        // The slot means what the matching answer expects in from: an inventory slot for an offer,
        // an offer cell for a take-back. The -1 fills the target, which these two kinds do not
        // use.
        if (alive.lock())
            (type == TradeType::trade ? pendingOffers_ : pendingTakeBacks_)
                .push({static_cast<int>(slot), -1, itemId, amount});
    };
    addChild(popUp);
    auto v = popUp->viewRef();
    v->setFrame(view().bounds());
    view().addSubview(v);
    popUp->didMoveToParent(this);
}

void TradeViewController::didSelectItem(ui::CollectionView& grid, ui::IndexPath indexPath)
{
    // A move takes two taps: one on an item, then one on an empty cell of the other grid. The
    // tapped empty cell does not choose the place, except when an active item is taken out.
    const bool offer = &grid == collectionView1.get();
    if (!offer && &grid != collectionView2.get())
        return;  // the partner's grid takes no taps
    // Each of the two grids keeps its own bordered cell, so a pick in one stays visible while the
    // target is tapped in the other.
    auto& bordered = offer ? activeCell1 : activeCell2;
    if (bordered)
        inventory::ClearBorder(grid.cellForItem(*bordered));
    bordered = indexPath;
    if (offer)
        bufSlot = indexPath;
    auto* cell = dynamic_cast<CustomCollectionViewCells1*>(grid.cellForItem(indexPath));
    inventory::HighlightBorder(cell, kTradeNickRed);
    const bool occupied = cell && cell->isOccupied();
    // These go without asking for an amount: a single piece, an item with a text count, and the
    // character and SIM card items, whatever their number.
    auto sendsWhole = [](const ItemForTradekWithParameters& r) {
        const int64_t* c = r.intCount();
        const auto id = r.itemId();
        return (c && *c == 1) || r.textCount() || id == inventory::kCharacterItemId || id == inventory::kSimCardId;
    };
    if (offer) {
        if (occupied) {
            transportCell1 = indexPath;
            return;
        }
        if (!transportCell2)
            return;
        auto src = dataForPlayer.find(transportCell2->row);
        // The picked item may have moved since the first tap; a pick that points at nothing is
        // dropped.
        if (src == dataForPlayer.end()) {
            transportCell2.reset();
            return;
        }
        const auto id = src->second->itemId();
        // Room in the queue is checked before sending. Answers are matched with requests by order
        // alone, so a request that was sent but not kept would shift the pairs after it.
        if (!id || pendingOffers_.full("[Trade]"))
            return;
        if (sendsWhole(*src->second)) {
            trade::ReplaceItemTrade r;
            r.t = 5;
            r.ga = *id;
            r.s = 1;
            r.os = transportCell2->row;
            // Queued only once sent, since an unsent request gets no answer and would take the
            // next one's.
            if (send(r.encode()))
                pendingOffers_.push({transportCell2->row, -1, *id, 1});
        } else {
            openAmountPopUp(TradeType::trade, src->second, transportCell2->row);
        }
        return;
    }
    // An occupied cell becomes the new pick and ends the tap, so nothing is moved onto another
    // item.
    if (occupied) {
        transportCell2 = indexPath;
        return;
    }
    // A pick in the offer goes before one in the active slots when both exist.
    if (transportCell1) {
        auto src = dataForTrade.find(transportCell1->row);
        if (src == dataForTrade.end() || !src->second->itemId() || !src->second->slot ||
            pendingTakeBacks_.full("[Trade]"))
            return;
        const auto& r = *src->second;
        if (sendsWhole(r)) {
            const bool own = r.itemId() == inventory::kCharacterItemId || r.itemId() == inventory::kSimCardId;
            if (own && !r.intCount())
                return;
            trade::EditSlotTrade e;
            e.ga = *r.itemId();
            // The character and SIM card items send their integer count as it stands, so a count
            // of 57 goes out as 57. The other items that come here send 1.
            e.s = own ? *r.intCount() : 1;
            // The slot the item came from, not the cell just tapped.
            e.sl = *r.slot;
            if (send(e.encode()))
                pendingTakeBacks_.push({transportCell1->row, -1, e.ga, 1});
        } else {
            openAmountPopUp(TradeType::cancel, src->second, transportCell1->row);
        }
        return;
    }
    if (transportableCellFromActiveSlot) {
        transportCell2 = indexPath;
        auto src = dataForActivity.find(*transportableCellFromActiveSlot);
        if (src != dataForActivity.end() && src->second->itemId() == inventory::kSimCardId) {
            transportCell2.reset();  // the SIM card never leaves its slot here
            return;
        }
        if (src == dataForActivity.end() || !src->second->itemId() || !src->second->oldSlot ||
            pendingTakeOuts_.full("[Trade]"))
            return;
        trade::ReplaceItemTrade r;
        r.t = 27;
        r.ga = *src->second->itemId();
        // In this record s is no amount: it carries the tapped row as the destination, while os
        // names the slot being emptied.
        r.s = indexPath.row;
        r.os = *src->second->oldSlot;
        // Keeps the key and the destination row, because onActiveItemTakenOut takes both from the
        // request and not from the answer.
        if (send(r.encode()))
            pendingTakeOuts_.push({src->first, indexPath.row, r.ga, 1});
    }
}

// ---- 7. active slots ----

void TradeViewController::cellsScrollViewClick(int key)
{
    // The remembered key comes from a view's tag, so it is tested against the list before it is
    // used as an index.
    if (activeCellForActiveSlot && *activeCellForActiveSlot >= 0 &&
        *activeCellForActiveSlot < static_cast<int>(cellsFromScrollView.size()))
        inventory::ClearBorder(cellsFromScrollView[*activeCellForActiveSlot].get());
    if (activeCell1)
        inventory::ClearBorder(collectionView1->cellForItem(*activeCell1));
    activeCellForActiveSlot = key;
    if (key >= 0 && key < static_cast<int>(cellsFromScrollView.size()))
        inventory::HighlightBorder(cellsFromScrollView[key].get(), Color{1.0, 0.388, 0.094, 1});
    // Only a slot with an entry becomes a pick. Tapping an empty one drops the earlier pick, so
    // the next tap in the inventory grid does not move it.
    if (dataForActivity.count(key))
        transportableCellFromActiveSlot = key;
    else
        transportableCellFromActiveSlot.reset();
}

void TradeViewController::renderActiveSlots()
{
    // Walks the entries and not the slots, so whoever erases an entry has to hide its picture.
    // Keys without an image view are passed over.
    for (const auto& [key, record] : dataForActivity) {
        if (key < 0 || key >= static_cast<int>(imageCells.size()))
            continue;
        auto& image = imageCells[key];
        auto inv = record->asInventoryItem();
        if (!inv) {
            image->setHidden(true);
            continue;
        }
        image->setHidden(false);
        std::weak_ptr<TradeItemRef::element_type> shown = record;
        const int k = key;
        inventory::ShowItemPreview(image, image, trade::kActivePreviewBase + key, *inv, false, alive_,
                                   [this, shown, k](const ui::View&) {
                                       auto now = dataForActivity.find(k);
                                       // The picture is accepted only while the key still leads to
                                       // the same record. If that record is gone, the lock gives
                                       // null and the comparison fails.
                                       return now != dataForActivity.end() && now->second == shown.lock();
                                   });
    }
}
