// The server dialog window.
//
//   1. drawn pieces: the card, the scroll indicator, a list row
//   2. making the window from its message, and building its views once
//   3. layout: a leading-aligned column inside the card, the card centred
//   4. answers: buttons, row taps, sending and closing
//   5. the scroll indicator's state and the row highlight
//   6. registration with the router
#include "app/screens/dialog/DialogWindowView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/screens/dialog/DialogInputView.h"
#include "app/shell/GUIHelper.h"
#include "app/shell/GamePost.h"
#include "app/shell/UIScreen.h"
#include "app/shell/ViewController.h"
#include "app/shell/ui/OutsideLinks.h"
#include "app/shell/ui/RedGradientRoundedButton.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Label.h"
#include "platform/ui/Path.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/Window.h"
#include "src/core/DebugLog.h"

using GUIID = GUIManager::GUIID;

namespace {

// ---- 1. drawn pieces ----

const ui::Color kDialogRed = ui::Color::rgb(206, 14, 3);
const ui::Color kDialogOrange = ui::Color::rgb(247, 85, 20);
constexpr double kDialogPadding = 14;
constexpr double kDialogRowGap = 8;  // between list rows and between buttons

// The card: a dark rounded box with an orange glow from near its top right corner. The box
// is the view's own colour, so that what reads the view tree sees the card a pop-up's
// texts and buttons stand on over the screen under it.
class DialogCardView : public ui::View {
public:
    DialogCardView()
    {
        setBackgroundColor(ui::Color{0, 0, 0, 0.7});
        layer().setCornerRadius(24);
    }
    const char* className() const override { return "DialogCardView"; }
    bool drawsContent() const override { return true; }
    void draw(ui::Canvas& c, const ui::Rect&) override
    {
        const ui::Rect b = bounds();
        const auto shape = ui::BezierPath::roundedRect(b, 24);
        const ui::Point centre{b.minX() + 0.9499999703766295 * b.size.width,
                               b.minY() + 0.0649037986815072 * b.size.height};
        // Start radius 1.98 of 121.66: the inner stop sits at that share of the radius.
        c.fillRadialGradient(shape, centre, 121.65838699567406,
                             {ui::Color::rgb(242, 76, 18, 0.53), ui::Color::rgb(244, 79, 19, 0.0)},
                             {1.9845828083326533 / 121.65838699567406, 1.0});
    }
};

// The custom scroll bar just outside the scroll area's right edge: a dark track and a
// red-to-orange thumb.
class DialogIndicatorView : public ui::View {
public:
    DialogIndicatorView(const dialog::ScrollIndicatorState& state, bool list, double trackRadius)
        : state_(state), list_(list), trackRadius_(trackRadius)
    {
        setUserInteractionEnabled(false);
    }
    const char* className() const override { return "DialogIndicatorView"; }
    bool drawsContent() const override { return true; }
    bool trackShown() const { return list_ || state_.messageBarShown(); }
    bool thumbShown() const { return list_ ? state_.listThumbShown() : state_.messageBarShown(); }
    void draw(ui::Canvas& c, const ui::Rect&) override
    {
        if (!trackShown())
            return;
        const double w = bounds().size.width;
        const ui::Rect track{0, 0, w, std::max(0.0, state_.scrollViewHeight)};
        c.fillPath(ui::BezierPath::roundedRect(track, std::min(trackRadius_, track.size.height / 2)),
                   ui::Color{0, 0, 0, 0.5});
        if (!thumbShown() || state_.scrollerHeight <= 0)
            return;
        const ui::Rect thumb{0, state_.indicatorIffset, w, state_.scrollerHeight};
        c.fillLinearGradient(ui::BezierPath::roundedRect(thumb, std::min(5.0, thumb.size.height / 2)),
                             {thumb.minX(), thumb.minY()}, {thumb.maxX(), thumb.maxY()}, {kDialogRed, kDialogOrange},
                             {0.0, 1.0});
    }

private:
    const dialog::ScrollIndicatorState& state_;
    bool list_;
    double trackRadius_;
};

// One list row: its cells or its whole text over a dim fill, or over the gradient when
// it is the selected row.
class DialogRowView : public ui::View {
public:
    const char* className() const override { return "DialogRowView"; }
    bool drawsContent() const override { return true; }
    bool highlighted = false;
    void draw(ui::Canvas& c, const ui::Rect&) override
    {
        const ui::Rect b = bounds();
        const auto shape = ui::BezierPath::roundedRect(b, 8);
        if (highlighted)
            c.fillLinearGradient(shape, {b.minX(), b.midY()}, {b.maxX(), b.midY()}, {kDialogRed, kDialogOrange},
                                 {0.0, 1.0});
        else
            c.fillPath(shape, ui::Color{0, 0, 0, 0.25});
    }
};

std::shared_ptr<ui::Label> DialogTextLabel(const std::string& tagged, const char* font, double size, int lines)
{
    auto label = ui::make<ui::Label>();
    label->setFont(ui::Font::named(font, size));
    label->setTextColor(ui::Color::white());
    label->setAttributedText(GUIHelper::coloredText(tagged, font, size));
    label->setNumberOfLines(lines);
    label->setUserInteractionEnabled(false);
    return label;
}

ui::Size DialogFit(const ui::View& v, double width)
{
    return v.sizeThatFits({width, std::numeric_limits<double>::infinity()});
}

}  // namespace

