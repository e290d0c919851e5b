#pragma once
// The family tasks, laid over the family main screen by its tasks tile: the catalogue's
// tasks as a list of names and, beside it, the chosen task's title, description and three
// rewards with a start button ({"t":1,"id":id}). It receives no messages and shows nothing
// of the server's answer. UI thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/family/FamilyScreen.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"

class FamilyTaskViewController : public family::FamilyScreen,
                                 public ui::CollectionViewDataSource,
                                 public ui::CollectionViewDelegate {
public:
    FamilyTaskViewController(family::MainFamilyModel mainModel, std::shared_ptr<RequestGate> requests);
    const char* className() const override { return "FamilyTaskViewController"; }

    void receiveJSON(const std::string&) override {}
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;

    // Asks the server to start the task on show; nothing without one.
    void startButtonAction();
    // The details of the task in row r.
    void showTask(int row);

    int numberOfItems(ui::CollectionView&, int) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& list, ui::IndexPath) override;
    void didSelectItem(ui::CollectionView& list, ui::IndexPath indexPath) override;

    std::optional<launcher::MainModelJsonFamily> modelForTask;
    int activeCell = 0;

    std::shared_ptr<ui::Label> titleLabel, descriptionLabel, rubleLabel, tokenLabel, scoreLabel;
    std::shared_ptr<ui::Button> startButton;
    std::shared_ptr<ui::View> bgForStartButton, mainView;
    std::shared_ptr<ui::CollectionView> collectionView;

protected:
    family::FamilyHeader::Pictures headerPictures() const override { return {"plusFam", "awards_btn", true}; }

private:
    const std::vector<launcher::ModelForTaskFamily>& tasks() const;
    void paintRow(int row, ui::Color colour);
};
