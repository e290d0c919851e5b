// Fonts (name mapping and registration with fontconfig) and text layout with Pango.

#include "platform/ui/Text.h"

#include <cstring>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/ui/TextInternal.h"
#include "src/core/DebugLog.h"

namespace ui {

// ---- fonts ----

namespace {

// One row of the exact-name table that mapFont searches after the "Montserrat-" names. The family
// pointer is handed straight to the caller, so rows must hold string literals, which live as long
// as the program.
struct FontMapping {
    const char* name;  // as the screens ask for it
    const char* family;
    PangoWeight weight;
    // Slant that the name itself implies. It is combined by "or" with the italic flag of the font
    // asked for, so false here still lets a caller ask for the slanted face.
    bool italic;
};

// Montserrat's styles as the screens name them: "Montserrat-<Weight>", with "Italic" after
// the weight for the slanted faces ("Montserrat-ExtraLightItalic"; regular: "Montserrat-Italic").
// Thin and ExtraLight files carry the same weight (250) for the font matcher: they are
// told apart by the family each also names.
struct MontserratWeight {
    // What is left of the name once "Montserrat-" and a closing "Italic" are taken off; the whole
    // remainder must match, case included.
    const char* style;
    const char* family;
    PangoWeight weight;
};
// The empty style is there for "Montserrat-Italic", which has nothing left after both ends are
// cut. mapFont accepts that row only for slanted names, so a bare "Montserrat-" does not match it.
const MontserratWeight kMontserratWeights[] = {
    {"Thin", "Montserrat Thin", PANGO_WEIGHT_THIN},
    {"ExtraLight", "Montserrat ExtraLight", PANGO_WEIGHT_ULTRALIGHT},
    {"Light", "Montserrat", PANGO_WEIGHT_LIGHT},
    {"Regular", "Montserrat", PANGO_WEIGHT_NORMAL},
    {"", "Montserrat", PANGO_WEIGHT_NORMAL},
    {"Medium", "Montserrat", PANGO_WEIGHT_MEDIUM},
    {"SemiBold", "Montserrat", PANGO_WEIGHT_SEMIBOLD},
    {"Bold", "Montserrat", PANGO_WEIGHT_BOLD},
    {"ExtraBold", "Montserrat", PANGO_WEIGHT_ULTRABOLD},
    {"Black", "Montserrat", PANGO_WEIGHT_HEAVY},
};

// Other names the app uses and the installed families they map to (see docs/ui-kit.md).
const FontMapping kFontTable[] = {
    // Muller is a geometric sans like Montserrat; its files are not free.
    {"MullerRegular", "Montserrat", PANGO_WEIGHT_NORMAL, false},
    {"Muller Regular", "Montserrat", PANGO_WEIGHT_NORMAL, false},
    {"Muller", "Montserrat", PANGO_WEIGHT_NORMAL, false},
    {"MullerMedium", "Montserrat", PANGO_WEIGHT_MEDIUM, false},
    {"MullerBold", "Montserrat", PANGO_WEIGHT_BOLD, false},
    {"Muller Bold", "Montserrat", PANGO_WEIGHT_BOLD, false},
    {"MullerExtraBold", "Montserrat", PANGO_WEIGHT_ULTRABOLD, false},
    {"Helvetica", "DejaVu Sans", PANGO_WEIGHT_NORMAL, false},
    {"Helvetica-Bold", "DejaVu Sans", PANGO_WEIGHT_BOLD, false},
};

// The platform's system font maps to DejaVu Sans, present on every Debian system.
const char* kSystemFamily = "DejaVu Sans";

// Emoji fall back to the colour font scripts/setup.sh installs (fonts-noto-color-emoji).
// Pango asks for the language "und-zsye" on an emoji's run, and fontconfig ranks colour
// fonts first there; this rule names which colour font, so that other emoji fonts a
// machine has (or its own rules) do not decide how an emoji looks.
const char* kEmojiFamily = "Noto Color Emoji";
// The XML declaration has to be the very first bytes of the document, so the text starts right
// after the opening parenthesis, without a line break. The family is spelled out here as well as
// in kEmojiFamily, which only serves the check in UseEmojiFont: change both together. Strong
// binding with prepend_first puts this family ahead of whatever the pattern already asked for.
const char* kEmojiRule = R"(<?xml version="1.0"?>
<fontconfig>
  <match target="pattern">
    <test name="lang"><string>und-zsye</string></test>
    <edit name="color" mode="assign"><bool>true</bool></edit>
    <edit name="family" mode="prepend_first" binding="strong"><string>Noto Color Emoji</string></edit>
  </match>
</fontconfig>
)";

// Guards the one registration of fonts in the process; RegisterDefaultFonts can therefore be
// called from every entry point at the cost of a flag test.
std::once_flag gFontsOnce;
bool gFontsRegistered = false;

// Weight for fonts asked for without a name. A named font takes its weight from its name instead,
// and this value is overwritten.
PangoWeight systemWeight(FontWeight w)
{
    switch (w) {
    case FontWeight::Regular:
        return PANGO_WEIGHT_NORMAL;
    case FontWeight::Medium:
        return PANGO_WEIGHT_MEDIUM;
    case FontWeight::Semibold:
        return PANGO_WEIGHT_SEMIBOLD;
    case FontWeight::Bold:
        return PANGO_WEIGHT_BOLD;
    case FontWeight::Heavy:
        return PANGO_WEIGHT_HEAVY;
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return PANGO_WEIGHT_NORMAL;
}

// Turns a font request into what Pango needs, trying in order: no name (system family with the
// requested weight), a Montserrat style, the exact-name table, then a guess from the name. The
// three outputs are filled with the system font first, so each path only overwrites what it knows.
// The family returned is a static string and must not be freed.
void mapFont(const Font& f, const char** family, PangoWeight* weight, bool* italic)
{
    *family = kSystemFamily;
    *weight = systemWeight(f.weight);
    *italic = f.italic;
    if (f.name.empty())
        return;
    static const std::string kMontserrat = "Montserrat-";
    // rfind limited to position 0 is a prefix test: it looks nowhere else in the name.
    if (f.name.rfind(kMontserrat, 0) == 0) {
        std::string style = f.name.substr(kMontserrat.size());
        // "Montserrat-ExtraLightItalic" gives the style "ExtraLightItalic", which is slanted and
        // shrinks to "ExtraLight". "Montserrat-Italic" shrinks to the empty style. The size test
        // comes first because size() - 6 would wrap around for a shorter style such as "Bold".
        const bool slanted = style.size() >= 6 && style.compare(style.size() - 6, 6, "Italic") == 0;
        if (slanted)
            style.resize(style.size() - 6);
        // A style missing from the table does not end the search: the name goes on to the exact
        // table and then to the guess below, which still picks the Montserrat family by its
        // prefix.
        for (auto& w : kMontserratWeights)
            if (style == w.style && (slanted || !style.empty())) {
                *family = w.family;
                *weight = w.weight;
                *italic = slanted || f.italic;
                return;
            }
    }
    // Names are compared whole and with case, so "muller" in lower case is not found here and
    // falls through to the guess.
    for (auto& m : kFontTable)
        if (f.name == m.name) {
            *family = m.family;
            *weight = m.weight;
            *italic = m.italic || f.italic;
            return;
        }
    // "Family-Style" names of fonts we do not know: take the family, guess the weight.
    std::string n = f.name;
    // Lower case lets "BOLD" and "Bold" count alike. Any name containing "bold" becomes plain
    // bold, semi-bold names included: "Arial-BoldMT" ends as DejaVu Sans bold, and "Foo-SemiBold"
    // gets the same weight. The weight field of the request plays no part for a named font.
    std::string lower = n;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    *weight = lower.find("bold") != std::string::npos ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL;
    if (lower.rfind("montserrat", 0) == 0)
        *family = "Montserrat";
}

}  // namespace

// Adds the fonts of a directory to this process's fontconfig configuration; nothing is installed
// on the system. False means that the path is not a directory or that fontconfig refused it, which
// RegisterDefaultFonts takes as a cue to try its next candidate.
bool RegisterFontDirectory(const std::string& directory)
{
    // The overload with an error code reports an unreadable or missing path as false, where the
    // other one would throw.
    std::error_code ec;
    if (!std::filesystem::is_directory(directory, ec))
        return false;
    FcConfig* config = FcConfigGetCurrent();
    if (!FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(directory.c_str())))
        return false;
    // Tell Pango's font map that the set changed.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    // Pango caches the font sets it has looked up, so without this call text could go on using
    // matches made before the directory was added. The check is needed because the default map is
    // a fontconfig one only where Pango's cairo backend uses fontconfig.
    if (PANGO_IS_FC_FONT_MAP(map))
        pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
    return true;
}

