// 1. the filter and the format check  2. the shared input  3. the four countries
#include "app/screens/jobs/PlateInputs.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/ui/Label.h"

using ui::Color;

// ---- 1. the filter and the format check ----

namespace plates {

namespace {

// Code points of UTF-8 text; none when the text is not valid UTF-8.
std::optional<std::vector<char32_t>> PlateCodePoints(const std::string& s)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return std::nullopt;
        char32_t c = n == 1 ? b : b & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            unsigned char cont = static_cast<unsigned char>(s[i + k]);
            if ((cont & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (cont & 0x3F);
        }
        out.push_back(c);
        i += n;
    }
    return out;
}

size_t PlateUtf16Length(const std::vector<char32_t>& cps)
{
    size_t n = 0;
    for (char32_t c : cps)
        n += c > 0xFFFF ? 2 : 1;
    return n;
}

// The zero of every run of ten decimal digits in Unicode (category Nd).
constexpr char32_t kDigitZeros[] = {
    0x30,    0x660,   0x6F0,   0x7C0,   0x966,   0x9E6,   0xA66,   0xAE6,   0xB66,   0xBE6,   0xC66,
    0xCE6,   0xD66,   0xDE6,   0xE50,   0xED0,   0xF20,   0x1040,  0x1090,  0x17E0,  0x1810,  0x1946,
    0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,  0xA8D0,  0xA900,  0xA9D0,
    0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066, 0x110F0, 0x11136, 0x111D0, 0x112F0,
    0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0, 0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x11F50,
    0x16A60, 0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8, 0x1D7E2, 0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E4F0,
    0x1E950, 0x1FBF0,
};

}  // namespace

bool IsDecimalDigit(char32_t c)
{
    auto after = std::upper_bound(std::begin(kDigitZeros), std::end(kDigitZeros), c);
    return after != std::begin(kDigitZeros) && c - *(after - 1) < 10;
}

bool FilterAdmits(const FieldRules& rules, size_t currentLength, const std::string& replacementUtf8)
{
    auto cps = PlateCodePoints(replacementUtf8);
    if (!cps)
        return false;
    if (currentLength + PlateUtf16Length(*cps) >= rules.limit)
        return false;
    std::string allowed = rules.characters ? rules.characters : "";
    for (char32_t c : *cps) {
        bool ok = rules.characters ? (c < 0x80 && allowed.find(static_cast<char>(c)) != std::string::npos)
                                   : IsDecimalDigit(c);
        if (!ok)
            return false;
    }
    return true;
}

