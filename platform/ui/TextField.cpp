// Text fields, text views and the search bar.

#include "platform/ui/TextField.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextInternal.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
// Implements a one-line field, a multi-line text view and a search bar built around the field.
// Typed input reaches insertText, deleteBackward or returnKeyPressed; edits pass through a private
// replace, which asks the delegate first, then changes the UTF-8 string, requests a redraw and
// reports the change. Editing happens at the end of the text, so no caret position is stored. For
// the field, shownText, textRect and shrinkScale are shared by drawing and the fit checks, which
// keeps them in agreement. The search bar forwards its inner field's delegate calls and change
// events to its own delegate.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// UTF-16 units of a UTF-8 range (4-byte sequences count two).
size_t utf16Units(const std::string& s, size_t from, size_t to)
{
    // Only lead bytes are counted, so "é" (two bytes) gives 1, an emoji of four bytes gives 2, and
    // "a" followed by that emoji gives 3. An end past the string is cut to its size.
    size_t n = 0;
    for (size_t i = from; i < to && i < s.size(); ++i) {
        unsigned char c = (unsigned char)s[i];
        if (isContinuation(c))
            continue;
        n += (c >= 0xF0) ? 2 : 1;
    }
    return n;
}

// Steps back over continuation bytes to the lead byte, so a deletion never leaves half a UTF-8
// sequence. For "aé" (three bytes) it goes from index 2 to 1. It finds one code point: an accent
// stored separately from its letter is found alone.
size_t lastCharStart(const std::string& s)
{
    if (s.empty())
        return 0;
    size_t i = s.size() - 1;
    while (i > 0 && isContinuation((unsigned char)s[i]))
        --i;
    return i;
}

// One bullet per UTF-16 unit, the same count utf16Length gives, so a four-byte emoji shows as two
// bullets.
std::string bullets(const std::string& s)
{
    std::string out;
    size_t n = utf16Units(s, 0, s.size());
    for (size_t i = 0; i < n; ++i)
        out += "\u2022";
    return out;
}

// The default colour for placeholder text; an attributed placeholder's runs that set their own
// colour keep it.
const Color kPlaceholder{0.24, 0.24, 0.26, 0.3};
}  // namespace

// ---- text field ----

TextField::TextField() : Control(Rect{0, 0, 100, 34}) {}
TextField::TextField(Rect frame) : Control(frame) {}

void TextField::setText(std::string t)
{
    text_ = std::move(t);
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
}

void TextField::setPlaceholder(std::string p)
{
    placeholder_ = std::move(p);
    // shownText prefers the attributed placeholder, so an old one left here would hide the new
    // plain text.
    attributedPlaceholder_.reset();
    setNeedsDisplay();
}

void TextField::setAttributedPlaceholder(std::optional<AttributedString> p)
{
    attributedPlaceholder_ = std::move(p);
    // The plain copy is kept in step because placeholder() and intrinsicContentSize read it rather
    // than the attributed one.
    placeholder_ = attributedPlaceholder_ ? attributedPlaceholder_->string() : "";
    setNeedsDisplay();
}

void TextField::setFont(Font f)
{
    font_ = std::move(f);
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
}
void TextField::setTextColor(Color c)
{
    textColor_ = c;
    setNeedsDisplay();
}
void TextField::setTextAlignment(TextAlignment a)
{
    alignment_ = a;
    setNeedsDisplay();
}
void TextField::setSecureTextEntry(bool s)
{
    secure_ = s;
    setNeedsDisplay();
}
void TextField::setBorderStyle(BorderStyle b)
{
    border_ = b;
    setNeedsDisplay();
}

// The view keeps the size it arrives with; layoutSubviews only positions it, and textRect then
// moves the text clear of it. Passing null removes the current view.
void TextField::setLeftView(std::shared_ptr<View> v)
{
    if (left_)
        left_->removeFromSuperview();
    left_ = std::move(v);
    if (left_)
        addSubview(left_);
    setNeedsLayout();
}

void TextField::setRightView(std::shared_ptr<View> v)
{
    if (right_)
        right_->removeFromSuperview();
    right_ = std::move(v);
    if (right_)
        addSubview(right_);
    setNeedsLayout();
}

void TextField::setAdjustsFontSizeToFitWidth(bool a)
{
    adjusts_ = a;
    setNeedsDisplay();
}

void TextField::setMinimumFontSize(double size)
{
    if (size == minimumFontSize_)
        return;
    minimumFontSize_ = size;
    setNeedsDisplay();
}

size_t TextField::utf16Length() const { return utf16Units(text_, 0, text_.size()); }

