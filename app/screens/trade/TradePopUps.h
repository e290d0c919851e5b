#pragma once
// The trade's two pop-ups, laid over the trade screen as its children: the amount of a
// stack to move (slider from 1 to the stack) and the money offer (digits typed on the
// keyboard). Each sends its record on screen 33 itself. UI thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/screens/trade/TradeItems.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

// The amount a pop-up just sent, kept for the server's confirmation.
class CountDelegate {
public:
    virtual ~CountDelegate() = default;
    virtual int64_t getCount() const = 0;
    virtual void setCount(int64_t count) = 0;
};
// The money text the player is typing.
class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual const std::string& getText() const = 0;
    virtual void setText(const std::string& text) = 0;
};

// Into the own offer, or back out of it.
enum class TradeType { trade, cancel };

// Views from the interface file of the same name.
class PopUpViewControllerForTrade : public ui::ViewController, public GUIInterface, public ui::OutletTarget {
public:
    PopUpViewControllerForTrade();
    const char* className() const override { return "PopUpViewControllerForTrade"; }
    void receiveJSON(const std::string&) override {}
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // The storage's pop-up sends its own record.
    virtual void applyAction();
    void closeAction();
    void sliderValueDidChanged();
    // The amount the slider stands for: its whole part plus one.
    int64_t chosenAmount() const;

    TradeType type = TradeType::trade;
    std::weak_ptr<CountDelegate> delegate;
    // Told the amount of a record that went out, so the screen can keep the request.
    std::function<void(int64_t amount)> onSent;
    TradeItemRef item;
    std::optional<int64_t> slot;

    std::shared_ptr<ui::View> mainView;
    std::shared_ptr<ui::Label> countForTrade, countOfItem, nameOfItem;
    std::shared_ptr<ui::Slider> slider;
    std::shared_ptr<ui::ImageView> imageOfItem;
    std::shared_ptr<ui::Button> applyButton, closeButtton;

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Views from the interface file of the same name.
class TextFieldViewController : public ui::ViewController,
                                public GUIInterface,
                                public ui::TextViewDelegate,
                                public ui::OutletTarget {
public:
    TextFieldViewController();
    const char* className() const override { return "TextFieldViewController"; }
    void receiveJSON(const std::string&) override {}
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    bool shouldChangeText(ui::TextView&, size_t location, size_t length, const std::string& text) override;
    void textViewDidChange(ui::TextView&) override;
    // The keyboard going down closes the input.
    void textViewDidEndEditing(ui::TextView&) override { close(); }
    // Sends the offer when the text is a valid amount, then closes.
    void doneAction();

    std::weak_ptr<::TextViewDelegate> delegate;
    // The money the player owns: an offer above it is not sent.
    int64_t owned = 0;

    std::shared_ptr<ui::TextView> textView;
    std::shared_ptr<ui::Button> sendingButton;
    std::shared_ptr<ui::Label> hint;

private:
    void close();
    // The delegate's text when the input opened: it comes back when nothing is sent, so
    // the screen never shows an amount the server was not asked about.
    std::string textAtOpen_;
    bool closed_ = false;
};
