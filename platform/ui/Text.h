#pragma once
// Fonts and attributed text. Fonts are asked for by the names the screens use
// ("Montserrat-Bold", "MullerBold", the system font); Font.cpp maps them to installed
// families (table in docs/ui-kit.md).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

enum class FontWeight { Regular, Medium, Semibold, Bold, Heavy };

struct Font {
    std::string name;  // empty: the system font
    double size = 17;
    FontWeight weight = FontWeight::Regular;  // used by the system font only
    bool italic = false;

    static Font named(const std::string& name, double size) { return Font{name, size}; }
    static Font system(double size, FontWeight weight = FontWeight::Regular) { return Font{"", size, weight}; }
    static Font boldSystem(double size) { return Font{"", size, FontWeight::Bold}; }
    Font withSize(double s) const { Font f = *this; f.size = s; return f; }
    bool operator==(const Font&) const = default;
    // Line height of the font in points (ascent + descent).
    double lineHeight() const;
};

// Registers the app's font files (every .ttf/.otf in the folder) with the text engine.
// Safe to call more than once; returns false when the folder holds no font.
bool RegisterFontDirectory(const std::string& directory);
// Registers the fonts the set-up script installed (.deps/fonts beside the sources, or
// $RPCLIENT_FONT_DIR). Called by the kit before the first text is measured.
void RegisterDefaultFonts();
// The face the text engine draws a font with: its family, weight (100 to 1000), slant and
// file (empty when the engine gives none).
struct LoadedFontFace {
    std::string family;
    int weight = 0;
    bool italic = false;
    std::string file;
    bool colour = false;  // its glyphs are colour pictures (an emoji font)
};
LoadedFontFace LoadedFace(const Font& font);
// The face an emoji in any label is drawn with: the colour emoji font the set-up script
// installs, found through the font configuration (another face when it is missing).
LoadedFontFace EmojiFace();

enum class TextAlignment { Natural, Left, Center, Right, Justified };
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };
enum class UnderlineStyle { None, Single, Thick, Double };

struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::Natural;
    double lineSpacing = 0;         // extra points between lines
    double lineHeightMultiple = 0;  // 0: natural
    double minimumLineHeight = 0;
    double maximumLineHeight = 0;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
    bool operator==(const ParagraphStyle&) const = default;
};

struct TextAttributes {
    TextAttributes() = default;
    TextAttributes(Font f, Color c) : font(std::move(f)), foregroundColor(c) {}
    std::optional<Font> font;
    std::optional<Color> foregroundColor;
    std::optional<Color> backgroundColor;
    UnderlineStyle underline = UnderlineStyle::None;
    UnderlineStyle strikethrough = UnderlineStyle::None;
    std::optional<Color> underlineColor;
    std::optional<Color> strikethroughColor;
    double kern = 0;
    std::optional<ParagraphStyle> paragraph;
    bool operator==(const TextAttributes&) const = default;
};

// UTF-8 text with attribute runs over byte ranges. Runs added later win where they
// overlap; text outside every run uses the drawing view's defaults.
class AttributedString {
public:
    struct Run {
        size_t start = 0, length = 0;  // bytes
        TextAttributes attributes;
        bool operator==(const Run&) const = default;
    };

    AttributedString() = default;
    explicit AttributedString(std::string text, TextAttributes attrs = {});
    void append(const std::string& text, const TextAttributes& attrs);
    void append(const AttributedString& other);
    void addAttributes(size_t start, size_t length, const TextAttributes& attrs);

    const std::string& string() const { return text_; }
    const std::vector<Run>& runs() const { return runs_; }
    size_t length() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    bool operator==(const AttributedString&) const = default;
    // Attributes in force at a byte (later runs override fields set by earlier ones).
    TextAttributes attributesAt(size_t byte) const;

private:
    std::string text_;
    std::vector<Run> runs_;
};

// Measuring text the way labels draw it. width <= 0 means unbounded; maxLines 0 means
// any number of lines.
Size MeasureText(const AttributedString& text, const Font& defaultFont, double width, int maxLines,
                 LineBreakMode mode = LineBreakMode::WordWrap);

// Where text drawn into the rectangle as labels draw it (centred vertically, aligned across)
// puts its ink: the box of the glyphs' pixels, in the rectangle's coordinates.
Rect TextInkRect(const AttributedString& text, const Font& defaultFont, Rect rect, TextAlignment alignment,
                 int maxLines, LineBreakMode mode);

// The lines text drawn into the rectangle as labels draw it is laid out on, as they read:
// each line's characters (a space the line ends at is kept), a hyphen where the text
// engine adds one at a break, an ellipsis where it cuts.
std::vector<std::string> LaidOutLines(const AttributedString& text, const Font& defaultFont, double width,
                                      int maxLines, LineBreakMode mode);

// Whether the text wrapped at words to the width (as labels wrap it, no line limit) puts a
// line break inside a word: a word longer than the line, which the text engine then breaks
// between two of its characters.
bool BreaksInsideAWord(const AttributedString& text, const Font& defaultFont, double width);

// Whether two UTF-8 texts are canonically equivalent ("é" precomposed or as "e" and its
// accent), as the platform compares strings. Texts that are not UTF-8 compare byte by byte.
bool CanonicallyEqual(std::string_view a, std::string_view b);

// The text in upper case, every script's letters (the platform's uppercased()); bytes
// that are not UTF-8 become replacement marks.
std::string Uppercased(std::string_view text);
// The same for lower case.
std::string Lowercased(std::string_view text);

}  // namespace ui
