#pragma once
// Labels: plain or attributed text, one line or many, wrapping, truncation and
// shrinking to fit the bounds. The text is centred vertically in the bounds.

#include "platform/ui/Text.h"
#include "platform/ui/View.h"

namespace ui {

// The least font size (points) a label shrinks its text to: about 11 pixels in an
// 800x600 window. Text that does not fit at it is cut with an ellipsis instead (wrapped
// text keeps the lines its height holds); a font set smaller than it is not shrunk.
inline constexpr double kMinimumReadableFontSize = 8;
// Nor does shrinking go below this many pixels, in a window of fewer pixels a point.
inline constexpr double kMinimumReadablePixels = 8;

// The least size (points) text shrinks to in a window of so many pixels a point: the
// larger of kMinimumReadableFontSize and kMinimumReadablePixels.
double LeastReadableFontSize(double scale);
// The same in the window the view stands in (kMinimumReadableFontSize out of one).
double LeastReadableFontSize(const View& view);

class Label : public View {
public:
    Label();
    explicit Label(Rect frame);
    const char* className() const override { return "Label"; }

    const std::string& text() const { return text_; }
    void setText(std::string text);
    // Setting attributed text replaces the plain text (and the reverse).
    const std::optional<AttributedString>& attributedText() const { return attributed_; }
    void setAttributedText(std::optional<AttributedString> text);
    const Font& font() const { return font_; }
    void setFont(Font f);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    int numberOfLines() const { return lines_; }  // 0: as many as needed
    void setNumberOfLines(int n);
    LineBreakMode lineBreakMode() const { return breakMode_; }
    void setLineBreakMode(LineBreakMode m);
    bool adjustsFontSizeToFitWidth() const { return adjusts_; }
    void setAdjustsFontSizeToFitWidth(bool a);
    double minimumScaleFactor() const { return minScale_; }
    void setMinimumScaleFactor(double s);
    double preferredMaxLayoutWidth() const { return preferredMaxWidth_; }
    void setPreferredMaxLayoutWidth(double w);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e);

    // The font size drawn now: smaller than font().size when shrinking to fit is on and
    // the text does not fit the bounds at full size: on one line its width, wrapped
    // (numberOfLines 0 or more than 1) the lines it needs within that count and the
    // height. Never below minimumScaleFactor of the size nor LeastReadableFontSize:
    // text that does not fit there is drawn cut with an ellipsis (wrapped text on as many
    // lines as the height holds, at least one).
    double effectiveFontSize() const;
    AttributedString displayedText() const;
    // Whether the displayed text, at the size it is drawn, fits the bounds: on one line
    // its width, wrapped the lines it needs within the label's count and the height.
    bool textFitsBounds() const;
    // Where the displayed text is drawn, in bounds coordinates: the box of its glyphs'
    // pixels, as draw() lays them out.
    Rect drawnTextRect() const;
    // The lines the displayed text is drawn on, as they read (LaidOutLines).
    std::vector<std::string> drawnLines() const;

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void draw(Canvas& canvas, const Rect& rect) override;
    bool drawsContent() const override { return true; }

private:
    friend double FittingSize(const Label& label, const AttributedString& text, const Font& full, double least);
    void changed();
    // effectiveFontSize() with shrinking going no lower than least.
    double effectiveFontSize(double least) const;
    // Whether the text, its fonts scaled to size, fits the bounds with the label's lines.
    bool fitsAtSize(const AttributedString& text, double size) const;
    // The text, font, line count and break mode draw() uses.
    struct Drawn {
        AttributedString text;
        Font font;
        int lines;
        LineBreakMode mode;
    };
    Drawn drawn() const;
    std::string text_;
    std::optional<AttributedString> attributed_;
    Font font_ = Font::system(17);
    Color textColor_ = Color::label();
    TextAlignment alignment_ = TextAlignment::Natural;
    int lines_ = 1;
    LineBreakMode breakMode_ = LineBreakMode::TruncateTail;
    bool adjusts_ = false;
    double minScale_ = 0;
    double preferredMaxWidth_ = 0;
    bool enabled_ = true;
    double measuredWidth_ = -1;
};

}  // namespace ui