namespace {

// The emoji rule added to the font configuration, and the emoji font looked for there: an
// error line when it is missing (emoji then draw as boxes).
void UseEmojiFont()
{
    FcConfig* config = FcConfigGetCurrent();
    // A refused rule is logged and the rest goes on: the emoji font may still be found, only its
    // priority over other emoji fonts is then left to the system's configuration.
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kEmojiRule), FcTrue))
        DebugLog("[Error]: ui: the emoji font rule was refused\n");
    // Lists the fonts whose family is this one. A match request would not do as a check, since
    // fontconfig answers those with the closest font it has, whatever its family.
    FcPattern* asked = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, kEmojiFamily, nullptr);
    FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, FC_FILE, nullptr);
    FcFontSet* found = FcFontList(config, asked, fields);
    if (!found || found->nfont == 0)
        DebugLog("[Error]: ui: no %s font (fonts-noto-color-emoji; run scripts/setup.sh): emoji draw as boxes\n",
                 kEmojiFamily);
    // The font set, object set and pattern each belong to this function and are released
    // separately; the set may be null when the listing failed.
    if (found)
        FcFontSetDestroy(found);
    FcObjectSetDestroy(fields);
    FcPatternDestroy(asked);
    // Needed even though RegisterFontDirectory does the same, because that one gets this far only
    // when a directory was added. With no app fonts present, this is the call that makes Pango see
    // the new rule.
    PangoFontMap* map = pango_cairo_font_map_get_default();
    if (PANGO_IS_FC_FONT_MAP(map))
        pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
}

}  // namespace

// Safe to call repeatedly and from several threads: the first call does the work and others wait
// for it to end.
void RegisterDefaultFonts()
{
    // Nothing called in here may reach CreateFontDescription or SharedPangoContext. Both come back
    // to RegisterDefaultFonts, and entering the same once flag from inside its own call deadlocks.
    std::call_once(gFontsOnce, [] {
        UseEmojiFont();
        std::vector<std::string> dirs;
        if (const char* env = std::getenv("RPCLIENT_FONT_DIR"))
            dirs.push_back(env);
#ifdef GAME_SOURCE_DIR
        dirs.push_back(std::string(GAME_SOURCE_DIR) + "/.deps/fonts");
#endif
        dirs.push_back(".deps/fonts");
        // Order is priority: the environment's directory, the source tree's when it was built in,
        // then one relative to the working directory. The first that registers ends the search, so
        // the fonts of later directories are not added to it.
        for (auto& d : dirs)
            if (RegisterFontDirectory(d)) {
                gFontsRegistered = true;
                return;
            }
        DebugLog("[Error]: ui: app fonts not found (run scripts/setup.sh); using system fonts\n");
    });
}

