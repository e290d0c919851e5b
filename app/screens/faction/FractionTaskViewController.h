#pragma once
// The faction's tasks on page 3: the tasks of the web catalogue open to the player's
// faction and rank, the chosen task's goal, description and rewards (money, points, which
// may be a penalty, and tokens), and the request to start it ({"page":3,"button":10,...}).
// UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/faction/FactionScreen.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

class FractionTaskViewController : public faction::FactionScreen,
                                   public ui::CollectionViewDataSource,
                                   public ui::CollectionViewDelegate {
public:
    // The tasks are cut from the web client's catalogue here, once, for the context's
    // faction and current rank.
    explicit FractionTaskViewController(const faction::FactionScreenContext& context);
    const char* className() const override { return "FractionTaskViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;

    // Starts the chosen task; nothing without one.
    void startButtonTapped();
    // The chosen row: the old one takes its idle colour, the new one the active colour.
    void setActiveTask(std::optional<int> row);
    void showTask(int row);

    int numberOfItems(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& list, ui::IndexPath) override;
    void didSelectItem(ui::CollectionView& list, ui::IndexPath indexPath) override;

    std::vector<launcher::ModelForTask> dataForTask;
    std::optional<int> activeTask;

    std::shared_ptr<ui::Button> startButton;
    std::shared_ptr<ui::View> bgForStartButton, mainView;
    std::shared_ptr<ui::CollectionView> collectionView;
    std::shared_ptr<ui::Label> titleOfTask, moneyFromTask, tokenFromTask, pointFromTask;
    std::shared_ptr<ui::TextView> targetOfTask, descriptionOfTask;
    std::shared_ptr<ui::ImageView> tokenImage, pointImage;
};
