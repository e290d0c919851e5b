#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Canvas.h"

namespace ui {

Label::Label() { setUserInteractionEnabled(false); }
Label::Label(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

void Label::changed()
{
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void Label::setText(std::string t)
{
    if (t == text_ && !attributed_)
        return;
    text_ = std::move(t);
    attributed_.reset();
    changed();
}

void Label::setAttributedText(std::optional<AttributedString> t)
{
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
void Label::setNumberOfLines(int n)
{
    lines_ = std::max(0, n);
    changed();
}
void Label::setLineBreakMode(LineBreakMode m)
{
    breakMode_ = m;
    changed();
}
void Label::setAdjustsFontSizeToFitWidth(bool a)
{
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

double Label::effectiveFontSize() const
{
    if (!adjusts_ || text_.empty())
        return font_.size;
    double width = bounds().width();
    if (width <= 0)
        return font_.size;
    AttributedString t = displayedText();
    double minScale = minScale_ > 0 ? minScale_ : 0.1;
    // Largest size (in 0.5-point steps) whose single line fits the width.
    double size = font_.size;
    double floorSize = std::max(1.0, font_.size * minScale);
    while (size > floorSize) {
        Size s = MeasureText(t, font_.withSize(size), 0, 1, LineBreakMode::Clip);
        double scale = size / font_.size;
        // Attributed runs keep their own fonts; scale the measure for them too.
        (void)scale;
        if (s.width <= width + 0.01)
            break;
        size = std::max(floorSize, size - 0.5);
    }
    return size;
}

Size Label::intrinsicContentSize() const
{
    if (text_.empty())
        return {0, 0};
    AttributedString t = displayedText();
    double width = 0;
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
        measuredWidth_ = bounds().width();
        invalidateIntrinsicContentSize();
    }
}

void Label::draw(Canvas& canvas, const Rect&)
{
    if (text_.empty())
        return;
    AttributedString t = displayedText();
    Font f = font_;
    if (adjusts_) {
        double size = effectiveFontSize();
        if (size < font_.size) {
            double k = size / font_.size;
            f = font_.withSize(size);
            // Shrink fonts of attributed runs by the same factor.
            AttributedString scaled(t.string());
            for (auto& r : t.runs()) {
                TextAttributes a = r.attributes;
                if (a.font)
                    a.font = a.font->withSize(a.font->size * k);
                scaled.addAttributes(r.start, r.length, a);
            }
            t = scaled;
        }
    }
    Color c = enabled_ ? textColor_ : textColor_.withAlpha(textColor_.a * 0.5);
    TextAlignment a = alignment_ == TextAlignment::Natural ? TextAlignment::Left : alignment_;
    canvas.drawText(t, f, c, bounds(), a, lines_, lines_ == 1 && breakMode_ == LineBreakMode::WordWrap ? LineBreakMode::TruncateTail : breakMode_, true);
}

}  // namespace ui