// Builds the description used for base fonts and for the font of each run. The caller owns the
// result and frees it with pango_font_description_free.
PangoFontDescription* CreateFontDescription(const Font& font)
{
    // Here as well as in the contexts, so that the app's fonts are known however text work begins.
    RegisterDefaultFonts();
    const char* family;
    PangoWeight weight;
    bool italic;
    mapFont(font, &family, &weight, &italic);
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, family);
    pango_font_description_set_weight(d, weight);
    pango_font_description_set_style(d, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // Points of the app are device-independent pixels; Pango takes absolute units here.
    pango_font_description_set_absolute_size(d, std::max(0.5, font.size) * PANGO_SCALE);
    return d;
}

namespace {
// Makes a context with the settings that measuring and drawing share. Both contexts come from
// here, so that text measured with one takes the same room when laid out with the other.
PangoContext* NewPangoContext()
{
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* c = pango_font_map_create_context(map);
    cairo_font_options_t* opts = cairo_font_options_create();
    // With metric hinting on, advances are rounded to whole units; off, they stay proportional to
    // the font size, so text keeps its shape when scaled.
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(c, opts);
    cairo_font_options_destroy(opts);
    // Glyph positions stay fractional: rounded, they fall on whole points, not pixels, and
    // at a window scale other than 1 a word's space shrinks and grows with that rounding
    // (shrunk text reads as one word).
    pango_context_set_round_glyph_positions(c, FALSE);
    return c;
}
}  // namespace

// The context a layout gets when its caller passes none. It is made on first use and kept for the
// life of the process; callers borrow it and must not unref it.
PangoContext* SharedPangoContext()
{
    static PangoContext* ctx = [] {
        RegisterDefaultFonts();
        return NewPangoContext();
    }();
    return ctx;
}

// Reports which face the system really gives for a request, after mapping and fontconfig's
// substitution. If no font can be loaded, the face comes back with its default values.
LoadedFontFace LoadedFace(const Font& font)
{
    LoadedFontFace face;
    PangoContext* context = SharedPangoContext();
    PangoFontDescription* asked = CreateFontDescription(font);
    PangoFont* loaded = pango_font_map_load_font(pango_context_get_font_map(context), context, asked);
    pango_font_description_free(asked);
    if (!loaded)
        return face;
    // Describes the font that was loaded, not the one asked for: a missing family shows up here as
    // the name of its substitute.
    PangoFontDescription* got = pango_font_describe(loaded);
    if (const char* family = pango_font_description_get_family(got))
        face.family = family;
    face.weight = (int)pango_font_description_get_weight(got);
    face.italic = pango_font_description_get_style(got) != PANGO_STYLE_NORMAL;
    pango_font_description_free(got);
    if (PANGO_IS_FC_FONT(loaded)) {
        FcChar8* file = nullptr;
        // The string belongs to the font's pattern, so it is copied into the face before the font
        // is released below.
        if (FcPatternGetString(pango_fc_font_get_pattern(PANGO_FC_FONT(loaded)), FC_FILE, 0, &file) == FcResultMatch)
            face.file = reinterpret_cast<const char*>(file);
    }
    g_object_unref(loaded);
    return face;
}

// Goes through a real layout because the fallback to an emoji font happens while Pango splits text
// into runs; loading the system font directly would only report the system font.
LoadedFontFace EmojiFace()
{
    // The face of the run an emoji is laid out in, as any label lays it out.
    LoadedFontFace face;
    PangoLayout* layout = CreateTextLayout(AttributedString("\xF0\x9F\x94\xA5"), Font::system(17), Color::black(), 0, 1,
                                           LineBreakMode::Clip, TextAlignment::Left, 1.0);
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    if (line && line->runs) {
        // The font is borrowed from the run, which the layout owns. Everything is therefore read
        // from it before the layout is released at the end.
        PangoFont* font = static_cast<const PangoGlyphItem*>(line->runs->data)->item->analysis.font;
        PangoFontDescription* got = font ? pango_font_describe(font) : nullptr;
        if (got) {
            if (const char* family = pango_font_description_get_family(got))
                face.family = family;
            face.weight = (int)pango_font_description_get_weight(got);
            face.italic = pango_font_description_get_style(got) != PANGO_STYLE_NORMAL;
            pango_font_description_free(got);
        }
        if (font && PANGO_IS_FC_FONT(font)) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(pango_fc_font_get_pattern(PANGO_FC_FONT(font)), FC_FILE, 0, &file) == FcResultMatch)
                face.file = reinterpret_cast<const char*>(file);
        }
        face.colour = font && IsColourFont(font);
    }
    g_object_unref(layout);
    return face;
}

// False both when the font's pattern has no colour entry and when the entry says no; a font from
// another backend than fontconfig also counts as not coloured.
bool IsColourFont(PangoFont* font)
{
    if (!PANGO_IS_FC_FONT(font))
        return false;
    FcBool colour = FcFalse;
    return FcPatternGetBool(pango_fc_font_get_pattern(PANGO_FC_FONT(font)), FC_COLOR, 0, &colour) == FcResultMatch &&
           colour;
}