namespace {

// One piece of a plate pattern: a character set (or a literal) repeated min to max times.
struct PlatePiece {
    std::string set;  // the admitted characters
    size_t min = 1, max = 1;
};

// Compiles the regular-expression subset the plate patterns use: literal characters,
// bracketed classes with ranges, a class in a group, and counted repeats {n} and {n,m}.
// None when the pattern is outside it.
std::optional<std::vector<PlatePiece>> CompilePlatePattern(const std::string& p)
{
    std::vector<PlatePiece> pieces;
    size_t i = 0;
    auto readNumber = [&](size_t& out) {
        size_t start = i;
        out = 0;
        while (i < p.size() && p[i] >= '0' && p[i] <= '9' && i - start < 4)
            out = out * 10 + static_cast<size_t>(p[i++] - '0');
        return i > start;
    };
    while (i < p.size()) {
        PlatePiece piece;
        bool group = p[i] == '(';
        if (group)
            ++i;
        if (i < p.size() && p[i] == '[') {
            ++i;
            while (i < p.size() && p[i] != ']') {
                char from = p[i], to = from;
                if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
                    to = p[i + 2];
                    i += 2;
                }
                if (from > to)
                    return std::nullopt;
                for (int c = from; c <= to; ++c)
                    piece.set.push_back(static_cast<char>(c));
                ++i;
            }
            if (i >= p.size() || piece.set.empty())
                return std::nullopt;
            ++i;  // ]
        } else if (i < p.size() && std::string("()[]{}\\.*+?|^$").find(p[i]) == std::string::npos) {
            piece.set = std::string(1, p[i++]);
        } else {
            return std::nullopt;
        }
        if (group && (i >= p.size() || p[i++] != ')'))
            return std::nullopt;
        if (i < p.size() && p[i] == '{') {
            ++i;
            if (!readNumber(piece.min))
                return std::nullopt;
            piece.max = piece.min;
            if (i < p.size() && p[i] == ',') {
                ++i;
                if (!readNumber(piece.max) || piece.max < piece.min)
                    return std::nullopt;
            }
            if (i >= p.size() || p[i++] != '}')
                return std::nullopt;
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// Where a match of the pieces from k on, starting at pos, ends: repeats are greedy and the
// first success wins, as a backtracking regular-expression engine finds it.
std::optional<size_t> MatchPlatePieces(const std::vector<PlatePiece>& pieces, size_t k, const std::string& text,
                                       size_t pos)
{
    if (k == pieces.size())
        return pos;
    const PlatePiece& piece = pieces[k];
    size_t run = 0;
    while (run < piece.max && pos + run < text.size() && piece.set.find(text[pos + run]) != std::string::npos)
        ++run;
    for (size_t n = run + 1; n-- > piece.min;)
        if (auto end = MatchPlatePieces(pieces, k + 1, text, pos + n))
            return end;
    return std::nullopt;
}

}  // namespace

bool FormatMatches(const char* pattern, const std::string& text)
{
    if (text.empty())
        return false;
    auto pieces = CompilePlatePattern(pattern);
    if (!pieces)
        return false;
    // The first match must be as long as the text; it then starts at its beginning.
    for (size_t start = 0; start <= text.size(); ++start)
        if (auto end = MatchPlatePieces(*pieces, 0, text, start))
            return start == 0 && *end == text.size();
    return false;
}

}  // namespace plates

// ---- 2. the shared input ----

namespace {

std::string PlateUpper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::shared_ptr<ui::TextField> MakePlateField(int tag, const std::string& placeholder)
{
    auto f = ui::make<ui::TextField>();
    f->setTag(tag);
    f->setName(tag == 0 ? "numberTextField" : "regionTextField");
    f->setFont(ui::Font::named("Montserrat-Bold", 30));
    f->setTextColor(Color::rgb(0, 0, 0));
    f->setTextAlignment(ui::TextAlignment::Center);
    // The plate a narrow window makes small holds its longest number whole.
    f->setAdjustsFontSizeToFitWidth(true);
    f->setPlaceholder(placeholder);
    f->keyboardType = ui::KeyboardType::ASCIICapable;
    // Editable only when the screen lets the player type the plate.
    f->setUserInteractionEnabled(false);
    return f;
}

}  // namespace

PlateInput::PlateInput(const Country& country) : country_(country)
{
    mainView = ui::make<ui::View>();
    mainView->setName("mainView");
    mainView->setBackgroundColor(Color::white());
    mainView->setUserInteractionEnabled(false);
    addSubview(mainView);
    if (country_.regionFrameBorder) {
        viewForRegion = ui::make<ui::View>();
        viewForRegion->setName("viewForRegion");
        viewForRegion->setUserInteractionEnabled(false);
        addSubview(viewForRegion);
    }
    numberTextField = MakePlateField(0, "");
    addSubview(numberTextField);
    if (country_.region.limit > 0) {
        regionTextField = MakePlateField(1, "");
        regionTextField->keyboardType = ui::KeyboardType::NumberPad;
        addSubview(regionTextField);
    }
    for (auto* f : {numberTextField.get(), regionTextField.get()}) {
        if (!f)
            continue;
        f->setDelegate(this);
        // The field belongs to this view, so it never outlives it.
        bool region = f == regionTextField.get();
        f->addAction(ui::kEditingChanged, [this, region](ui::Control& c) {
            auto& field = static_cast<ui::TextField&>(c);
            region ? validateRegion(field) : validateNumber(field);
        });
    }
    // The borders of the plate's frames, in black.
    for (auto* v : {mainView.get(), viewForRegion.get()}) {
        if (!v)
            continue;
        v->layer().setBorderWidth(3);
        v->layer().setBorderColor(Color::rgb(0, 0, 0));
    }
}

void PlateInput::layoutSubviews()
{
    ui::Rect b = bounds();
    mainView->setFrame(b);
    double inset = 6;
    if (regionTextField) {
        // Number on the left, the region in its own frame on the right.
        double regionWidth = b.width() * 0.28;
        ui::Rect region{b.maxX() - regionWidth, b.y(), regionWidth, b.height()};
        viewForRegion->setFrame(region);
        numberTextField->setFrame({b.x() + inset, b.y() + inset, b.width() - regionWidth - 2 * inset,
                                   b.height() - 2 * inset});
        regionTextField->setFrame({region.x() + inset, region.y() + inset, region.width() - 2 * inset,
                                   region.height() * 0.65 - inset});
    } else if (viewForRegion) {
        // The country strip on the left of the plate.
        double strip = b.width() * 0.12;
        viewForRegion->setFrame({b.x(), b.y(), strip, b.height()});
        viewForRegion->setBackgroundColor(Color::rgb(0, 87, 183));
        numberTextField->setFrame({b.x() + strip + inset, b.y() + inset, b.width() - strip - 2 * inset,
                                   b.height() - 2 * inset});
    } else {
        numberTextField->setFrame(b.insetBy(inset, inset));
    }
}

void PlateInput::startEditing(ui::TextField& field)
{
    if (auto screen = vc.lock())
        screen->activeField = &field;
}

bool PlateInput::check(const char* pattern, ui::TextField& field) const
{
    if (country_.checksSetActiveField)
        if (auto screen = vc.lock())
            screen->activeField = &field;
    return plates::FormatMatches(pattern, field.text());
}

void PlateInput::validateNumber(ui::TextField& field)
{
    // The check runs on the text as typed; upper-casing follows.
    bool ok = check(country_.number.pattern, field);
    if (auto screen = vc.lock()) {
        screen->isCorrectNumber = ok;
        screen->updatePlateMessage();
        if (country_.numberCheckSetsRegion) {
            screen->isCorrectRegion = ok;
            screen->updatePlateMessage();
        }
    }
    field.setText(PlateUpper(field.text()));
}

void PlateInput::validateRegion(ui::TextField& field)
{
    if (!regionTextField)
        return;
    bool ok = check(country_.region.pattern, field);
    if (auto screen = vc.lock()) {
        screen->isCorrectRegion = ok;
        screen->updatePlateMessage();
    }
}

bool PlateInput::shouldChangeCharacters(ui::TextField& field, size_t, size_t, const std::string& replacement)
{
    const plates::FieldRules* rules = &country_.number;
    if (country_.filterByTag) {
        if (field.tag() == 1)
            rules = &country_.region;
        else if (field.tag() != 0)
            return true;
    }
    return plates::FilterAdmits(*rules, field.utf16Length(), replacement);
}

// ---- 3. the four countries ----

namespace {
constexpr const char* kPlateLetters = "abcehkmoptxyABCEHKMOPTXY0123456789";
constexpr plates::FieldRules kNoRegion{nullptr, 0, ""};
}  // namespace

NumberRus::NumberRus()
    : PlateInput({{kPlateLetters, 7, "([a-zA-Z]){1}([0-9]){3}([a-zA-Z]){2}"},
                  {nullptr, 4, "([0-9]){1,3}"},
                  false, true, true, true})
{
    setName("NumberRus");
}

NumberUA1::NumberUA1()
    : PlateInput({{"abcehkmoptxyABCEHKMOPTXY0123456789 ", 11, "([a-zA-Z]){2} ([0-9]){4} ([a-zA-Z]){2}"},
                  kNoRegion, true, true, false, true})
{
    setName("NumberUA1");
}

NumberBY::NumberBY()
    : PlateInput({{"abcehkmoptxyABCEHKMOPTXY0123456789 -", 10, "([0-9]){4} ([a-zA-Z]){2}-([0-9]){1}"},
                  kNoRegion, true, true, false, false})
{
    setName("NumberBY");
}

NumberKZ::NumberKZ()
    : PlateInput({{kPlateLetters, 7, "([0-9]){3}([a-zA-Z]){3}"}, {nullptr, 3, "([0-9]){2}"}, false, false, true, true})
{
    setName("NumberKZ");
}
