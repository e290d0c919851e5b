// 1. the stored state  2. the screen  3. toggles and the ways out
#include "app/screens/tuning/ReviewViewController.h"

#include <algorithm>

#include "app/screens/tuning/TuningLook.h"
#include "app/screens/tuning/records/TuningMessages.h"
#include "app/screens/tuning/records/TuningProtocols.h"
#include "app/shell/ViewController.h"
#include "app/shell/ui/OutletTables.h"
#include "app/shell/ui/PressAnimation.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Image.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/UserDefaults.h"
#include "src/core/DebugLog.h"

namespace tuning {

namespace {
// Lays a view of the car with door and light toggles over an opener's screen. ShowReview hides the
// opener's subviews, creates the controller and puts its view on top; the constructor loads the
// stored toggles and viewDidLoad shows them. Taps go through changeViewWithGesture, which updates
// the model in memory and sends a message, while the stored copy is written on the ways out. The
// exits share the flag left_: once it is set, further presses are ignored. Going back or to the
// main menu saves the toggles, whereas closeAction resets them.
constexpr const char* kReviewKey = "review";

// Both flags go into one object under one key, because ReviewModel::load falls back to closed
// doors and lights off when either cannot be read.
void WriteReviewState(bool doorIsOpen, bool lightIsOn)
{
    ui::UserDefaults::standard().setJSON(
        kReviewKey, codable::Writer().set("doorIsOpen", doorIsOpen).set("lightIsOn", lightIsOn).str());
}
}  // namespace

// ---- 1. the stored state ----

ReviewModel ReviewModel::load()
{
    ReviewModel r;
    auto text = ui::UserDefaults::standard().jsonValue(kReviewKey);
    if (!text)
        return r;
    auto o = codable::Object::tryParse(*text);
    if (!o)
        return r;
    try {
        // The values are read into locals first, so a failure on the second key cannot yield a
        // half-filled model.
        bool door = false, light = false;
        o->get("doorIsOpen", door);
        o->get("lightIsOn", light);
        r.doorIsOpen = door;
        r.lightIsOn = light;
    } catch (const codable::DecodingError&) {
        return ReviewModel{};
    }
    return r;
}

void ReviewModel::save() const { WriteReviewState(doorIsOpen, lightIsOn); }

void ReviewModel::reset() { WriteReviewState(false, false); }

// ---- 2. the screen ----

ReviewViewController::ReviewViewController(std::optional<std::string> carName, std::optional<std::string> money)
    : carNameText(std::move(carName)), money(std::move(money))
{
    dismissTouches = true;
    guiId = GUIManager::GUIID::DIALOG_TUNING;
    setNibName("ReviewViewController");
    reviewModel = ReviewModel::load();
}

// Covers a controller released without passing through a way out; leaveToOpener and closeAction
// unregister on their own.
ReviewViewController::~ReviewViewController() { stopObserving(); }

bool ReviewViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    // The two collections are matched before the empty check, so an empty one still counts as
    // connected. The single outlets further down need a first view to point at.
    if (name == "specificViews") {
        setSpecificViews(views);
        return true;
    }
    if (name == "specificViewsImages") {
        specificViewsImages = ViewsOfKind<ui::ImageView>(views);
        return true;
    }
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::Button>*> buttons[] = {
        {"mainMenuButton", &mainMenuButton}, {"exitButton", &exitButton}, {"backOrangeButton", &backOrangeButton}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"carName", &carName},
                                                                         {"moneyLabel", &moneyLabel}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"viewCarName", &viewCarName}};
    return ConnectNamedOutlet(name, one, buttons) || ConnectNamedOutlet(name, one, labels) ||
           ConnectNamedOutlet(name, one, plain);
}

void ReviewViewController::setSpecificViews(std::vector<std::shared_ptr<ui::View>> views)
{
    specificViews = std::move(views);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    for (const auto& v : specificViews) {
        // The view holds its recognizer, so a strong capture of the view would keep both alive in
        // a cycle. The tag is read at tap time and picks the toggle.
        std::weak_ptr<ui::View> tapped = v;
        v->setUserInteractionEnabled(true);
        v->setExclusiveTouch(true);
        v->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak, tapped](ui::GestureRecognizer&) {
            auto self = std::dynamic_pointer_cast<ReviewViewController>(weak.lock());
            auto view = tapped.lock();
            if (self && view)
                self->changeViewWithGesture(view->tag());
        }));
    }
}