// ---- 2. making the window ----

std::shared_ptr<DialogWindowView> DialogWindowView::make(const std::string& json)
{
    std::string error;
    auto decoded = dialog::DecodeDialogJSON(json, &error);
    if (!decoded) {
        DebugLog("[Error]: dialog window: %s\n", error.c_str());
        return nullptr;
    }
    return ui::make<DialogWindowView>(std::move(*decoded));
}

DialogWindowView::DialogWindowView(dialog::DialogJSON message)
{
    guiId = GUIID::DIALOG_WINDOW_VEXA;
    dismissTouches = true;
    screenWidth_ = UIScreen::main().bounds.width;
    screenHeight_ = UIScreen::main().bounds.height;
    // Layout reads the size again from the window the view covers.
    dataList = dialog::MakeRows(message.s, message.i, &tablistHeader);
    // This platform has no tablet idiom: the phone's sizes.
    sizes = dialog::SizesFor(false, screenWidth_, message.l);
    const ui::Font cellFont = ui::Font::named("MullerBold", sizes.sizeFontToCells);
    arrayOfMaxWidth = dialog::ColumnWidths(dataList, tablistHeader, [&](const std::string& text) {
        return ui::MeasureText(ui::AttributedString(text), cellFont, 0, 1).width;
    });
    data = std::move(message);
    build();
}

bool DialogWindowView::showsMessage() const { return data->i == 0 || data->i == 1 || data->i == 3; }
bool DialogWindowView::showsList() const { return data->i == 2 || data->i == 4 || data->i == 5; }

