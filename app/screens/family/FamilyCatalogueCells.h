#pragma once
// Cells of the family store, tasks and rating lists, laid out by their interface files
// (registered under their class names as reuse identifiers).

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"

namespace family {

// Registers the cells' classes with the interface-file loader.
void RegisterFamilyCatalogueCellClasses();

// A good of the family store: its picture, title and price.
class CellForStoreFamily : public ui::CollectionViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "CellForStoreFamily";
    static void registerIn(ui::CollectionView& list);
    const char* className() const override { return "CellForStoreFamily"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    std::shared_ptr<ui::ImageView> bgCell, imageCell;
    std::shared_ptr<ui::Label> priceCell, titleCell;
    // The row whose good the cell shows now: a preview asked for another row is dropped.
    int row = -1;
};

// A task's name in the family tasks list. Corner radius 5.
class CellForFamilyTask : public ui::CollectionViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "CellForFamilyTask";
    static void registerIn(ui::CollectionView& list);
    const char* className() const override { return "CellForFamilyTask"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    std::shared_ptr<ui::Label> labelCell;
};

// A family of the rating: place, badge, name, reputation, captures and type icon.
class CustomRatingFamilyCollectionViewCell : public ui::CollectionViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "CustomRatingFamilyCollectionViewCell";
    static void registerIn(ui::CollectionView& list);
    const char* className() const override { return "CustomRatingFamilyCollectionViewCell"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    // Odd rows RGB (51, 53, 72), even rows RGB (37, 39, 54).
    void setFill(int row);
    void configure(const std::string& number, const std::string& rep, const std::string& capture);
    std::shared_ptr<ui::View> fillView;
    std::shared_ptr<ui::ImageView> ratingImage, imageType;
    std::shared_ptr<ui::Label> numberLabel, nickLabel, repLabel, captureLabel;
};

}  // namespace family
