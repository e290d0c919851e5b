// Controls and buttons.

#include "platform/ui/Control.h"

#include <algorithm>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touch.h"

namespace ui {

// ---- control ----

void Control::setEnabled(bool e)
{
    if (e == enabled_)
        return;
    // Disabling during a touch leaves tracking_ and the highlight alone; they are cleared when the
    // touch ends or is cancelled.
    enabled_ = e;
    stateDidChange();
}

void Control::setSelected(bool s)
{
    if (s == selected_)
        return;
    selected_ = s;
    stateDidChange();
}

void Control::setHighlighted(bool h)
{
    // touchesMoved calls this for each movement, so the early return spares a Button a full
    // refresh while the finger stays on the same side of the edge.
    if (h == highlighted_)
        return;
    highlighted_ = h;
    stateDidChange();
}

// Combines the flags instead of picking one: highlighted and selected together give 1 | 4 = 5.
// Button uses the result as a map key.
unsigned Control::state() const
{
    unsigned s = kStateNormal;
    if (highlighted_)
        s |= kStateHighlighted;
    if (!enabled_)
        s |= kStateDisabled;
    if (selected_)
        s |= kStateSelected;
    return s;
}

void Control::setContentHorizontalAlignment(ContentHorizontalAlignment a)
{
    hAlign_ = a;
    setNeedsLayout();
}

void Control::setContentVerticalAlignment(ContentVerticalAlignment a)
{
    vAlign_ = a;
    setNeedsLayout();
}

int Control::addAction(unsigned events, Action action)
{
    // Ids start at 1 and are shared with addTarget, so removeAction needs no more than the number
    // to tell the two kinds of registration apart.
    int id = nextId_++;
    actions_.push_back({id, events, std::move(action), false, {}});
    return id;
}

int Control::addTarget(std::weak_ptr<void> target, unsigned events, Action action)
{
    int id = nextId_++;
    // The true flag marks a registration that depends on its target. An empty weak_ptr and an
    // expired one both lock to null, so the pointer alone could not show whether a target was ever
    // given.
    actions_.push_back({id, events, std::move(action), true, std::move(target)});
    return id;
}

void Control::removeAction(int id)
{
    // An unknown id removes nothing. An action removed while sendActions is running can still run
    // once more, from the copy made there.
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [&](auto& r) { return r.id == id; }), actions_.end());
}

unsigned Control::allControlEvents() const
{
    unsigned e = 0;
    for (auto& r : actions_)
        e |= r.events;
    return e;
}

void Control::sendActions(unsigned events)
{
    // Keeps the control alive if an action drops the last outside reference to it. The control
    // must therefore already be owned by a shared_ptr when events are sent.
    auto self = shared_from_this();
    // A copy: actions may add or remove actions while they run.
    auto list = actions_;
    for (auto& r : list) {
        // One shared bit is enough, and a registration runs once per call however many bits match.
        // An action registered for both kTouchUpInside and kPrimaryActionTriggered runs once on
        // release, because touchesEnded sends both bits together.
        if (!(r.events & events) || !r.action)
            continue;
        if (r.weakTarget) {
            // The locked pointer keeps the target alive until its action returns. A registration
            // whose target is gone is skipped but stays in the list until removeAction.
            auto t = r.target.lock();
            if (!t)
                continue;
            r.action(*this);
        } else {
            r.action(*this);
        }
    }
}

void Control::touchesBegan(const std::vector<Touch*>& touches, TouchEvent&)
{
    if (!enabled_ || touches.empty())
        return;
    // If the subclass declines here, continueTracking is not called for the moves, but the
    // highlight and the touch events go on as usual.
    tracking_ = beginTracking(*touches[0]);
    touchInside_ = true;
    setHighlighted(true);
    sendActions(kTouchDown);
}

void Control::touchesMoved(const std::vector<Touch*>& touches, TouchEvent&)
{
    if (!enabled_ || touches.empty())
        return;
    Point p = touches[0]->locationIn(this);
    // The platform keeps a touch "inside" up to 70 points beyond the bounds.
    bool inside = bounds().insetBy(-70, -70).contains(p);
    // Once continueTracking returns false, it is not asked again during this touch.
    if (tracking_)
        tracking_ = continueTracking(*touches[0]);
    // The crossing event goes out before the plain drag event. With bounds 100 wide, a move from x
    // 165 to 175 passes the limit of 170 and sends kTouchDragExit, then kTouchDragOutside; a
    // further move to 180 sends just the latter. touchInside_ still holds the old side while the
    // crossing actions run.
    if (inside != touchInside_)
        sendActions(inside ? kTouchDragEnter : kTouchDragExit);
    touchInside_ = inside;
    setHighlighted(inside);
    sendActions(inside ? kTouchDragInside : kTouchDragOutside);
}