// Secure entry masks only typed text; a placeholder stays readable. The result carries no
// attributes unless it is the attributed placeholder, so draw supplies the font and colour.
AttributedString TextField::shownText() const
{
    if (!text_.empty())
        return AttributedString(secure_ ? bullets(text_) : text_);
    return attributedPlaceholder_ ? *attributedPlaceholder_ : AttributedString(placeholder_);
}

namespace {

// The smallest font size the text is drawn in: the field's font's, or its runs' own.
double SmallestSize(const AttributedString& text, const Font& font)
{
    double size = 0;
    size_t covered = 0;  // bytes in runs of their own font
    for (auto& r : text.runs())
        if (r.attributes.font) {
            size = covered ? std::min(size, r.attributes.font->size) : r.attributes.font->size;
            covered += r.length;
        }
    // The field's font counts only if some text lies outside the runs that have a font. With a
    // 17-point field, a 12-point run over 4 of 10 bytes gives 12; a 20-point run over all 10 bytes
    // gives 20, not 17.
    return covered >= text.string().size() ? size : covered ? std::min(size, font.size) : font.size;
}

}  // namespace

// Returns a factor rather than a size, so that mixed fonts keep their proportions: if the smallest
// font is 17 and 13.6 is the size chosen, every font is scaled by 0.8. The early return also keeps
// a zero size out of the division and a width of zero or less out of the fitting, since
// MeasureText takes a width of 0 as unbounded.
double TextField::shrinkScale() const
{
    const AttributedString shown = shownText();
    const double width = textRect().width();
    const double smallest = SmallestSize(shown, font_);
    if (!adjusts_ || shown.empty() || smallest <= 0 || width <= 0)
        return 1;
    auto fits = [&](double k) {
        // Measured unbounded on one line, to get the text's full width. The 0.01 absorbs rounding,
        // and textFitsBounds allows the same slack.
        return MeasureText(ScaledRuns(shown, k), font_.withSize(font_.size * k), 0, 1).width <= width + 0.01;
    };
    // The smallest font shrinks as a label's would; the others with it.
    const Window* window = this->window();
    // Converts the pixel minimum to points for this window's scale; outside a window only
    // minimumFontSize_ applies.
    const double pixels = window && window->scale() > 0 ? kMinimumReadablePixels / window->scale() : 0;
    // Capped at the text's own size so that the floor can't enlarge it: a 9-point text with a
    // minimum of 11 has a floor of 9 and stays at 9.
    const double floorSize = std::min(smallest, std::max(minimumFontSize_, pixels));
    return LargestFittingSize(smallest, floorSize, [&](double size) { return fits(size / smallest); }) / smallest;
}

double TextField::shownFontSize() const { return SmallestSize(shownText(), font_); }

double TextField::effectiveFontSize() const { return shownFontSize() * shrinkScale(); }

bool TextField::textFitsBounds() const
{
    const AttributedString shown = shownText();
    if (shown.empty())
        return true;
    const double k = shrinkScale();
    // Measures at the shrunk scale, so false means the text is still too wide after shrinking and
    // will be truncated when drawn.
    return MeasureText(ScaledRuns(shown, k), font_.withSize(font_.size * k), 0, 1).width <= textRect().width() + 0.01;
}

// Places the side views at the edges, centred vertically. textRect reads these frames, so the text
// area is right only once layout has run after a side view or the bounds change.
void TextField::layoutSubviews()
{
    Control::layoutSubviews();
    Rect b = bounds();
    if (left_) {
        Size s = left_->frame().size;
        left_->setFrame({b.x(), b.midY() - s.height / 2, s.width, s.height});
    }
    if (right_) {
        Size s = right_->frame().size;
        right_->setFrame({b.maxX() - s.width, b.midY() - s.height / 2, s.width, s.height});
    }
}

Rect TextField::textRect() const
{
    // The margins add up: with a left inset of 6 and a left view 28 wide, the text starts 34
    // points in, and a rounded border adds 7 more.
    Rect r = bounds().inset(textInsets);
    if (border_ == BorderStyle::RoundedRect)
        r = r.inset({0, 7, 0, 7});
    if (left_)
        r = r.inset({0, left_->frame().maxX() - bounds().x(), 0, 0});
    if (right_)
        r = r.inset({0, 0, 0, bounds().maxX() - right_->frame().x()});
    return r;
}

Size TextField::intrinsicContentSize() const
{
    Size s = MeasureText(AttributedString(text_.empty() ? placeholder_ : text_), font_, 0, 1);
    // An empty field keeps the height of one line, so it doesn't collapse when there is no text or
    // placeholder.
    double h = std::max(s.height, font_.lineHeight()) + textInsets.top + textInsets.bottom;
    if (border_ == BorderStyle::RoundedRect)
        h = std::max(h + 10, 34.0);
    return {s.width + textInsets.left + textInsets.right + (border_ == BorderStyle::RoundedRect ? 14 : 0), h};
}

