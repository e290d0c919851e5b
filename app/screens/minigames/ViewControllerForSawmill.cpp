// 1. making and arranging the views  2. the look and the marks  3. the game  4. the end
#include "app/screens/minigames/ViewControllerForSawmill.h"

#include <cmath>

#include "app/screens/minigames/MiniGameKit.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/RunLoop.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace {
const Color kMarkRed = Color::rgb(246, 0, 12);
const Color kHit = Color{0, 1, 0, 1};
const Color kMissed = Color::white(0.5);
// The fill moves one fixed step for each tick that arrives, however much time has really passed. A
// track 660 points wide takes 943 ticks (943 * 0.7 = 660.1), a little over nine seconds.
constexpr double kStep = 0.7;       // points a tick
constexpr double kTick = 0.01;      // seconds
constexpr double kMarkWidth = 20;

// Frame-based placing is turned off so that the constraints alone decide where the view goes. It
// must be in the tree before constraints tie it to its neighbours.
void Pin(const std::shared_ptr<ui::View>& v, ui::View& parent)
{
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent.addSubview(v);
}

void Shadow(ui::View& v)
{
    v.layer().setShadowColor(Color::black());
    v.layer().setShadowRadius(10);
    v.layer().setShadowOffset({0, 0});
    v.layer().setShadowOpacity(1);
}
}  // namespace

// ---- 1. making and arranging the views ----

ViewControllerForSawmill::ViewControllerForSawmill(const std::string&)
{
    guiId = GUIManager::GUIID::DIALOG_SAWMILL;
    dismissTouches = false;
    image = ui::make<minigames::ArtView>();
    image->setName("sawImage");
    // The picture will cover the whole button, so it must let touches through to it.
    image->setUserInteractionEnabled(false);
}

ViewControllerForSawmill::~ViewControllerForSawmill()
{
    if (timer)
        timer->invalidate();
}

void ViewControllerForSawmill::viewDidLoad()
{
    // Builds the tree and its constraints without reading any size; work that needs real bounds
    // waits for viewDidAppear.
    ui::View& root = view();
    viewForImageOfAds = ui::make<ui::View>();
    viewForImageOfAds->setName("viewForImageOfAds");
    viewForImageOfAds->setBackgroundColor(Color{0, 0, 0, 0.55});
    Pin(viewForImageOfAds, root);
    auto log = ui::make<minigames::ArtView>("log");
    log->setName("logImage");
    Pin(log, *viewForImageOfAds);

    progressView = ui::make<ui::View>();
    progressView->setName("progressView");
    progressView->setBackgroundColor(Color{0.12, 0.12, 0.14, 0.85});
    Pin(progressView, root);

    // Shares the track's frame and holds the fill and the marks, so their x values all count from
    // the track's left end.
    maskForProgressFillView = ui::make<ui::View>();
    maskForProgressFillView->setName("maskForProgressFillView");
    Pin(maskForProgressFillView, root);
    // Not pinned like the others: updateProgress grows it by writing its frame.
    progressFillView = ui::make<ui::View>(ui::Rect{0, 0, 0, 0});
    progressFillView->setName("progressFillView");
    progressFillView->setBackgroundColor(Color::rgb(255, 140, 30));
    maskForProgressFillView->addSubview(progressFillView);

    viewForPercent = ui::make<ui::View>();
    viewForPercent->setName("viewForPercent");
    viewForPercent->setBackgroundColor(Color{0.1, 0.1, 0.12, 0.9});
    Pin(viewForPercent, root);
    percentLabel = ui::make<ui::Label>();
    percentLabel->setName("percentLabel");
    percentLabel->setText("0%");
    percentLabel->setFont(ui::Font::named("Montserrat-Bold", 22));
    percentLabel->setTextColor(Color::white());
    percentLabel->setTextAlignment(ui::TextAlignment::Center);
    Pin(percentLabel, *viewForPercent);

    button = ui::make<ui::Button>();
    button->setName("sawButton");
    Pin(button, root);
    button->addAction(ui::kTouchDown, [this](ui::Control&) { touchDown(); });
    // However the touch ends, the same handler runs; otherwise a finger that slides off would
    // leave the button shrunk.
    button->addAction(ui::kTouchUpInside | ui::kTouchUpOutside | ui::kTouchCancel,
                      [this](ui::Control&) { touchUp(); });

    ui::LayoutConstraint::activate({
        viewForPercent->topAnchor().equalTo(root.topAnchor()),
        viewForPercent->centerXAnchor().equalTo(root.centerXAnchor()),
        viewForPercent->widthAnchor().equalToConstant(130),
        viewForPercent->heightAnchor().equalToConstant(48),
        percentLabel->centerXAnchor().equalTo(viewForPercent->centerXAnchor()),
        percentLabel->centerYAnchor().equalTo(viewForPercent->centerYAnchor()),
        viewForImageOfAds->centerXAnchor().equalTo(root.centerXAnchor()),
        viewForImageOfAds->bottomAnchor().equalTo(progressView->topAnchor(), -24),
        viewForImageOfAds->widthAnchor().equalToConstant(240),
        viewForImageOfAds->heightAnchor().equalToConstant(64),
        log->centerXAnchor().equalTo(viewForImageOfAds->centerXAnchor()),
        log->centerYAnchor().equalTo(viewForImageOfAds->centerYAnchor()),
        log->widthAnchor().equalToConstant(180),
        log->heightAnchor().equalToConstant(40),
        progressView->centerXAnchor().equalTo(root.centerXAnchor()),
        progressView->centerYAnchor().equalTo(root.centerYAnchor(), 10),
        progressView->widthAnchor().equalTo(root.widthAnchor(), 0.66, 0),
        progressView->heightAnchor().equalToConstant(26),
        maskForProgressFillView->leftAnchor().equalTo(progressView->leftAnchor()),
        maskForProgressFillView->topAnchor().equalTo(progressView->topAnchor()),
        maskForProgressFillView->widthAnchor().equalTo(progressView->widthAnchor()),
        maskForProgressFillView->heightAnchor().equalTo(progressView->heightAnchor()),
        button->centerXAnchor().equalTo(root.centerXAnchor()),
        button->topAnchor().equalTo(progressView->bottomAnchor(), 36),
        button->widthAnchor().equalToConstant(96),
        button->heightAnchor().equalToConstant(96),
    });
}

