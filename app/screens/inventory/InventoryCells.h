#pragma once
// The building blocks of the item grids: the item cell with its press-and-hold "use"
// fill, the locked cell, the ring indicator, the active-slot view, the small item cell
// and the item previews (3D pictures from the game, shown mirrored in cells). The trade
// and storage screens reuse them. UI thread only.

#include <functional>
#include <memory>

#include "app/screens/inventory/InventoryItems.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RunLoop.h"

namespace inventory {
// Orange 255, 99, 24; dark red 198, 0, 0; indicator red 226, 49, 12.
ui::Color Orange();
ui::Color DarkRed();
ui::Color IndicatorRed();
}  // namespace inventory

// What an item cell asks of the screen that holds it.
class UseDelegate {
public:
    virtual ~UseDelegate() = default;
    // The grid the cell lives in, and a tap on a slot of it as the grid's own.
    virtual ui::CollectionView* collectionView() = 0;
    virtual void didSelectItem(ui::CollectionView& grid, ui::IndexPath indexPath) = 0;
    // The hold-to-use fill is full.
    virtual void useAction() = 0;
};

// Loaded from the interface file of the same name; views the file does not give are
// made in code, so a cell always has all of them.
class CustomCollectionViewCellForInventory : public ui::CollectionViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "CustomCollectionViewCellForInventory";
    static std::shared_ptr<CustomCollectionViewCellForInventory> load();
    // A bare cell, as the interface file's reader makes it; load() is the way to get one.
    CustomCollectionViewCellForInventory() = default;
    ~CustomCollectionViewCellForInventory() override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void awakeFromNib();
    const char* className() const override { return "CustomCollectionViewCellForInventory"; }

    std::shared_ptr<ui::ImageView> imageView;
    std::shared_ptr<ui::View> viewForCount;
    std::shared_ptr<ui::View> viewForGrad;
    std::shared_ptr<ui::View> fillOfCell;
    std::shared_ptr<ui::Label> countOfItem;
    ui::ConstraintRef heightOfCellFill;
    // The empty slot's background that the screen may attach; the cell only removes it.
    std::shared_ptr<ui::GradientLayer> gradient;
    std::weak_ptr<UseDelegate> delegate;
    std::shared_ptr<ui::Timer> timer;

    // Shows the picture and the count badge for an item; nothing changes without one.
    void configure(const ItemForInventoryWithCount* item);
    void prepareForReuse() override;
    void layoutSubviews() override;

    void createTimerWithGesture(ui::GestureRecognizer& gesture);
    void fillingOfCell();

private:
    void makeMissingViews();
    std::shared_ptr<ui::GradientLayer> countGradient_;
    std::string count_;  // the count as configured; the badge may show a shorter form
};

// A slot beyond the usable ones: drawn locked, no content.
class CustomCollectionViewCellVIP : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "CustomCollectionViewCellVIP";
    CustomCollectionViewCellVIP();
    const char* className() const override { return "CustomCollectionViewCellVIP"; }
    bool drawsContent() const override { return true; }
    void draw(ui::Canvas& canvas, const ui::Rect& rect) override;
};

// The small item cell of other grids: a picture and a count badge.
class CustomCollectionViewCells2 : public ui::CollectionViewCell {
public:
    CustomCollectionViewCells2();
    const char* className() const override { return "CustomCollectionViewCells2"; }
    std::shared_ptr<ui::ImageView> imageCell;
    std::shared_ptr<ui::View> countView;
    void layoutSubviews() override;
};

// A ring whose first `progress` share, from the top clockwise, is red.
class ProgressViewForInventory : public ui::View {
public:
    ProgressViewForInventory();
    const char* className() const override { return "ProgressViewForInventory"; }
    std::shared_ptr<ui::ShapeLayer> progressLayer;
    // Not finite counts as 0; above 1 fills the ring.
    double progress = 0.6;
    // Draws the ring for the current progress and bounds.
    void redraw();
    void layoutSubviews() override;
};

// One slot of the active bar: its picture view, shown and filled by the screen.
class ViewForActiveInventory : public ui::View {
public:
    ViewForActiveInventory();
    const char* className() const override { return "ViewForActiveInventory"; }
    std::shared_ptr<ui::ImageView> itemImage;
    void layoutSubviews() override;
};

namespace inventory {

// What a preview shows until the game has drawn it, or when it cannot: the kit's
// placeholder for a missing picture.
ui::ImageRef PreviewPlaceholder();
// The same pixels mirrored left to right; the placeholder for none.
ui::ImageRef Mirrored(const ui::ImageRef& picture);
// Asks the game for an item's picture under the request id. Plates go by their texts
// when plates is set (and get no picture when their count is no text); completion gets
// the picture as drawn, or null when there is none.
void RequestItemPreview(int64_t requestId, const ItemForInventoryWithCount& item, bool plates,
                        std::function<void(ui::ImageRef)> completion);

}  // namespace inventory