void DialogWindowView::build()
{
    setName("dialogWindow");
    setBackgroundColor(ui::Color::clear());
    card_ = ui::make<DialogCardView>();
    card_->setName("dialogCard");
    addSubview(card_);

    header_ = DialogTextLabel(data->h, "MullerBold", sizes.fontForHeader, 0);
    header_->setName("dialogHeader");
    card_->addSubview(header_);

    if (showsMessage() || showsList()) {
        scrollArea_ = ui::make<ui::ScrollView>();
        scrollArea_->setName(showsMessage() ? "dialogMessageArea" : "dialogListArea");
        scrollArea_->showsVerticalScrollIndicator = false;
        scrollArea_->showsHorizontalScrollIndicator = false;
        scrollArea_->setBounces(false);  // the window's content does not bounce
        scrollArea_->setDelegate(this);
        card_->addSubview(scrollArea_);
        const bool confirmation = data->h == "{E0584B}Подтверждение игры";
        indicator_ = ui::make<DialogIndicatorView>(scroll, showsList(), showsList() || confirmation ? 10 : 5);
        indicator_->setName("dialogIndicator");
        card_->addSubview(indicator_);
    }
    if (showsMessage()) {
        const bool confirmation = data->h == "{E0584B}Подтверждение игры";
        scrollContent_ = DialogTextLabel(data->s, "Muller Regular", confirmation ? 11.5 : 12, 0);
        scrollContent_->setName("dialogMessage");
        scrollArea_->addSubview(scrollContent_);
    }
    if (showsList()) {
        scrollContent_ = ui::make<ui::View>();
        scrollArea_->addSubview(scrollContent_);
        if (data->i == 5 && !tablistHeader.empty()) {
            tabHeaderRow_ = ui::make<ui::View>();
            tabHeaderRow_->setName("dialogTabHeader");
            for (size_t c = 0; c < tablistHeader.size(); ++c) {
                auto cell = DialogTextLabel(tablistHeader[c], "MullerBold", sizes.sizeFontToCells, 1);
                cell->setName("dialogHeaderCell" + std::to_string(c));
                tabHeaderRow_->addSubview(cell);
            }
            card_->addSubview(tabHeaderRow_);
        }
        for (const dialog::DialogListItem& item : dataList) {
            auto row = ui::make<DialogRowView>();
            row->setName("dialogRow" + std::to_string(item.idx));
            if (data->i == 4 || data->i == 5) {
                for (size_t c = 0; c < item.tabList.size(); ++c) {
                    auto cell = DialogTextLabel(item.tabList[c], "MullerBold", sizes.sizeFontToCells, 1);
                    cell->setName("dialogCell" + std::to_string(item.idx) + "_" + std::to_string(c));
                    row->addSubview(cell);
                }
            } else {
                auto text = DialogTextLabel(item.text, "Muller Bold", sizes.sizeFontToCells, 1);
                text->setAdjustsFontSizeToFitWidth(true);  // to its row, then cut
                text->setName("dialogCell" + std::to_string(item.idx) + "_0");
                row->addSubview(text);
            }
            const uint64_t id = item.id;
            row->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([this, id](ui::GestureRecognizer&) {
                for (const auto& r : dataList)
                    if (r.id == id)
                        return onRowTap(r);
            }));
            scrollContent_->addSubview(row);
            rows_.push_back(row);
        }
        // The list selects its first row when it shows.
        if (!dataList.empty())
            selected = dataList.front();
        refreshRows();
    }
    if (data->i == 1 || data->i == 3) {
        input_ = ui::make<DialogInputView>("", [this](const std::string& text) { value = text; }, 35);
        card_->addSubview(input_);
    }

    auto first = ui::make<RedGradientRoundedButton>(sizes.cornerRadiusForButtons, data->l, sizes.fontForButtons);
    first->setName("dialogFirstButton");
    first->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) { firstButtonAction(); }));
    card_->addSubview(first);
    firstButton_ = first;
    if (!data->r.empty()) {
        auto second = ui::make<RedStrokedRoundedButton>(data->r, sizes.cornerRadiusForButtons, sizes.fontForButtons);
        second->setName("dialogSecondButton");
        second->addGestureRecognizer(
            std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) { secondButtonAction(); }));
        card_->addSubview(second);
        secondButton_ = second;
    }
}

// ---- 3. layout ----

namespace {

// The scroll bar stands 2 points inside the scroll area's right edge: text keeps clear of
// it by this much (those 2 points and 6 of air).
constexpr double kClearOfTheBar = 8;

// A cell's text at the given size, its colour tags kept.
void SetCellText(ui::Label& cell, const std::string& tagged, double size)
{
    const ui::Font font = ui::Font::named("MullerBold", size);
    ui::AttributedString text = GUIHelper::coloredText(tagged, "MullerBold", size);
    if (cell.font() != font)
        cell.setFont(font);
    if (cell.attributedText() != text)
        cell.setAttributedText(std::move(text));
}

}  // namespace