// A second context, separate from the shared one: state set on this one, such as a resolution or a
// matrix, does not reach layouts that measure with the other. It too is kept for the process and
// only borrowed by callers.
PangoContext* DrawingPangoContext()
{
    static PangoContext* ctx = [] {
        SharedPangoContext();  // the fonts registered first
        return NewPangoContext();
    }();
    return ctx;
}

// Ascent plus descent of the mapped font, in the same units as its size and not rounded.
// NewTextLayout divides by this to turn a wanted line height into a factor.
double Font::lineHeight() const
{
    PangoFontDescription* d = CreateFontDescription(*this);
    PangoFontMetrics* m = pango_context_get_metrics(SharedPangoContext(), d, nullptr);
    double h = (pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m)) / (double)PANGO_SCALE;
    pango_font_metrics_unref(m);
    pango_font_description_free(d);
    return h;
}

// ---- attributed strings ----

AttributedString::AttributedString(std::string text, TextAttributes attrs) : text_(std::move(text))
{
    // Empty text or all-default attributes leave the run list empty, so plain strings cost nothing
    // extra when laid out.
    if (!text_.empty() && !(attrs == TextAttributes{}))
        runs_.push_back({0, text_.size(), std::move(attrs)});
}

// The appended text gets its own run even when the attributes are defaults; an empty piece adds
// none, so no run of length zero is made here.
void AttributedString::append(const std::string& text, const TextAttributes& attrs)
{
    size_t start = text_.size();
    text_ += text;
    if (!text.empty())
        runs_.push_back({start, text.size(), attrs});
}

void AttributedString::append(const AttributedString& other)
{
    // Taken before the text grows: it is where the other string's byte 0 lands. With 5 bytes
    // already here, its run at 2 becomes a run at 7.
    size_t base = text_.size();
    text_ += other.text_;
    for (auto r : other.runs_) {
        r.start += base;
        runs_.push_back(r);
    }
}

// Puts another run on top of those already there, without splitting or removing them. Where runs
// overlap, the one added later wins, field by field. Offsets are in bytes and should fall between
// characters.
void AttributedString::addAttributes(size_t start, size_t length, const TextAttributes& attrs)
{
    if (start >= text_.size())
        return;
    // Comparing with what is left, rather than adding start and length, cannot overflow for a huge
    // length. In a 10-byte text, start 7 with length 100 becomes length 3.
    length = std::min(length, text_.size() - start);
    runs_.push_back({start, length, attrs});
}

// Merges the runs covering this byte in the order they were added. A run overrides only the fields
// it sets, so a font from one and a colour from another combine; an underline of None or a kern of
// 0 counts as not set and leaves an earlier value standing.
TextAttributes AttributedString::attributesAt(size_t byte) const
{
    TextAttributes out;
    for (auto& r : runs_) {
        // A run covers its start but not its end: start 2 with length 3 holds bytes 2, 3 and 4.
        if (byte < r.start || byte >= r.start + r.length)
            continue;
        const TextAttributes& a = r.attributes;
        if (a.font)
            out.font = a.font;
        if (a.foregroundColor)
            out.foregroundColor = a.foregroundColor;
        if (a.backgroundColor)
            out.backgroundColor = a.backgroundColor;
        if (a.underline != UnderlineStyle::None)
            out.underline = a.underline;
        if (a.strikethrough != UnderlineStyle::None)
            out.strikethrough = a.strikethrough;
        if (a.underlineColor)
            out.underlineColor = a.underlineColor;
        if (a.strikethroughColor)
            out.strikethroughColor = a.strikethroughColor;
        if (a.kern != 0)
            out.kern = a.kern;
        if (a.paragraph)
            out.paragraph = a.paragraph;
    }
    return out;
}

// ---- layout ----

namespace {

// Pango's colour channels run from 0 to 65535. Clamping comes before the cast, as a value outside
// the range would not convert properly: 1.5 gives 65535 and -0.2 gives 0.
guint16 c16(double v) { return (guint16)std::clamp(v * 65535.0, 0.0, 65535.0); }

// Sets the byte range, end excluded, and gives the attribute to the list, which frees it from then
// on. Attributes with the same start keep their order of insertion, which lets run attributes
// override defaults inserted before them.
void insertAttr(PangoAttrList* list, PangoAttribute* a, size_t start, size_t end)
{
    a->start_index = (guint)start;
    a->end_index = (guint)end;
    pango_attr_list_insert(list, a);
}

}  // namespace

namespace {

// Three bytes in UTF-8. Replacing a one-byte "\n" thus makes the text two bytes longer, which is
// why run offsets have to be mapped.
constexpr char kLineSeparator[] = "\xE2\x80\xA8";

// The text with each paragraph break ("\n", "\r\n", "\r", U+2029) made a line separator
// (U+2028), so that it is one paragraph; at[i] is where its byte i went.
std::string AsOneParagraph(const std::string& s, std::vector<size_t>& at)
{
    std::string out;
    // One entry more than there are bytes, because a run's end may be the end of the text. For
    // "a\r\nb" the table is 0, 1, 1, 4, 5: both bytes of the pair point at the one separator, and
    // the last entry is the new length.
    at.assign(s.size() + 1, 0);
    for (size_t i = 0; i < s.size(); ++i) {
        at[i] = out.size();
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            at[++i] = out.size();
            out += kLineSeparator;
        } else if (s[i] == '\n' || s[i] == '\r') {
            out += kLineSeparator;
        } else if (s.compare(i, 3, "\xE2\x80\xA9") == 0) {
            // The two separators are equally long, so the inner bytes map one to one; filling them
            // in leaves no entry at its initial 0.
            at[i + 1] = out.size() + 1;
            at[i + 2] = out.size() + 2;
            i += 2;
            out += kLineSeparator;
        } else {
            out += s[i];
        }
    }
    at[s.size()] = out.size();
    return out;
}

