// The product card's kinds: what each kind of catalogue entry and a pack of the premium
// currency show, and the price rules they share (the rest of CardCollectionCell.cpp).
//  1. price rules and pictures  2. the catalogue kinds  3. the pack of the premium currency

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "app/screens/donate/CardCollectionCell.h"
#include "app/screens/donate/DonateLook.h"
#include "app/shell/GameRender.h"
#include "app/shell/GUIHelper.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Text.h"
#include "src/core/DebugLog.h"

using launcher::Donate_Items;
using ui::Uppercased;

// ---- 1. Price rules and pictures -----------------------------------------------------------

void CardCollectionCell::applyButtonPrice(const Donate_Items& entry)
{
    // The button carries the price here, so its title gives way to the price label and buyView.
    // showTitleInsteadOfPrice reverses this, so a card that calls both must call it last.
    redButton->titleLabel().setHidden(true);
    redButton->setTitle(std::string());
    redButton->priceLabel->setHidden(false);
    redButton->buyView->setHidden(false);
    const char* mark = donate::CurrencyMark(entry);
    redButton->priceLabel->setText(donate::PriceText(donate::CurrentPrice(entry), mark));
    // In a sale the full price moves under the picture, struck through, while the button shows the
    // current one. Without a sale nothing stands there, as the text line is emptied below.
    if (entry.salePercent) {
        attributedLabel->setAttributedText(
            donate::CrossedOut(donate::PriceText(entry.basePrice, mark), attributedLabel->font(), donate::kGrey));
        attributedLabel->setHidden(false);
    } else {
        attributedLabel->setHidden(true);
    }
    oldPriceLabel->setHidden(true);
    newPriceLabel->setHidden(true);
    textLabel->setText("");
}

// Puts the price under the picture, for kinds whose button holds a title. It sets the visibility
// of all four price labels on both paths, overriding what configure() chose from salePercent.
void CardCollectionCell::applyCardPrice(const Donate_Items& entry)
{
    const char* mark = donate::CurrencyMark(entry);
    if (!entry.salePercent) {
        textLabel->setText(donate::PriceText(entry.basePrice, mark));
        textLabel->setHidden(false);
        attributedLabel->setHidden(true);
        oldPriceLabel->setHidden(true);
        newPriceLabel->setHidden(true);
        return;
    }
    oldPriceLabel->setAttributedText(
        donate::CrossedOut(donate::PriceText(entry.basePrice, mark), oldPriceLabel->font(), donate::kGrey));
    newPriceLabel->setText(donate::PriceText(donate::CurrentPrice(entry), mark));
    oldPriceLabel->setHidden(false);
    newPriceLabel->setHidden(false);
    // The old and new prices lie on the same row as these two labels, which share one frame, so
    // leaving either visible would draw text over the pair.
    attributedLabel->setHidden(true);
    textLabel->setHidden(true);
}

// Outside the stock page (fromStock 0) the header is the uppercased title and the subheader the
// second line. Otherwise the header alone goes on the second line, in its own case, and the title
// is left untouched. For both texts the _ios variant wins when it is present.
void CardCollectionCell::applyNamesByStock(const Donate_Items& entry)
{
    const std::optional<std::string>& header = entry.header_ios ? entry.header_ios : entry.header;
    if (fromStock == 0) {
        mainLabel->setText(header ? Uppercased(*header) : "");
        const std::optional<std::string>& second = entry.subheader_ios ? entry.subheader_ios : entry.subheader;
        anotherLabel->setText(second.value_or(""));
    } else {
        anotherLabel->setText(header.value_or(""));
    }
}

// The caller must have checked imageId: it is dereferenced here without a test.
void CardCollectionCell::showAssetPicture(const Donate_Items& entry)
{
    iconView->setImage(ui::Image::named(*entry.imageId));
}

void CardCollectionCell::showTitleInsteadOfPrice(const std::string& title)
{
    redButton->setTitle(title);
    redButton->titleLabel().setHidden(false);
    redButton->buyView->setHidden(true);
    // Only this title hides the price label. The card with internalId 175 gets it right after
    // configureImageCard, whose applyButtonPrice has just made that label visible.
    if (title == "ПРИОБРЕСТИ")
        redButton->priceLabel->setHidden(true);
}

