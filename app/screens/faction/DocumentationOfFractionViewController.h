#pragma once
// The faction's documents on page 4: the list from the web catalogue's documents of the
// faction (the page message carries only each document's pass status), the chosen
// document's title and text, and, for a document not yet passed, the request to start its
// test ({"page":4,"button":9,...}). The server's page 5 then opens the test inside this
// screen. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/faction/FactionScreen.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

class DocumentationOfFractionViewController : public faction::FactionScreen,
                                              public faction::FactionDocumentsScreen,
                                              public ui::CollectionViewDataSource,
                                              public ui::CollectionViewDelegate {
public:
    // The documents are taken from the web client's catalogue here, once.
    explicit DocumentationOfFractionViewController(const faction::FactionScreenContext& context);
    const char* className() const override { return "DocumentationOfFractionViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;

    // Asks to start the chosen document's test; nothing without a chosen document.
    void applyTap();
    // The server agreed: the chosen document's test, laid over this screen.
    void openSelectedTest() override;
    void openTesting(const std::vector<launcher::Testing>& test);

    int numberOfItems(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& list, ui::IndexPath) override;
    void didSelectItem(ui::CollectionView& list, ui::IndexPath indexPath) override;

    std::vector<launcher::ModelForDocuments> dataForCollectionView;
    std::vector<int64_t> documentStatus;
    std::optional<int> activeCell;

    std::shared_ptr<ui::Button> startButton;
    std::shared_ptr<ui::View> bgForStartButton, mainView;
    std::shared_ptr<ui::CollectionView> collectionView;
    std::shared_ptr<ui::Label> titleForDocument;
    std::shared_ptr<ui::TextView> textOfDocument;
    std::shared_ptr<ui::ViewController> testing;
};
