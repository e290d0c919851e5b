// The specifications panel and the sale badge (see SpecsView.h).

#include "app/screens/donate/SpecsView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/screens/donate/DonateLook.h"
#include "platform/ui/OneSize.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Text.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace {

std::shared_ptr<ui::Label> SpecLabel(const std::string& text, double size, ui::TextAlignment alignment)
{
    auto l = ui::make<ui::Label>();
    l->setText(text);
    l->setTextColor(Color::white());
    l->setFont(donate::Bold(size));
    l->setTextAlignment(alignment);
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
}

std::shared_ptr<ui::ProgressView> SpecBar()
{
    auto bar = ui::make<ui::ProgressView>(ui::ProgressViewStyle::Bar);
    bar->setTintColors(donate::kGold, donate::kSlate);
    bar->layer().setCornerRadius(5);
    bar->setClipsToBounds(true);
    return bar;
}

constexpr double kCaptionSize = 13, kValueSize = 13;

}  // namespace

SpecsView::SpecsView()
{
    setBackgroundColor(donate::kDarkCard);
    layer().setCornerRadius(7.5);
    setClipsToBounds(false);
    const auto caption = [](const char* text, double size) {
        return SpecLabel(ui::Uppercased(text), size, ui::TextAlignment::Left);
    };
    speedLabel = caption("Скорость", kCaptionSize);
    boostLabel = caption("ускорение", kCaptionSize);
    capacityLabel = caption("вместимость", kCaptionSize);
    trunkLabel = caption("багажник", kCaptionSize);
    for (auto* value : {&speedCountLabel, &boostCountLabel, &capacityCountLabel, &trunkCountLabel})
        *value = SpecLabel("", kValueSize, ui::TextAlignment::Right);
    for (auto* bar : {&speedProgressView, &boostProgressView, &capacityProgressView, &trunkProgressView})
        *bar = SpecBar();
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             speedLabel, speedCountLabel, speedProgressView, boostLabel, boostCountLabel, boostProgressView,
             capacityLabel, capacityCountLabel, capacityProgressView, trunkLabel, trunkCountLabel, trunkProgressView})
        addSubview(v);
}

void SpecsView::layoutSubviews()
{
    const double w = bounds().width(), h = bounds().height();
    const double rowHeight = 0.052141527 * h, barHeight = 0.04841713222 * h;
    double top = 18;
    // A narrow panel keeps smaller margins.
    const double left = w < 150 ? 12 : 18, right = w < 150 ? 12 : 16;
    struct Row {
        ui::Label& caption;
        ui::Label& value;
        ui::ProgressView& bar;
        double captionWidth;
    } rows[] = {
        {*speedLabel, *speedCountLabel, *speedProgressView, 0.5594936709},
        {*boostLabel, *boostCountLabel, *boostProgressView, 0.5594936709},
        {*capacityLabel, *capacityCountLabel, *capacityProgressView, 0.6094936709},
        {*trunkLabel, *trunkCountLabel, *trunkProgressView, 0.5594936709},
    };
    for (Row& r : rows) {
        // On a narrow panel the caption ends a space before the value begins (both shrink
        // to fit) rather than running under it or into it; the value, drawn from the right,
        // keeps the room its text needs at full size, up to half the row.
        const double space = 4;  // about a space of the 13-point caption
        const double need =
            std::ceil(ui::MeasureText(ui::AttributedString(r.value.text()), r.value.font().withSize(kValueSize), 0, 1)
                          .width) +
            2;
        const double valueWidth =
            std::min((w - left - right - space) / 2, std::max(0.15 * w, need));
        const double captionWidth =
            std::max(0.0, std::min(r.captionWidth * w, w - right - valueWidth - space - left));
        r.caption.setFrame({left, top, captionWidth, rowHeight});
        r.value.setFrame({w - right - valueWidth, top, valueWidth, rowHeight});
        const double barTop = top + rowHeight + 10.5;
        r.bar.setFrame({left, barTop, w - right - left, barHeight});
        top = barTop + barHeight + 11.5;
    }
    // The captions read at one size, the largest at which each fits its room.
    ui::ShowAtOneSize({speedLabel.get(), boostLabel.get(), capacityLabel.get(), trunkLabel.get()}, kCaptionSize);
    // So do the values.
    ui::ShowAtOneSize({speedCountLabel.get(), boostCountLabel.get(), capacityCountLabel.get(), trunkCountLabel.get()},
                         kValueSize);
}

void SpecsView::configure()
{
    if (!item || !item->specs)
        return;
    const std::vector<int64_t>& specs = *item->specs;
    // The four rows need four values; a shorter list leaves the panel as it was.
    if (specs.size() < 4) {
        DebugLog("[Donate] vehicle %lld has %zu specifications, not 4\n", (long long)item->internalId, specs.size());
        return;
    }
    // Fills in single precision as the rows are drawn; the bar clamps to 0..1. A shorter
    // acceleration time fills more.
    speedCountLabel->setText(std::to_string(specs[0]) + " км/ч");
    speedProgressView->setProgress(float(specs[0]) / 336.0f);
    boostCountLabel->setText(std::to_string(specs[1]) + " сек");
    boostProgressView->setProgress(1.0f - float(specs[1]) / 22.0f);
    capacityCountLabel->setText(std::to_string(specs[2]) + " чел");
    capacityProgressView->setProgress(float(specs[2]) * 0.25f);
    trunkCountLabel->setText(std::to_string(specs[3]) + " кг");
    trunkProgressView->setProgress(float(specs[3]) / 7800.0f);
    setNeedsLayout();  // the values' widths place the captions
}

SaleView::SaleView()
{
    const auto label = [](Color text, Color background, double size) {
        auto l = ui::make<ui::Label>();
        l->setTextColor(text);
        l->setBackgroundColor(background);
        l->setFont(donate::Bold(size));
        l->setTextAlignment(ui::TextAlignment::Center);
        l->setAdjustsFontSizeToFitWidth(true);
        return l;
    };
    saleTimeLabel = label(Color::white(), donate::kPureRed, 9);
    saleTimeLabel->setText("АКЦИЯ");
    saleTimeLeftLabel = label(Color::black(), Color::white(), 11);
    addSubview(saleTimeLabel);
    addSubview(saleTimeLeftLabel);
}

void SaleView::layoutSubviews()
{
    const double w = bounds().width(), h = bounds().height();
    saleTimeLabel->setFrame({0, 0, w, h / 2});
    saleTimeLeftLabel->setFrame({0, h / 2, w, h - h / 2});
}