void ViewControllerForSawmill::viewDidAppear(bool)
{
    // The game runs once; a second appearance changes nothing.
    if (started_ || finished_)
        return;
    started_ = true;
    // Both calls read laid-out bounds, which is why they are not in viewDidLoad. The look comes
    // first, so the gradient is in the track before the marks are added.
    styleViews();
    placeTimeEvents();
    // The timer must not keep the screen alive, so it holds it weakly. The lock keeps the screen
    // alive through one tick, even when that tick ends the game and closes it.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    timer = ui::Timer::scheduledTimer(kTick, true, [weak](ui::Timer&) {
        if (auto self = std::static_pointer_cast<ViewControllerForSawmill>(weak.lock()))
            self->updateProgress();
    });
}

// A screen closed by the server stops its game: no tick reaches a removed screen.
void ViewControllerForSawmill::willMoveToParent(ui::ViewController* parent)
{
    // A null parent means the screen is being taken out. No result is sent on this path, and the
    // flag also stops later presses and a later start.
    if (!parent) {
        finished_ = true;
        if (timer)
            timer->invalidate();
    }
}

// ---- 2. the look and the marks ----

void ViewControllerForSawmill::styleViews()
{
    double h = progressView->bounds().height();
    progressView->layer().setCornerRadius(h / 2);
    Shadow(*progressView);
    viewForPercent->layer().setCornerRadius(8);
    viewForPercent->layer().setMaskedCorners(ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY);
    Shadow(*viewForPercent);
    viewForImageOfAds->layer().setCornerRadius(viewForImageOfAds->bounds().height() / 2);
    maskForProgressFillView->layer().setCornerRadius(maskForProgressFillView->bounds().height() / 2);
    progressFillView->layer().setCornerRadius(h / 2);

    auto gradient = std::make_shared<ui::GradientLayer>();
    gradient->setFrame(maskForProgressFillView->bounds());
    gradient->setCornerRadius(h / 2);
    gradient->setColors({Color::white(1, 0.7), Color::clear(), Color{0, 0, 0, 0.7}});
    gradient->setLocations({0.1, 0.7, 1.2});
    gradient->setStartPoint({0.5, 0});
    gradient->setEndPoint({0.5, 1});
    maskForProgressFillView->layer().addSublayer(gradient);

    fillWidth_ = 0;
    progressFillView->setFrame({0, 0, 0, h});

    image->setFrame(button->bounds());
    image->setArt("saw");
    button->addSubview(image);
}