// The render answers through a callback, so the card may be reused or destroyed meanwhile. The
// weak pointer does not prolong its life, and shared_from_this needs a card already owned by a
// shared_ptr, so this cannot run from the constructor.
void CardCollectionCell::showRenderedPicture(const Donate_Items& entry, int64_t kind, int64_t model, int64_t colour1,
                                             int64_t colour2, float ax, float ay, float az, float zoom)
{
    // A late picture is not put into a card that shows another entry by then.
    std::weak_ptr<CardCollectionCell> self =
        std::static_pointer_cast<CardCollectionCell>(shared_from_this());
    // Copied by value, because the reference to the entry may not outlive the request.
    const int64_t shown = entry.internalId;
    GameRender::shared().requestRender(
        kind, entry.internalId, model, colour1, colour2,
        [self, shown](std::shared_ptr<ui::Image> image) {
            auto card = self.lock();
            // If the card went from entry 10 to entry 12, a picture made for 10 is dropped here. A
            // null image leaves the present picture in place.
            if (card && image && card->item && card->item->internalId == shown)
                card->iconView->setImage(std::move(image));
        },
        ax, ay, az, 0, 0, 0, zoom);
}

// ---- 2. The catalogue kinds -------------------------------------------------------------------

void CardCollectionCell::configureClassCard(const Donate_Items& entry)
{
    mainLabel->setText(entry.header ? Uppercased(*entry.header) : "");
    // Without a picture the card keeps just its title, and the button gets no text.
    if (!entry.imageId)
        return;
    showAssetPicture(entry);
    showTitleInsteadOfPrice("СМОТРЕТЬ");
}

void CardCollectionCell::configureCharacterCard(const Donate_Items& entry)
{
    applyNamesByStock(entry);
    showRenderedPicture(entry, 2, entry.gameId, 0, 0, 20, 180, 45, 0.78f);
    applyButtonPrice(entry);
}

// The button title is set before the picture check, so a kit without imageId still has a labelled
// button but shows no price.
void CardCollectionCell::configureKitCard(const Donate_Items& entry)
{
    if (fromStock != 0)
        anotherLabel->setText(entry.header.value_or(""));
    else
        mainLabel->setText(entry.header ? Uppercased(*entry.header) : "");
    showTitleInsteadOfPrice("СМОТРЕТЬ");
    if (!entry.imageId)
        return;
    showAssetPicture(entry);
    applyCardPrice(entry);
}

void CardCollectionCell::configureScaledImageCard(const Donate_Items& entry)
{
    anotherLabel->setText(entry.header.value_or(""));
    if (!entry.imageId)
        return;
    showAssetPicture(entry);
    // The scale stays on the layer until prepareForReuse puts the identity back.
    iconView->layer().setTransform(ui::Transform3D::scale(0.8, 0.8, 0.8));
    applyButtonPrice(entry);
}

void CardCollectionCell::configureImageCard(const Donate_Items& entry)
{
    mainLabel->setText(entry.header ? Uppercased(*entry.header) : "");
    anotherLabel->setText(entry.subheader.value_or(""));
    if (!entry.imageId)
        return;
    showAssetPicture(entry);
    applyButtonPrice(entry);
}

void CardCollectionCell::configureVehicleCard(const Donate_Items& entry)
{
    applyNamesByStock(entry);
    // A missing list ends the card at its names, while a list that is too short loses only the
    // preview and still gets the button title and price.
    if (!entry.colors)
        return;
    // The preview needs both colours; a shorter list draws none (one log line).
    if (entry.colors->size() < 2) {
        DebugLog("[Donate] vehicle %lld has fewer than two colours: no preview\n", (long long)entry.internalId);
    } else {
        showRenderedPicture(entry, 7, entry.gameId, (*entry.colors)[0], (*entry.colors)[1], 20, 180, 45, 0.82f);
    }
    showTitleInsteadOfPrice("СМОТРЕТЬ");
    applyCardPrice(entry);
}

std::string donate::VipPlanCaption(std::string_view d)
{
    // Every character of the set is taken out of the description, whatever its place.
    static const char* const kRemoved[] = {"{", "}", "н", "а", "3", "7", "1", "5", "0", "д", "е", "й", "я", "f"};
    std::string second;
    for (std::size_t i = 0; i < d.size();) {
        std::size_t n = 1;
        // Steps over UTF-8 continuation bytes (10xxxxxx) so that whole characters are compared.
        // Cyrillic letters share lead bytes, and removing single bytes would break the letters
        // that stay. "30 дней" comes out as one space, since spaces are not in the set.
        while (i + n < d.size() && (static_cast<unsigned char>(d[i + n]) & 0xC0) == 0x80)
            ++n;
        const std::string_view character(d.data() + i, n);
        if (std::none_of(std::begin(kRemoved), std::end(kRemoved), [&](const char* r) { return character == r; }))
            second.append(character);
        i += n;
    }
    return second;
}