void Control::touchesEnded(const std::vector<Touch*>& touches, TouchEvent&)
{
    if (touches.empty())
        return;
    bool wasTracking = tracking_;
    tracking_ = false;
    setHighlighted(false);
    // Checked after the reset above, so a control disabled during the touch does not stay
    // highlighted.
    if (!enabled_)
        return;
    Point p = touches[0]->locationIn(this);
    bool inside = bounds().insetBy(-70, -70).contains(p);
    // Runs before the touch-up event, so a Switch has already flipped and sent kValueChanged when
    // the touch-up actions run.
    endTracking(touches[0]);
    (void)wasTracking;
    sendActions(inside ? (kTouchUpInside | kPrimaryActionTriggered) : kTouchUpOutside);
    touchInside_ = false;
}

void Control::touchesCancelled(const std::vector<Touch*>&, TouchEvent&)
{
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    // Null means there is no final position; Switch and PageControl then leave their value
    // unchanged.
    endTracking(nullptr);
    sendActions(kTouchCancel);
}

// ---- button ----

Button::Button(ButtonType type) : type_(type) { build(); }
Button::Button(Rect frame, ButtonType type) : Control(frame), type_(type) { build(); }

void Button::build()
{
    // The background goes in first so that the image and the title lie over it. All three start
    // hidden, and refresh shows those that have content.
    backgroundView_ = make<ImageView>();
    backgroundView_->setHidden(true);
    addSubview(backgroundView_);
    imageView_ = make<ImageView>();
    imageView_->setHidden(true);
    imageView_->setContentMode(ContentMode::ScaleAspectFit);
    addSubview(imageView_);
    titleLabel_ = make<Label>();
    titleLabel_->setHidden(true);
    titleLabel_->setFont(Font::system(type_ == ButtonType::System ? 17 : 18));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    addSubview(titleLabel_);
    // The tint is copied here once, so a later change of tint does not alter this entry.
    titleColors_[kStateNormal] = type_ == ButtonType::System ? tintColor() : Color::white();
    if (type_ == ButtonType::Custom)
        titleColors_[kStateDisabled] = Color::white(1, 0.5);
}

// Tries the exact state, then selected alone if that bit is set, then normal. State 5 tries 5, 4
// and 0; state 3, highlighted and disabled, tries 3 and 0, but not 1 or 2. The pointer refers into
// the map, so it must not be kept after the entry is erased.
template <class T>
const T* Button::lookup(const std::map<unsigned, T>& m, unsigned state)
{
    auto it = m.find(state);
    if (it != m.end())
        return &it->second;
    // Selected+highlighted falls back to selected, then to normal.
    if (state & kStateSelected) {
        it = m.find(kStateSelected);
        if (it != m.end())
            return &it->second;
    }
    it = m.find(kStateNormal);
    return it == m.end() ? nullptr : &it->second;
}

void Button::setTitle(std::optional<std::string> title, unsigned state)
{
    // Stores nullopt as an entry where the other setters erase. An entry ends the lookup, so
    // nullopt for the selected state shows no title there instead of falling back to the normal
    // one.
    titles_[state] = std::move(title);
    refresh();
}

std::optional<std::string> Button::titleForState(unsigned state) const
{
    const auto* t = lookup(titles_, state);
    return t ? *t : std::nullopt;
}

void Button::setTitleColor(std::optional<Color> color, unsigned state)
{
    if (color)
        titleColors_[state] = *color;
    else
        titleColors_.erase(state);
    refresh();
}

Color Button::titleColorForState(unsigned state) const
{
    const Color* c = lookup(titleColors_, state);
    Color col = c ? *c : Color::white();
    // A system button shows a press by fading its title to a fifth of its alpha, unless a
    // highlighted colour has been set.
    if (type_ == ButtonType::System && (state & kStateHighlighted) && !titleColors_.count(kStateHighlighted))
        col = col.withAlpha(col.a * 0.2);
    return col;
}

void Button::setAttributedTitle(std::optional<AttributedString> title, unsigned state)
{
    if (title)
        attributedTitles_[state] = std::move(*title);
    else
        attributedTitles_.erase(state);
    refresh();
}

void Button::setImage(ImageRef image, unsigned state)
{
    if (image)
        images_[state] = std::move(image);
    else
        images_.erase(state);
    refresh();
}

ImageRef Button::imageForState(unsigned state) const
{
    const ImageRef* i = lookup(images_, state);
    return i ? *i : nullptr;
}

void Button::setBackgroundImage(ImageRef image, unsigned state)
{
    if (image)
        backgrounds_[state] = std::move(image);
    else
        backgrounds_.erase(state);
    refresh();
}

ImageRef Button::backgroundImageForState(unsigned state) const
{
    const ImageRef* i = lookup(backgrounds_, state);
    return i ? *i : nullptr;
}

Label& Button::titleLabel() { return *titleLabel_; }
ImageView& Button::imageView() { return *imageView_; }

void Button::setContentEdgeInsets(EdgeInsets i)
{
    contentInsets_ = i;
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}
void Button::setTitleEdgeInsets(EdgeInsets i)
{
    // These insets move the title's frame but do not enter intrinsicContentSize, so a new layout
    // is enough; the content insets also invalidate the size.
    titleInsets_ = i;
    setNeedsLayout();
}
void Button::setImageEdgeInsets(EdgeInsets i)
{
    imageInsets_ = i;
    setNeedsLayout();
}

