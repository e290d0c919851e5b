// The dance game.
//   1. the messages
//   2. making the screen: view, sequence, strip
//   3. the clock: timers, catching up, scroll steps, circle, ticks
//   4. taps and their judgement
//   5. the result and posting
#include "app/screens/minigames/DanceViewController.h"

#include <cmath>
#include <cstdio>

#include "app/screens/minigames/DanceCell.h"
#include "app/shell/GamePost.h"
#include "app/shell/UIScreen.h"
#include "platform/ui/Codable.h"
#include "src/core/DebugLog.h"

using ui::Color;
using MoveType = MoveButton::MoveType;

namespace {

// Plays a timed tapping game: the player matches moves on a strip scrolling past a circle. The
// constructor reads the starting numbers and draws the random moves; the first appearance starts
// the timers. They merely wake catchUp, which works out from the elapsed time which strip, circle
// and clock steps are due and runs them. A tap also goes through catchUp before it is compared
// with the circle's move, and the totals it changes go out in sendResult. Once closed_ is set,
// steps and taps do nothing.
const Color kHitBorder = Color::rgb(126, 255, 71);
const Color kMissBorder = Color::rgb(226, 49, 12);

}  // namespace

// ---- 1. the messages ----

std::optional<DanceViewController::DialogInputJSON> DanceViewController::DialogInputJSON::decode(
    const std::string& json)
{
    try {
        auto o = codable::Object::parse(json);
        // The fields go into a local object, so a decoding error halfway gives nullopt and no
        // half-filled message.
        DialogInputJSON in;
        o.get("ti", in.ti);
        o.get("e", in.e);
        o.get("ne", in.ne);
        o.get("g", in.g);
        o.get("ng", in.ng);
        return in;
    } catch (const codable::DecodingError& e) {
        DebugLog("[Debug]: DanceViewController: %s\n", e.what());
        return std::nullopt;
    }
}

void DanceViewController::receiveJSON(const std::string& json)
{
    try {
        auto o = codable::Object::parse(json);
        int t = 0, m = 0;
        o.get("t", t);
        o.get("m", m);
        // Added after both reads, so a message that fails to decode leaves the bank as it was.
        currentMoneyBank += m;
    } catch (const codable::DecodingError& e) {
        DebugLog("[Debug]: DanceViewController: %s\n", e.what());
    }
}

// ---- 2. making the screen ----

DanceViewController::DanceViewController(const std::string& json)
{
    guiId = GUIManager::GUIID::DIALOG_DANCE;
    dismissTouches = true;
    mainView = ui::make<DanceView>();
    makeMoveSequence();
    // Until a message decodes, the starting values stand (60 seconds, all numbers 0).
    if (auto in = DialogInputJSON::decode(json)) {
        timeSecond = in->ti;
        currentExp = in->e;
        expForNextLevel = in->ne;
        expReward = in->g;
        rewardNextLevel = in->ng;
    }
}

DanceViewController::~DanceViewController()
{
    // A timer may still be null here: none exists before the screen is shown, and timerType comes
    // later than the other two.
    for (auto* t : {&timerScroll, &timerType, &timerGame})
        if (*t)
            (*t)->invalidate();
}

void DanceViewController::makeMoveSequence()
{
    array.clear();
    array.reserve(kMoveCount);
    // Two constants share a name: the loop runs to this class's 401 items, while
    // MoveButton::kMoveCount bounds the random move type.
    for (int k = 0; k < kMoveCount; ++k)
        array.push_back(static_cast<MoveType>(minigames::RandomBelow(MoveButton::kMoveCount)));
}

void DanceViewController::loadView()
{
    ui::Size screen = UIScreen::main().bounds;
    mainView->setFrame({0, 0, screen.width, screen.height});
    setView(mainView);
    mainView->setupLayout();
    mainView->danceCollection().setCollectionDelegate(this);
    mainView->danceCollection().setDataSource(this);
}

void DanceViewController::viewDidLoad()
{
    // The handlers keep raw pointers to the controller and the button, so neither may be gone
    // while a button can still fire.
    for (MoveButton* b : {&mainView->handLeft(), &mainView->handRight(), &mainView->legLeft(), &mainView->legRight()})
        b->addAction(ui::kTouchUpInside, [this, b](ui::Control&) { handleMoveTap(*b); });
    mainView->closeButton().addAction(ui::kTouchUpInside, [this](ui::Control&) { closeButtonTapped(); });
}

std::shared_ptr<ui::CollectionViewCell> DanceViewController::cellForItem(ui::CollectionView& c, ui::IndexPath p)
{
    auto cell = c.dequeueReusableCell("DanceCell", p);
    if (auto* dance = dynamic_cast<DanceCell*>(cell.get()); dance && p.row >= 0 && p.row < (int)array.size()) {
        dance->element->setType(array[(size_t)p.row]);
        dance->element->layer().setBorderWidth(0);
    }
    return cell;
}

