/*
 * Turns a limited set of HTML into text runs that differ only in colour, and reads HTML colour
 * values. AttributedStringFromHTML makes one forward pass: tags go through ReadTag and change a
 * stack of open elements, while text and entities are gathered in a pending string under the
 * colour on top of that stack. A change of colour flushes the pending text as a run. White space
 * is collapsed and block elements become line breaks, both steered by one shared flag, and
 * trailing blanks are cut at the end. Malformed input is skipped or kept as plain text and raises
 * no error.
 */
#include "app/shell/HTMLText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Picks one to four bytes by the size of cp. For 0x2014 the three-byte form applies: 0xE0 | 2,
// 0x80 | 0 and 0x80 | 0x14 give E2 80 94.
void AppendUtf8(std::string& out, unsigned long cp)
{
    // Zero, surrogates and values past the Unicode range have no valid place in the text, so the
    // replacement character stands in for them.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes the entity at s (just after '&'); returns the bytes consumed (0: not one).
size_t DecodeEntity(std::string_view s, std::string& out)
{
    // Entities are short: look no further than the longest one, so that a text of bare
    // ampersands stays linear.
    size_t semi = s.substr(0, 11).find(';');
    if (semi == std::string_view::npos || semi == 0 || semi > 10)
        return 0;
    std::string name(s.substr(0, semi));
    if (name[0] == '#') {
        bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        std::string digits = name.substr(hex ? 2 : 1);
        if (digits.empty())
            return 0;
        for (char c : digits)
            if (!(hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
                return 0;
        // The length limit leaves at most nine decimal or eight hex digits, so the value fits even
        // a 32-bit unsigned long. Both #8212 and #x2014 give an em dash.
        AppendUtf8(out, std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10));
        // Counts the name and the semicolon but not the ampersand, which the caller adds.
        return semi + 1;
    }
    static const std::pair<const char*, const char*> kNamed[] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"},
        {"laquo", "«"}, {"raquo", "»"}, {"mdash", "—"}, {"ndash", "–"}, {"hellip", "…"}, {"copy", "©"},
    };
    // Names are compared with their case, so AMP is not found and the caller keeps the ampersand
    // as plain text.
    for (auto& [n, text] : kNamed)
        if (name == n) {
            out += text;
            return semi + 1;
        }
    return 0;
}

struct Tag {
    std::string name;  // lower case, without '/'
    bool closing = false;
    bool selfClosing = false;
    std::vector<std::pair<std::string, std::string>> attributes;  // names lower case
    // With duplicate attributes the first one wins. The pointer refers into this tag and is good
    // only as long as the tag is.
    const std::string* attribute(const char* n) const
    {
        for (auto& a : attributes)
            if (a.first == n)
                return &a.second;
        return nullptr;
    }
};

// Reads the tag in s (between '<' and '>', both excluded).
Tag ReadTag(std::string_view s)
{
    Tag tag;
    size_t i = 0;
    if (i < s.size() && s[i] == '/') {
        tag.closing = true;
        ++i;
    }
    size_t nameStart = i;
    // Stops at the first character that cannot belong to a name. For a doctype, which begins with
    // an exclamation mark, the name stays empty and the caller skips the tag.
    while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '-'))
        ++i;
    tag.name = Lower(s.substr(nameStart, i - nameStart));
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
            ++i;
        // A slash between attributes marks the tag as self-closing; one inside a value is consumed
        // with the value further down and has no such effect.
        if (i < s.size() && s[i] == '/') {
            tag.selfClosing = true;
            ++i;
            continue;
        }
        size_t ns = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '=' && s[i] != '/')
            ++i;
        // An empty name here means a stray equals sign or the end of the tag. Stepping over it
        // guarantees progress; without the step the loop would not end.
        if (i == ns) {
            ++i;
            continue;
        }
        std::string name = Lower(s.substr(ns, i - ns));
        std::string value;
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
            ++i;
        if (i < s.size() && s[i] == '=') {
            ++i;
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
                ++i;
            if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
                char q = s[i++];
                size_t vs = i;
                // Without a closing quote the value runs to the end of the tag.
                while (i < s.size() && s[i] != q)
                    ++i;
                value.assign(s.substr(vs, i - vs));
                if (i < s.size())
                    ++i;
            } else {
                size_t vs = i;
                // An unquoted value ends only at white space, so a slash in it, as in a path,
                // stays part of the value.
                while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])))
                    ++i;
                value.assign(s.substr(vs, i - vs));
            }
        }
        tag.attributes.emplace_back(std::move(name), std::move(value));
    }
    return tag;
}