// Looks for the same breaks that AsOneParagraph replaces; a break added to one has to be added to
// the other, or the line limit would again apply per paragraph.
bool HoldsAParagraphBreak(const std::string& s)
{
    return s.find_first_of("\n\r") != std::string::npos || s.find("\xE2\x80\xA9") != std::string::npos;
}

// A layout of s, the text's string or one made from it; to gives where a byte of the text's
// string stands in s (its runs' ranges).
PangoLayout* NewTextLayout(const AttributedString& text, const std::string& s, const std::function<size_t(size_t)>& to,
                           const Font& defaultFont, Color defaultColor, double width, int maxLines, LineBreakMode mode,
                           TextAlignment alignment, double fontScale, PangoContext* context);

}  // namespace

// Lays the text out as it is, and again only if it takes more lines than allowed and holds
// paragraph breaks: first joined into one paragraph, then cut at the first break that fell into
// the last line. The caller owns the layout returned and releases it with g_object_unref.
PangoLayout* CreateTextLayout(const AttributedString& text, const Font& defaultFont, Color defaultColor, double width,
                              int maxLines, LineBreakMode mode, TextAlignment alignment, double fontScale,
                              PangoContext* context)
{
    auto same = [](size_t byte) { return byte; };
    // The mapping is used only while the layout is being built, so it may refer to locals of this
    // function.
    auto make = [&](const std::string& s, const std::function<size_t(size_t)>& to) {
        return NewTextLayout(text, s, to, defaultFont, defaultColor, width, maxLines, mode, alignment, fontScale,
                             context);
    };
    PangoLayout* layout = make(text.string(), same);
    // The engine limits the lines of each paragraph, not of the whole text: a text with a
    // line break in it would be drawn on more lines than asked for, its last ones over what
    // stands below. Laid out as one paragraph (its breaks line separators), the limit holds
    // for the whole text.
    if (maxLines <= 1 || width <= 0 || pango_layout_get_line_count(layout) <= maxLines ||
        !HoldsAParagraphBreak(text.string()))
        return layout;
    g_object_unref(layout);
    std::vector<size_t> at;
    const std::string joined = AsOneParagraph(text.string(), at);
    // A position past the text maps to the end of the joined string rather than outside the table.
    auto into = [&](size_t byte) { return at[std::min(byte, at.size() - 1)]; };
    layout = make(joined, into);
    // The last line takes the rest of the text, the separators in it drawn as marks: it ends
    // at the first of them with an ellipsis (the engine's own when that no longer fits).
    const PangoLayoutLine* last = pango_layout_get_line_readonly(layout, maxLines - 1);
    // Separators before the last line's start are real breaks between the lines shown; only one
    // inside the last line matters. With "a\nb\nc" and two lines, the joined text is 9 bytes, the
    // second line starts at 4, and the separator after "b" is found at 5.
    const size_t cut = last ? joined.find(kLineSeparator, static_cast<size_t>(last->start_index)) : std::string::npos;
    if (cut == std::string::npos)
        return layout;
    g_object_unref(layout);
    const std::string shown = joined.substr(0, cut) + "…";
    // Positions at or after the cut move to the end of the shortened text. In that example it is 8
    // bytes, three of them the ellipsis: a run over "c" becomes empty, and one over the whole text
    // still covers the ellipsis.
    return make(shown, [&](size_t byte) { return into(byte) >= cut ? shown.size() : into(byte); });
}

namespace {

// Builds one layout, in a needed order: text first, then the base font, then attributes from
// general to particular, and last the paragraph settings and the width with its line limit.
PangoLayout* NewTextLayout(const AttributedString& text, const std::string& s, const std::function<size_t(size_t)>& to,
                           const Font& defaultFont, Color defaultColor, double width, int maxLines, LineBreakMode mode,
                           TextAlignment alignment, double fontScale, PangoContext* context)
{
    PangoLayout* layout = pango_layout_new(context ? context : SharedPangoContext());
    // Invalid UTF-8 would make Pango refuse the text; such bytes show as replacement marks.
    if (g_utf8_validate(s.data(), (gssize)s.size(), nullptr)) {
        pango_layout_set_text(layout, s.data(), (int)s.size());
    } else {
        gchar* fixed = g_utf8_make_valid(s.data(), (gssize)s.size());
        pango_layout_set_text(layout, fixed, -1);
        g_free(fixed);
    }
    Font base = defaultFont.withSize(defaultFont.size * fontScale);
    PangoFontDescription* d = CreateFontDescription(base);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);

