#pragma once
// What the tuning dialog's choice screens share: a grid of picture tiles three a row over
// the red diagonal, the outline on the tile tapped last, hiding themselves under the
// editor a tile opens, and closing on their close button or on "moveToMainMenu" (the
// opener's views shown again). Each choice screen says what its tiles are and what a tap
// opens. They receive no messages: the first screen takes them all. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "app/shell/GUIManager.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace tuning {

// One tile of a choice screen: the part's picture and its caption.
class CollectionViewCellTuning : public ui::CollectionViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "CollectionViewCellTuning";
    // A tile from its interface file (a plain tile with its views when the file is broken).
    static std::shared_ptr<CollectionViewCellTuning> load();
    const char* className() const override { return "CollectionViewCellTuning"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void configure(const std::string& imageName, const std::string& caption);

    std::shared_ptr<ui::ImageView> detailsImage;
    std::shared_ptr<ui::Label> detailsName;
};

class TuningChoiceScreen : public ui::ViewController,
                           public GUIInterface,
                           public ui::OutletTarget,
                           public ui::CollectionViewDataSource,
                           public ui::CollectionViewDelegate {
public:
    explicit TuningChoiceScreen(const std::string& interfaceName);
    ~TuningChoiceScreen() override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void receiveJSON(const std::string& json) override;

    // The opener's views shown again and this screen gone. Nothing is sent.
    void closeScreen();

    int numberOfItems(ui::CollectionView&, int) override { return tileCount(); }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& view, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& view, ui::IndexPath) override;
    void didSelectItem(ui::CollectionView& view, ui::IndexPath indexPath) override;

    std::shared_ptr<ui::Button> closeButton;
    std::shared_ptr<ui::View> line;
    std::shared_ptr<ui::CollectionView> collectionView;
    std::weak_ptr<ui::CollectionViewCell> activeCell;

protected:
    virtual int tileCount() const = 0;
    virtual std::string tileImage(int row) const = 0;
    virtual std::string tileCaption(int row) const = 0;
    // A tap on the tile of the row, after the outline moved to it.
    virtual void tileTapped(int row) = 0;
    // Before an editor opens over it: this screen's views, background and layers hidden.
    void hideForEditor();

private:
    bool closed_ = false;
};

}  // namespace tuning
