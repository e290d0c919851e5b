// Sections: 1. messages  2. making the screen  3. the picture  4. keyboard moves
//           5. typing and sending  6. registration

#include "app/account/CaptchaViewController.h"

#include <cctype>

#include "app/launcher/API.h"
#include "app/shell/GamePost.h"
#include "platform/foundation/WebClient.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Control.h"
#include "platform/ui/Cp1251.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/RunLoop.h"
#include "src/core/DebugLog.h"

using GUIID = GUIManager::GUIID;

// ---- 1. messages ----

std::optional<U> U::decode(const std::string& json, std::string* error)
{
    try {
        // Both the parse and the field lookup sit inside the try, so a DecodingError from either
        // becomes nullopt. An exception of another type passes on to the caller.
        U m;
        codable::Object::parse(json).get("u", m.u);
        return m;
    } catch (const codable::DecodingError& e) {
        // The parameter defaults to null, so the reason is written only for callers that asked for
        // it.
        if (error)
            *error = e.what();
        return std::nullopt;
    }
}

std::string Captcha::encode() const
{
    codable::Writer w;
    w.set("t", t);
    w.set("s", s);
    return w.str();
}

// ---- 2. making the screen ----

CaptchaViewController::CaptchaViewController(const std::string& json)
{
    dismissTouches = false;
    // sendCaptcha posts the answer under this id, so it is set here, before the screen can be
    // shown.
    guiId = GUIID::DIALOG_NEW_CAPTCHA;
    std::string error;
    // A message that cannot be decoded leaves image empty and the screen is still made.
    // viewDidLoad then shows kBadPictureText instead of starting a download.
    if (auto m = U::decode(json, &error))
        image = m->u;
    else
        DebugLog("[Debug]: CaptchaViewController: %s\n", error.c_str());
    setNibName("CaptchaViewController");
}

// viewDidLoad registers both keyboard observers with this as their owner, and the same pointer
// takes them away here.
CaptchaViewController::~CaptchaViewController() { ui::NotificationCenter::defaultCenter().removeObservers(this); }

bool CaptchaViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    // Must come before the branches below, because front() of an empty vector is undefined. When
    // several views arrive under one name, the first is taken.
    if (views.empty())
        return false;
    // The cast gives null for a view of another type, and the weak outlet then stays empty. For
    // this reason the methods that use an outlet lock it and test the result first.
    if (name == "imageView")
        imageView = std::dynamic_pointer_cast<ui::ImageView>(views.front());
    else if (name == "doneButton")
        doneButton = std::dynamic_pointer_cast<ui::Button>(views.front());
    else if (name == "textField")
        textField = std::dynamic_pointer_cast<ui::TextField>(views.front());
    else if (name == "errorLabel")
        errorLabel = std::dynamic_pointer_cast<ui::Label>(views.front());
    else
        return false;
    return true;
}

bool CaptchaViewController::performAction(const std::string& selector, ui::Control&)
{
    if (selector != "doneAction:")
        return false;
    doneAction();
    return true;
}

void CaptchaViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    auto field = textField.lock();
    // A missing field skips only its styling; the picture and the keyboard observers below do not
    // depend on it.
    if (field) {
        field->setDelegate(this);
        field->setFont(ui::Font::named("Montserrat-Regular", 15));
        field->setTextColor(ui::Color::white());
        field->setLeftView(ui::make<ui::View>(ui::Rect{0, 0, 12, 1}));
        ui::TextAttributes faded;
        faded.foregroundColor = ui::Color{1, 1, 1, 0.6};
        field->setAttributedPlaceholder(ui::AttributedString("Введите текст из картинки", faded));
    }
    if (!image || !isPictureAddress(*image)) {
        DebugLog("[Debug]: CaptchaViewController: no picture address to load\n");
        if (auto label = errorLabel.lock()) {
            label->setText(kBadPictureText);
            label->setHidden(false);
        }
        return;
    }
    loadCaptchaImage(*image);
    // The notification centre keeps the blocks, so they hold the screen weakly; a strong pointer
    // would keep a closed screen alive. The static cast is exact, since the pointer comes from
    // this very object.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto& center = ui::NotificationCenter::defaultCenter();
    center.addObserver(
        kKeyboardWillShow, nullptr,
        [weak](const ui::Notification&) {
            if (auto self = std::static_pointer_cast<CaptchaViewController>(weak.lock()))
                self->moveUp();
        },
        this);
    center.addObserver(
        kKeyboardWillHide, nullptr,
        [weak](const ui::Notification&) {
            if (auto self = std::static_pointer_cast<CaptchaViewController>(weak.lock()))
                self->moveDown();
        },
        this);
}

