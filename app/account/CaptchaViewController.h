#pragma once
// The captcha: a picture from the address the server gives, a field for its text and a
// done button that posts the text on the captcha id. The screen never closes itself and
// ignores data messages; the server closes it. UI thread only, except the picture's
// download (a web worker; the result comes back on the main queue). docs/account-login.md.

#include <memory>
#include <optional>
#include <string>

#include "app/shell/GUIManager.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

// The opening message's picture address.
struct U {
    std::string u;
    static std::optional<U> decode(const std::string& json, std::string* error = nullptr);
};

// The answer: t always 0, s the field's text as typed.
struct Captcha {
    int64_t t = 0;
    std::string s;
    std::string encode() const;
};

class CaptchaViewController : public ui::ViewController,
                              public GUIInterface,
                              public ui::OutletTarget,
                              public ui::TextFieldDelegate {
public:
    explicit CaptchaViewController(const std::string& json);
    ~CaptchaViewController() override;
    const char* className() const override { return "CaptchaViewController"; }

    // The picture's fetch: only http and https, at most this many bytes, no side over
    // kCaptchaMaxSide pixels, sent with this user agent and time limit.
    static constexpr const char* kUserAgent = "Dalvik/2.1.0";
    static constexpr long kTimeoutSeconds = 60;
    static constexpr size_t kMaxPictureBytes = 2u << 20;
    static constexpr int kCaptchaMaxSide = 2048;
    static constexpr size_t kMaxAddressLength = 2048;
    // Keyboard notification names; the desktop host has no on-screen keyboard and posts
    // neither, so the elements stay where they are there.
    static constexpr const char* kKeyboardWillShow = "UIKeyboardWillShowNotification";
    static constexpr const char* kKeyboardWillHide = "UIKeyboardWillHideNotification";
    // Shown in place of a picture that came but cannot be shown.
    static constexpr const char* kBadPictureText = "Не удалось показать картинку";

    void receiveJSON(const std::string&) override {}
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Starts the download of the picture (refused, with a log line, unless http(s)).
    void loadCaptchaImage(const std::string& url);
    void moveUp();
    void moveDown();
    void doneAction();
    void sendCaptcha();

    // Text field.
    bool textFieldShouldReturn(ui::TextField& field) override;
    bool shouldChangeCharacters(ui::TextField&, size_t, size_t, const std::string& replacement) override;

    // Whether a text may come into a field whose text goes to the server: no "$" or
    // "€", and a Windows-1251 form.
    static bool isAcceptableInput(const std::string& replacement);
    // http:// or https:// followed by a host, no spaces or control characters, bounded.
    static bool isPictureAddress(const std::string& url);

    // Outlets of the interface file.
    std::weak_ptr<ui::ImageView> imageView;
    std::weak_ptr<ui::Button> doneButton;
    std::weak_ptr<ui::TextField> textField;
    std::weak_ptr<ui::Label> errorLabel;
    std::optional<std::string> image;
    std::optional<double> distance;

private:
    // refused: why the answer is no picture before decoding (null: decode it).
    void showPicture(const std::string& body, long status, const char* refused);
};

// Registers the captcha with the router under its class name.
void RegisterCaptchaScreen();
