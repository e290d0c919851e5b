#pragma once
// The server dialog's data, without views: the opening message, its rows and table
// columns, the window's sizes, the answer and the custom scroll indicator's geometry.
// DialogWindowView draws from these.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dialog {

// The opening message (all six keys required).
struct DialogJSON {
    int32_t i = 0;  // style
    int32_t d = 0;  // the server's dialog number; never sent back
    std::string h;  // header
    std::string s;  // content: text, or lines split by "\n" with cells split by "\t"
    std::string l;  // first button
    std::string r;  // second button; empty: none
};
// Decodes the opening message; none (with the reason in *error) when a key is missing
// or has the wrong type.
std::optional<DialogJSON> DecodeDialogJSON(const std::string& json, std::string* error);

// The first-button texts that also open an outside page, and the settings key of that
// page's address in config/dialog.json: "Перейти в VK" the community page
// ("communityPageAddress"), "Перейти в Telegram" the help bot ("helpBotAddress"). Null
// for any other text.
const char* LinkKeyForButton(const std::string& firstButtonText);
// The address under the key in config/dialog.json; empty (with one log line) when the file
// or the key cannot be read.
std::string LinkAddress(const char* key);

struct DialogListItem {
    bool selected = false;
    std::string text;                  // the line as received
    std::vector<std::string> tabList;  // the line split at every tab (at least one)
    int64_t idx = 0;
    uint64_t id = 0;  // unique per row made in this process
    bool operator==(const DialogListItem& o) const { return id == o.id && text == o.text && selected == o.selected; }
};

// Sizes chosen per device class and first-button text.
struct DialogSizes {
    double sizeFontToCells = 12, offsetToCells = 12, offsetToCells2 = 8;
    double cornerRadiusForButtons = 20, widthForButtons = 90, heightForButtons = 40;
    double fontForButtons = 15, fontForHeader = 15;
};
DialogSizes SizesFor(bool pad, double screenWidth, const std::string& firstButton);

// Rows of the content; style 5 moves the first row into *header and counts the rest
// from 0 again.
std::vector<DialogListItem> MakeRows(const std::string& content, int32_t style, std::vector<std::string>* header);

// One width per column (the first row's cell count); measure gives a text's one-line
// width in the cell font.
std::vector<double> ColumnWidths(const std::vector<DialogListItem>& rows, const std::vector<std::string>& header,
                                 const std::function<double(const std::string&)>& measure);
// A text with its colour tags removed.
std::string PlainText(const std::string& tagged);

// The text a selected row answers with (the part after the last "}", cut at a tab).
std::string RowAnswerText(const DialogListItem& row);
// The answer message: d 0, r, l, i (one compact object).
std::string AnswerJSON(int r, int64_t l, const std::string& i);
// Whether the answer text closes the news-advert editor as well.
bool ClosesEditor(const std::string& answerText);

// The custom scroll indicator. Lengths in points; divisions by a size that can be 0
// give 0 instead.
struct ScrollIndicatorState {
    double startOffset = 0, indicatorIffset = 0, scrollerHeight = 0, scrollViewHeight = 0, rectHeight = 0;
    void contentFrameChanged(double minY, double height);
    void scrollFrameChanged(double minY);
    void scrollIndicatorAppeared(double height);
    // The message bar is drawn only when the content and the area differ in height.
    bool messageBarShown() const;
    // The list always draws its track; the thumb only when it is shorter than the area.
    bool listThumbShown() const { return scrollViewHeight != scrollerHeight; }

private:
    void updateThumb();
};

// Removes the characters the input field refuses: those without a Windows-1251 form,
// "$" and "€".
std::string FilterInput(const std::string& utf8);

}  // namespace dialog
