/*
 * Finds the font size at which text fits its label or button, then writes font and text back to
 * the views. The FittingSize pair measures on a throwaway label, while ShowBetweenWords and
 * ShowTitlesAtOneSize hand a yes-or-no test of a size to LargestFittingSize. The group functions
 * settle one size for the whole group before they change a view. All of them read bounds, so
 * frames must be set first.
 */
#include "platform/ui/OneSize.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/TextInternal.h"

namespace ui {

double FittingSize(const Label& label, const AttributedString& text, const Font& full)
{
    // The probe stands in no window: the least size is the label's window's.
    return FittingSize(label, text, full, LeastReadableFontSize(label));
}

double FittingSize(const Label& label, const AttributedString& text, const Font& full, double least)
{
    // The probe takes over the frame, line count and break mode, so the real label is measured
    // without being changed.
    Label probe(label.bounds());
    probe.setNumberOfLines(label.numberOfLines());
    probe.setLineBreakMode(label.lineBreakMode());
    probe.setAdjustsFontSizeToFitWidth(true);
    probe.setFont(full);
    probe.setAttributedText(text);
    return probe.effectiveFontSize(least);
}

void ShowBetweenWords(Label& label, const AttributedString& text, const Font& full)
{
    const Rect b = label.bounds();
    // Run fonts shrink by the same ratio as the base font: size 15 of a full 20 scales every run
    // by 0.75. At full size the text is used as it is.
    auto scaled = [&](double size) { return size < full.size ? ScaledRuns(text, size / full.size) : text; };
    auto fits = [&](double size) {
        const AttributedString t = scaled(size);
        const Font f = full.withSize(size);
        // The 0.01 of slack keeps a rounding error from rejecting text that exactly fills the
        // height.
        return MeasureText(t, f, b.width(), 0, LineBreakMode::WordWrap).height <= b.height() + 0.01 &&
               !BreaksInsideAWord(t, f, b.width());
    };
    // Capped at full, so a full size already under the readable minimum is not raised: full 9 with
    // a minimum of 11 gives 9.
    const double least = std::min(full.size, LeastReadableFontSize(label));
    // A frame with no area has nothing to fit, so the text keeps its full size and the cutting
    // below is skipped too.
    const double size = b.width() > 0 && b.height() > 0 ? LargestFittingSize(full.size, least, fits) : full.size;
    const Font font = full.withSize(size);
    const AttributedString shown = scaled(size);
    int lines = 0;
    LineBreakMode mode = LineBreakMode::WordWrap;
    if (b.width() > 0 && b.height() > 0 && !fits(size)) {
        // Cut: the lines the height holds, and no more than up to the line a word too long
        // for any line starts on.
        mode = LineBreakMode::TruncateTail;
        const std::vector<std::string> all = LaidOutLines(shown, font, b.width(), 0, LineBreakMode::WordWrap);
        lines = 1;
        while (lines < static_cast<int>(all.size()) &&
               MeasureText(shown, font, b.width(), lines + 1, LineBreakMode::WordWrap).height <= b.height() + 0.01)
            ++lines;
        for (int k = 1; k < lines; ++k) {
            std::string joined;
            for (int j = 0; j <= k; ++j)
                joined += all[j];
            if (BreaksInsideAWord(AttributedString(joined), font, b.width())) {
                lines = k;
                break;
            }
        }
    }
    // The size is already settled here, so the label must not shrink the text a second time.
    label.setAdjustsFontSizeToFitWidth(false);
    if (label.font() != font)
        label.setFont(font);
    if (label.attributedText() != shown)
        label.setAttributedText(shown);
    label.setNumberOfLines(lines);
    label.setLineBreakMode(mode);
}

void ShowAtOneSize(const std::vector<OneSizeText>& texts, const Font& full)
{
    double size = full.size;
    // The neediest label decides: fitting sizes of 17, 14 and 16 give 14 for all.
    for (const OneSizeText& t : texts)
        size = std::min(size, FittingSize(*t.label, t.text, full));
    // The label's own font is the drawn size, so that it shrinks no further and what is
    // still too long at the least size is cut.
    const Font font = full.withSize(size);
    for (const OneSizeText& t : texts) {
        // Scales from the full-size text passed in, not from what the label shows, so repeated
        // calls do not shrink it twice.
        AttributedString shown = size < full.size ? ScaledRuns(t.text, size / full.size) : t.text;
        if (t.label->font() != font)
            t.label->setFont(font);
        if (t.label->attributedText() != shown)
            t.label->setAttributedText(std::move(shown));
    }
}

void ShowAtOneSize(const std::vector<Label*>& labels, double full)
{
    double size = full;
    // Measured from the full size, not the label's present one, so labels shrunk by an earlier
    // call can grow back.
    for (Label* l : labels)
        size = std::min(size, FittingSize(*l, AttributedString(l->text()), l->font().withSize(full)));
    for (Label* l : labels)
        if (l->font().size != size)
            l->setFont(l->font().withSize(size));
}

void ShowTitlesAtOneSize(const std::vector<Button*>& buttons, double full)
{
    // A title label is as wide as its text rounded up to whole points.
    auto fits = [&](double size) {
        // One title that is too wide fails the size for the group. With 80.5 of room, a title 80.2
        // wide fails, because its label would take 81.
        for (Button* b : buttons) {
            const EdgeInsets in = b->contentEdgeInsets();
            const double room = b->bounds().width() - in.left - in.right;
            const AttributedString title(b->titleLabel().text());
            if (std::ceil(MeasureText(title, b->titleLabel().font().withSize(size), 0, 1).width) > room)
                return false;
        }
        return true;
    };
    // The first button stands for the group here; an empty group has no front() to ask and takes
    // the constant.
    const double least = buttons.empty() ? kMinimumReadableFontSize : LeastReadableFontSize(*buttons.front());
    const double size = LargestFittingSize(full, std::min(full, least), fits);
    for (Button* b : buttons) {
        if (b->titleLabel().font().size != size)
            b->titleLabel().setFont(b->titleLabel().font().withSize(size));
        b->setNeedsLayout();
    }
}

}  // namespace ui
