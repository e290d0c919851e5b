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
#include "src/core/DebugLog.h"

using GUIID = GUIManager::GUIID;

namespace {

// ---- 1. drawn pieces ----

const ui::Color kDialogRed = ui::Color::rgb(206, 14, 3);
const ui::Color kDialogOrange = ui::Color::rgb(247, 85, 20);
constexpr double kDialogPadding = 14;
constexpr double kDialogRowGap = 8;  // between list rows and between buttons

// The card: a dark rounded box with an orange glow from near its top right corner.
class DialogCardView : public ui::View {
public:
    const char* className() const override { return "DialogCardView"; }
    bool drawsContent() const override { return true; }
    void draw(ui::Canvas& c, const ui::Rect&) override
    {
        const ui::Rect b = bounds();
        const auto shape = ui::BezierPath::roundedRect(b, 24);
        c.fillPath(shape, ui::Color{0, 0, 0, 0.7});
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

void DialogWindowView::layoutSubviews()
{
    const double maxInnerW = std::max(0.0, 0.9 * screenWidth_ - 2 * kDialogPadding);
    const double maxInnerH = std::max(0.0, 0.9 * screenHeight_ - 2 * kDialogPadding);
    const double spacing = data->i == 1 || data->i == 3 ? 12 : 8;
    const bool confirmation = data->h == "{E0584B}Подтверждение игры";

    // Sizes each child wants.
    const ui::Size header = DialogFit(*header_, maxInnerW);
    const double buttonsW =
        sizes.widthForButtons * (secondButton_ ? 2 : 1) + (secondButton_ ? kDialogRowGap : 0);
    double columnW = std::max(header.width, buttonsW);
    double contentW = 0, contentH = 0, trailing = 0;
    std::vector<ui::Size> cellSizes;
    double headerRowH = 0, headerRowW = 0;
    auto cellWidth = [&](size_t count, size_t c, bool headed, const ui::Size& fit) {
        if (headed)
            return arrayOfMaxWidth.empty() ? fit.width
                                           : (count == arrayOfMaxWidth.size() ? arrayOfMaxWidth[c] : arrayOfMaxWidth[0]);
        return c < arrayOfMaxWidth.size() ? arrayOfMaxWidth[c] : fit.width;
    };
    if (showsMessage()) {
        trailing = confirmation ? 12 : 0;
        const ui::Size text = DialogFit(*scrollContent_, std::max(0.0, screenWidth_ - 180));
        contentW = text.width + trailing;
        contentH = text.height;
    }
    if (showsList()) {
        const double pad = sizes.offsetToCells;
        const bool headed = data->i == 5;
        if (tabHeaderRow_) {
            const auto& cells = tabHeaderRow_->subviews();
            for (size_t c = 0; c < cells.size(); ++c) {
                const ui::Size fit = DialogFit(*cells[c], 0);
                headerRowW += cellWidth(cells.size(), c, true, fit) + 2 * pad + (c ? kDialogRowGap : 0);
                headerRowH = std::max(headerRowH, fit.height + 2 * pad);
            }
        }
        for (size_t k = 0; k < rows_.size(); ++k) {
            const auto& cells = rows_[k]->subviews();
            double w = 0, h = 0;
            for (size_t c = 0; c < cells.size(); ++c) {
                const ui::Size fit = DialogFit(*cells[c], 0);
                if (data->i == 4 || data->i == 5) {
                    w += cellWidth(cells.size(), c, headed, fit) + 2 * pad + (headed && c ? kDialogRowGap : 0);
                    h = std::max(h, fit.height + 2 * pad);
                } else {
                    w = fit.width + 2 * sizes.offsetToCells2;
                    h = fit.height + 2 * sizes.offsetToCells2;
                }
            }
            cellSizes.push_back({w + 12, h});
            contentW = std::max(contentW, w + 12);
            contentH += h + (k ? kDialogRowGap : 0);
        }
        columnW = std::max(columnW, headerRowW);
    }
    columnW = std::min(maxInnerW, std::max(columnW, contentW));
    if (input_)
        columnW = std::min(maxInnerW, std::max(columnW, 240.0));

    // Heights: the scroll area takes what the card has left, up to its content.
    const int children = 2 + (scrollArea_ ? 1 : 0) + (tabHeaderRow_ ? 1 : 0) + (input_ ? 1 : 0);
    const double fixedH = header.height + sizes.heightForButtons + headerRowH + (input_ ? 35 : 0) +
                          spacing * (children - 1);
    const double areaH = scrollArea_ ? std::min(contentH, std::max(0.0, maxInnerH - fixedH)) : 0;
    const double columnH = fixedH + areaH;
    const ui::Size cardSize{columnW + 2 * kDialogPadding, columnH + 2 * kDialogPadding};
    const ui::Rect b = bounds();
    card_->setFrame({std::round((b.size.width - cardSize.width) / 2), std::round((b.size.height - cardSize.height) / 2),
                     cardSize.width, cardSize.height});

    // Top to bottom, leading-aligned.
    double y = kDialogPadding;
    const double x = kDialogPadding;
    header_->setFrame({x, y, header.width, header.height});
    y += header.height + spacing;
    if (tabHeaderRow_) {
        tabHeaderRow_->setFrame({x + 6, y, headerRowW, headerRowH});
        double cx = 0;
        const auto& cells = tabHeaderRow_->subviews();
        for (size_t c = 0; c < cells.size(); ++c) {
            const ui::Size fit = DialogFit(*cells[c], 0);
            const double w = cellWidth(cells.size(), c, true, fit);
            cells[c]->setFrame({cx + sizes.offsetToCells, sizes.offsetToCells, w, fit.height});
            cx += w + 2 * sizes.offsetToCells + kDialogRowGap;
        }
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
                const double rowW = std::max(0.0, areaW - 12);
                rows_[k]->setFrame({6, ry, rowW, cellSizes[k].height});
                const auto& cells = rows_[k]->subviews();
                double cx = 0;
                for (size_t c = 0; c < cells.size(); ++c) {
                    const ui::Size fit = DialogFit(*cells[c], 0);
                    if (data->i == 4 || data->i == 5) {
                        const double w = cellWidth(cells.size(), c, data->i == 5, fit);
                        cells[c]->setFrame({cx + sizes.offsetToCells, sizes.offsetToCells, w, fit.height});
                        cx += w + 2 * sizes.offsetToCells + (data->i == 5 ? kDialogRowGap : 0);
                    } else {
                        cells[c]->setFrame({sizes.offsetToCells2, sizes.offsetToCells2,
                                            std::min(fit.width, std::max(0.0, rowW - 2 * sizes.offsetToCells2)),
                                            fit.height});
                    }
                }
                ry += cellSizes[k].height + kDialogRowGap;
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