std::optional<ui::Size> DanceViewController::sizeForItem(ui::CollectionView&, ui::IndexPath)
{
    // Items are squares as wide as the left leg button, so that button needs its frame before the
    // strip is laid out.
    double side = mainView->legLeft().frame().width();
    return ui::Size{side, side};
}

void DanceViewController::viewDidAppear(bool)
{
    // The game runs once; a second appearance changes nothing.
    if (shown_ || closed_)
        return;
    // Order matters: this layout gives the leg button the width sizeForItem returns, and the
    // strip's own layout then yields the content width read below.
    mainView->layoutIfNeeded();
    ui::CollectionView& strip = mainView->danceCollection();
    strip.layoutIfNeeded();
    // Just past item 0, which stands at the right end: the strip starts empty.
    startOffset_ = offset_ = strip.contentSize().width;
    strip.setContentOffset({offset_, 0});
    startTimers();
}

// A screen closed by the server stops its game: nothing of it runs afterwards.
void DanceViewController::willMoveToParent(ui::ViewController* parent)
{
    if (parent)
        return;
    // The flag also stops a catchUp loop in progress and the delayed start of timerType, which
    // invalidating the timers does not reach.
    closed_ = true;
    for (auto* t : {&timerScroll, &timerType, &timerGame})
        if (*t)
            (*t)->invalidate();
}

// ---- 3. the clock ----

void DanceViewController::startTimers()
{
    shown_ = true;
    shownAt_ = ui::Now();
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    // One callback serves all three timers: whichever fires first runs the work due for the others
    // too. The weak pointer keeps a timer from holding the controller alive.
    auto step = [weak](ui::Timer&) {
        if (auto self = std::static_pointer_cast<DanceViewController>(weak.lock()))
            self->catchUp();
    };
    timerScroll = ui::Timer::scheduledTimer(kScrollStepMs / 1000.0, true, step);
    timerGame = ui::Timer::scheduledTimer(kClockStepMs / 1000.0, true, step);
    // The circle has no steps before this delay ends. catchUp is called directly for the first
    // refresh, because the repeating timer first fires 300 ms later.
    ui::MainQueue::asyncAfter(kCircleStartMs / 1000.0, [weak, step] {
        auto self = std::static_pointer_cast<DanceViewController>(weak.lock());
        if (!self || self->closed_)
            return;
        self->catchUp();
        self->timerType = ui::Timer::scheduledTimer(kCircleStepMs / 1000.0, true, step);
    });
}

void DanceViewController::catchUp()
{
    if (!shown_ || closed_)
        return;
    // Whole milliseconds since the screen was shown: the steps fall on exact multiples.
    const int64_t now = std::llround((ui::Now() - shownAt_) * 1000);
    const int64_t before = scrollSteps_;
    // Each pass runs the earliest step due, then works out the next times anew. At 6000 ms the
    // sixtieth scroll step, the first circle step and the sixth clock tick coincide and run in
    // that order.
    for (;;) {
        const int64_t nextScroll = (scrollSteps_ + 1) * kScrollStepMs;
        const int64_t nextCircle = kCircleStartMs + circleSteps_ * kCircleStepMs;
        const int64_t nextClock = (clockSteps_ + 1) * kClockStepMs;
        // At equal times the strip moves first, so the circle reads where it now stands.
        if (nextScroll <= now && nextScroll <= nextCircle && nextScroll <= nextClock) {
            ++scrollSteps_;
            scrollStep();
        } else if (nextCircle <= now && nextCircle <= nextClock) {
            ++circleSteps_;
            refreshCircle();
        } else if (nextClock <= now) {
            ++clockSteps_;
            tick();
        } else {
            break;
        }
        // If a step leads to the screen being removed, the remaining steps are dropped.
        if (closed_)
            return;
    }
    // The strip glides to where the clock puts it within one step, so what stands under
    // the circle is what the circle shows.
    if (scrollSteps_ != before)
        mainView->danceCollection().glideContentOffset({offset_, 0}, kScrollStepMs / 1000.0);
}

void DanceViewController::scrollStep()
{
    // Computed from the step count rather than from the last offset, so rounding errors do not add
    // up. In a view 400 wide a step is 22, and the 60 steps before the first circle refresh make
    // 1320.
    offset_ = startOffset_ - kScrollShare * mainView->bounds().width() * static_cast<double>(scrollSteps_);
}

