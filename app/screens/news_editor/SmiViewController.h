#pragma once
// The advert editor's second screen: a form of four columns built in code on the root view
// (type switches, a category list, an item list that may step to a second list, a price)
// that turns the choices, or a typed text, into the advert shown in the top block and sends
// it on screen 24. The server feeds the advert's starting text and the queue's length and
// closes the screen; the screen never closes itself.
//
// The screen's state, messages and choices are SmiViewController.cpp; its views, their look,
// the lists and the sections' layout are SmiViewControllerViews.cpp. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/smi_editor/SMIViewController.h"
#include "app/shell/GUIManager.h"
#include "app/shell/ui/RequestGate.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace newseditor {

// The form's colours.
inline const ui::Color kAccent = ui::Color::rgb(226, 49, 12);
inline const ui::Color kSlate{0.302, 0.345, 0.467, 1};
inline const ui::Color kSteel = ui::Color::rgb(77, 88, 119);
inline const ui::Color kDark = ui::Color::rgb(32, 33, 43);
inline const ui::Color kAmber = ui::Color::rgb(255, 186, 8);

class SmiViewController : public ui::ViewController,
                          public GUIInterface,
                          public ui::TableViewDataSource,
                          public ui::TableViewDelegate,
                          public ui::TextFieldDelegate {
public:
    // The opening message, the same as the first editor's: the queue's length and the
    // starting advert, both required.
    using SmiJSON = smieditor::SMIViewController::SmiJSON;
    // The sections' layouts: both size classes compact; compact height only; the rest.
    enum class Variant { Compact, Wide, Regular };
    static Variant VariantFor(const ui::TraitCollection& traits);

    explicit SmiViewController(const std::string& json);
    ~SmiViewController() override;
    const char* className() const override { return "SmiViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // A queue count one line of the badge cannot hold at the least readable size takes two.
    void viewDidLayoutSubviews() override;
    void viewWillLayoutSubviews() override;
    void showQueue(int64_t count);
    void receiveJSON(const std::string& json) override;

    // ---- choices and actions ----
    void firstValueChangedWithTarget(ui::Switch& sender);
    void secondValueChangedWithTarget(ui::Switch& sender);
    void thirdValueChangedWithTarget(ui::Switch& sender);
    void switchChanged(ui::Switch& sender);
    void addPrice();
    // Queued: shows the typed text, or the composed one, after the action has returned.
    void showEditedAdt();
    void sendTouch();
    void cancelAllTouch();
    void continueTouch();
    void dismissKeyboard();
    void backButtonTapped();
    // firstValueAd + secondValueAd + thirdValueAd + forthValueAd + readyAdt.
    std::string advertText() const;

    // ---- section layouts (each adds its views and activates their constraints) ----
    void layoutTopBlock();
    void layoutAdvertFrame();
    void layoutTypeBlock();
    void layoutGoodsBlock();
    void layoutListBlock();
    void layoutCostBlock();

    // ---- lists and fields ----
    int numberOfRows(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView&, ui::IndexPath) override { return 30; }
    bool shouldChangeCharacters(ui::TextField& field, size_t location, size_t length,
                                const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;

    // ---- state ----
    int64_t queue = 0;
    std::string startAd;
    std::optional<SmiJSON> data;
    std::vector<std::string> array;
    std::string readyAdt;
    std::optional<launcher::ItemsSMI> carsAndAccessories;
    std::optional<std::vector<launcher::TypeSMI>> smiEditorBody;
    int64_t accessSale = 0;
    std::string secondValueAd, firstValueAd;
    int64_t secondBlockIndex = 0;
    std::string thirdValueAd, forthValueAd;
    // The vehicle classes the back action lists again.
    const std::vector<std::string> classes{"Низкий класс", "Средний класс", "Высокий класс", "Деревенский"};
    // Every row switch the two lists have made.
    std::vector<std::shared_ptr<ui::Switch>> switches;

    // ---- views ----
    std::shared_ptr<ui::View> topView;
    std::shared_ptr<ui::Label> countAdtLabel, adtLabel, primaryLabel;
    std::shared_ptr<ui::ImageView> lineBreakTopView;
    std::shared_ptr<ui::Label> primaryTextLabel;
    std::shared_ptr<ui::Button> editedAdtButton;
    std::shared_ptr<ui::TextField> handEditAdtTextField;
    std::shared_ptr<ui::Button> sendButton, cancelButton;
    std::shared_ptr<ui::View> adtView;
    std::shared_ptr<ui::Button> continueButton;
    std::shared_ptr<ui::Label> typeAdtLabel, typeGoodsLabel, someLabel, costLabel;
    std::shared_ptr<ui::ImageView> firstLineView, secondLineView, thirdLineView;
    std::shared_ptr<ui::TextField> totalCostTextField;
    std::shared_ptr<ui::Label> rublesLabel, buyLabel, sellLabel, tradeLabel;
    std::shared_ptr<ui::Switch> buySwitch, sellSwitch, tradeSwitch;
    std::shared_ptr<ui::TableView> firstTable, secondTable;
    std::shared_ptr<ui::Button> backButton;

private:
    // The kinds' captions and both lists' rows, drawn at one size.
    std::shared_ptr<smieditor::CaptionColumns> captionColumns_;
    Variant variant() { return VariantFor(view().traitCollection()); }
    // Compact: the kinds' captions' least width and the first switch's place after them,
    // following the window's least readable size (viewWillLayoutSubviews).
    std::vector<ui::ConstraintRef> kindRoom_;
    ui::ConstraintRef kindSwitch_;
    const std::vector<launcher::FirstBodySMI>* categories() const;
    const launcher::FirstBodySMI* category() const;
    // Sub-list `index` of the chosen category, or null.
    const launcher::BodySMI* subList(size_t index) const;
    // The item's phrase and one space ("" + one space when there is no such item).
    std::string itemPhrase(size_t subListIndex, int64_t row) const;
    void removeCostBlock();
    void send(const std::string& json);
    void wireControls();
    // A second tap does not send the same message again while the server has not answered.
    RequestGate requests_{[](const std::string&) { return std::string(); }};
};

}  // namespace newseditor
