#pragma once
// The store's product card: one catalogue entry or one pack of the premium currency, with
// a title line, a second line, a picture (an asset or a model the game renders), the
// price and up to five badges (sales ribbon, "NEW", sale time, percentage, pieces left).
// Its red button opens the entry's own page or starts the purchase through the store
// screen; the card itself sends nothing. Made in code only.
//
// configure() draws what `item`, `product` and `fromStock` hold (the page sets them
// first): the badges every entry shares here, each kind's texts, picture and price rules
// in CardKinds.cpp.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/donate/RedDonateButton.h"
#include "app/screens/donate/SpecsView.h"
#include "platform/foundation/StoreProvider.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class ChooseWayPayPopUp;

namespace donate {
// A VIP plan card's second line: its description with a fixed set of characters taken out.
std::string VipPlanCaption(std::string_view description);
}

// The store screen, as the cards see it.
class CardButtonDelegate {
public:
    virtual ~CardButtonDelegate() = default;
    virtual void openCard(const std::optional<launcher::Donate_Items>& item, int64_t fromStock,
                          const std::optional<foundation::StoreProduct>& product) = 0;
    virtual ChooseWayPayPopUp& chooseWayPopUp() = 0;
    virtual void showChooseWayPopUp() = 0;
};

// The limited-stock badge: a fixed "ОСТАЛОСЬ" line over the pieces left.
class LimitsView : public ui::View {
public:
    LimitsView();
    const char* className() const override { return "LimitsView"; }
    void layoutSubviews() override;
    std::shared_ptr<ui::Label> lostLabel, lostLabelText;
};

class CardCollectionCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "CardCollectionCell";
    CardCollectionCell();
    const char* className() const override { return "CardCollectionCell"; }
    void layoutSubviews() override;
    void prepareForReuse() override;

    void configure();
    void didButtonTapped();
    // "hh:mm" of a number of seconds (hours without bound); empty for none.
    static std::string timeLeftText(std::optional<int64_t> seconds);

    std::weak_ptr<CardButtonDelegate> delegate;
    // The ribbon: its gold plate, the words on it.
    std::shared_ptr<ui::View> upperView;
    std::shared_ptr<ui::Label> upperLabel;
    std::shared_ptr<ui::View> overView;
    std::shared_ptr<ui::Label> mainLabel, anotherLabel, oldPriceLabel, newPriceLabel;
    std::shared_ptr<ui::ImageView> iconView;
    std::shared_ptr<ui::Label> textLabel, attributedLabel;
    std::shared_ptr<RedDonateButton> redButton;
    std::shared_ptr<ui::Label> stockLabel, newLabel;
    std::shared_ptr<SaleView> saleView;
    std::shared_ptr<LimitsView> limitsView;
    std::optional<launcher::Donate_Items> item;
    int64_t fromStock = 0;
    int size = 0;  // layout class fixed at creation (DonateLook.h)
    std::optional<foundation::StoreProduct> product;

    // ---- the kinds (CardKinds.cpp) ----
    void configureClassCard(const launcher::Donate_Items& entry);
    void configureCharacterCard(const launcher::Donate_Items& entry);
    void configureKitCard(const launcher::Donate_Items& entry);
    void configureScaledImageCard(const launcher::Donate_Items& entry);
    void configureImageCard(const launcher::Donate_Items& entry);
    void configureVehicleCard(const launcher::Donate_Items& entry);
    void configureVipPlanCard(const launcher::Donate_Items& entry);
    void configureModelCard(const launcher::Donate_Items& entry);
    void configureProductCard(const foundation::StoreProduct& pack);

private:
    void setupViews();
    // The price rules of the kinds.
    void applyButtonPrice(const launcher::Donate_Items& entry);
    void applyCardPrice(const launcher::Donate_Items& entry);
    void applyNamesByStock(const launcher::Donate_Items& entry);
    void showAssetPicture(const launcher::Donate_Items& entry);
    void showTitleInsteadOfPrice(const std::string& title);
    // Asks the game for a model picture; it lands only while this card still shows `entry`.
    void showRenderedPicture(const launcher::Donate_Items& entry, int64_t kind, int64_t model, int64_t colour1,
                             int64_t colour2, float ax, float ay, float az, float zoom);
};