std::optional<int> DanceViewController::centredItemIndex() const
{
    ui::CollectionView& strip = mainView->danceCollection();
    ui::Size size = strip.bounds().size;
    // The horizontal position comes from offset_, as the view's own offset may still be gliding.
    // If no item lies at the middle, points 5 and 10 further right are tried.
    const double y = strip.contentOffset().y + size.height / 2;
    for (double further : {0.0, 5.0, 10.0})
        if (auto p = strip.indexPathForItem({offset_ + size.width / 2 + further, y}))
            return p->row;
    return std::nullopt;
}

void DanceViewController::refreshCircle()
{
    auto index = centredItemIndex();
    // With no item under the middle, the circle keeps its last move and the labels below wait as
    // well.
    if (!index || *index < 0 || *index >= static_cast<int>(array.size()))
        return;
    MoveButton& circle = mainView->circle();
    circle.setType(array[static_cast<size_t>(*index)]);
    if (!circleFitted_) {
        circle.fitImageToCircle();
        circleFitted_ = true;
    }
    mainView->bankBotLabel().setText(std::to_string(currentMoneyBank) + " P");
    mainView->errorBotLabel().setText(std::to_string(errors));
}

void DanceViewController::tick()
{
    --timeSecond;
    mainView->errorBotLabel().setText(std::to_string(errors));
    updateTimeLabel();
    // The count passes zero once, so the time-out result goes out once, although the clock runs on
    // until the screen is removed.
    if (timeSecond == 0)
        sendResult(1);
}

void DanceViewController::updateTimeLabel()
{
    const int64_t s = timeSecond;
    std::string rest;
    // Less than a minute is shown in seconds, more as minutes and seconds: 59 gives "59 сек.", 75
    // gives "01:15".
    if (s >= -59 && s <= 59) {
        rest = std::to_string(s) + " сек.";
    } else {
        char text[48];
        std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(s / 60),
                      static_cast<long long>(s % 60));
        rest = text;
    }
    mainView->bottomLabel().setText("Осталось: " + rest);
}

// ---- 4. taps ----

void DanceViewController::handleMoveTap(MoveButton& button)
{
    if (!button.type || closed_)
        return;
    // Overdue steps run before judging; otherwise a late timer would leave an outdated move in the
    // circle to compare with.
    catchUp();
    judgeMove(*button.type);
    // The tapped button rests for 0.45 s, so a quick second tap on it is not judged, while the
    // other buttons stay live.
    button.setEnabled(false);
    std::weak_ptr<ui::View> weak = button.shared_from_this();
    ui::MainQueue::asyncAfter(kButtonRestSeconds, [weak] {
        if (auto b = std::static_pointer_cast<ui::Button>(weak.lock()))
            b->setEnabled(true);
    });
}

void DanceViewController::judgeMove(MoveType move)
{
    MoveButton& circle = mainView->circle();
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    codable::Writer w;
    // While the circle has no type, a tap counts as a miss.
    if (circle.type && *circle.type == move) {
        circle.layer().setBorderColor(kHitBorder);
        // Experience grows at once; the bank gets the same amount in confirmHit, a quarter of a
        // second later.
        currentExp += expReward;
        if (currentExp == expForNextLevel)
            currentMoneyBank += rewardNextLevel;
        post(w.set("t", 1).str());
        ui::MainQueue::asyncAfter(kJudgeLightSeconds, [weak] {
            if (auto self = std::static_pointer_cast<DanceViewController>(weak.lock()))
                self->confirmHit();
        });
        return;
    }
    ++errors;
    mainView->topLabel().setText("Промах");
    circle.layer().setBorderColor(kMissBorder);
    post(w.set("t", 2).str());
    ui::MainQueue::asyncAfter(kJudgeLightSeconds, [weak] {
        if (auto self = std::static_pointer_cast<DanceViewController>(weak.lock()))
            self->clearMiss();
    });
}

void DanceViewController::confirmHit()
{
    mainView->circle().layer().setBorderColor(Color::white());
    mainView->topLabel().setText("Верно");
    currentMoneyBank += expReward;
}

// The miss text stays in the top label until a later hit replaces it.
void DanceViewController::clearMiss() { mainView->circle().layer().setBorderColor(Color::white()); }

// ---- 5. the result ----

// The screen stays open until the server closes it; a second tap while that is pending
// sends nothing more.
void DanceViewController::closeButtonTapped()
{
    if (closeSent)
        return;
    closeSent = true;
    sendResult(0);
}

void DanceViewController::sendResult(int cl)
{
    codable::Writer w;
    // cl is 1 when the time ran out and 0 when the player closed the game.
    w.set("cl", cl).set("b", currentMoneyBank).set("e", currentExp);
    post(w.str());
}

void DanceViewController::post(const std::string& json) { PostJsonToGame(guiId, json); }