// The order is: ask the delegate, take first responder status, set editing_, then notify. A
// refusal at either of the first two steps leaves the field unchanged and sends nothing. Calling
// it while already editing succeeds without repeating the notifications.
bool TextField::becomeFirstResponder()
{
    if (editing_)
        return true;
    if (!canBecomeFirstResponder())
        return false;
    if (delegate_ && !delegate_->textFieldShouldBeginEditing(*this))
        return false;
    if (!Control::becomeFirstResponder())
        return false;
    editing_ = true;
    setNeedsDisplay();
    if (delegate_)
        delegate_->textFieldDidBeginEditing(*this);
    sendActions(kEditingDidBegin);
    return true;
}

bool TextField::resignFirstResponder()
{
    if (!editing_)
        return Control::resignFirstResponder();
    if (delegate_ && !delegate_->textFieldShouldEndEditing(*this))
        return false;
    // Cleared before the base call and the notifications, so a handler that resigns again takes
    // the early path above and the end of editing isn't announced twice.
    editing_ = false;
    Control::resignFirstResponder();
    setNeedsDisplay();
    if (delegate_)
        delegate_->textFieldDidEndEditing(*this);
    sendActions(kEditingDidEnd);
    return true;
}

// The single path for user edits; setText bypasses it and so asks no delegate and sends no action.
// The location must not lie past the end, or std::string::replace throws, and both ends must fall
// on character boundaries to keep the UTF-8 whole.
void TextField::replace(size_t location, size_t length, const std::string& with)
{
    // location and length are UTF-8 byte offsets here; the delegate sees UTF-16 units.
    size_t u16loc = utf16Units(text_, 0, location);
    size_t u16len = utf16Units(text_, location, location + length);
    // Asked before anything changes, so the delegate still sees the old text and a refusal leaves
    // no trace.
    if (delegate_ && !delegate_->shouldChangeCharacters(*this, u16loc, u16len, with))
        return;
    text_.replace(location, length, with);
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
    sendActions(kEditingChanged);
}

void TextField::insertText(const std::string& utf8)
{
    if (!editing_ || utf8.empty())
        return;
    std::string s = utf8;
    // A field holds one line.
    std::replace(s.begin(), s.end(), '\n', ' ');
    // A zero length at the end of the text makes this an append.
    replace(text_.size(), 0, s);
}

void TextField::deleteBackward()
{
    if (!editing_ || text_.empty())
        return;
    size_t start = lastCharStart(text_);
    replace(start, text_.size() - start, "");
}

// Return doesn't end editing by itself; a delegate or action handler that wants the field closed
// has to call resignFirstResponder.
void TextField::returnKeyPressed()
{
    if (!editing_)
        return;
    if (delegate_)
        delegate_->textFieldShouldReturn(*this);
    sendActions(kEditingDidEndOnExit);
}

void TextField::endTracking(const Touch* touch)
{
    // Editing starts when the finger lifts inside the field; a lift outside it, or a null touch,
    // does nothing.
    if (touch && bounds().contains(touch->locationIn(this)))
        becomeFirstResponder();
}