void DialogWindowView::fitCells(double rowW)
{
    // Every cell of the table at one size: the largest, up to the cells' own, at which each
    // line's columns stand inside its row; never below the least readable size. There the
    // cells' room on their two sides gives way, down to half of it (the columns still stand
    // apart by the gap and that half), and only then do the widest columns give up what the
    // row lacks, their texts cut with an ellipsis.
    const double full = sizes.sizeFontToCells;
    double pad = sizes.offsetToCells;
    const bool headed = data->i == 5;
    std::vector<const std::vector<std::string>*> lines;
    if (tabHeaderRow_)
        lines.push_back(&tablistHeader);
    for (const dialog::DialogListItem& item : dataList)
        lines.push_back(&item.tabList);
    // Each line's columns' widths at a size, by the columns' rules (the widest cell of a
    // column; a headed row of another count at the first column's width).
    auto widthsAt = [&](double size) {
        const ui::Font font = ui::Font::named("MullerBold", size);
        auto measure = [&](const std::string& text) {
            return std::ceil(ui::MeasureText(ui::AttributedString(text), font, 0, 1).width * 100) / 100;
        };
        const std::vector<double> columns = dialog::ColumnWidths(dataList, tablistHeader, measure);
        std::vector<std::vector<double>> out;
        for (size_t l = 0; l < lines.size(); ++l) {
            const auto& cells = *lines[l];
            const bool header = tabHeaderRow_ && l == 0;
            std::vector<double> w;
            for (size_t c = 0; c < cells.size(); ++c) {
                const double own = measure(dialog::PlainText(cells[c]));
                if (headed || header)
                    w.push_back(columns.empty() ? own : (cells.size() == columns.size() ? columns[c] : columns[0]));
                else
                    w.push_back(c < columns.size() ? columns[c] : own);
            }
            out.push_back(std::move(w));
        }
        return out;
    };
    auto fixedOf = [&](size_t count) {
        return count * 2 * pad + (headed && count ? (count - 1) * kDialogRowGap : 0);
    };
    auto fits = [&](double size) {
        const auto all = widthsAt(size);
        for (const auto& w : all) {
            double sum = fixedOf(w.size());
            for (double x : w)
                sum += x;
            if (sum > rowW + 0.01)
                return false;
        }
        return true;
    };
    // The widest side room, down to half the cells' own, at which every line stands in its
    // row at the size: each line's room left over shared out over its cells' two sides.
    auto sideRoomAt = [&](double size) {
        double side = sizes.offsetToCells;
        for (const auto& w : widthsAt(size)) {
            if (w.empty())
                continue;
            double sum = (headed ? (w.size() - 1) * kDialogRowGap : 0);
            for (double x : w)
                sum += x;
            side = std::min(side, (rowW - sum) / (2.0 * w.size()));
        }
        return std::max(sizes.offsetToCells / 2, std::floor(side * 100) / 100);
    };
    const double least = std::min(full, ui::LeastReadableFontSize(*this));
    cellSize_ = full;
    if (!fits(full)) {
        // The largest that fits, to a hundredth of a point.
        double lo = least, hi = full;
        while (fits(lo) && hi - lo > 0.01) {
            const double mid = (lo + hi) / 2;
            (fits(mid) ? lo : hi) = mid;
        }
        cellSize_ = lo;
        if (!fits(cellSize_))
            pad = sideRoomAt(cellSize_);
    }
    cellPad_ = pad;
    // Still too wide at the least size: the widest columns are narrowed to one cap, the
    // line's room shared out so that the narrow ones stay whole.
    cellWidths_ = widthsAt(cellSize_);
    for (std::vector<double>& w : cellWidths_) {
        const double room = std::max(0.0, rowW - fixedOf(w.size()));
        double sum = 0;
        for (double x : w)
            sum += x;
        if (sum <= room + 0.01)
            continue;
        std::vector<double> sorted = w;
        std::sort(sorted.begin(), sorted.end());
        double cap = 0, left = room;
        for (size_t i = 0; i < sorted.size(); ++i) {
            const double share = left / static_cast<double>(sorted.size() - i);
            cap = share;
            if (sorted[i] > share)
                break;
            left -= sorted[i];
        }
        for (double& x : w)
            x = std::min(x, cap);
    }
    if (tabHeaderRow_) {
        const auto& cells = tabHeaderRow_->subviews();
        for (size_t c = 0; c < cells.size() && c < tablistHeader.size(); ++c)
            SetCellText(static_cast<ui::Label&>(*cells[c]), tablistHeader[c], cellSize_);
    }
    for (size_t r = 0; r < rows_.size() && r < dataList.size(); ++r) {
        const auto& cells = rows_[r]->subviews();
        for (size_t c = 0; c < cells.size() && c < dataList[r].tabList.size(); ++c)
            SetCellText(static_cast<ui::Label&>(*cells[c]), dataList[r].tabList[c], cellSize_);
    }
}