void CaptchaViewController::viewDidAppear(bool)
{
    auto button = doneButton.lock();
    auto field = textField.lock();
    if (!button || !field)
        return;
    // One more layer at every appearance, as the screen always did.
    auto gradient = std::make_shared<ui::GradientLayer>();
    // The axis runs from x = 1 to x = 0, so the first colour is at the button's right edge and the
    // second at its left.
    gradient->setType(ui::GradientType::Axial);
    gradient->setColors({ui::Color::rgb(241, 76, 19), ui::Color::rgb(210, 25, 7)});
    gradient->setStartPoint({1, 0});
    gradient->setEndPoint({0, 0});
    gradient->setFrame(button->bounds());
    // Puts the gradient behind sublayers at the default depth of 0, although it is added after
    // them.
    gradient->setZPosition(-1);
    button->layer().addSublayer(gradient);
    // The radius follows the height of the screen, not of the button: a view 400 high gives 12.4,
    // and the field gets the same corners.
    const double radius = 0.031 * view().bounds().height();
    button->layer().setCornerRadius(radius);
    field->layer().setCornerRadius(radius);
}

// ---- 3. the picture ----

bool CaptchaViewController::isPictureAddress(const std::string& url)
{
    if (url.empty() || url.size() > kMaxAddressLength)
        return false;
    std::string lower;
    for (size_t i = 0; i < url.size() && i < 8; ++i)
        lower += (char)std::tolower((unsigned char)url[i]);
    size_t hostStart = 0;
    if (lower.rfind("http://", 0) == 0)
        hostStart = 7;
    else if (lower.rfind("https://", 0) == 0)
        hostStart = 8;
    else
        return false;
    if (hostStart >= url.size() || url[hostStart] == '/' || url[hostStart] == '?' || url[hostStart] == '#')
        return false;
    // The bytes are compared unsigned. As signed characters, the bytes of UTF-8 letters beyond
    // ASCII would be negative and fail the test against 0x20; here they pass.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F)
            return false;
    return true;
}

void CaptchaViewController::loadCaptchaImage(const std::string& url)
{
    // Checked here as well as in viewDidLoad, because the method is public and can be called with
    // any address.
    if (!isPictureAddress(url)) {
        DebugLog("[Debug]: CaptchaViewController: the picture address is not http(s); not loaded\n");
        return;
    }
    foundation::WebSessionSettings settings;
    settings.userAgent = kUserAgent;
    // The launcher's extra trust (a local test authority) applies here too.
    settings.caFile = launcher::NetworkUtil::session()->settings().caFile;
    settings.timeoutSeconds = kTimeoutSeconds;
    settings.maxBodyBytes = kMaxPictureBytes;
    auto session = std::make_shared<foundation::WebSession>(settings);
    // The download may outlast the screen, so the worker holds it weakly. The pointer is locked
    // only in the main queue's block, which keeps work on the views on the UI thread.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    launcher::NetworkUtil::post([session, url, weak] {
        foundation::WebResponse r = session->get(url);
        // No answer stays quiet (the player can still type); an answer too big to be a
        // captcha is a bad picture.
        const bool tooLarge = r.error == foundation::WebError::TooLarge;
        // The HTTP status is not looked at here. An error page with a body goes on to showPicture,
        // where decoding decides whether it is a picture.
        if ((r.error != foundation::WebError::None && !tooLarge) || (!tooLarge && r.body.empty())) {
            DebugLog("[Debug]: CaptchaViewController: no picture (%s)\n",
                     r.error == foundation::WebError::None ? "empty body" : foundation::WebErrorName(r.error));
            return;
        }
        // Whatever arrived before the limit is dropped, so showPicture logs 0 bytes for such an
        // answer.
        if (tooLarge)
            r.body.clear();
        ui::MainQueue::async([weak, body = std::move(r.body), status = r.status, tooLarge] {
            if (auto self = std::static_pointer_cast<CaptchaViewController>(weak.lock()))
                self->showPicture(body, status, tooLarge ? "over the byte limit" : nullptr);
        });
    });
}