void CardCollectionCell::configureVipPlanCard(const Donate_Items& entry)
{
    if (!entry.header || !entry.imageId)
        return;
    mainLabel->setText("НА " + *entry.header);
    anotherLabel->setText(donate::VipPlanCaption(entry.desc.value_or("")));
    showAssetPicture(entry);
    showTitleInsteadOfPrice("СМОТРЕТЬ");
    applyCardPrice(entry);
}

void CardCollectionCell::configureModelCard(const Donate_Items& entry)
{
    applyNamesByStock(entry);
    // All three values are needed for the render; if one is missing, the card shows its names
    // without picture or price.
    if (!entry.modelId || !entry.rot || !entry.modelZoom)
        return;
    // The preview turns the model by three angles; fewer leave it unturned about the rest.
    const std::vector<float>& rot = *entry.rot;
    const float ax = rot.size() > 0 ? rot[0] : 0, ay = rot.size() > 1 ? rot[1] : 0, az = rot.size() > 2 ? rot[2] : 0;
    showRenderedPicture(entry, 0, *entry.modelId, 0, 0, ax, ay, az, *entry.modelZoom);
    applyButtonPrice(entry);
}

// ---- 3. The pack of the premium currency ---------------------------------------------------------

void CardCollectionCell::configureProductCard(const foundation::StoreProduct& pack)
{
    // configure() returns right after this method for a pack, skipping the shared badge code, so
    // the ribbon and "NEW" are hidden here.
    upperView->setHidden(true);
    newLabel->setHidden(true);
    mainLabel->setText(Uppercased(pack.localizedTitle));
    redButton->buyView->setHidden(false);
    redButton->priceLabel->setHidden(false);
    redButton->setTitle(std::string());
    redButton->priceLabel->setText(donate::CurrencyText(pack.price, pack.priceLocale, pack.currencyCode));
    const std::string description = Uppercased(pack.localizedDescription);
    textLabel->setText(description);
    textLabel->setHidden(false);
    std::string picture = pack.productIdentifier;
    // Packs whose identifiers differ only by ".X2" share one picture.
    for (std::size_t at; (at = picture.find(".X2")) != std::string::npos;)
        picture.erase(at, 3);
    iconView->setImage(ui::Image::named(picture));
    iconView->layer().setTransform(ui::Transform3D::scale(0.8, 1, 1));
    // The amount of KC the pack gives is read from its description.
    std::string digits;
    // "2.500 KC" becomes "2500": dots count as thousands separators, not decimals. Any other
    // character stays and makes the parse below stop early.
    for (char c : pack.localizedDescription)
        if (c != '.' && c != ' ' && c != 'K' && c != 'C')
            digits += c;
    char* end = nullptr;
    const float amount = std::strtof(digits.c_str(), &end);
    // The whole string must parse, and the price must be positive because it divides the amount
    // next.
    if (digits.empty() || !end || *end != '\0' || !std::isfinite(amount) || pack.priceValue <= 0) {
        // Without the amount the plain presentation stands (one log line).
        DebugLog("[Donate] pack %s: no amount in its description\n", pack.productIdentifier.c_str());
        oldPriceLabel->setHidden(true);
        newPriceLabel->setHidden(true);
        return;
    }
    // One KC per unit of price is the base rate, and anything above it is shown as a bonus. At a
    // price of 1000, 1500 KC gives 1.5 and "+50%", and 2000 KC gives 2 and "X2".
    const float ratio = amount / static_cast<float>(pack.priceValue);
    if (ratio <= 1) {
        oldPriceLabel->setHidden(true);
        newPriceLabel->setHidden(true);
        return;
    }
    textLabel->setHidden(true);
    // The struck-out amount is what the base rate would give: the whole part of the price, written
    // as KC.
    oldPriceLabel->setAttributedText(donate::CrossedOut(
        String::groupedThousands(std::to_string(static_cast<int64_t>(pack.priceValue))) + " KC", oldPriceLabel->font(),
        donate::kGrey));
    oldPriceLabel->setHidden(false);
    newPriceLabel->setText(description);
    newPriceLabel->setHidden(false);
    stockLabel->setHidden(false);
    stockLabel->setText(ratio >= 2 ? "X2" : "+" + std::to_string(std::lround((ratio - 1) * 100)) + "%");
}
