// Notification banners.
//   1. messages (decode, encode)
//   2. colour tags of the banner's text
//   3. showing a banner (slot, kinds, slide-in)
//   4. first layout: decoration, tap, progress, slide-out
//   5. closing (slots shift down, close message)
#include "app/screens/hud/NotificationView.h"

#include <algorithm>

#include "app/shell/GamePost.h"
#include "app/shell/GUIHelper.h"
#include "app/shell/NotificationBanners.h"
#include "app/shell/ViewController.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/RunLoop.h"
#include "src/core/DebugLog.h"

using ui::Color;
using GUIID = GUIManager::GUIID;

namespace {

constexpr double kBannerGap = 16;      // points between banners and below the first
// Shared by the slide-in, the slide-out and the shift of the remaining banners.
constexpr double kSlideSeconds = 0.3;
const Color kProgressFrom{0.808, 0.055, 0.012, 1};
const Color kProgressTo{0.969, 0.333, 0.078, 1};

// The two colours fill the banner's right view. A kind without money hides the money label, and
// one without a button collapses the continue button to one point.
struct BannerKind {
    Color top, bottom;
    bool money, button;
};

// Kinds 0 to 5; 6 is the status reply, anything else nothing.
const BannerKind* KindOfBanner(int64_t t)
{
    static const BannerKind kinds[6] = {
        {{1.0, 0.2, 0.2, 1}, {0.52, 0.06, 0.06, 1}, true, false},
        {{0.21, 0.89, 0.05, 1}, {0.15, 0.5, 0.07, 1}, true, false},
        {{1.0, 0.2, 0.2, 1}, {0.52, 0.06, 0.06, 1}, false, false},
        {{0.21, 0.89, 0.05, 1}, {0.15, 0.5, 0.07, 1}, false, false},
        {{1.0, 0.36, 0.0, 1}, {1.0, 0.6, 0.0, 1}, false, true},
        {{1.0, 0.36, 0.0, 1}, {1.0, 0.6, 0.0, 1}, false, true},
    };
    // Points into the static table, so it stays valid. Kind 6 also gives null, which is why show
    // tests for it first.
    return t >= 0 && t < 6 ? &kinds[t] : nullptr;
}

// Where banners stand: the controller the game view controller presents, else the game view.
ui::View* BannerContainer()
{
    // Null without a game view controller. The view returned is not owned by the caller.
    auto game = ViewController::current();
    if (!game)
        return nullptr;
    if (ui::ViewController* presented = game->presentedViewController())
        return &presented->view();
    return &game->view();
}

void FillWithGradient(ui::View* view, Color from, Color to, ui::Point start, ui::Point end)
{
    addGradientLayer(view, {from, to}, start, end, std::nullopt, ui::GradientType::Axial);
}

}  // namespace

const char* const NotificationView::kStatusText = "0|0|0|ios-interact";

// Top constraints of the banners on show, parallel to NotificationBanners::banners(): the same
// index means the same banner. show appends to both lists and sendResponse erases from both; a
// change to one alone would move the wrong banner.
std::vector<ui::ConstraintRef>& notificationConstraints()
{
    static std::vector<ui::ConstraintRef> list;
    return list;
}

// ---- 1. messages ----

std::optional<NotificationView::IncomingNotification> NotificationView::IncomingNotification::decode(
    const std::string& json)
{
    // A decoding error in any field discards the whole message, so show never works with half of
    // one.
    try {
        auto o = codable::Object::parse(json);
        IncomingNotification n;
        o.get("t", n.t);
        o.get("i", n.i);
        o.get("d", n.d);
        o.get("s", n.s);
        o.get("b", n.b);
        o.get("k", n.k);
        return n;
    } catch (const codable::DecodingError& e) {
        DebugLog("[Debug]: NotificationView: %s\n", e.what());
        return std::nullopt;
    }
}

std::string NotificationView::OutcomingNotification::encode() const
{
    return codable::Writer().set("c", c).set("t", t).set("s", s).set("b", b).str();
}

std::string NotificationView::OutcomingJsonInteraction::encode() const
{
    return codable::Writer().set("d", d).set("t", t).str();
}

// ---- 2. colour tags ----