bool ReviewViewController::performAction(const std::string& selector, ui::Control&)
{
    if (selector == "mainMenuAction:")
        mainMenuAction();
    else if (selector == "closeAction:")
        closeAction();
    else if (selector == "backOrangeAction:")
        backOrangeAction();
    else
        return false;
    return true;
}

void ReviewViewController::viewDidLoad()
{
    if (EnsureOutlets(mainMenuButton, exitButton, backOrangeButton, carName, moneyLabel, viewCarName))
        DebugLog("[Error]: ReviewViewController: the interface file did not give every view\n");
    // The lines below and changeViewWithGesture index images 0 and 1 without a check, so two must
    // exist even when the interface file connected fewer.
    while (specificViewsImages.size() < 2)
        specificViewsImages.push_back(ui::make<ui::ImageView>());
    view().setMultipleTouchEnabled(false);
    // ident1 and ident2 are tap counters whose parity is the toggle's state. Starting at 1 for a
    // stored "on" makes the next tap reach 2, which is even and switches off; starting at 0 makes
    // it reach 1, which switches on.
    if (reviewModel && reviewModel->lightIsOn) {
        ident2 = 1;
        specificViewsImages[1]->setImage(ui::Image::named(namesActive[1]));
    }
    if (reviewModel && reviewModel->doorIsOpen) {
        ident1 = 1;
        specificViewsImages[0]->setImage(ui::Image::named(namesActive[0]));
    }
    view().setExclusiveTouch(true);
    exitButton->setExclusiveTouch(true);
    // Paired with postDismissTouches(true), which every way out posts.
    postDismissTouches(false);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Registered with this as the key that removeObservers looks for. The weak pointer turns a
    // late notification into nothing once the controller is gone.
    ui::NotificationCenter::defaultCenter().addObserver(
        kMoveToMainMenuNotification, nullptr,
        [weak](const ui::Notification&) {
            if (auto self = std::dynamic_pointer_cast<ReviewViewController>(weak.lock()))
                self->closeScreen();
        },
        this);
}

void ReviewViewController::viewDidLayoutSubviews()
{
    // Shapes and pictures are applied here because layout has given the buttons their sizes by
    // now. A missing name or sum shows as blank text.
    carName->setText(carNameText.value_or(""));
    moneyLabel->setText(money.value_or(""));
    StyleCarNameBar(*viewCarName);
    RoundCorners(*exitButton, ui::kCornerMinXMaxY, 10);
    FillWithPicture(*exitButton, "exitTuning");
    FillWithPicture(*backOrangeButton, "return_orange");
    FillWithPicture(*mainMenuButton, "mainMenu");
    RoundCorners(*mainMenuButton, ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY, 10);
}

// ---- 3. toggles and the ways out ----

void ReviewViewController::changeViewWithGesture(int tag)
{
    // The tag is both the index into specificViews and the choice of toggle: 0 for the doors, 1
    // for the lights. A higher tag within range just bounces.
    if (left_ || tag < 0 || tag >= static_cast<int>(specificViews.size()))
        return;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    BounceThen(*specificViews[static_cast<size_t>(tag)], [weak, tag] {
        auto self = std::dynamic_pointer_cast<ReviewViewController>(weak.lock());
        if (!self || !self->reviewModel)
            return;
        ReviewModel& state = *self->reviewModel;
        if (tag == 0) {
            // With doors stored as open, ident1 starts at 1: a tap makes it 2, open becomes false,
            // 14 is sent and the inactive picture returns. The following tap makes it 3 and sends
            // 13.
            const bool open = ++self->ident1 % 2 == 1;
            sendTuningMessage(T{open ? 13 : 14}, self->guiId);
            state.doorIsOpen = open;
            self->specificViewsImages[0]->setImage(
                ui::Image::named(open ? self->namesActive[0] : self->namesNonActive[0]));
        } else if (tag == 1) {
            const bool on = ++self->ident2 % 2 == 1;
            sendTuningMessage(T{on ? 15 : 16}, self->guiId);
            state.lightIsOn = on;
            self->specificViewsImages[1]->setImage(
                ui::Image::named(on ? self->namesActive[1] : self->namesNonActive[1]));
        }
    });
}

