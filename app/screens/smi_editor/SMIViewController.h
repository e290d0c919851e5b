#pragma once
// The news agency's advert editor, screen 24. The server opens it with the advert that
// waits in the agency's queue and the queue's length; the player sends the advert on as it
// stands, rewrites it (from the catalogue's phrases through three lists of switches, or by
// typing) and sends the rewrite, continues or cancels. The server feeds further adverts and
// counts and closes the screen.
//
// The screen itself (messages, buttons, fields, lists) is SMIViewController.cpp; the
// composition steps that turn the switches into the advert text are SMIComposition.cpp.
// UI thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/screens/smi_editor/SMIModels.h"
#include "app/screens/smi_editor/SMIView.h"
#include "app/shell/GUIManager.h"
#include "app/shell/ui/RequestGate.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace smieditor {

// The manual text is cut to this many characters when its editing ends; the cost to ten.
constexpr size_t kManualTextLimit = 128;
constexpr size_t kCostLimit = 10;
// The first `limit` characters of UTF-8 text, a character being what the player sees.
std::string FirstCharacters(std::string_view utf8, size_t limit);

class SMIViewController : public ui::ViewController,
                          public GUIInterface,
                          public ui::TableViewDataSource,
                          public ui::TableViewDelegate,
                          public ui::TextFieldDelegate {
public:
    // The opening message: the queue's length and the advert to check.
    struct SmiJSON {
        int64_t a = 0;
        std::string d;
        enum class CodingKeys { a, d };
        // "a" and "d" only; a key has no integer form.
        static std::optional<CodingKeys> codingKey(std::string_view key);
        static std::optional<CodingKeys> codingKey(int) { return std::nullopt; }
        // Both keys required, "a" an integer and "d" a string; the error text otherwise.
        static std::optional<SmiJSON> decode(const std::string& json, std::string* error = nullptr);
        std::string encode() const;
    };

    explicit SMIViewController(const std::string& json);
    ~SMIViewController() override;
    const char* className() const override { return "SMIViewController"; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void receiveJSON(const std::string& json) override;

    // ---- buttons ----
    void showEditedAdt();
    void sendTouch();
    void cancelAllTouch();
    void continueTouch();
    void dismissKeyboard();

    // ---- composition steps (SMIComposition.cpp) ----
    void addPrice();
    void firstValueChangedWithTarget(ui::Switch& sender);
    void firstTableSwitchChanged(ui::Switch& sender);
    void secondValueChangedWithTarget(ui::Switch& sender);
    void secondTableSwitchChanged(ui::Switch& sender);
    void thirdValueChangedWithTarget(ui::Switch& sender);
    void lastTableSwitchChanged(ui::Switch& sender);
    void lastValueChangedWithTarget(ui::Switch& sender);
    void backButtonTapped();
    // Queues the recomposition for after the current handler; nothing once the screen is gone.
    void scheduleRecompose();
    void recomposeAdvert();
    // kind + category + detail + price.
    std::string composedText() const;

    // ---- lists ----
    int numberOfRows(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView&, ui::IndexPath) override { return 23; }
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    // ---- fields ----
    bool shouldChangeCharacters(ui::TextField& field, size_t location, size_t length,
                                const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;

    const std::shared_ptr<SMIView> mainView;
    const std::shared_ptr<SMITypes> smiCategory;
    std::optional<SmiJSON> data;
    std::optional<launcher::ItemsSMI> carsAndAccessories;
    std::optional<std::vector<launcher::TypeSMI>> smiEditorBody;
    int64_t queue = 0;
    std::string startAd;
    std::string readyAdt;
    int64_t secondBlockIndex = 0;
    int64_t accessSale = 0;
    std::vector<std::shared_ptr<ui::Switch>> firstSwitchArray, secondSwitchArray, lastSwitchArray;
    std::string firstValueAd, secondValueAd, thirdValueAd, forthValueAd;
    bool adtButtonTapped = false;

private:
    // The categories of the current kind; null without a catalogue or for a kind it lacks.
    const std::vector<launcher::FirstBodySMI>* categories() const;
    const launcher::FirstBodySMI* category(int64_t row) const;
    // Block `index` of the category's blocks, or null.
    const launcher::BodySMI* block(const launcher::FirstBodySMI& category, size_t index) const;
    // The display texts of the rows of the category's block.
    std::vector<std::string> blockRows(const launcher::FirstBodySMI& category, size_t index) const;
    // The vehicle list a second-list row selects, or null.
    const std::vector<launcher::Accessory>* vehicleList(int64_t row) const;
    void showAdvert(const std::string& text);
    void setBadge(int64_t count);
    void send(const std::string& json);
    // Sets a thumb colour on a switch.
    static void paint(ui::Switch& s, bool on);
    // Grey thumb, then off, for every switch of the list except `keep`.
    static void switchOffAll(const std::vector<std::shared_ptr<ui::Switch>>& list, const ui::Switch* keep = nullptr);
    void removeCostBlock();
    // A second tap does not send the same message again while the server has not answered.
    RequestGate requests_{[](const std::string&) { return std::string(); }};
    // The actions a list gave a row's switch, so that a reused row carries only its own.
    std::map<const ui::Switch*, std::vector<int>> rowActions_;
};

}  // namespace smieditor