void ViewControllerForSawmill::placeTimeEvents()
{
    // Cuts the track into six equal segments and puts one mark at a random place in each, so
    // timeEvents is filled in track order and its front is the next mark the fill will meet. With
    // a width of 660, a and d are 110: the first mark starts between 20 and 110, the second
    // between 130 and 220, the last between 570 and 640.
    double width = progressView->bounds().width();
    double a = width / 6;
    double d = std::trunc(a);
    double markHeight = std::trunc(progressView->bounds().height()) + 10;
    for (int k = 0; k < 6; ++k) {
        long lo = static_cast<long>(20 + k * d);
        // The last segment stops a mark's width early, so that its mark ends within the track: 640
        // + 20 = 660.
        long hi = static_cast<long>(k < 5 ? std::trunc((k + 1) * a) : std::trunc(6 * a - 20));
        // A track too narrow for a segment puts its mark at the lowest place.
        long span = hi >= lo ? hi - lo : 0;
        // Adding one lets a mark start at hi as well, and keeps the bound at 1 or more when the
        // span is zero.
        long x = lo + static_cast<long>(minigames::RandomBelow(static_cast<uint32_t>(span + 1)));
        auto mark = ui::make<ui::View>(ui::Rect{static_cast<double>(x), 0, kMarkWidth, markHeight});
        mark->setName("mark" + std::to_string(k));
        mark->setBackgroundColor(kMarkRed);
        mark->setUserInteractionEnabled(false);
        maskForProgressFillView->addSubview(mark);
        // Both lists share the same views: timeEvents loses each mark as it is passed, while
        // allMarks keeps them.
        timeEvents.push_back(mark);
        allMarks.push_back(mark);
    }
}

// ---- 3. the game ----

double ViewControllerForSawmill::fillEdge() const { return progressFillView->frame().maxX(); }

void ViewControllerForSawmill::touchDown()
{
    button->setTransform(ui::AffineTransform::scale(0.8, 0.8));
    image->setArt("sawActive");
    // The look above changes on any press, but a press counts only while the front mark is
    // unjudged. More presses on a judged mark cost nothing, nor do presses after the last mark is
    // gone.
    if (finished_ || timeEvents.empty() || flag != 0)
        return;
    auto& mark = timeEvents.front();
    // Marks start at y 0, so only the fill's right edge matters. For a mark from 130 to 150, a
    // press at 140 is a hit; a press at 100 is too early and spends that mark as a mistake. The
    // mark stays at the front until the fill has passed it, so a second press cannot reach the
    // next one.
    if (mark->frame().contains({fillEdge(), 0})) {
        mark->setBackgroundColor(kHit);
        flag = 1;
    } else {
        // Any value but 0 also tells updateProgress not to count this mark again.
        flag = 2;
        ++mistakes;
        mark->setBackgroundColor(kMissed);
    }
}

void ViewControllerForSawmill::touchUp()
{
    button->setTransform(ui::AffineTransform::identity());
    image->setArt("saw");
}

void ViewControllerForSawmill::updateProgress()
{
    if (finished_)
        return;
    fillWidth_ += kStep;
    ui::Rect f = progressFillView->frame();
    progressFillView->setFrame({0, 0, fillWidth_, f.height()});
    double trackWidth = progressView->bounds().width();
    int percent = static_cast<int>(std::trunc(fillWidth_ / trackWidth * 100));
    percentLabel->setText(std::to_string(percent) + "%");
    // A mark is passed once its right edge lies strictly behind the fill: an edge at 120 is passed
    // on tick 172 (120.4), not on tick 171 (119.7). If no press judged it by then, it counts as a
    // mistake. Clearing the flag opens the next mark to judgement.
    if (!timeEvents.empty() && timeEvents.front()->frame().maxX() < fillEdge()) {
        if (flag == 0) {
            ++mistakes;
            timeEvents.front()->setBackgroundColor(kMissed);
        }
        timeEvents.erase(timeEvents.begin());
        flag = 0;
    }
    // Checked after the marks, so a last mark passed on the final tick is still counted.
    if (trackWidth <= fillWidth_)
        finish();
}

// ---- 4. the end ----

void ViewControllerForSawmill::finish()
{
    // Set before the result goes out, so no further tick or press can change the score or send a
    // second result.
    finished_ = true;
    if (timer)
        timer->invalidate();
    codable::Writer w;
    // Each of the six marks adds at most one mistake: two mistakes still give 1, three give 0.
    w.set("t", 0).set("r", mistakes < 3 ? 1 : 0);
    minigames::SendResultAndClose(guiId, w.str());
}