void ReviewViewController::postDismissTouches(bool value)
{
    ui::NotificationCenter::defaultCenter().post(kDismissTouchesNotification, nullptr, {{"bool", value}});
}

void ReviewViewController::stopObserving() { ui::NotificationCenter::defaultCenter().removeObservers(this); }

void ReviewViewController::leaveToOpener(bool keepHidden)
{
    // Keeps the controller alive to the end of the method, since removing the view may drop the
    // last other reference.
    auto self = shared_from_this();
    // Set before anything is sent or posted, so a closeScreen triggered in the meantime returns at
    // once.
    left_ = true;
    if (ui::View* opener = view().superview())
        for (const auto& v : opener->subviews()) {
            if (v.get() == &view())
                continue;
            // ShowReview hid all of the opener's views, even those hidden already. With keepHidden
            // the listed ones stay hidden; without it every sibling is shown.
            const bool hidden = keepHidden && std::find(arrayOfHiddenElements.begin(), arrayOfHiddenElements.end(),
                                                        v) != arrayOfHiddenElements.end();
            v->setHidden(hidden);
        }
    if (reviewModel)
        reviewModel->save();
    sendTuningMessage(T{19}, guiId);
    sendTuningMessage(T{17}, guiId);
    postDismissTouches(true);
    stopObserving();
    view().removeFromSuperview();
}

void ReviewViewController::backOrangeAction()
{
    if (left_)
        return;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    BounceThen(*backOrangeButton, [weak] {
        auto self = std::dynamic_pointer_cast<ReviewViewController>(weak.lock());
        // Tested again after the bounce, because another way out can be taken while the animation
        // runs.
        if (self && !self->left_)
            self->leaveToOpener(true);
    });
}

void ReviewViewController::mainMenuAction()
{
    if (left_)
        return;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    BounceThen(*mainMenuButton, [weak] {
        auto self = std::dynamic_pointer_cast<ReviewViewController>(weak.lock());
        if (!self || self->left_)
            return;
        sendTuningMessage(T{19}, self->guiId);
        sendTuningMessage(T{17}, self->guiId);
        sendTuningMessage(T{18}, self->guiId);
        if (self->reviewModel)
            self->reviewModel->save();
        self->postDismissTouches(true);
        // left_ is still false here, so the observer from viewDidLoad can run closeScreen and take
        // the view away. Setting the flag earlier would leave the review on screen.
        ui::NotificationCenter::defaultCenter().post(kMoveToMainMenuNotification);
    });
}

void ReviewViewController::closeScreen()
{
    if (left_)
        return;
    leaveToOpener(false);
}

void ReviewViewController::closeAction()
{
    if (left_)
        return;
    left_ = true;
    postDismissTouches(true);
    // The game received touches during the review, so its stored points are emptied and a touch
    // event is posted for indexes 0 to 2 before the interface goes.
    if (auto game = ::ViewController::current()) {
        for (auto& slot : game->pointsArray)
            slot = {};
        for (int i = 0; i < 3; ++i)
            game->postTouchEvent(1, i);
    }
    if (!sendTuningMessage(ModelMenu{18}, guiId))
        return;
    // Nothing is saved on this route: both stored flags become false, so the next review starts
    // with closed doors and lights off whatever the toggles showed.
    ReviewModel::reset();
    if (!sendTuningMessage(ModelMenu{0}, guiId))
        return;
    stopObserving();
    GUIManager::shared().closeInterface(guiId);
}

std::shared_ptr<ReviewViewController> ShowReview(ui::ViewController& opener, std::optional<std::string> carName,
                                                 std::optional<std::string> money,
                                                 std::vector<std::shared_ptr<ui::View>> hiddenBefore)
{
    // Must run before the review's view is added, or the review would be hidden along with the
    // opener's views.
    for (const auto& v : opener.view().subviews())
        v->setHidden(true);
    sendTuningMessage(T{27}, GUIManager::GUIID::DIALOG_TUNING);
    // Must be owned by a shared_ptr before its view is set up: the callbacks there take
    // weak_from_this, which is empty for an unowned object.
    auto review = std::make_shared<ReviewViewController>(std::move(carName), std::move(money));
    review->arrayOfHiddenElements = std::move(hiddenBefore);
    opener.addChild(review);
    review->view().setFrame(opener.view().bounds());
    opener.view().addSubview(review->viewRef());
    review->didMoveToParent(&opener);
    return review;
}

}  // namespace tuning