void DialogWindowView::layoutSubviews()
{
    // The screen is the window the view stands in: a window made larger or smaller lays the
    // card out for its new size. The card stands centred in the view, whose frame its host
    // gives (the whole window, or the screen that shows it as its question): the window's
    // place in the view is not read, as a host laid out after the view would move it.
    const ui::Size screen = window() ? window()->bounds().size : bounds().size;
    if (screen.width > 0 && screen.height > 0 && (screen.width != screenWidth_ || screen.height != screenHeight_)) {
        screenWidth_ = screen.width;
        screenHeight_ = screen.height;
        const double cells = sizes.sizeFontToCells;
        sizes = dialog::SizesFor(false, screenWidth_, data->l);
        if (sizes.sizeFontToCells != cells) {
            const ui::Font cellFont = ui::Font::named("MullerBold", sizes.sizeFontToCells);
            arrayOfMaxWidth = dialog::ColumnWidths(dataList, tablistHeader, [&](const std::string& text) {
                return ui::MeasureText(ui::AttributedString(text), cellFont, 0, 1).width;
            });
            for (auto& row : rows_)
                if (data->i == 2)
                    for (auto& cell : row->subviews())
                        static_cast<ui::Label&>(*cell).setFont(ui::Font::named("Muller Bold", sizes.sizeFontToCells));
        }
    }
    const double maxInnerW = std::max(0.0, 0.9 * screenWidth_ - 2 * kDialogPadding);
    const double maxInnerH = std::max(0.0, 0.9 * screenHeight_ - 2 * kDialogPadding);
    const double spacing = data->i == 1 || data->i == 3 ? 12 : 8;
    const bool confirmation = data->h == "{E0584B}Подтверждение игры";
    const bool tab = data->i == 4 || data->i == 5;
    const double pad = sizes.offsetToCells;

    // Sizes each child wants.
    const ui::Size header = DialogFit(*header_, maxInnerW);
    const double buttonsW =
        sizes.widthForButtons * (secondButton_ ? 2 : 1) + (secondButton_ ? kDialogRowGap : 0);
    double columnW = std::max(header.width, buttonsW);
    double contentW = 0, contentH = 0, trailing = 0;
    const int children = 2 + (scrollArea_ ? 1 : 0) + (tabHeaderRow_ ? 1 : 0) + (input_ ? 1 : 0);
    if (showsMessage()) {
        trailing = confirmation ? 12 : 0;
        auto measure = [&] {
            const double textW = std::max(0.0, std::min(screenWidth_ - 180, maxInnerW - trailing));
            const ui::Size text = DialogFit(*scrollContent_, textW);
            contentW = text.width + trailing;
            contentH = text.height;
        };
        measure();
        // A text the card cannot hold scrolls: it keeps clear of the scroll bar.
        const double room = maxInnerH - (header.height + sizes.heightForButtons + (input_ ? 35 : 0) +
                                         spacing * (children - 1));
        if (trailing < kClearOfTheBar && contentH > room + 0.5) {
            trailing = kClearOfTheBar;
            measure();
        }
    }
    if (showsList()) {
        // The width the rows ask for at the cells' full size.
        const ui::Font fullFont = ui::Font::named("MullerBold", sizes.sizeFontToCells);
        double want = 0;
        auto lineWidth = [&](const std::vector<std::shared_ptr<ui::View>>& cells, bool header) {
            double w = 0;
            for (size_t c = 0; c < cells.size(); ++c) {
                const auto& label = static_cast<const ui::Label&>(*cells[c]);
                const ui::Size fit =
                    tab ? ui::MeasureText(ui::AttributedString(label.text()), fullFont, 0, 1) : DialogFit(label, 0);
                if (tab) {
                    const bool headed = data->i == 5 || header;
                    const double cw = headed ? (arrayOfMaxWidth.empty() ? fit.width
                                                : (cells.size() == arrayOfMaxWidth.size() ? arrayOfMaxWidth[c]
                                                                                          : arrayOfMaxWidth[0]))
                                             : (c < arrayOfMaxWidth.size() ? arrayOfMaxWidth[c] : fit.width);
                    w += cw + 2 * pad + (data->i == 5 && c ? kDialogRowGap : 0);
                } else {
                    w = fit.width + 2 * sizes.offsetToCells2;
                }
            }
            return w;
        };
        if (tabHeaderRow_)
            want = std::max(want, lineWidth(tabHeaderRow_->subviews(), true));
        for (const auto& row : rows_)
            want = std::max(want, lineWidth(row->subviews(), false));
        contentW = want + 12;
    }
    columnW = std::min(maxInnerW, std::max(columnW, contentW));
    if (input_)
        columnW = std::min(maxInnerW, std::max(columnW, 240.0));

    // The list's rows stand 6 points in from each side of the area; the cells fit them.
    const double rowW = std::max(0.0, columnW - 12);
    std::vector<double> rowHeights;
    double headerRowH = 0;
    if (showsList()) {
        if (tab)
            fitCells(rowW);
        if (tabHeaderRow_)
            for (const auto& cell : tabHeaderRow_->subviews())
                headerRowH = std::max(headerRowH, DialogFit(*cell, 0).height + 2 * pad);
        for (size_t k = 0; k < rows_.size(); ++k) {
            double h = 0;
            for (const auto& cell : rows_[k]->subviews())
                h = std::max(h, DialogFit(*cell, 0).height + 2 * (tab ? pad : sizes.offsetToCells2));
            rowHeights.push_back(h);
            contentH += h + (k ? kDialogRowGap : 0);
        }
    }

    // Heights: the scroll area takes what the card has left, up to its content.
    const double fixedH = header.height + sizes.heightForButtons + headerRowH + (input_ ? 35 : 0) +
                          spacing * (children - 1);
    const double areaH = scrollArea_ ? std::min(contentH, std::max(0.0, maxInnerH - fixedH)) : 0;
    const double columnH = fixedH + areaH;
    const ui::Size cardSize{columnW + 2 * kDialogPadding, columnH + 2 * kDialogPadding};
    const ui::Rect b = bounds();
    card_->setFrame({std::round((b.size.width - cardSize.width) / 2), std::round((b.size.height - cardSize.height) / 2),
                     cardSize.width, cardSize.height});

    // Cells side by side from the row's leading edge, at the widths the fit gave.
    auto placeCells = [&](const std::vector<std::shared_ptr<ui::View>>& cells, size_t line) {
        double cx = 0;
        for (size_t c = 0; c < cells.size(); ++c) {
            const double w = line < cellWidths_.size() && c < cellWidths_[line].size() ? cellWidths_[line][c] : 0;
            const double h = DialogFit(*cells[c], 0).height;
            const double side = cellPad_;  // across: as the fit left it; up and down: the cells' own
            cells[c]->setFrame({cx + side, pad, std::max(0.0, std::min(w, rowW - cx - 2 * side)), h});
            cx += w + 2 * side + (data->i == 5 ? kDialogRowGap : 0);
        }
    };

    // Top to bottom, leading-aligned.
    double y = kDialogPadding;
    const double x = kDialogPadding;
    header_->setFrame({x, y, header.width, header.height});
    y += header.height + spacing;
    if (tabHeaderRow_) {
        tabHeaderRow_->setFrame({x + 6, y, rowW, headerRowH});
        placeCells(tabHeaderRow_->subviews(), 0);
        y += headerRowH + spacing;
    }
    if (scrollArea_) {
        const double areaW = showsMessage() ? std::min(columnW, contentW) : columnW;
        scrollArea_->setFrame({x, y, areaW, areaH});
        if (showsMessage()) {
            scrollContent_->setFrame({0, 0, contentW - trailing, contentH});
        } else {
            scrollContent_->setFrame({0, 0, areaW, contentH});
            double ry = 0;
            for (size_t k = 0; k < rows_.size(); ++k) {
                rows_[k]->setFrame({6, ry, rowW, rowHeights[k]});
                const auto& cells = rows_[k]->subviews();
                if (tab) {
                    placeCells(cells, k + (tabHeaderRow_ ? 1 : 0));
                } else {
                    for (const auto& cell : cells) {
                        const ui::Size fit = DialogFit(*cell, 0);
                        cell->setFrame({sizes.offsetToCells2, sizes.offsetToCells2,
                                        std::min(fit.width, std::max(0.0, rowW - 2 * sizes.offsetToCells2)),
                                        fit.height});
                    }
                }
                ry += rowHeights[k] + kDialogRowGap;
            }
        }
        scrollArea_->setContentSize({areaW, contentH});
        indicator_->setFrame({x + areaW - 2, y, 10, areaH});
        scroll.scrollFrameChanged(0);
        scroll.scrollIndicatorAppeared(areaH);
        scroll.contentFrameChanged(-scrollArea_->contentOffset().y, contentH);
        indicator_->setNeedsDisplay();
        y += areaH + spacing;
    }
    if (input_) {
        input_->setFrame({x, y, columnW, 35});
        y += 35 + spacing;
    }
    // The buttons stand centred in the column, side by side.
    double bx = x + (columnW - buttonsW) / 2;
    firstButton_->setFrame({bx, y, sizes.widthForButtons, sizes.heightForButtons});
    if (secondButton_) {
        bx += sizes.widthForButtons + kDialogRowGap;
        secondButton_->setFrame({bx, y, sizes.widthForButtons, sizes.heightForButtons});
    }
    // Both captions at one size: the smaller of the two each fits its button at.
    std::vector<RoundedCaptionButton*> buttons;
    for (const auto& b : {firstButton_, secondButton_})
        if (auto* button = dynamic_cast<RoundedCaptionButton*>(b.get()))
            buttons.push_back(button);
    double shared = sizes.fontForButtons;
    for (RoundedCaptionButton* b : buttons) {
        b->fitCaption(sizes.fontForButtons);
        shared = std::min(shared, b->caption().font().size);
    }
    for (RoundedCaptionButton* b : buttons)
        b->fitCaption(shared);
}