void CaptchaViewController::showPicture(const std::string& body, long status, const char* refused)
{
    auto picture = imageView.lock();
    if (!picture)
        return;
    std::string error = refused ? refused : "";
    // With a reason already given, decoding is skipped and that reason is what the log line
    // prints. Otherwise the decoder gets the side limit and may fill in the error.
    auto decoded = refused ? nullptr : ui::Image::fromEncodedData(body, kCaptchaMaxSide, &error);
    picture->setImage(decoded);
    if (auto label = errorLabel.lock()) {
        // The text is set in both cases but is visible only without a picture, so a good picture
        // also hides an earlier message.
        label->setText(kBadPictureText);
        label->setHidden(decoded != nullptr);
    }
    if (!decoded)
        DebugLog("[Debug]: CaptchaViewController: picture refused (status %ld, %zu bytes): %s\n", status, body.size(),
                 error.c_str());
}

// ---- 4. keyboard moves ----

void CaptchaViewController::moveUp()
{
    auto picture = imageView.lock();
    auto button = doneButton.lock();
    auto field = textField.lock();
    if (!picture || !button || !field)
        return;
    // The top edge of the picture: a centre at 100 and a height of 80 give 60. Moving all three
    // views up by 60 brings that edge to 0, so a second call in a row finds y = 0 and moves
    // nothing.
    const double y = picture->center().y - picture->bounds().height() / 2;
    // Kept from the first call only; a repeated call would otherwise store 0 and moveDown could
    // not bring the views back.
    if (!distance)
        distance = y;
    for (ui::View* v : {(ui::View*)picture.get(), (ui::View*)button.get(), (ui::View*)field.get()})
        v->setCenter({v->center().x, v->center().y - y});
}

void CaptchaViewController::moveDown()
{
    auto picture = imageView.lock();
    auto button = doneButton.lock();
    auto field = textField.lock();
    // An empty distance means that moveUp has not run, so there is no move to undo.
    if (!distance || !picture || !button || !field)
        return;
    for (ui::View* v : {(ui::View*)picture.get(), (ui::View*)button.get(), (ui::View*)field.get()})
        v->setCenter({v->center().x, v->center().y + *distance});
}

// ---- 5. typing and sending ----

bool CaptchaViewController::isAcceptableInput(const std::string& replacement)
{
    // An empty replacement is a deletion and has to pass, or the player could not erase.
    if (replacement.empty())
        return true;
    // Both signs have a Windows-1251 code, so canEncode alone would let them through. The euro
    // sign is several bytes in UTF-8 and is therefore searched for as a string.
    if (replacement.find('$') != std::string::npos || replacement.find("€") != std::string::npos)
        return false;
    return ui::cp1251::canEncode(replacement);
}

bool CaptchaViewController::textFieldShouldReturn(ui::TextField& field) { return field.resignFirstResponder(); }

bool CaptchaViewController::shouldChangeCharacters(ui::TextField&, size_t, size_t, const std::string& replacement)
{
    return isAcceptableInput(replacement);
}

void CaptchaViewController::doneAction() { sendCaptcha(); }

void CaptchaViewController::sendCaptcha()
{
    auto field = textField.lock();
    if (!field)
        return;
    // The text goes out as typed, neither trimmed nor tested for being empty.
    const Captcha answer{0, field->text()};
    // The typed text is never logged.
    PostJsonToGame(guiId, answer.encode());
}

// ---- 6. registration ----

void RegisterCaptchaScreen()
{
    // The factory builds a new controller from each opening message; the screen choice makes no
    // difference to it.
    GUIManager::registerScreen("CaptchaViewController", [](const std::string& json, const GUIManager::ScreenChoice&) {
        return std::make_shared<CaptchaViewController>(json);
    });
}