// The colour a style attribute sets ("color: ..."), if any.
std::optional<ui::Color> StyleColour(const std::string& style)
{
    std::string_view rest = style;
    while (!rest.empty()) {
        size_t semi = rest.find(';');
        std::string_view decl = rest.substr(0, semi);
        // The last declaration may lack a semicolon; rest then becomes empty, which ends the loop
        // after this round.
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
        size_t colon = decl.find(':');
        if (colon == std::string_view::npos)
            continue;
        // The whole property name is compared, so background-color does not match. The first color
        // declaration decides, even if its value cannot be read and the result is empty.
        if (Lower(Trim(decl.substr(0, colon))) == "color")
            return ParseHTMLColor(Trim(decl.substr(colon + 1)));
    }
    return std::nullopt;
}

bool IsBlock(const std::string& name)
{
    return name == "p" || name == "div" || name == "li" || name == "h1" || name == "h2" || name == "h3" ||
           name == "h4" || name == "tr";
}

}  // namespace

std::optional<ui::Color> ParseHTMLColor(std::string_view text)
{
    std::string s = Lower(Trim(text));
    if (!s.empty() && s[0] == '#') {
        std::string digits = s.substr(1);
        for (char c : digits)
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return std::nullopt;
        // A long digit string may saturate here, but that does no harm: only lengths of 3 and 6
        // are accepted below.
        unsigned long v = digits.empty() ? 0 : std::strtoul(digits.c_str(), nullptr, 16);
        // Multiplying a digit by 17 repeats it, as the short form means: f80 becomes ff, 88, 00,
        // that is 255, 136 and 0 before the division.
        if (digits.size() == 3)
            return ui::Color{((v >> 8) & 0xF) * 17 / 255.0, ((v >> 4) & 0xF) * 17 / 255.0, (v & 0xF) * 17 / 255.0, 1};
        if (digits.size() == 6)
            return ui::Color{((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0, 1};
        return std::nullopt;
    }
    // A match on the prefix also proves that s is not empty, which back() requires.
    if (s.rfind("rgb(", 0) == 0 && s.back() == ')') {
        int r = 0, g = 0, b = 0;
        // Three numbers read do not prove that the bracket was closed, since sscanf counts only
        // conversions; the test of the last character above covers that. A blank in the format
        // also matches no blank at all.
        if (std::sscanf(s.c_str(), "rgb(%d ,%d ,%d )", &r, &g, &b) != 3 && std::sscanf(s.c_str(), "rgb(%d,%d,%d)", &r, &g, &b) != 3)
            return std::nullopt;
        // Out-of-range parts are pulled to the nearest limit, so 300 counts as 255 and gives 1.0.
        auto clamp = [](int v) { return (v < 0 ? 0 : v > 255 ? 255 : v) / 255.0; };
        return ui::Color{clamp(r), clamp(g), clamp(b), 1};
    }
    static const std::pair<const char*, unsigned> kNames[] = {
        {"black", 0x000000}, {"white", 0xFFFFFF}, {"red", 0xFF0000},    {"green", 0x008000},  {"lime", 0x00FF00},
        {"blue", 0x0000FF},  {"yellow", 0xFFFF00}, {"orange", 0xFFA500}, {"gray", 0x808080}, {"grey", 0x808080},
        {"silver", 0xC0C0C0}, {"purple", 0x800080}, {"aqua", 0x00FFFF}, {"cyan", 0x00FFFF}, {"gold", 0xFFD700},
    };
    for (auto& [name, v] : kNames)
        if (s == name)
            return ui::Color{((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0, 1};
    return std::nullopt;
}

ui::AttributedString AttributedStringFromHTML(std::string_view html)
{
    // Bounds the work on huge input. A tag split by the cut has no closing bracket, so it ends the
    // text like any unfinished tag.
    if (html.size() > kMaxHTMLTextBytes)
        html = html.substr(0, kMaxHTMLTextBytes);
    const ui::Color black{0, 0, 0, 1};
    // Open elements, each with the colour in force inside it (its own or inherited), so
    // the current colour is the top's. At most kMaxHTMLNesting deep: deeper elements
    // change nothing, and a closing tag looks no further down than that.
    struct Open {
        std::string name;
        ui::Color colour;
    };
    std::vector<Open> open;
    // The depth check before push_back keeps the stack within this size, so it is allocated only
    // once.
    open.reserve(kMaxHTMLNesting);
    ui::AttributedString result;
    std::string pending;          // text of the current colour not yet appended
    ui::Color pendingColour = black;
    bool lastWasSpace = true;     // collapses white space; none at the start of a line

    auto colourNow = [&] { return open.empty() ? black : open.back().colour; };
    auto flush = [&] {
        if (pending.empty())
            return;
        ui::TextAttributes attributes;  // no font: the label's own
        attributes.foregroundColor = pendingColour;
        result.append(pending, attributes);
        pending.clear();
    };
    // Colours are compared when text arrives and not when a tag is read. Tags with no text between
    // them therefore create no runs, and neighbouring pieces of equal colour share one.
    auto emit = [&](const std::string& text) {
        ui::Color c = colourNow();
        if (c != pendingColour) {
            flush();
            pendingColour = c;
        }
        pending += text;
    };
    auto lineBreak = [&] {
        emit("\n");
        lastWasSpace = true;
    };

    size_t i = 0;
    while (i < html.size()) {
        char c = html[i];
        if (c == '<') {
            if (html.compare(i, 4, "<!--") == 0) {
                size_t end = html.find("-->", i + 4);
                i = end == std::string_view::npos ? html.size() : end + 3;
                continue;
            }
            size_t end = html.find('>', i + 1);
            if (end == std::string_view::npos)
                break;  // an unfinished tag ends the text
            Tag tag = ReadTag(html.substr(i + 1, end - i - 1));
            i = end + 1;
            if (tag.name.empty())
                continue;
            if (!tag.closing && (tag.name == "script" || tag.name == "style" || tag.name == "head" ||
                                 tag.name == "title")) {
                std::string close = "</" + tag.name;
                size_t after = std::string_view::npos;
                // The closing tag is matched in any letter case. What lies between is skipped
                // unread, so a bracket inside a script cannot open a tag; with no closing tag the
                // rest of the text is dropped.
                for (size_t k = i; k + close.size() <= html.size(); ++k)
                    if (Lower(html.substr(k, close.size())) == close) {
                        after = html.find('>', k);
                        break;
                    }
                i = after == std::string_view::npos ? html.size() : after + 1;
                continue;
            }
            // Breaks the line each time, without looking at lastWasSpace, so two in a row leave an
            // empty line. This comes before the closing test, so a closing br breaks the line too.
            if (tag.name == "br") {
                lineBreak();
                continue;
            }
            if (tag.closing) {
                for (size_t k = open.size(); k-- > 0;)
                    if (open[k].name == tag.name) {
                        // Drops the matching element and everything opened inside it. With div, b
                        // and font open, closing b leaves only div, and the colour of div is in
                        // force again. A closing tag that matches nothing leaves the stack alone.
                        open.resize(k);
                        break;
                    }
                // Runs after the stack is cut, so the line break already has the outer colour.
                // lineBreak sets lastWasSpace, so a paragraph opened right after this one adds no
                // second break.
                if (IsBlock(tag.name) && !lastWasSpace)
                    lineBreak();
                continue;
            }
            if (IsBlock(tag.name) && !lastWasSpace)
                lineBreak();
            // Such an element may still have broken the line above, but it is not opened, as no
            // closing tag will follow to remove it.
            if (tag.selfClosing)
                continue;
            // Void elements hold no text: nothing to close.
            if (tag.name == "img" || tag.name == "hr" || tag.name == "meta" || tag.name == "link" ||
                tag.name == "input" || open.size() >= kMaxHTMLNesting)
                continue;
            std::optional<ui::Color> colour;
            if (const std::string* value = tag.attribute("color"))
                colour = ParseHTMLColor(*value);
            // The style is consulted only when the color attribute is missing or cannot be read,
            // so a valid attribute wins over it.
            if (const std::string* style = tag.attribute("style"); style && !colour)
                colour = StyleColour(*style);
            // Pushed even without a colour of its own, so that its closing tag finds it and does
            // not close an outer element of the same name. The colour is then inherited from the
            // element around it.
            open.push_back(Open{tag.name, colour.value_or(colourNow())});
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            // Only the first white space of a group is emitted, as one blank, and line ends in the
            // source count as blanks. The nbsp entity does not pass through here, so it is not
            // collapsed.
            if (!lastWasSpace)
                emit(" ");
            lastWasSpace = true;
            ++i;
            continue;
        }
        std::string text;
        if (c == '&') {
            size_t used = DecodeEntity(html.substr(i + 1), text);
            if (used) {
                // One is added for the ampersand: for amp and its semicolon used is 4, and i moves
                // by 5.
                i += used + 1;
            } else {
                text = "&";
                ++i;
            }
        } else {
            // Text is copied byte by byte. The bytes of a multi-byte UTF-8 character are all 0x80
            // or above, so none is taken for a tag or an entity, and they meet again in pending.
            text = c;
            ++i;
        }
        emit(text);
        lastWasSpace = false;
    }
    // The last run has no colour change after it to push it out, so it is appended here.
    flush();
    // No trailing line breaks or blanks.
    std::string s = result.string();
    size_t keep = s.size();
    // Only plain blanks and line breaks are cut; a trailing nbsp stays.
    while (keep > 0 && (s[keep - 1] == '\n' || s[keep - 1] == ' '))
        --keep;
    if (keep == s.size())
        return result;
    ui::AttributedString trimmed;
    for (const auto& run : result.runs()) {
        if (run.start >= keep)
            break;
        // The run that crosses the cut is shortened. With keep 4 and runs of 3 and 2 bytes, the
        // second starts at 3 and keeps min(2, 1) = 1 byte; runs that start at or past keep are
        // left out.
        size_t length = std::min(run.length, keep - run.start);
        trimmed.append(s.substr(run.start, length), run.attributes);
    }
    return trimmed;
}