void Button::stateDidChange()
{
    refresh();
    Control::stateDidChange();
}

void Button::refresh()
{
    unsigned s = state();
    // An attributed title wins even when it comes from the normal state and a plain title is set
    // for the exact state.
    const AttributedString* at = lookup(attributedTitles_, s);
    auto title = titleForState(s);
    if (at) {
        titleLabel_->setAttributedText(*at);
        titleLabel_->setHidden(false);
    } else if (title) {
        // Drops attributed text left by an earlier state before the plain text is set.
        titleLabel_->setAttributedText(std::nullopt);
        titleLabel_->setText(*title);
        titleLabel_->setHidden(title->empty());
    } else {
        titleLabel_->setText("");
        titleLabel_->setHidden(true);
    }
    titleLabel_->setTextColor(titleColorForState(s));
    ImageRef img = imageForState(s);
    imageView_->setImage(img);
    imageView_->setHidden(!img);
    // The alpha is written on each refresh, so it returns to 1 when the press ends. A separate
    // highlighted image is shown undimmed.
    imageView_->setAlpha(img && isHighlighted() && adjustsImageWhenHighlighted && !images_.count(kStateHighlighted) ? 0.6 : 1);
    ImageRef bg = backgroundImageForState(s);
    backgroundView_->setImage(bg);
    backgroundView_->setHidden(!bg);
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

Size Button::intrinsicContentSize() const
{
    // Hidden parts count as zero. A title of 80 by 20, an image of 24 by 24 and side insets of 6
    // give 80 + 24 + 12 = 116 by 24; a background image 120 wide raises the width to 120.
    Size t = titleLabel_->isHidden() ? Size{} : titleLabel_->intrinsicContentSize();
    Size i = imageView_->isHidden() ? Size{} : imageView_->intrinsicContentSize();
    double w = t.width + i.width + contentInsets_.left + contentInsets_.right;
    double h = std::max(t.height, i.height) + contentInsets_.top + contentInsets_.bottom;
    if (ImageRef bg = backgroundView_->image()) {
        w = std::max(w, bg->size().width);
        h = std::max(h, bg->size().height);
    }
    return {w, h};
}

void Button::layoutSubviews()
{
    Control::layoutSubviews();
    Rect b = bounds();
    backgroundView_->setFrame(b);
    Rect content = b.inset(contentInsets_);
    Size ts = titleLabel_->isHidden() ? Size{} : titleLabel_->intrinsicContentSize();
    Size is = imageView_->isHidden() ? Size{} : imageView_->image() ? imageView_->image()->size() : Size{};
    bool fill = contentHorizontalAlignment() == ContentHorizontalAlignment::Fill;
    bool fillV = contentVerticalAlignment() == ContentVerticalAlignment::Fill;
    if (fill && titleLabel_->isHidden()) {
        imageView_->setFrame(content.inset(imageInsets_));
        return;
    }
    // The image shrinks to the content height when it is taller.
    if (is.height > content.height() && is.height > 0) {
        // Both sides are scaled to keep the proportions: a 60 by 40 image in a content height of
        // 20 gets k = 0.5 and becomes 30 by 20.
        double k = content.height() / is.height;
        is = {is.width * k, is.height * k};
    }
    // The title gives way to the image: in a content width of 100 with an image of 30, a title of
    // 90 is cut to 70. The inner maximum keeps the width from going negative when the image alone
    // is too wide.
    ts.width = std::min(ts.width, std::max(0.0, content.width() - is.width));
    double total = is.width + ts.width;
    double x = content.x();
    switch (contentHorizontalAlignment()) {
    case ContentHorizontalAlignment::Left:
    case ContentHorizontalAlignment::Leading:
        break;
    case ContentHorizontalAlignment::Right:
    case ContentHorizontalAlignment::Trailing:
        x = content.maxX() - total;
        break;
    default:
        x = content.x() + (content.width() - total) / 2;
        break;
    }
    // Fill takes the default branch here and centres; the image is stretched to the content height
    // separately below.
    auto vpos = [&](double h) {
        switch (contentVerticalAlignment()) {
        case ContentVerticalAlignment::Top:
            return content.y();
        case ContentVerticalAlignment::Bottom:
            return content.maxY() - h;
        default:
            return content.y() + (content.height() - h) / 2;
        }
    };
    Rect imageFrame{x, vpos(is.height), is.width, is.height};
    if (fillV)
        imageFrame = {x, content.y(), is.width, content.height()};
    imageView_->setFrame(imageFrame.inset(imageInsets_));
    Rect titleFrame{x + is.width, vpos(ts.height), ts.width, ts.height};
    if (fill)
        titleFrame = {content.x() + is.width, titleFrame.y(), content.width() - is.width, ts.height};
    titleLabel_->setFrame(titleFrame.inset(titleInsets_));
}

}  // namespace ui