    PangoAttrList* attrs = pango_attr_list_new();
    // Goes in before the runs' attributes, so that a run with a colour of its own takes
    // precedence.
    insertAttr(attrs, pango_attr_foreground_new(c16(defaultColor.r), c16(defaultColor.g), c16(defaultColor.b)), 0,
               s.size());
    if (defaultColor.a < 1)
        insertAttr(attrs, pango_attr_foreground_alpha_new(c16(defaultColor.a)), 0, s.size());
    // A word too long for its line breaks between two characters with nothing added, as
    // the phone's text does: the engine's hyphen would read as part of a name.
    insertAttr(attrs, pango_attr_insert_hyphens_new(FALSE), 0, s.size());
    // Spacing and alignment are set for a layout as a whole, so one paragraph style has to serve
    // it: that of the first run carrying one.
    std::optional<ParagraphStyle> paragraph;
    for (auto& run : text.runs()) {
        size_t a = to(run.start), b = to(run.start + run.length);
        const TextAttributes& t = run.attributes;
        if (t.font) {
            // Run fonts take the same scale as the base font, so the proportions between them hold
            // when text is shrunk.
            PangoFontDescription* fd = CreateFontDescription(t.font->withSize(t.font->size * fontScale));
            insertAttr(attrs, pango_attr_font_desc_new(fd), a, b);
            pango_font_description_free(fd);
        }
        if (t.foregroundColor) {
            const Color& c = *t.foregroundColor;
            insertAttr(attrs, pango_attr_foreground_new(c16(c.r), c16(c.g), c16(c.b)), a, b);
            // Set even for opaque colours, as the run would otherwise inherit a translucent
            // default. Pango's renderer reads an alpha of 0 as not set, so a fully clear colour
            // gets 1 of 65535, which cannot be seen.
            insertAttr(attrs, pango_attr_foreground_alpha_new(std::max<guint16>(1, c16(c.a))), a, b);
        }
        if (t.backgroundColor) {
            const Color& c = *t.backgroundColor;
            insertAttr(attrs, pango_attr_background_new(c16(c.r), c16(c.g), c16(c.b)), a, b);
        }
        if (t.underline != UnderlineStyle::None) {
            PangoUnderline u = t.underline == UnderlineStyle::Double ? PANGO_UNDERLINE_DOUBLE : PANGO_UNDERLINE_SINGLE;
            insertAttr(attrs, pango_attr_underline_new(u), a, b);
            if (t.underlineColor)
                insertAttr(attrs,
                           pango_attr_underline_color_new(c16(t.underlineColor->r), c16(t.underlineColor->g),
                                                          c16(t.underlineColor->b)),
                           a, b);
        }
        if (t.strikethrough != UnderlineStyle::None) {
            insertAttr(attrs, pango_attr_strikethrough_new(TRUE), a, b);
            if (t.strikethroughColor)
                insertAttr(attrs,
                           pango_attr_strikethrough_color_new(c16(t.strikethroughColor->r), c16(t.strikethroughColor->g),
                                                              c16(t.strikethroughColor->b)),
                           a, b);
        }
        if (t.kern != 0)
            insertAttr(attrs, pango_attr_letter_spacing_new((int)(t.kern * fontScale * PANGO_SCALE)), a, b);
        if (t.paragraph && !paragraph)
            paragraph = t.paragraph;
    }
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);

    TextAlignment align = alignment;
    if (paragraph) {
        // Natural means no preference here, and leaves the alignment passed by the caller.
        if (paragraph->alignment != TextAlignment::Natural)
            align = paragraph->alignment;
        double lineH = base.lineHeight();
        if (paragraph->lineHeightMultiple > 0)
            pango_layout_set_line_spacing(layout, (float)paragraph->lineHeightMultiple);
        else if (paragraph->minimumLineHeight > 0 || paragraph->maximumLineHeight > 0) {
            // Pango takes a factor of the natural height, not a height. With a natural height of
            // 20, a minimum of 24 gives 1.2 and a maximum of 18 gives 0.9. The maximum is applied
            // last, so it wins if the two contradict each other.
            double target = std::max(paragraph->minimumLineHeight, lineH);
            if (paragraph->maximumLineHeight > 0)
                target = std::min(target, paragraph->maximumLineHeight);
            if (lineH > 0)
                pango_layout_set_line_spacing(layout, (float)(target / lineH));
        }
        if (paragraph->lineSpacing > 0)
            pango_layout_set_spacing(layout, (int)(paragraph->lineSpacing * PANGO_SCALE));
    }
    switch (align) {
    case TextAlignment::Center:
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        break;
    case TextAlignment::Right:
        pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
        break;
    case TextAlignment::Justified:
        pango_layout_set_justify(layout, TRUE);
        pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
        break;
    default:
        pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
        break;
    }

    bool single = maxLines == 1;
    if (width > 0) {
        pango_layout_set_width(layout, (int)(width * PANGO_SCALE));
        // Outside CharWrap, lines break between words, and inside one only when it does not fit a
        // line by itself. BreaksInsideAWord relies on this.
        pango_layout_set_wrap(layout, mode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    }
    PangoEllipsizeMode ell = PANGO_ELLIPSIZE_NONE;
    if (mode == LineBreakMode::TruncateTail)
        ell = PANGO_ELLIPSIZE_END;
    else if (mode == LineBreakMode::TruncateHead)
        ell = PANGO_ELLIPSIZE_START;
    else if (mode == LineBreakMode::TruncateMiddle)
        ell = PANGO_ELLIPSIZE_MIDDLE;
    // Without a width there is nothing to wrap or shorten against, so the line limit is not set
    // either; LayoutSize and the other readers then count lines themselves.
    if (width > 0) {
        if (single) {
            pango_layout_set_height(layout, 0);  // one line
            pango_layout_set_ellipsize(layout, ell);
            if (ell == PANGO_ELLIPSIZE_NONE)
                pango_layout_set_width(layout, -1);  // clipped by the view instead
        } else if (maxLines > 1) {
            // A negative height is a number of lines to Pango, a positive one a height. It has
            // effect only with an ellipsis mode set, which is why modes that name none get the
            // ellipsis at the end here.
            pango_layout_set_height(layout, -maxLines);
            pango_layout_set_ellipsize(layout, ell == PANGO_ELLIPSIZE_NONE ? PANGO_ELLIPSIZE_END : ell);
        }
    }
    return layout;
}

}  // namespace