void TextField::draw(Canvas& c, const Rect&)
{
    Rect b = bounds();
    if (border_ == BorderStyle::RoundedRect) {
        c.fillPath(BezierPath::roundedRect(b, 5), Color::white());
        // The inset is half the line width, so the whole stroke falls inside the bounds; the
        // square border below does the same with 0.5 for a 1-point line.
        c.strokePath(BezierPath::roundedRect(b.insetBy(0.25, 0.25), 5), Color{0.8, 0.8, 0.8, 1}, 0.5);
    } else if (border_ == BorderStyle::Line || border_ == BorderStyle::Bezel) {
        c.strokePath(BezierPath::rect(b.insetBy(0.5, 0.5)), Color::black(), 1);
    }
    Rect tr = textRect();
    TextAlignment a = alignment_ == TextAlignment::Natural ? TextAlignment::Left : alignment_;
    const double k = shrinkScale();
    const Font font = font_.withSize(font_.size * k);
    const AttributedString shown = ScaledRuns(shownText(), k);
    if (text_.empty()) {
        if (!shown.empty())
            c.drawText(shown, font, kPlaceholder, tr, a, 1, LineBreakMode::TruncateTail);
    } else {
        // Text that is too long loses its beginning, which keeps the last typed characters visible
        // beside the caret. A placeholder is cut at its end instead.
        c.drawText(shown, font, textColor_, tr, a, 1, LineBreakMode::TruncateHead);
    }
    if (editing_) {
        // A still caret after the text (no blinking: pictures stay deterministic); in an
        // empty field, where typing begins: at the placeholder's start.
        const double w = shown.empty() ? 0 : std::min(MeasureText(shown, font, 0, 1).width, tr.width());
        double x = tr.x() + w;
        // With a centred placeholder 100 wide and the middle at 160, x is 110, the placeholder's
        // start. Right-aligned with nothing shown, x is the edge less 3, so the 2-point caret
        // drawn at x + 1 ends exactly on the edge.
        if (text_.empty())  // at the right edge, inside the text area when nothing is shown
            x = a == TextAlignment::Center  ? tr.midX() - w / 2
                : a == TextAlignment::Right ? tr.maxX() - std::max(w, 3.0)
                                            : tr.x();
        else if (a == TextAlignment::Center)
            x = tr.midX() + w / 2;
        else if (a == TextAlignment::Right)
            x = tr.maxX();
        // Uses the unscaled font, so the caret keeps its height while the text shrinks.
        double h = font_.lineHeight();
        c.fillRect({x + 1, tr.midY() - h / 2, 2, h}, tintColor());
    }
}

// ---- text view ----

TextView::TextView() : View(Rect{0, 0, 100, 100}) { setBackgroundColor(Color::white()); }
TextView::TextView(Rect frame) : View(frame) { setBackgroundColor(Color::white()); }

void TextView::setText(std::string t)
{
    text_ = std::move(t);
    // Drawing and measuring prefer the attributed text, so it must go or the old content would
    // still show.
    attributed_.reset();
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
}

void TextView::setAttributedText(std::optional<AttributedString> t)
{
    attributed_ = std::move(t);
    // Editing, the empty check and text() work on this plain copy, so it has to match the
    // attributed string.
    text_ = attributed_ ? attributed_->string() : "";
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
}

void TextView::setFont(Font f)
{
    font_ = std::move(f);
    setNeedsDisplay();
}
void TextView::setTextColor(Color c)
{
    textColor_ = c;
    setNeedsDisplay();
}
void TextView::setTextAlignment(TextAlignment a)
{
    alignment_ = a;
    setNeedsDisplay();
}

bool TextView::becomeFirstResponder()
{
    if (!editable_)
        return false;
    if (isFirstResponder())
        return true;
    if (delegate_ && !delegate_->textViewShouldBeginEditing(*this))
        return false;
    if (!View::becomeFirstResponder())
        return false;
    if (delegate_)
        delegate_->textViewDidBeginEditing(*this);
    return true;
}

bool TextView::resignFirstResponder()
{
    // Read before the base call gives the status up, so the delegate hears of the end only if the
    // view really was first responder.
    bool was = isFirstResponder();
    View::resignFirstResponder();
    if (was && delegate_)
        delegate_->textViewDidEndEditing(*this);
    return true;
}

// Works like the field's replace, with the same conditions on the offsets, but reports through
// textViewDidChange. An accepted edit drops the attributed text, so the view turns to plain text
// in its own font and colour; a refused one keeps it.
void TextView::replace(size_t location, size_t length, const std::string& with)
{
    size_t u16loc = utf16Units(text_, 0, location);
    size_t u16len = utf16Units(text_, location, location + length);
    if (delegate_ && !delegate_->shouldChangeText(*this, u16loc, u16len, with))
        return;
    text_.replace(location, length, with);
    attributed_.reset();
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
    if (delegate_)
        delegate_->textViewDidChange(*this);
}

void TextView::insertText(const std::string& utf8)
{
    if (!isFirstResponder() || utf8.empty())
        return;
    replace(text_.size(), 0, utf8);
}

void TextView::deleteBackward()
{
    if (!isFirstResponder() || text_.empty())
        return;
    size_t start = lastCharStart(text_);
    replace(start, text_.size() - start, "");
}

// Goes through insertText, so the delegate is offered "\n" like any other text and can refuse it.
void TextView::returnKeyPressed() { insertText("\n"); }

// Deliberately does nothing, without calling the base class; editing starts in touchesEnded.
void TextView::touchesBegan(const std::vector<Touch*>&, TouchEvent&) {}

void TextView::touchesEnded(const std::vector<Touch*>&, TouchEvent&)
{
    if (editable_)
        becomeFirstResponder();
}