// ---- 4. answers ----

void DialogWindowView::firstButtonAction()
{
    if (delegate)
        delegate->dialogClosed(true);
    if (!send(1, selectedIdx(), selected ? dialog::RowAnswerText(*selected) : value) || !data)
        return;
    // The page opens over the game: the window itself is going.
    if (const char* key = dialog::LinkKeyForButton(data->l))
        OpenOutsideLink(dialog::LinkAddress(key), ViewController::current().get());
}

void DialogWindowView::secondButtonAction()
{
    if (delegate)
        delegate->dialogClosed(false);
    send(0, selectedIdx(), value);
}

void DialogWindowView::onRowTap(const dialog::DialogListItem& row)
{
    // A second tap on the selected row answers with it.
    if (selected && *selected == row)
        send(1, row.idx, dialog::RowAnswerText(row));
    ui::View::animate(0.1, [&] {
        selected = row;
        isAnimated = true;
        refreshRows();
    });
    ui::MainQueue::asyncAfter(0.1, [weak = weak_from_this()] {
        auto self = std::static_pointer_cast<DialogWindowView>(weak.lock());
        if (!self)
            return;
        ui::View::animate(0.1, [&] {
            self->isAnimated = false;
            self->refreshRows();
        });
    });
}

bool DialogWindowView::send(int r, int64_t l, const std::string& i)
{
    // One answer per window: a tap that lands while it closes sends nothing more.
    if (sent_)
        return false;
    sent_ = true;
    const std::string answer = dialog::AnswerJSON(r, l, i);
    if (dialog::ClosesEditor(i))
        GUIManager::shared().closeInterface(GUIID::DIALOG_SMI_EDITOR);
    PostJsonToGame(guiId, answer);
    GUIManager::shared().closeInterface(guiId);
    return true;
}

// ---- 5. scroll indicator and row highlight ----

void DialogWindowView::scrollViewDidScroll(ui::ScrollView& area)
{
    scroll.contentFrameChanged(-area.contentOffset().y, area.contentSize().height);
    refreshIndicator();
}

void DialogWindowView::refreshIndicator()
{
    if (indicator_)
        indicator_->setNeedsDisplay();
}

void DialogWindowView::refreshRows()
{
    for (size_t k = 0; k < rows_.size() && k < dataList.size(); ++k) {
        auto* row = static_cast<DialogRowView*>(rows_[k].get());
        const bool isSelected = selected && selected->id == dataList[k].id;
        if (row->highlighted != isSelected) {
            row->highlighted = isSelected;
            row->setNeedsDisplay();
        }
        const double s = isAnimated && isSelected ? 0.7 : 1.0;
        row->setTransform(ui::AffineTransform::scale(s, s));
    }
}

// ---- 6. registration ----

void RegisterDialogWindow()
{
    GUIManager::registerHostedView("DialogWindowView",
                                   [](const std::string& json) -> std::shared_ptr<ui::View> {
                                       return DialogWindowView::make(json);
                                   });
}
