#pragma once
// Notification banners: short notices that slide up from the bottom of the game view and
// stack there, each with a progress track that runs out over the notice's time. The router
// hands every open message for NOTIFICATION to NotificationView::show (installed by
// RegisterHudScreens), so any number can stand at once; a banner ends when its time runs
// out, by its continue button or by a tap on it, and then posts one close message.
// The banners on show are the shell's NotificationBanners::banners(), which the router
// keeps in front of every screen it opens. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/GUIManager.h"
#include "platform/ui/Control.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layout.h"
#include "platform/ui/View.h"

class NotificationView : public ui::View, public GUIInterface, public ui::OutletTarget {
public:
    // The open message ("o" travels in it and is not read here).
    struct IncomingNotification {
        int64_t t = 0;    // kind
        std::string i;    // text, may hold colour tags
        int64_t d = 0;    // seconds the progress runs
        int64_t s = 0;    // notice id, echoed
        int64_t b = 0;    // second id, echoed
        std::optional<std::string> k;  // accepted, unused
        // None, with one log line, when a required key is missing or of the wrong kind.
        static std::optional<IncomingNotification> decode(const std::string& json);
    };
    struct OutcomingNotification {
        int64_t c = 13, t = 0, s = 0, b = 0;
        std::string encode() const;
    };
    // The reply of kind 6 (no banner).
    struct OutcomingJsonInteraction {
        int64_t d = 1;
        std::string t;
        std::string encode() const;
    };

    // How a banner ended (the close message's "t").
    static constexpr int kClosedByButton = 0;
    static constexpr int kTimedOut = 1;
    static constexpr int kClosedByTap = 2;
    // Bounds on what the server may ask for.
    static constexpr size_t kMaxTextBytes = 1024;
    static constexpr int64_t kMaxDurationSeconds = 3600;
    static constexpr size_t kMaxBanners = 32;
    // Kind 6's fixed status text: four fields between vertical bars.
    static const char* const kStatusText;

    NotificationView();
    const char* className() const override { return "NotificationView"; }

    // Decodes the open message and shows its banner (or sends kind 6's reply).
    static void show(const std::string& json);
    // Closes the banner and posts the close message with that kind; nothing when it has
    // already closed.
    void sendResponse(int typeOfClose);
    void onButtonPressed();
    void receiveJSON(const std::string&) override {}

    int64_t id = 0, subId = 0, duration = 0;
    // From the interface file "NotificationView".
    std::weak_ptr<ui::Label> text, moneyLabel;
    std::weak_ptr<ui::Button> buttonContinue;
    std::weak_ptr<ui::View> progressView, rightView, subView;
    // buttonContinue.width == banner.width + constant: the constant sizes or collapses it.
    ui::ConstraintRef widthOfButton;
    std::shared_ptr<ui::View> fillOfProgress;  // made when the banner first lays out

    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;
    void layoutSubviews() override;

    // The text with its colour tags applied, as the banner shows it (white by default).
    static ui::AttributedString taggedText(const std::string& text, const ui::Font& font);

private:
    void decorate();
    void startProgress();
    bool decorated_ = false;
    bool measuring_ = false;  // laid out to find its width: decorated on the next pass
    // The continue button's width (one point collapsed), kept whatever the banner's width.
    double buttonWidth_ = -1;
};

// The constraint that holds banner k in its slot, at the same index as
// NotificationBanners::banners().
std::vector<ui::ConstraintRef>& notificationConstraints();