ui::AttributedString NotificationView::taggedText(const std::string& text, const ui::Font& font)
{
    // Both braces separate pieces; empty pieces stay.
    std::vector<std::string> pieces(1);
    // "Pay {FF0000}100{FFFFFF} now" becomes "Pay ", "FF0000", "100", "FFFFFF" and " now". The loop
    // below writes "Pay " in white, 100 in red and " now" in white.
    for (char ch : text) {
        if (ch == '{' || ch == '}')
            pieces.emplace_back();
        else
            pieces.back() += ch;
    }
    ui::AttributedString out;
    if (pieces.size() < 2) {
        out.append(text, ui::TextAttributes(font, Color::white()));
        return out;
    }
    // A tag is exactly six digits or capital letters A to F; lower case hex stays ordinary text.
    auto isTag = [](const std::string& p) {
        return p.size() == 6 && std::all_of(p.begin(), p.end(), [](char ch) {
                   return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F');
               });
    };
    // Index of the piece already written along with its tag, so that the next turn does not write
    // it again in white; -1 while there is none.
    std::ptrdiff_t skip = -1;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (isTag(pieces[i])) {
            // A tag at the very end colours nothing.
            if (i + 1 < pieces.size()) {
                Color c = UIColor::fromHex(pieces[i]).value_or(Color::white());
                out.append(pieces[i + 1], ui::TextAttributes(font, c));
                skip = static_cast<std::ptrdiff_t>(i + 1);
            }
        } else if (static_cast<std::ptrdiff_t>(i) != skip) {
            out.append(pieces[i], ui::TextAttributes(font, Color::white()));
        }
    }
    return out;
}

// ---- 3. showing ----

NotificationView::NotificationView()
{
    // sendResponse addresses its close message with this id.
    guiId = GUIID::NOTIFICATION;
    dismissTouches = false;
}

// Uses the first view given for a name. A view of the wrong type leaves the outlet empty though
// the name is accepted; show checks the outlets it can't do without.
bool NotificationView::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& v = views.front();
    if (name == "text") {
        auto label = std::dynamic_pointer_cast<ui::Label>(v);
        text = label;
        // A dark halo under the glyphs: the server's coloured words (a red price) read on
        // the banner's orange gradient.
        if (label) {
            label->layer().setShadowColor(ui::Color::black());
            label->layer().setShadowOpacity(1);
            label->layer().setShadowOffset({0, 0.5});
            label->layer().setShadowRadius(0.8);
        }
    } else if (name == "moneyLabel")
        moneyLabel = std::dynamic_pointer_cast<ui::Label>(v);
    else if (name == "buttonContinue")
        buttonContinue = std::dynamic_pointer_cast<ui::Button>(v);
    else if (name == "progressView")
        progressView = v;
    else if (name == "rightView")
        rightView = v;
    else if (name == "subView")
        subView = v;
    else
        return false;
    return true;
}

bool NotificationView::performAction(const std::string& selector, ui::Control&)
{
    if (selector != "onButtonPressed:")
        return false;
    onButtonPressed();
    return true;
}

void NotificationView::onButtonPressed() { sendResponse(kClosedByButton); }

