#pragma once
// Two small views of the store's cards: a car's four specifications as caption, value and
// bar (SpecsView, on the car view), and the sale badge "АКЦИЯ" over a line its owner fills
// with the time the sale has left (SaleView, on the product and service cards). Both are
// filled by their owners and send nothing. Made in code only.

#include <memory>
#include <optional>

#include "app/launcher/WebConfigFiles.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"

class SpecsView : public ui::View {
public:
    SpecsView();
    const char* className() const override { return "SpecsView"; }
    void layoutSubviews() override;
    // Writes the rows from `item`'s specs (top speed km/h, acceleration s, seats, trunk kg);
    // without an item or specs the rows keep what they showed.
    void configure();

    std::shared_ptr<ui::Label> speedLabel, speedCountLabel;
    std::shared_ptr<ui::ProgressView> speedProgressView;
    std::shared_ptr<ui::Label> boostLabel, boostCountLabel;
    std::shared_ptr<ui::ProgressView> boostProgressView;
    std::shared_ptr<ui::Label> capacityLabel, capacityCountLabel;
    std::shared_ptr<ui::ProgressView> capacityProgressView;
    std::shared_ptr<ui::Label> trunkLabel, trunkCountLabel;
    std::shared_ptr<ui::ProgressView> trunkProgressView;
    std::optional<launcher::Donate_Items> item;
};

class SaleView : public ui::View {
public:
    SaleView();
    const char* className() const override { return "SaleView"; }
    void layoutSubviews() override;
    std::shared_ptr<ui::Label> saleTimeLabel, saleTimeLeftLabel;
};
