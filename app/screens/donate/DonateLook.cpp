/*
 * Turns prices, currencies and badge numbers into the texts of the store, and builds the labels,
 * buttons, ribbons and panels that carry them. CurrentPrice takes a sale off an entry's base
 * price; its result can go with CurrencyMark's into PriceText, while CurrencyText formats decimal
 * prices with a currency code on its own. RibbonPlate and PlaceRibbon work as a pair: the first
 * nests the words in the plate, the second lays both out. No function here keeps state between
 * calls.
 */
#include "app/screens/donate/DonateLook.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/shell/GUIHelper.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "src/core/DebugLog.h"

namespace donate {

int LayoutClass(const ui::View& view) { return UIView::layoutClass(view); }

const char* CurrencyMark(const launcher::Donate_Items& item) { return item.rubles ? "₽" : "KC"; }

std::string PriceText(int64_t amount, const char* mark)
{
    return String::groupedThousands(std::to_string(amount)) + " " + mark;
}

int64_t CurrentPrice(const launcher::Donate_Items& item)
{
    if (!item.salePercent)
        return item.basePrice;
    int64_t factor = 0, product = 0;
    // Both steps are checked because signed overflow is undefined in C++; the base price is
    // returned before a bad factor or product can be used.
    if (__builtin_sub_overflow(int64_t{100}, *item.salePercent, &factor) ||
        __builtin_mul_overflow(item.basePrice, factor, &product)) {
        DebugLog("[Donate] item %lld: the sale of %lld%% on %lld is out of range\n", (long long)item.internalId,
                 (long long)*item.salePercent, (long long)item.basePrice);
        return item.basePrice;
    }
    // Multiplying before dividing keeps the precision: 1999 with a sale of 15 gives 1999 * 85 =
    // 169915, and so 1699.
    return product / 100;
}

std::string CurrencyText(const std::string& price, const std::string& locale, const std::string& currencyCode)
{
    // Works in whole cents, rounded, since a product such as 74.99 * 100 may land just under 7499
    // in binary. Text that strtod cannot read counts as 0.
    const long long cents = std::llround(std::strtod(price.c_str(), nullptr) * 100);
    const bool russian = locale.rfind("ru", 0) == 0, english = locale.rfind("en", 0) == 0;
    const std::string group = russian ? "\u00A0" : english ? "," : "";
    const std::string point = russian ? "," : ".";
    const std::string whole = std::to_string(cents / 100);
    std::string grouped;
    for (std::size_t k = 0; k < whole.size(); ++k) {
        // A separator goes in where the digits still to come are a multiple of three: in "2990"
        // that is k = 1, giving "2", the separator, "990".
        if (k > 0 && (whole.size() - k) % 3 == 0)
            grouped += group;
        grouped += whole[k];
    }
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, "%02lld", cents % 100);
    const std::string amount = grouped + point + fraction;
    const std::string symbol = currencyCode == "RUB" ? "₽" : currencyCode == "USD" ? "$" : currencyCode == "EUR" ? "€"
                                                                                                                : currencyCode;
    if (english)
        return symbol + amount;
    return amount + (russian ? "\u00A0" : " ") + symbol;
}

ui::AttributedString CrossedOut(const std::string& text, const ui::Font& font, ui::Color colour)
{
    ui::TextAttributes a(font, colour);
    a.strikethrough = ui::UnderlineStyle::Single;
    return ui::AttributedString(text, a);
}

void StylePopUpPanel(ui::View& panel, double cornerRadius)
{
    panel.setBackgroundColor(ui::Color::black());
    panel.layer().setCornerRadius(cornerRadius);
    panel.layer().setShadowColor(kShadowRed);
    panel.layer().setShadowOffset({0, 0});
    panel.layer().setShadowRadius(5);
    panel.layer().setShadowOpacity(1);
}

std::shared_ptr<ui::Button> PictureButton(const std::string& title, const char* background, double fontSize)
{
    auto b = ui::make<ui::Button>();
    b->setTitle(title);
    b->setTitleColor(ui::Color::white());
    b->titleLabel().setFont(Bold(fontSize));
    b->setBackgroundImage(ui::Image::named(background));
    b->layer().setCornerRadius(7.5);
    return b;
}

std::shared_ptr<ui::Label> CentredLabel(const std::string& text, const ui::Font& font, ui::Color colour,
                                        std::optional<ui::Color> background)
{
    auto l = ui::make<ui::Label>();
    l->setText(text);
    l->setFont(font);
    l->setTextColor(colour);
    if (background)
        l->setBackgroundColor(*background);
    l->setTextAlignment(ui::TextAlignment::Center);
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
}

std::shared_ptr<ui::View> RibbonPlate(const std::shared_ptr<ui::Label>& words)
{
    auto plate = ui::make<ui::View>();
    plate->setBackgroundColor(kGold);
    plate->setClipsToBounds(true);
    plate->layer().setCornerRadius(12.5);
    plate->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMaxXMinY);
    plate->addSubview(words);
    return plate;
}

void PlaceRibbon(ui::View& plate, ui::Label& words, const ui::Rect& frame)
{
    plate.setFrame(frame);
    // The words are a subview of the plate, so their frame is in the plate's own coordinates. The
    // plate's frame must be set first, because its bounds follow from it.
    words.setFrame(plate.bounds().insetBy(ui::kButtonTextMargin, 0));
}

std::string UpTagText(int64_t upTag)
{
    static const char* const kTags[] = {"ПОПУЛЯРНО", "ЛИДЕР ПРОДАЖ", "ЭКОНОМИЯ"};
    // The range check guards the table index: -1 or 3 gives an empty string.
    return upTag >= 0 && upTag <= 2 ? kTags[upTag] : "";
}
}  // namespace donate