// Decodes the message, picks its kind, drops stale entries, loads a banner, places it just below
// the container and slides it up. Every refusal returns before the banner enters the shared lists,
// so a refused message leaves no entry behind. Decoration and the countdown follow from the first
// layout outside the measuring pass.
void NotificationView::show(const std::string& json)
{
    auto message = IncomingNotification::decode(json);
    if (!message)
        return;
    const BannerKind* kind = KindOfBanner(message->t);
    // A status request shows no banner: it is answered and the interface closed at once.
    if (message->t == 6) {
        OutcomingJsonInteraction reply;
        reply.t = kStatusText;
        PostJsonToGame(GUIID::NOTIFICATION, reply.encode());
        GUIManager::shared().closeInterface(GUIID::NOTIFICATION);
        return;
    }
    if (!kind) {
        DebugLog("[Debug]: NotificationView: kind %lld shows nothing\n", static_cast<long long>(message->t));
        return;
    }
    auto& banners = NotificationBanners::banners();
    auto& slots = notificationConstraints();
    // Banners that went with their container (a game view torn down) hold no slot.
    for (size_t k = banners.size(); k-- > 0;) {
        auto b = banners[k].lock();
        if (b && b->superview())
            continue;
        // Walking from the last index down keeps the indexes still to be visited valid after an
        // erase.
        banners.erase(banners.begin() + static_cast<std::ptrdiff_t>(k));
        if (k < slots.size())
            slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(k));
    }
    // Drops constraints beyond the last banner, so that the pushes below land on the same index in
    // both lists.
    slots.resize(std::min(slots.size(), banners.size()));
    // Counted after the clean-up, so banners that are already gone don't use up the limit.
    if (banners.size() >= kMaxBanners) {
        DebugLog("[Error]: NotificationView: %zu banners on show; notice %lld refused\n", banners.size(),
                 static_cast<long long>(message->s));
        return;
    }
    auto game = ViewController::current();
    ui::View* container = BannerContainer();
    if (!game || !container) {
        DebugLog("[Error]: NotificationView: no game view; notice %lld not shown\n",
                 static_cast<long long>(message->s));
        return;
    }
    std::shared_ptr<NotificationView> banner;
    for (auto& object : ui::InterfaceFile::load("NotificationView"))
        if ((banner = std::dynamic_pointer_cast<NotificationView>(object)))
            break;
    // The money label is not required here, as it is tested where it is used.
    if (!banner || banner->text.expired() || banner->buttonContinue.expired() || banner->progressView.expired() ||
        banner->rightView.expired()) {
        DebugLog("[Error]: NotificationView: its interface file gave no banner; notice not shown\n");
        return;
    }
    // Lets the constraints activated below decide the place, instead of ones derived from the
    // frame.
    banner->setTranslatesAutoresizingMaskIntoConstraints(false);
    banner->id = message->s;
    banner->subId = message->b;
    if (message->d < 0 || message->d > kMaxDurationSeconds)
        DebugLog("[Debug]: NotificationView: duration %lld s kept within 0 to %lld\n",
                 static_cast<long long>(message->d), static_cast<long long>(kMaxDurationSeconds));
    banner->duration = std::clamp<int64_t>(message->d, 0, kMaxDurationSeconds);

    const ui::Rect gameBounds = game->view().bounds();
    const double w = gameBounds.width(), h = gameBounds.height();
    // Starts at the game view's lower edge. A view of 1000 by 500 gives a banner of 300 by 60 at y
    // = 500.
    banner->setFrame({0, h, 0.3 * w, 0.12 * h});

    // The button's width is the banner's plus the constant: 16 % of the banner when shown,
    // one point when collapsed, held there whatever the banner's width becomes.
    auto button = banner->buttonContinue.lock();
    const double bannerWidth = banner->frame().width();
    banner->buttonWidth_ = 0.16 * bannerWidth;
    // For a 300 point banner the button gets 48 points, so the constant is 48 - 300 = -252. If the
    // banner widens to 500, layoutSubviews moves it to -452 and the button stays at 48.
    banner->widthOfButton = button->widthAnchor().equalTo(banner->widthAnchor(), 1.0, banner->buttonWidth_ - bannerWidth);
    if (!kind->button) {
        banner->buttonWidth_ = 1;
        banner->widthOfButton->setConstant(1 - banner->frame().width());
        button->setHidden(true);
    }
    banner->widthOfButton->setActive(true);
    if (!kind->money)
        if (auto money = banner->moneyLabel.lock())
            money->setHidden(true);
    FillWithGradient(banner->rightView.lock().get(), kind->top, kind->bottom, {0.5, 0}, {0.5, 0.4});

    banners.push_back(banner);
    // Taken after the push: 0 for the lowest banner, and one more for each banner above it.
    const size_t index = banners.size() - 1;
    auto label = banner->text.lock();
    std::string shown = CutServerText(message->i, kMaxTextBytes, "[Debug]: NotificationView: the text");
    label->setAttributedText(taggedText(shown, label->font()));

    banner->setCenter({gameBounds.midX(), banner->center().y});
    container->addSubview(banner);
    // With constant 0 the banner's top meets the container's bottom edge, out of sight below it.
    // The slide-in and later shifts change only this constant.
    auto top = banner->topAnchor().equalTo(container->bottomAnchor(), 0);
    slots.push_back(top);
    const auto traits = container->traitCollection();
    const bool regular =
        traits.vertical == ui::SizeClass::Regular && traits.horizontal == ui::SizeClass::Regular;
    // The frame's width from step 4 held against the content's own sizes (the kit's stays
    // are weaker than a control's hugging).
    auto keepWidth = banner->widthAnchor().equalToConstant(banner->frame().width());
    // Below required, so the limit of half the container can win: 300 points wanted in a presented
    // container 500 wide end up as 250.
    keepWidth->setPriority(750);
    ui::LayoutConstraint::activate({
        top,
        keepWidth,
        banner->widthAnchor().lessThanOrEqualTo(container->widthAnchor(), 0.5, 0),
        banner->centerXAnchor().equalTo(container->centerXAnchor()),
        banner->heightAnchor().equalTo(container->heightAnchor(), regular ? 0.08 : 0.12, 0),
    });
    // A notice the banner cannot hold at that width at its own size takes the widest the
    // container allows: its words wrap on the lines the banner holds, shrunk only as far as
    // they still need.
    banner->measuring_ = true;
    // A trial layout to measure the text. measuring_ keeps layoutSubviews from decorating now,
    // since decorate takes sizes from bounds that may still change.
    container->layoutIfNeeded();
    // Text that fits only because it was shrunk also counts as too long.
    if (!label->textFitsBounds() || label->effectiveFontSize() < label->font().size) {
        // Switched off before the wider constraint goes on: two different widths of equal priority
        // would compete.
        keepWidth->setActive(false);
        auto wide = banner->widthAnchor().equalTo(container->widthAnchor(), 0.5, 0);
        wide->setPriority(750);
        wide->setActive(true);
    }
    banner->measuring_ = false;
    // The trial pass skipped the decoration, so another layout is asked for; the slide-in's layout
    // pass can then do it.
    banner->setNeedsLayout();
    const double height = banner->frame().height();
    ui::AnimationOptions linear;
    linear.curve = ui::TimingCurve::Linear;
    ui::View::animate(kSlideSeconds, 0, linear, [top, index, height, container] {
        // With a height of 60 the first banner gets -76, which leaves 16 points below it, and the
        // second -152. The layout call inside the block is what makes the move animate rather than
        // jump.
        top->setConstant(static_cast<double>(index + 1) * (-kBannerGap - height));
        container->layoutIfNeeded();
    });
}

