/*
 * Lays out and draws a piece of text in a box, either at its full font size or, when shrinking is
 * on, at the largest size that fits down to a floor. The setters store a property and ask for a
 * redraw, going through changed() where the natural size may differ too. drawn() settles the text,
 * font, line count and break mode in one place; draw(), drawnTextRect() and drawnLines() use its
 * answer, so what they report matches what is painted. Its decisions rest on effectiveFontSize()
 * and fitsAtSize(), while the layout sizes are measured at the full font.
 */
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/TextInternal.h"
#include "platform/ui/Window.h"

namespace ui {

Label::Label() { setUserInteractionEnabled(false); }
Label::Label(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

// For changes that can alter the measured size; setters that only affect painting call
// setNeedsDisplay() alone, which spares a layout pass.
void Label::changed()
{
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void Label::setText(std::string t)
{
    // Equal text is still a change when attributed text is set, because its styling has to be
    // dropped.
    if (t == text_ && !attributed_)
        return;
    text_ = std::move(t);
    attributed_.reset();
    changed();
}

void Label::setAttributedText(std::optional<AttributedString> t)
{
    // Passing nullopt also empties the plain text; an earlier setText() value does not come back.
    // text_ mirrors the attributed string so that the emptiness checks work for both kinds.
    attributed_ = std::move(t);
    text_ = attributed_ ? attributed_->string() : std::string();
    changed();
}

void Label::setFont(Font f)
{
    font_ = std::move(f);
    changed();
}
void Label::setTextColor(Color c)
{
    textColor_ = c;
    setNeedsDisplay();
}
void Label::setTextAlignment(TextAlignment a)
{
    alignment_ = a;
    setNeedsDisplay();
}
// The same value again changes nothing: a layout pass may set it without asking for another.
void Label::setNumberOfLines(int n)
{
    if (std::max(0, n) == lines_)
        return;
    lines_ = std::max(0, n);
    changed();
}
void Label::setLineBreakMode(LineBreakMode m)
{
    if (m == breakMode_)
        return;
    breakMode_ = m;
    changed();
}
void Label::setAdjustsFontSizeToFitWidth(bool a)
{
    // No new intrinsic size is needed: that is measured at the full font whether or not shrinking
    // is on.
    adjusts_ = a;
    setNeedsDisplay();
}
void Label::setMinimumScaleFactor(double s)
{
    minScale_ = std::clamp(s, 0.0, 1.0);
    setNeedsDisplay();
}
void Label::setPreferredMaxLayoutWidth(double w)
{
    preferredMaxWidth_ = w;
    changed();
}
void Label::setEnabled(bool e)
{
    enabled_ = e;
    setNeedsDisplay();
}

AttributedString Label::displayedText() const { return attributed_ ? *attributed_ : AttributedString(text_); }

bool Label::fitsAtSize(const AttributedString& text, double size) const
{
    // The font size must be above zero here; the callers in this file return early otherwise. Text
    // is passed unscaled, since its runs are scaled by k in this method.
    const double k = size / font_.size;
    const AttributedString t = k < 1 ? ScaledRuns(text, k) : text;
    const Font f = font_.withSize(size);
    const Rect b = bounds();
    if (lines_ == 1)
        return MeasureText(t, f, 0, 1, LineBreakMode::Clip).width <= b.width() + 0.01;
    // Wrapped: every line the text needs at this width must fit the label's line count
    // and its height.
    const LineBreakMode wrap =
        breakMode_ == LineBreakMode::CharWrap ? LineBreakMode::CharWrap : LineBreakMode::WordWrap;
    // A limit of 0 lines gives the full height. If a two-line label holds text needing three, the
    // full height exceeds the two-line height and the size is refused, even when the bounds are
    // tall enough. The 0.01 absorbs rounding.
    const double all = MeasureText(t, f, b.width(), 0, wrap).height;
    if (lines_ > 1 && all > MeasureText(t, f, b.width(), lines_, wrap).height + 0.01)
        return false;
    return all <= b.height() + 0.01;
}

double LeastReadableFontSize(double scale)
{
    // At 0.5 pixels a point, 8 pixels need 16 points; at 2 pixels a point the 8-point minimum is
    // the larger.
    return scale > 0 ? std::max(kMinimumReadableFontSize, kMinimumReadablePixels / scale) : kMinimumReadableFontSize;
}

double LeastReadableFontSize(const View& view)
{
    const Window* w = view.window();
    return w ? LeastReadableFontSize(w->scale()) : kMinimumReadableFontSize;
}

double Label::effectiveFontSize() const { return effectiveFontSize(LeastReadableFontSize(*this)); }

double Label::effectiveFontSize(double least) const
{
    if (!adjusts_ || text_.empty() || font_.size <= 0)
        return font_.size;
    if (bounds().width() <= 0 || (lines_ != 1 && bounds().height() <= 0))
        return font_.size;
    AttributedString t = displayedText();
    // A 17-point font with scale factor 0.5 and least 8 stops at 8.5; with factor 0 it stops at 8.
    // The outer min keeps a 6-point font at 6 instead of raising it.
    const double floorSize = std::min(font_.size, std::max(least, font_.size * minScale_));
    return LargestFittingSize(font_.size, floorSize, [&](double size) { return fitsAtSize(t, size); });
}

bool Label::textFitsBounds() const
{
    if (text_.empty())
        return true;
    const double size = effectiveFontSize();
    if (size <= 0 || bounds().width() <= 0)
        return false;
    return fitsAtSize(displayedText(), size);
}

Rect Label::drawnTextRect() const
{
    const Rect b = bounds();
    if (text_.empty() || font_.size <= 0)
        return {b.midX(), b.midY(), 0, 0};
    const Drawn d = drawn();
    const TextAlignment a = alignment_ == TextAlignment::Natural ? TextAlignment::Left : alignment_;
    return TextInkRect(d.text, d.font, b, a, d.lines, d.mode);
}

std::vector<std::string> Label::drawnLines() const
{
    if (text_.empty() || font_.size <= 0 || bounds().width() <= 0)
        return {};
    const Drawn d = drawn();
    return LaidOutLines(d.text, d.font, bounds().width(), d.lines, d.mode);
}

Label::Drawn Label::drawn() const
{
    // A single line has nowhere to wrap to, so word wrapping becomes tail truncation.
    Drawn d{displayedText(), font_, lines_,
            lines_ == 1 && breakMode_ == LineBreakMode::WordWrap ? LineBreakMode::TruncateTail : breakMode_};
    if (!adjusts_ || text_.empty() || font_.size <= 0)
        return d;
    const double size = effectiveFontSize();
    if (size < font_.size) {
        d.text = ScaledRuns(d.text, size / font_.size);
        d.font = font_.withSize(size);
    }
    const Rect b = bounds();
    // The original text is passed, not d.text: fitsAtSize() scales the runs itself, and scaled
    // ones would shrink twice.
    if (b.width() <= 0 || (lines_ != 1 && b.height() <= 0) || fitsAtSize(displayedText(), size))
        return d;
    // Too long even at the least size: cut with an ellipsis, wrapped text on the lines its
    // height holds.
    if (d.mode != LineBreakMode::TruncateHead && d.mode != LineBreakMode::TruncateMiddle)
        d.mode = LineBreakMode::TruncateTail;
    if (lines_ != 1) {
        const LineBreakMode wrap =
            breakMode_ == LineBreakMode::CharWrap ? LineBreakMode::CharWrap : LineBreakMode::WordWrap;
        const double all = MeasureText(d.text, d.font, b.width(), 0, wrap).height;
        int held = 1;
        for (int k = 2; lines_ == 0 || k <= lines_; ++k) {
            const double h = MeasureText(d.text, d.font, b.width(), k, wrap).height;
            if (h > b.height() + 0.01)
                break;
            held = k;
            if (h >= all - 0.01)
                break;
        }
        d.lines = held;
    }
    return d;
}

Size Label::intrinsicContentSize() const
{
    if (text_.empty())
        return {0, 0};
    AttributedString t = displayedText();
    double width = 0;
    // Only wrapped text needs a width; the preferred one wins over the current bounds. Rounding up
    // below keeps the last fraction of a point from being cut off.
    if (lines_ != 1)
        width = preferredMaxWidth_ > 0 ? preferredMaxWidth_ : bounds().width();
    Size s = MeasureText(t, font_, width, lines_, lines_ == 1 ? LineBreakMode::Clip : breakMode_);
    return {std::ceil(s.width), std::ceil(s.height)};
}

Size Label::sizeThatFits(Size size) const
{
    if (text_.empty())
        return {0, 0};
    double width = lines_ == 1 ? 0 : size.width;
    return MeasureText(displayedText(), font_, width, lines_, lines_ == 1 ? LineBreakMode::Clip : breakMode_);
}

void Label::layoutSubviews()
{
    View::layoutSubviews();
    // Wrapped text: the height depends on the width the layout gave us.
    if (lines_ != 1 && preferredMaxWidth_ <= 0 && bounds().width() != measuredWidth_) {
        // Remembering the width means the size is invalidated once per new width; without it every
        // layout pass would ask for another. The initial -1 makes the first pass count as a
        // change.
        measuredWidth_ = bounds().width();
        invalidateIntrinsicContentSize();
    }
}

void Label::draw(Canvas& canvas, const Rect&)
{
    if (text_.empty())
        return;
    const Drawn d = drawn();
    // A disabled label keeps its colour at half the alpha.
    Color c = enabled_ ? textColor_ : textColor_.withAlpha(textColor_.a * 0.5);
    TextAlignment a = alignment_ == TextAlignment::Natural ? TextAlignment::Left : alignment_;
    canvas.drawText(d.text, d.font, c, bounds(), a, d.lines, d.mode, true);
}

}  // namespace ui
