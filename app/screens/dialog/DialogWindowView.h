#pragma once
// The server's dialog window (screen id 10): a card over the game with the header, the
// message or the list, the input field and one or two buttons. It is made from the
// opening message, hosted by the router, answers once on its own id and closes itself.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/dialog/DialogModel.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

class DialogInputView;

// A host that shows the window inside its own screen learns which button was pressed.
class DialogWithAd {
public:
    virtual ~DialogWithAd() = default;
    virtual void dialogClosed(bool confirmed) = 0;
};

class DialogWindowView : public ui::View, public GUIInterface, private ui::ScrollViewDelegate {
public:
    // None (with a log line) when the message does not decode.
    static std::shared_ptr<DialogWindowView> make(const std::string& json);
    explicit DialogWindowView(dialog::DialogJSON data);
    const char* className() const override { return "DialogWindowView"; }

    DialogWithAd* delegate = nullptr;
    std::function<void(int)> onClose;  // kept; nothing calls it
    std::string value;                  // the input text
    bool isAnimated = false;
    dialog::DialogSizes sizes;
    std::optional<dialog::DialogJSON> data;
    std::vector<dialog::DialogListItem> dataList;
    std::vector<std::string> tablistHeader;
    std::optional<dialog::DialogListItem> selected;
    std::vector<double> arrayOfMaxWidth;
    dialog::ScrollIndicatorState scroll;
    int flagForAdsFamily = 0;

    void receiveJSON(const std::string&) override {}
    void firstButtonAction();
    void secondButtonAction();
    void onRowTap(const dialog::DialogListItem& row);

    void layoutSubviews() override;
    // The card: the visible box of the window.
    ui::View* card() const { return card_.get(); }

private:
    void build();
    // False when the window had answered already.
    bool send(int r, int64_t l, const std::string& i);
    int64_t selectedIdx() const { return selected ? selected->idx : -1; }
    void refreshRows();
    void refreshIndicator();
    void scrollViewDidScroll(ui::ScrollView&) override;
    bool showsMessage() const;
    bool showsList() const;
    // The table's cells fitted to rows of the given width (cellSize_, cellWidths_).
    void fitCells(double rowW);

    double screenWidth_ = 0, screenHeight_ = 0;
    bool sent_ = false;
    std::shared_ptr<ui::View> card_;
    std::shared_ptr<ui::View> header_;
    std::shared_ptr<ui::ScrollView> scrollArea_;
    std::shared_ptr<ui::View> scrollContent_;
    std::shared_ptr<ui::View> indicator_;
    std::shared_ptr<ui::View> tabHeaderRow_;
    std::vector<std::shared_ptr<ui::View>> rows_;
    std::shared_ptr<DialogInputView> input_;
    std::shared_ptr<ui::View> firstButton_, secondButton_;
    double cellSize_ = 0;                          // the cells' size as fitted
    double cellPad_ = 0;                           // the room on each side of a cell as fitted
    std::vector<std::vector<double>> cellWidths_;  // per line (the header row first): its columns
};

// Registers the window with the screen router under "DialogWindowView".
void RegisterDialogWindow();
