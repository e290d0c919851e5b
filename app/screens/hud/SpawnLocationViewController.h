#pragma once
// The spawn-place choice: a strip of the eight built-in places, those the server allows
// unlocked, the first card chosen when it is usable; "ВОЙТИ" sends the chosen place's id.
// The screen stays open until the server answers that the choice succeeded.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/GUIManager.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

// One place: the id sent and naming its picture, the display position, the caption.
struct SpawnLocation {
    int64_t id = 0;
    int64_t place = 0;
    std::string place_name;
};

class SpawnLocationCollectionCell : public ui::CollectionViewCell {
public:
    SpawnLocationCollectionCell();
    const char* className() const override { return "SpawnLocationCollectionCell"; }
    void prepareForReuse() override;
    // Caption, id and picture of the place; the card stays locked (no interaction).
    void configure(const SpawnLocation& location);
    // Full picture and caption, lock hidden, taps taken.
    void unlock();

    std::shared_ptr<ui::Label> nameLabel;
    std::shared_ptr<ui::ImageView> pictureImageView, lockImageView, gradientForSelectedView;
    int64_t id = 0;
    std::optional<SpawnLocation> spawnLocation;
};

class SpawnView : public ui::View {
public:
    SpawnView();
    const char* className() const override { return "SpawnView"; }
    // Compact (sizes 0, 1) or regular (size 2) layout; replaces the previous one.
    void layout(bool regular);

    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Button> enterButton;
    std::shared_ptr<ui::CollectionView> spawnLocationCollectionView;
    std::shared_ptr<ui::ImageView> redCircleView;

private:
    std::vector<ui::ConstraintRef> placed_;
};

class SpawnLocationViewController : public ui::ViewController,
                                    public GUIInterface,
                                    public ui::CollectionViewDataSource,
                                    public ui::CollectionViewDelegate {
public:
    struct SpawnLocationIncomingJSON {
        std::vector<int64_t> m;  // the ids the player may choose
        static std::optional<SpawnLocationIncomingJSON> decode(const std::string& json);
    };
    struct SpawnLocationSuccesJSON {
        int64_t s = 0;  // 2: accepted
        static std::optional<SpawnLocationSuccesJSON> decode(const std::string& json);
    };
    struct SpawnLocationOutcomingJSON {
        int64_t t = 0;
        std::string encode() const;
    };
    // More ids than places are of no use; a longer list is cut here.
    static constexpr size_t kMaxAllowedIds = 64;
    static const std::vector<SpawnLocation>& builtInLocations();

    explicit SpawnLocationViewController(const std::string& json);
    const char* className() const override { return "SpawnLocationViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void receiveJSON(const std::string& json) override;
    void enterButtonTapped();

    // Collection view.
    int numberOfItems(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView&, ui::IndexPath) override;
    std::optional<double> minimumLineSpacing(ui::CollectionView&, int) override { return 20; }
    bool shouldSelectItem(ui::CollectionView&, ui::IndexPath indexPath) override;
    void willDisplay(ui::CollectionView&, ui::CollectionViewCell& cell, ui::IndexPath indexPath) override;
    void didSelectItem(ui::CollectionView&, ui::IndexPath indexPath) override;
    void didDeselectItem(ui::CollectionView&, ui::IndexPath indexPath) override;

    std::shared_ptr<SpawnView> mainView;
    std::optional<SpawnLocationIncomingJSON> data;
    std::vector<int64_t> allowSpawnLocations;
    std::vector<SpawnLocation> spawnLocations;
    int64_t spawnLocation = 0;
    int activeCell = 0;
    int select = 1;
    int size = 0;

private:
    SpawnLocationCollectionCell* card(int item) const;
    // The captions' one size: the largest at which every place's name fits its card.
    void sizeCaptions();
    double captionSize = 0;  // 0 until the strip is laid out
};