// ---- 4. first layout ----

void NotificationView::layoutSubviews()
{
    // The base class lays out first. The button's constant below is set only when it differs,
    // because a change leads to another pass and setting it each time would never settle.
    ui::View::layoutSubviews();
    // The continue button keeps its width; the layout's next pass solves the moved constant.
    if (widthOfButton && buttonWidth_ >= 0 && widthOfButton->constant() != buttonWidth_ - bounds().width())
        widthOfButton->setConstant(buttonWidth_ - bounds().width());
    // The banner is decorated once, when it first lays out in its container.
    if (decorated_ || measuring_ || !superview() || bounds().height() <= 0)
        return;
    // Set before the call because decorate forces a layout, which can come back into this method.
    decorated_ = true;
    // Set up as drawn, not as part of the slide-in whose layout pass got us here.
    ui::View::performWithoutAnimation([this] { decorate(); });
}

// Adds the tap, corners, gradients, progress fill and arrows, then queues the countdown. It must
// run only once, since each call would add another set of layers and views.
void NotificationView::decorate()
{
    auto button = buttonContinue.lock();
    auto track = progressView.lock();
    if (!button || !track)
        return;
    auto tap = std::make_shared<ui::TapGestureRecognizer>(
        [weak = std::weak_ptr<View>(shared_from_this())](ui::GestureRecognizer&) {
            // The banner owns its recognizer, so a strong reference back would keep both alive for
            // good.
            if (auto self = std::dynamic_pointer_cast<NotificationView>(weak.lock()))
                self->sendResponse(kClosedByTap);
        });
    // The continue button keeps its own taps, as a control does under a parent's tap.
    tap->shouldReceiveTouch = [weakButton = std::weak_ptr<ui::Button>(button)](ui::GestureRecognizer&,
                                                                                 const ui::Touch& touch) {
        // Refuses touches inside a visible button; otherwise one press could count both as a tap
        // on the banner and as the button. A hidden button blocks nothing.
        auto b = weakButton.lock();
        return !(b && !b->isHidden() && touch.view && touch.view->isDescendantOf(b.get()));
    };
    addGestureRecognizer(tap);
    setMultipleTouchEnabled(true);

    const double h = bounds().height();
    layer().setCornerRadius(0.21 * h);
    button->layer().setCornerRadius(0.12 * h);
    // Brings the button and track to their final size before their bounds are used for the
    // gradients, the fill and the arrows.
    layoutIfNeeded();
    FillWithGradient(button.get(), kProgressFrom, kProgressTo, {0, 0.5}, {1, 0.5});
    FillWithGradient(track.get(), kProgressFrom, kProgressTo, {0, 0.5}, {1, 0.5});
    FillWithGradient(this, Color{0.969, 0.333, 0.078, 0}, Color{0.969, 0.333, 0.078, 1}, {0, 0.5}, {1, 0.5});

    const ui::Rect trackBounds = track->bounds();
    // The dark fill starts one track width to the right, at x = 200 for a track of 200, and
    // startProgress moves it left to the origin, covering the track from its right end.
    fillOfProgress = ui::make<ui::View>(ui::Rect{trackBounds.width(), 0, trackBounds.width(), trackBounds.height()});
    fillOfProgress->setBackgroundColor(Color{0, 0, 0, 0.95});
    track->addSubview(fillOfProgress);

    auto arrows = ui::make<ui::Label>();
    arrows->setText(">>");
    arrows->setFont(ui::Font::named("MullerBold", 0.41 * button->bounds().height()));
    arrows->setTextColor(Color::white());
    arrows->sizeToFit();
    button->addSubview(arrows);
    arrows->setCenter({button->bounds().midX(), button->bounds().midY()});

    // Started after this pass, as the platform starts it after the drawing pass.
    ui::MainQueue::async([weak = std::weak_ptr<View>(shared_from_this())] {
        // The banner may have closed before the queue gets here; the weak reference then finds
        // nothing to start.
        if (auto self = std::dynamic_pointer_cast<NotificationView>(weak.lock()))
            self->startProgress();
    });
}

