#include "app/screens/taxi/TaxiCaptions.h"

#include <algorithm>

namespace taxilook {

namespace {

ui::AttributedString Scaled(const ui::AttributedString& text, double k)
{
    ui::AttributedString out(text.string());
    for (const ui::AttributedString::Run& r : text.runs()) {
        ui::TextAttributes a = r.attributes;
        if (a.font)
            a.font = a.font->withSize(a.font->size * k);
        out.addAttributes(r.start, r.length, a);
    }
    return out;
}

// The size the caption would shrink to alone in its label's frame.
double OwnSize(const Caption& c, const ui::Font& full)
{
    ui::Label probe(c.label->bounds());
    probe.setNumberOfLines(c.label->numberOfLines());
    probe.setLineBreakMode(c.label->lineBreakMode());
    probe.setAdjustsFontSizeToFitWidth(true);
    probe.setFont(full);
    probe.setAttributedText(c.text);
    return probe.effectiveFontSize();
}

}  // namespace

void ShowAtOneSize(const std::vector<Caption>& captions, const ui::Font& full)
{
    double size = full.size;
    for (const Caption& c : captions)
        size = std::min(size, OwnSize(c, full));
    // The label's own font is the drawn size, so that it shrinks no further and what is
    // still too long at the least size is cut.
    const ui::Font font = full.withSize(size);
    for (const Caption& c : captions) {
        ui::AttributedString shown = size < full.size ? Scaled(c.text, size / full.size) : c.text;
        if (c.label->font() != font)
            c.label->setFont(font);
        if (c.label->attributedText() != shown)
            c.label->setAttributedText(std::move(shown));
    }
}

}  // namespace taxilook
