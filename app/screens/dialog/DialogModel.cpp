/*
 * Holds the dialog's parsing and arithmetic. An opening message is decoded, MakeRows cuts its
 * content into rows and perhaps a header, and ColumnWidths measures both; on the way back
 * RowAnswerText and AnswerJSON turn the chosen row into the reply. Apart from the counter for row
 * ids, the free functions keep no state between calls. ScrollIndicatorState is the stateful part:
 * it stores the last reported heights and offsets and derives the thumb from them.
 */
#include "app/screens/dialog/DialogModel.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "app/launcher/LauncherSettings.h"
#include "app/shell/GUIHelper.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Cp1251.h"
#include "src/core/DebugLog.h"

namespace dialog {

namespace {

// Empty pieces are kept, so n separators give n + 1 parts: "a\t\tb" gives "a", "" and "b", and an
// empty text gives one empty part. Cell positions stay aligned with their columns because of this.
std::vector<std::string> SplitDialogText(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        if (at == std::string::npos) {
            parts.push_back(text.substr(from));
            return parts;
        }
        parts.push_back(text.substr(from, at - from));
        from = at + 1;
    }
}

uint64_t NextDialogRowId()
{
    // Counting starts at 1, so the default id 0 is never given to a made row.
    static std::atomic<uint64_t> next{1};
    return next++;
}

// Length in bytes of the UTF-8 sequence that starts with this byte (1 for a stray byte).
size_t DialogUtf8Length(unsigned char lead)
{
    // Tested from the highest bound down, since each lower bound would also accept the longer
    // sequences. The lead byte of "€" is 0xE2, which gives 3.
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

}  // namespace

std::optional<DialogJSON> DecodeDialogJSON(const std::string& json, std::string* error)
{
    // The first key that fails to decode abandons the whole message, so a half-filled one is never
    // returned.
    try {
        const codable::Object o = codable::Object::parse(json);
        DialogJSON d;
        o.get("i", d.i);
        o.get("d", d.d);
        o.get("h", d.h);
        o.get("s", d.s);
        o.get("l", d.l);
        o.get("r", d.r);
        return d;
    } catch (const codable::DecodingError& e) {
        if (error)
            *error = e.what();
        return std::nullopt;
    }
}

// The comparison is exact: a button text with a colour tag or an extra space has no link. Callers
// must check for null before asking for the address.
const char* LinkKeyForButton(const std::string& firstButtonText)
{
    if (firstButtonText == "Перейти в VK")
        return "communityPageAddress";
    if (firstButtonText == "Перейти в Telegram")
        return "helpBotAddress";
    return nullptr;
}

std::string LinkAddress(const char* key)
{
    std::string error;
    // The file is read anew on each call; nothing is cached.
    const std::optional<std::string> text = launcher::ReadConfigFile("dialog.json", &error);
    if (!text) {
        DebugLog("[Error]: dialog window: config/dialog.json: %s\n", error.c_str());
        return {};
    }
    try {
        std::string address;
        codable::Object::parse(*text).get(key, address);
        return address;
    } catch (const codable::DecodingError& e) {
        DebugLog("[Error]: dialog window: config/dialog.json: %s\n", e.what());
        return {};
    }
}

DialogSizes SizesFor(bool pad, double screenWidth, const std::string& firstButton)
{
    DialogSizes s;
    // The values follow the order of the fields in DialogSizes, so reordering the struct would
    // change their meaning. The two rules below replace single fields afterwards: a pad 568 wide
    // keeps these sizes except for a cell font of 9.
    if (pad)
        s = {18, 16, 16, 30, 130, 60, 20, 23};
    if (screenWidth == 568)
        s.sizeFontToCells = 9;
    if (firstButton == "Подтвердить")
        s.fontForButtons = pad ? 18 : 12;
    return s;
}

std::vector<DialogListItem> MakeRows(const std::string& content, int32_t style, std::vector<std::string>* header)
{
    // "a\nb\n" splits into "a", "b" and "", and the last piece goes. "a\n\n" keeps one blank row,
    // and empty content leaves no rows.
    std::vector<std::string> lines = SplitDialogText(content, '\n');
    // A trailing line break adds no row (only the last empty piece goes, once).
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::vector<DialogListItem> rows;
    rows.reserve(lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
        DialogListItem item;
        item.text = lines[k];
        item.tabList = SplitDialogText(lines[k], '\t');
        item.idx = static_cast<int64_t>(k);
        item.id = NextDialogRowId();
        rows.push_back(std::move(item));
    }
    if (header)
        header->clear();
    // The header's cells must be copied before the row is erased. The remaining rows were numbered
    // from 1, so each index drops by one to match what the server is sent; their ids stay.
    if (style == 5 && !rows.empty()) {
        if (header)
            *header = rows.front().tabList;
        rows.erase(rows.begin());
        for (DialogListItem& row : rows)
            --row.idx;
    }
    return rows;
}

std::string PlainText(const std::string& tagged)
{
    std::string plain;
    for (const auto& run : GUIHelper::parseColoredText(tagged))
        plain += run.text;
    return plain;
}

std::vector<double> ColumnWidths(const std::vector<DialogListItem>& rows, const std::vector<std::string>& header,
                                 const std::function<double(const std::string&)>& measure)
{
    if (rows.empty())
        return {};
    // The first row decides the number of columns. Extra cells in later rows are ignored, and
    // short rows leave the other columns as they are: cells 30 and 50 wide over cells 40 and 20
    // wide give 40 and 50.
    std::vector<double> widths(rows.front().tabList.size(), 0.0);
    for (const DialogListItem& row : rows)
        for (size_t c = 0; c < widths.size() && c < row.tabList.size(); ++c)
            widths[c] = std::max(widths[c], measure(PlainText(row.tabList[c])));
    if (header.size() == widths.size()) {
        // A header cell widens its column by its first colour run.
        for (size_t c = 0; c < widths.size(); ++c) {
            const auto runs = GUIHelper::parseColoredText(header[c]);
            if (!runs.empty())
                widths[c] = std::max(widths[c], measure(runs.front().text));
        }
    } else if (!header.empty() && !widths.empty()) {
        // With a different cell count the header cannot be matched column by column. The window
        // gives all cells of such a header the first column's width, so that column must hold the
        // widest of them.
        for (const std::string& cell : header)
            widths[0] = std::max(widths[0], measure(PlainText(cell)));
    }
    return widths;
}

std::string RowAnswerText(const DialogListItem& row)
{
    // Searching from the end skips every colour tag before the last cell that has one:
    // "{E0584B}#1\t{FFFFFF}Name" answers "Name", and "{FFFFFF}Name\tinfo" also answers "Name". If
    // nothing follows the last brace, the first cell is returned with its tags.
    const size_t brace = row.text.rfind('}');
    const std::string tail = brace == std::string::npos ? row.text : row.text.substr(brace + 1);
    if (tail.empty())
        return row.tabList.empty() ? std::string() : row.tabList.front();
    const size_t tab = tail.find('\t');
    return tab == std::string::npos ? tail : tail.substr(0, tab);
}

std::string AnswerJSON(int r, int64_t l, const std::string& i)
{
    codable::Writer w;
    w.set("d", 0);
    w.set("r", r);
    w.set("l", l);
    w.set("i", i);
    return w.str();
}

bool ClosesEditor(const std::string& answerText)
{
    // RowAnswerText reduces the full line to the text after its last brace, which is the second
    // form here.
    return answerText == "{E0584B}#1\t{FFFFFF}Закрыть конструктор редактирования\t{AFAFAF}нажмите для закрытия" ||
           answerText == "нажмите для закрытия" || answerText == "{E0584B}#1";
}

void ScrollIndicatorState::updateThumb()
{
    // The thumb grows with the share of the content that shows; no content, no thumb.
    const double t = scrollViewHeight + 0.5 * startOffset;
    // With an area of 200, content of 400 and no offset, the thumb is 200 * (200 / 400) = 100
    // long.
    scrollerHeight = rectHeight != 0 ? t * (t / rectHeight) : 0;
}

void ScrollIndicatorState::contentFrameChanged(double minY, double height)
{
    rectHeight = height;
    // The thumb's length must be current before its position is computed from it below.
    updateThumb();
    const double scrollable = rectHeight - scrollViewHeight;
    // minY is the content's top edge, negative once scrolled. With content 400, area 200 and thumb
    // 100, a scroll of 100 puts the thumb at 100 / 200 * 100 = 50, and the full scroll of 200 at
    // 100, where it touches the area's end.
    indicatorIffset = scrollable != 0 ? (-minY / scrollable) * (scrollViewHeight - scrollerHeight) : 0;
}

// Only stores the offset; the thumb takes it in at the next updateThumb. The window's layout
// therefore reports the offset first, then the area's height, and the content last, as the thumb's
// position needs both.
void ScrollIndicatorState::scrollFrameChanged(double minY)
{
    if (startOffset != minY)
        startOffset = minY;
}

void ScrollIndicatorState::scrollIndicatorAppeared(double height)
{
    scrollViewHeight = height;
    updateThumb();
}

bool ScrollIndicatorState::messageBarShown() const
{
    const double area = std::round(scrollViewHeight);
    // Rounding keeps fractions of a point from counting as overflow: 200.3 against 200.4 shows no
    // bar. A height of 0 on either side means not measured or empty, and shows none either.
    return area != rectHeight && scrollViewHeight != 0 && rectHeight != 0 && area != std::round(rectHeight);
}

std::string FilterInput(const std::string& utf8)
{
    std::string kept;
    kept.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        // A sequence cut off at the end of the text is limited to the bytes left. The length is at
        // least 1, so the loop always advances.
        const size_t n = std::min(DialogUtf8Length(static_cast<unsigned char>(utf8[at])), utf8.size() - at);
        const std::string ch = utf8.substr(at, n);
        at += n;
        // "€" does have a Windows-1251 code and "$" is plain ASCII, so canEncode alone would let
        // both through.
        if (ch == "$" || ch == "€" || !ui::cp1251::canEncode(ch))
            continue;
        kept += ch;
    }
    return kept;
}

}  // namespace dialog