// Runs the timeout as a chain: the fill crosses the track in duration seconds, the banner slides
// down, and sendResponse(kTimedOut) closes it. Each later step starts in the completion of the one
// before.
void NotificationView::startProgress()
{
    auto fill = fillOfProgress;
    auto track = progressView.lock();
    if (!fill || !track)
        return;
    std::weak_ptr<View> weak = shared_from_this();
    ui::View::animate(
        static_cast<double>(duration), 0, ui::AnimationOptions{},
        [fill, origin = track->bounds().origin] {
            ui::Rect f = fill->frame();
            fill->setFrame({origin.x, origin.y, f.width(), f.height()});
        },
        // The fill's own animation holds this: the fill is held weakly.
        [weak, weakFill = std::weak_ptr<View>(fill)](bool finished) {
            if (auto fill = weakFill.lock())
                fill->setFrame({fill->frame().x(), fill->frame().y(), 0, fill->frame().height()});
            auto self = std::dynamic_pointer_cast<NotificationView>(weak.lock());
            // Closing by tap or button cuts the fill's animation and takes the banner out of its
            // superview, so this stops the timeout from carrying on after it.
            if (!finished || !self || !self->superview())
                return;
            ui::AnimationOptions linear;
            linear.curve = ui::TimingCurve::Linear;
            ui::View* game = ViewController::current() ? &ViewController::current()->view() : nullptr;
            // The slide-out ends at the game view's height, or at the superview's when there is no
            // game view.
            const double bottom = game ? game->bounds().height() : self->superview()->bounds().height();
            ui::View::animate(
                kSlideSeconds, 0, linear,
                [self, bottom] {
                    ui::Rect f = self->frame();
                    self->setFrame({f.x(), bottom, f.width(), f.height()});
                },
                [weak](bool) {
                    // Needs no check for an earlier close: a tap during the slide-out has already
                    // taken the banner off the list, and sendResponse then does nothing.
                    if (auto banner = std::dynamic_pointer_cast<NotificationView>(weak.lock()))
                        banner->sendResponse(kTimedOut);
                });
        });
}

// ---- 5. closing ----

void NotificationView::sendResponse(int typeOfClose)
{
    auto& banners = NotificationBanners::banners();
    auto& constraints = notificationConstraints();
    auto it = std::find_if(banners.begin(), banners.end(), [this](const std::weak_ptr<ui::View>& b) {
        return b.lock().get() == this;
    });
    // Being on the list is what allows a close. The entry is erased below, so a banner sends one
    // close message even if a tap, the button and the timeout all arrive.
    if (it == banners.end())
        return;
    // Leaving the superview may drop the last other owner, and members are still read after that.
    auto self = shared_from_this();  // alive until the message is out
    const size_t index = static_cast<size_t>(it - banners.begin());
    banners.erase(it);
    if (index < constraints.size())
        constraints.erase(constraints.begin() + static_cast<std::ptrdiff_t>(index));
    // A progress still running ends here, cut short.
    if (fillOfProgress)
        fillOfProgress->layer().removeAllAnimations();
    removeFromSuperview();

    ui::AnimationOptions linear;
    linear.curve = ui::TimingCurve::Linear;
    // After the erase, index refers to the banner that stood just above the closed one; those
    // below it stay put.
    for (size_t k = index; k < banners.size() && k < constraints.size(); ++k) {
        auto above = banners[k].lock();
        auto slot = constraints[k];
        if (!above)
            continue;
        ui::View::animate(kSlideSeconds, 0, linear, [above, slot] {
            // Moves one slot down: with a height of 60, -152 + 60 + 16 = -76, the place of the
            // banner beneath.
            slot->setConstant(slot->constant() + above->frame().height() + kBannerGap);
            if (ui::View* container = BannerContainer())
                container->layoutIfNeeded();
        });
    }

    // s and b return the values from the opening message, so the game can tell which notice was
    // closed and how.
    OutcomingNotification close;
    close.t = typeOfClose;
    close.s = id;
    close.b = subId;
    PostJsonToGame(guiId, close.encode());
}