// Size of the lines that count, rounded up so that a view given this size does not cut off a
// fraction. A maxLines of 0 or less means no limit. The width is that of the whole layout even
// when only the first lines give the height.
Size LayoutSize(PangoLayout* layout, int maxLines)
{
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    double w = logical.width / (double)PANGO_SCALE;
    double h = logical.height / (double)PANGO_SCALE;
    int lines = pango_layout_get_line_count(layout);
    if (maxLines > 0 && lines > maxLines) {
        // Height of the first maxLines lines.
        PangoLayoutIter* it = pango_layout_get_iter(layout);
        int i = 0;
        double bottom = 0;
        do {
            PangoRectangle lr;
            pango_layout_iter_get_line_extents(it, nullptr, &lr);
            // Extents are measured from the layout's top, so the bottom of the last line visited
            // is the height so far, spacing between lines included.
            bottom = (lr.y + lr.height) / (double)PANGO_SCALE;
        } while (++i < maxLines && pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
        h = bottom;
    }
    return {std::ceil(w), std::ceil(h)};
}

// Alignment and colour do not change the size, so fixed ones are passed. Empty text is answered
// first, because Pango gives an empty layout the height of one line.
Size MeasureText(const AttributedString& text, const Font& defaultFont, double width, int maxLines, LineBreakMode mode)
{
    if (text.empty())
        return {0, 0};
    PangoLayout* layout =
        CreateTextLayout(text, defaultFont, Color::black(), width, maxLines, mode, TextAlignment::Left, 1.0);
    Size s = LayoutSize(layout, maxLines);
    g_object_unref(layout);
    // A single line that is clipped rather than shortened is laid out at its full length and may
    // be wider than the room given; the result never exceeds that room, rounded up.
    if (width > 0)
        s.width = std::min(s.width, std::ceil(width));
    return s;
}

// Where the glyphs really leave marks, in the coordinates of rect, as opposed to the line boxes
// LayoutSize gives. Text without ink, such as spaces, gives an empty rectangle at the centre of
// rect.
Rect TextInkRect(const AttributedString& text, const Font& defaultFont, Rect rect, TextAlignment alignment,
                 int maxLines, LineBreakMode mode)
{
    if (text.empty() || rect.width() <= 0)
        return {rect.midX(), rect.midY(), 0, 0};
    // The same layout and placement as Canvas::drawText.
    PangoLayout* layout =
        CreateTextLayout(text, defaultFont, Color::black(), rect.width(), maxLines, mode, alignment, 1.0);
    const Size s = LayoutSize(layout, maxLines);
    double x = rect.x();
    // Centred by the line boxes, not by the ink: 20 high in a rect at y 10 and 40 high starts at
    // 20. Text taller than the rect starts above it by half the excess.
    const double y = rect.y() + (rect.height() - s.height) / 2;
    // Only an unwrapped layout needs this shift. With a width set, Pango has already aligned the
    // lines, and the ink rectangle includes that offset.
    if (pango_layout_get_width(layout) < 0) {
        if (alignment == TextAlignment::Center)
            x += (rect.width() - s.width) / 2;
        else if (alignment == TextAlignment::Right)
            x += rect.width() - s.width;
    }
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    int lines = pango_layout_get_line_count(layout);
    if (maxLines > 0 && lines > maxLines) {
        // Only the lines drawn.
        PangoLayoutIter* it = pango_layout_get_iter(layout);
        PangoRectangle all{0, 0, 0, 0};
        int i = 0;
        do {
            PangoRectangle li;
            pango_layout_iter_get_line_extents(it, &li, nullptr);
            if (li.width <= 0 || li.height <= 0)
                continue;
            // No width yet means no inked line so far. The first one is taken whole, since a union
            // with the initial rectangle would stretch the result to the layout's origin.
            if (all.width <= 0) {
                all = li;
            } else {
                const int x0 = std::min(all.x, li.x), y0 = std::min(all.y, li.y);
                const int x1 = std::max(all.x + all.width, li.x + li.width);
                const int y1 = std::max(all.y + all.height, li.y + li.height);
                all = {x0, y0, x1 - x0, y1 - y0};
            }
        } while (++i < maxLines && pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
        ink = all;
    }
    g_object_unref(layout);
    if (ink.width <= 0 || ink.height <= 0)
        return {rect.midX(), rect.midY(), 0, 0};
    return {x + ink.x / (double)PANGO_SCALE, y + ink.y / (double)PANGO_SCALE, ink.width / (double)PANGO_SCALE,
            ink.height / (double)PANGO_SCALE};
}

// The text of each line as it is shown, ellipsis included and line breaks left out. An empty line
// gives an empty string, so the entries match the lines one for one, up to maxLines when that is
// above 0.
std::vector<std::string> LaidOutLines(const AttributedString& text, const Font& defaultFont, double width,
                                      int maxLines, LineBreakMode mode)
{
    std::vector<std::string> out;
    if (text.empty())
        return out;
    PangoLayout* layout =
        CreateTextLayout(text, defaultFont, Color::black(), width, maxLines, mode, TextAlignment::Left, 1.0);
    // Run offsets refer to the layout's own text, which may differ from the input after joining,
    // cutting or replacing invalid bytes.
    const char* all = pango_layout_get_text(layout);
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
        std::string shown;
        for (GSList* r = line->runs; r; r = r->next) {
            const PangoGlyphItem* run = static_cast<const PangoGlyphItem*>(r->data);
            const PangoItem* item = run->item;
            if (item->analysis.flags & PANGO_ANALYSIS_FLAG_IS_ELLIPSIS)
                shown += "…";
            else
                shown.append(all + item->offset, item->length);
            if (item->analysis.flags & PANGO_ANALYSIS_FLAG_NEED_HYPHEN)
                shown += "-";
        }
        // A line break ends the line; it is not read.
        for (bool more = true; more;) {
            more = false;
            if (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) {
                shown.pop_back();
                more = true;
            } else if (shown.ends_with("\xE2\x80\xA8") || shown.ends_with("\xE2\x80\xA9")) {
                shown.resize(shown.size() - 3);
                more = true;
            }
        }
        out.push_back(shown);
    } while ((maxLines <= 0 || (int)out.size() < maxLines) && pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    g_object_unref(layout);
    return out;
}

// Tells whether some word is too wide for a line of this width. No line limit is passed, so no
// ellipsis can hide a later break.
bool BreaksInsideAWord(const AttributedString& text, const Font& defaultFont, double width)
{
    if (text.empty() || width <= 0)
        return false;
    PangoLayout* layout = CreateTextLayout(text, defaultFont, Color::black(), width, 0, LineBreakMode::WordWrap,
                                           TextAlignment::Left, 1.0);
    const char* all = pango_layout_get_text(layout);
    int count = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &count);
    bool inside = false;
    // A line that starts where the text allows no line break was broken inside a word.
    for (GSList* l = pango_layout_get_lines_readonly(layout); l && !inside; l = l->next) {
        const PangoLayoutLine* line = static_cast<const PangoLayoutLine*>(l->data);
        if (line->start_index <= 0)
            continue;
        // Line starts are byte offsets, while the break attributes are indexed by character: a
        // line starting after a two-byte "é" is at byte 2 but at entry 1.
        const long at = g_utf8_pointer_to_offset(all, all + line->start_index);
        inside = at < count && !attrs[at].is_line_break && !attrs[at].is_mandatory_break;
    }
    g_object_unref(layout);
    return inside;
}

// Full Unicode case mapping, so the result can differ in length from the input ("ß" becomes "SS"),
// and byte offsets into the input do not carry over. It follows the locale where the language has
// rules of its own, as Turkish does for i. Invalid bytes become replacement marks.
std::string Uppercased(std::string_view text)
{
    gchar* valid = g_utf8_make_valid(text.data(), (gssize)text.size());
    gchar* upper = g_utf8_strup(valid, -1);
    std::string out = upper ? upper : "";
    g_free(upper);
    g_free(valid);
    return out;
}

std::string Lowercased(std::string_view text)
{
    gchar* valid = g_utf8_make_valid(text.data(), (gssize)text.size());
    gchar* lower = g_utf8_strdown(valid, -1);
    std::string out = lower ? lower : "";
    g_free(lower);
    g_free(valid);
    return out;
}

// True for texts that differ only in how accents are encoded: "é" as one character equals "e"
// followed by a combining accent. Case and compatibility forms still count as different. Invalid
// UTF-8 equals only the very same bytes.
bool CanonicallyEqual(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    if (!g_utf8_validate(a.data(), (gssize)a.size(), nullptr) || !g_utf8_validate(b.data(), (gssize)b.size(), nullptr))
        return false;
    gchar* na = g_utf8_normalize(a.data(), (gssize)a.size(), G_NORMALIZE_NFD);
    gchar* nb = g_utf8_normalize(b.data(), (gssize)b.size(), G_NORMALIZE_NFD);
    // strcmp sees the whole of both strings, since validation with a given length has already
    // turned away any with a zero byte inside.
    const bool equal = na && nb && std::strcmp(na, nb) == 0;
    g_free(na);
    g_free(nb);
    return equal;
}

// Copies the text with the fonts of its runs scaled by k. Runs without a font follow the default
// font given at layout, which the caller scales itself. Runs are added in their old order, which
// keeps the precedence where they overlap.
AttributedString ScaledRuns(const AttributedString& text, double k)
{
    AttributedString scaled(text.string());
    for (auto& r : text.runs()) {
        TextAttributes a = r.attributes;
        if (a.font)
            a.font = a.font->withSize(a.font->size * k);
        scaled.addAttributes(r.start, r.length, a);
    }
    return scaled;
}

// Searches sizes in steps of 0.5 down from full. It needs fits to be consistent: if a size fits,
// every smaller one must too. The floor is returned without being tested when nothing larger fits,
// so a result equal to floorSize may still be too big.
double LargestFittingSize(double full, double floorSize, const std::function<bool(double)>& fits)
{
    if (fits(full))
        return full;
    // Rounded up so that the last step reaches the floor: from 17 to 12.3 there are 10 steps, the
    // last one being 12 raised to 12.3.
    const int steps = static_cast<int>(std::ceil((full - floorSize) / 0.5));
    auto sizeAt = [&](int step) { return std::max(floorSize, full - 0.5 * step); };
    int tooBig = 0, fit = steps;
    // Step tooBig is known not to fit, and fit is the best candidate so far. From 20 to 15, with
    // 18.5 the largest that fits: step 5 (17.5) fits, step 2 (19) does not, step 3 (18.5) does,
    // and the loop ends with 3. If floorSize is not below full, the loop does not run and the
    // floor comes back.
    while (fit - tooBig > 1) {
        const int mid = (tooBig + fit) / 2;
        (fits(sizeAt(mid)) ? fit : tooBig) = mid;
    }
    return sizeAt(fit);
}

}  // namespace ui