bool TextView::textFitsBounds() const
{
    if (text_.empty())
        return true;
    const Rect r = textRect();
    const AttributedString t = attributed_ ? *attributed_ : AttributedString(text_);
    // The width test comes first because MeasureText treats a width of 0 or less as unbounded, and
    // a view with no room would then seem to fit its text.
    return r.width() > 0 && MeasureText(t, font_, r.width(), 0).height <= r.height() + 0.01;
}

// The height depends on the current width, so it is meaningful only once the view has one. The
// width is held to at least 1: bounds 10 wide with insets of 5 and 5 leave 0, which would be
// measured as unbounded, on unwrapped lines.
Size TextView::intrinsicContentSize() const
{
    double w = bounds().width() - textContainerInset.left - textContainerInset.right;
    Size s = MeasureText(attributed_ ? *attributed_ : AttributedString(text_), font_, std::max(1.0, w), 0);
    return {kNoIntrinsicMetric, s.height + textContainerInset.top + textContainerInset.bottom};
}

void TextView::draw(Canvas& c, const Rect&)
{
    Rect r = bounds().inset(textContainerInset);
    TextAlignment a = alignment_ == TextAlignment::Natural ? TextAlignment::Left : alignment_;
    c.drawText(attributed_ ? *attributed_ : AttributedString(text_), font_, textColor_, r, a, 0, LineBreakMode::WordWrap,
               false);
}

// ---- search bar ----

struct SearchBar::Relay : TextFieldDelegate {
    // Not owned; the bar owns this relay. Each call reads the bar's delegate_ afresh, so the
    // delegate can be set, changed or cleared at any time, and with none set editing is allowed.
    SearchBar* bar;
    explicit Relay(SearchBar* b) : bar(b) {}
    bool textFieldShouldBeginEditing(TextField&) override
    {
        return bar->delegate_ ? bar->delegate_->searchBarShouldBeginEditing(*bar) : true;
    }
    void textFieldDidBeginEditing(TextField&) override
    {
        if (bar->delegate_)
            bar->delegate_->searchBarTextDidBeginEditing(*bar);
    }
    void textFieldDidEndEditing(TextField&) override
    {
        if (bar->delegate_)
            bar->delegate_->searchBarTextDidEndEditing(*bar);
    }
    bool textFieldShouldReturn(TextField&) override
    {
        if (bar->delegate_)
            bar->delegate_->searchBarSearchButtonClicked(*bar);
        return true;
    }
};

SearchBar::SearchBar() : View(Rect{0, 0, 320, 56})
{
    // Made before the field, which keeps only a raw pointer to it.
    relay_ = std::make_unique<Relay>(this);
    field_ = make<TextField>();
    field_->setDelegate(relay_.get());
    field_->setBackgroundColor(Color::rgb(118, 118, 128, 0.12));
    field_->layer().setCornerRadius(10);
    field_->textInsets = {0, 6, 0, 6};
    field_->returnKeyType = ReturnKeyType::Search;
    field_->setPlaceholder("Search");
    icon_ = make<ImageView>(Rect{0, 0, 28, 15});
    icon_->setContentMode(ContentMode::ScaleAspectFit);
    field_->setLeftView(icon_);
    addSubview(field_);
    // Typing and deleting arrive here through the field's replace; setText on the bar sends no
    // such action, so the delegate isn't told of changes made in code.
    field_->addAction(kEditingChanged, [this](Control&) {
        if (delegate_)
            delegate_->textDidChange(*this, field_->text());
    });
}

// The field is shared and can outlive the relay, which is destroyed before field_ because it is
// declared after it. Clearing the pointer first keeps the field from calling a destroyed object.
SearchBar::~SearchBar() { field_->setDelegate(nullptr); }

const std::string& SearchBar::text() const { return field_->text(); }
void SearchBar::setText(std::string t) { field_->setText(std::move(t)); }
void SearchBar::setPlaceholder(std::string p) { field_->setPlaceholder(std::move(p)); }
void SearchBar::setSearchIcon(ImageRef image) { icon_->setImage(std::move(image)); }

// The inner field, not the bar, holds first responder status, so the request is passed on and the
// field's answer returned.
bool SearchBar::resignFirstResponder() { return field_->resignFirstResponder(); }

void SearchBar::layoutSubviews()
{
    View::layoutSubviews();
    Rect b = bounds();
    // At most 36 points high: in a bar 56 high, the field has 10 points above and below; a lower
    // bar gives it its full height.
    double h = std::min(36.0, b.height());
    field_->setFrame(searchBarStyle == SearchBarStyle::Minimal ? Rect{b.x() + 8, b.midY() - h / 2, b.width() - 16, h}
                                                               : Rect{b.x() + 8, b.midY() - h / 2, b.width() - 16, h});
}

}  // namespace ui
