#pragma once
// The car page of the store: a rendered preview of one car, its name, its specifications,
// a list of paint colours, the price on the red buy button (with the full price struck
// through during a sale) and a back button. Choosing a colour renders the car again in
// it and adds the colour's surcharge to the price shown; the buy button hands the car,
// the surcharge and the colour to the store, which confirms and sends. Sends nothing
// itself. Made in code only; UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/donate/RedDonateButton.h"
#include "app/screens/donate/SpecsView.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class CarPaintDelegate {
public:
    virtual ~CarPaintDelegate() = default;
    // Back to the page `type` names: 1 the special offers, any other the transport page.
    virtual void closeCarPaint(int64_t type) = 0;
    virtual void showCarConfirmation(const launcher::Donate_Items& item, int64_t colorPrice, int64_t colorId) = 0;
};

class CarPaintView : public ui::View, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    static constexpr const char* kColorCell = "ColorCell";
    CarPaintView();
    const char* className() const override { return "CarPaintView"; }
    void layoutSubviews() override;
    // Fills the page from `item` and `colorsArray`; leaves the chosen colour as it was.
    void configure();
    void carPaintViewBackButtonTapped();
    void didCarPaintViewBuyButtonTapped();

    int numberOfItems(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& cv, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& cv, ui::IndexPath) override;
    std::optional<double> minimumLineSpacing(ui::CollectionView&, int) override { return 2; }
    void didSelectItem(ui::CollectionView& cv, ui::IndexPath indexPath) override;
    void didDeselectItem(ui::CollectionView& cv, ui::IndexPath indexPath) override;

    std::weak_ptr<CarPaintDelegate> delegate;
    int64_t type = 0;
    std::shared_ptr<SpecsView> specsView;
    std::shared_ptr<ui::Label> carNameLabel;
    std::shared_ptr<ui::CollectionView> colorCollectionView;
    std::shared_ptr<ui::ImageView> carView;
    std::shared_ptr<ui::Label> carColorLabel, oldPriceLabel;
    std::shared_ptr<RedDonateButton> carRedButton;
    std::shared_ptr<ui::Button> backButton;
    std::optional<std::vector<launcher::CarColor>> colorsArray;
    std::optional<launcher::Donate_Items> item;
    int64_t colorPrice = 0, colorId = 0;

private:
    void setupViews();
    // Asks the game for the car in the two colours; the picture replaces the preview.
    void requestPreview(int64_t colour1, int64_t colour2);
};
