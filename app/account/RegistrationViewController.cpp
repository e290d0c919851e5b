// The registration screen's messages and step machine.
// Sections: 1. messages  2. making and loading  3. server answers
//           4. transitions and actions  5. senders  6. registration with the router
// The elements and the step layouts are in RegistrationStepViews.cpp, the text-field
// rules in RegistrationInputRules.cpp.

#include "app/account/RegistrationViewController.h"

#include <nlohmann/json.hpp>

#include "app/shell/GamePost.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "src/core/DebugLog.h"

using GUIID = GUIManager::GUIID;

// ---- 1. messages ----

namespace {

using RegJson = nlohmann::ordered_json;

// With the replace handler, text that is not valid UTF-8 goes out with U+FFFD in place of the bad
// bytes; the default handler would make dump throw. The ordered_json type keeps keys in the order
// they were added, so the order of the assignments in the encoders is the order sent.
std::string RegDump(const RegJson& j) { return j.dump(-1, ' ', false, RegJson::error_handler_t::replace); }

}  // namespace

std::string RegResponseTryRegistrate::encode() const
{
    // The key order is s, p, t. Only an optional without a value drops s; one holding an empty
    // text still writes the key.
    RegJson j;
    if (s)
        j["s"] = *s;
    j["p"] = p;
    j["t"] = t;
    return RegDump(j);
}

std::string RegResponseTryImprint::encode() const
{
    // Here t comes first, so t 2 with r 0 and no s encodes as {"t":2,"r":0}.
    RegJson j;
    j["t"] = t;
    if (s)
        j["s"] = *s;
    if (r)
        j["r"] = *r;
    return RegDump(j);
}

std::string RegResponseTryMale::encode() const { return RegDump(RegJson{{"r", r}, {"t", t}}); }

std::string RegResponseTryNickInvite::encode() const
{
    RegJson j;
    if (s)
        j["s"] = *s;
    j["t"] = t;
    return RegDump(j);
}

std::string RegResponseTrySkin::encode() const { return RegDump(RegJson{{"r", r}, {"t", t}}); }

// The order is t before i: skin 78 with t -1 gives {"t":-1,"i":78}.
std::string RegResponseAfterSelectMale::encode() const { return RegDump(RegJson{{"t", t}, {"i", i}}); }

std::optional<isNickInviteValid> isNickInviteValid::decode(const std::string& json, std::string* error)
{
    // The false argument turns parse exceptions off, so malformed text comes back as a discarded
    // value and is refused below instead of throwing out of the UI handler.
    const auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        if (error)
            *error = "not a JSON object";
        return std::nullopt;
    }
    const auto it = parsed.find("t");
    // The type is checked strictly: 0 passes, while 0.0, "0" and true are refused. Other keys in
    // the object are ignored, and error is left untouched on success.
    if (it == parsed.end() || !it->is_number_integer()) {
        if (error)
            *error = "\"t\" missing or not an integer";
        return std::nullopt;
    }
    return isNickInviteValid{it->get<int64_t>()};
}

// ---- 2. making and loading ----

RegistrationViewController::RegistrationViewController(const std::string&)
{
    guiId = GUIID::DIALOG_REGISTRATION;
    dismissTouches = true;
    // Must run before the addAction below, which dereferences continueSelectMaleButton.
    makeElements();
    // Second action of the gender step's continue button, after its own.
    continueSelectMaleButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { tester2(); });
}

RegistrationViewController::~RegistrationViewController() = default;

void RegistrationViewController::viewDidLoad()
{
    TypicalViewController::viewDidLoad();
    setupMainUI();
    setupTextFieldDelegates();
    // The method choice is left again within the same call, so the screen opens on the password
    // step.
    leaveMainUI();
    setupEnterPasswordUI();
    // Done after the step's builder, so that nothing the builder does to the button can undo it.
    backEnterPasswordButton->setHidden(true);
}

// ---- 3. server answers ----

void RegistrationViewController::receiveJSON(const std::string& json)
{
    // Answers carry only the step's verdict, never what the player typed.
    DebugLog("[Debug]: registration: %s\n", json.substr(0, 256).c_str());
    std::string error;
    const auto answer = isNickInviteValid::decode(json, &error);
    if (!answer) {
        DebugLog("[Error]: registration: answer refused: %s\n", error.c_str());
        return;
    }
    // A refusal changes nothing here: the layer and the views stay as they are.
    if (answer->t != 0)
        return;
    // The answer does not name its step, so layer alone decides which transition runs. It must
    // match the step on display, and a layer without a case ignores the answer.
    switch (layer) {
    case 1:
        // The fingerprint report is sent without any input from the player, and the invite step is
        // built at once rather than after an answer to it. Both optionals hold a value, so s and r
        // are both in the message.
        sendTryImprint(2, std::string(), 0);
        setupInviteUI();
        leaveEnterPasswordUI();
        removeFingerprintElements();
        break;
    case 3:
        // showSelectMaleUI calls leaveInviteUI too, so that method runs twice on this path and has
        // to tolerate it.
        leaveInviteUI();
        addSelectMaleBackdrop();
        showSelectMaleUI();
        break;
    case 4:
        leaveSelectMaleUI();
        setupSelectStyleUI();
        break;
    default:
        break;
    }
}

// ---- 4. transitions and actions ----

void RegistrationViewController::removeFingerprintElements()
{
    // The shared_ptr members still own these elements, so they only leave the view tree and stay
    // usable.
    someView->removeFromSuperview();
    backConnectImprintButton->removeFromSuperview();
    imprintRegistrationButton->removeFromSuperview();
    skipConnectImprintButton->removeFromSuperview();
}

void RegistrationViewController::goToRegistationEnterPasswordUI()
{
    leaveMainUI();
    setupEnterPasswordUI();
    removeFingerprintElements();
    leaveInviteUI();
    // Puts the invite step's buttons back to their starting state for the next time the player
    // gets there.
    skipRegistrationInviteButton->setEnabled(true);
    continueInviteButton->setEnabled(false);
}

void RegistrationViewController::goToRegistrationConnectImprintUI()
{
    // The kit's fields always report a text; an empty password is what "no text" is.
    const std::string password = passwordTextField->text();
    if (password.empty())
        return;
    // The e-mail may be empty and is sent all the same; only an empty password stops the
    // registration.
    const std::string mail = mailTextField->text();
    sendTryRegistrate(mail, password, 1);
    leaveEnterPasswordUI();
}

void RegistrationViewController::goToSelectMaleUI()
{
    // Only sends. The gender step appears when receiveJSON gets t 0 while layer is 3.
    sendTryNickInvite(nickInviteTextField->text(), 4);
}

void RegistrationViewController::showSelectMaleUI()
{
    // The casts give the braced list a single element type; without them the mixed pointer types
    // could not be deduced.
    for (ui::View* v : {static_cast<ui::View*>(mainImageView.get()), static_cast<ui::View*>(logoImageView.get()),
                        static_cast<ui::View*>(humanImageView.get()), static_cast<ui::View*>(alert.get()),
                        static_cast<ui::View*>(nameLabel.get()), static_cast<ui::View*>(bigLabel.get()),
                        static_cast<ui::View*>(leftImageView.get()), static_cast<ui::View*>(rightImageView.get()),
                        static_cast<ui::View*>(lineImageView.get())})
        v->removeFromSuperview();
    backInviteButton->removeFromSuperview();
    hpImageView->removeFromSuperview();
    leaveInviteUI();
    setupSelectMaleUI();
}

void RegistrationViewController::addSelectMaleBackdrop()
{
    auto g = std::make_shared<ui::GradientLayer>();
    g->setName("selectMaleBackdrop");
    g->setFrame(view().bounds());
    g->setColors({ui::Color{0, 0, 0, 0.5}, ui::Color::rgb(226, 49, 12, 0.5)});
    // The second stop lies past the end point, so the red is never reached in full: at the bottom
    // edge the blend is (1.0 - 0.3) / 0.9, about 78% of the way.
    g->setLocations({0.3, 1.2});
    g->setStartPoint({0.5, 0});
    g->setEndPoint({0.5, 1});
    mainSelectMaleImageView->layer().addSublayer(g);
}

void RegistrationViewController::goToSelectStyleUI()
{
    sendTryMale(male, 3);
    // Fills the list that the skin buttons and toFinishRegistration work from; until then they do
    // nothing. With male 0 the messages are {"r":0,"t":3} and then the preview {"t":-1,"i":78}.
    currentArraySkin = male != 0 ? femaleSkins : maleSkins;
    if (!currentArraySkin.empty())
        sendAfterSelectMale(currentArraySkin.front(), -1);
}

namespace {

// The chosen card: a red border and a blue gradient over it; the other: its plain fill.
void RegMarkCards(ui::Button& chosen, ui::Button& other, ui::Point start, ui::Point end)
{
    chosen.layer().setBorderColor(ui::Color::rgb(226, 49, 12));
    other.layer().setBorderColor(ui::Color::rgb(76, 78, 92));
    auto g = std::make_shared<ui::GradientLayer>();
    g->setName("chosenCard");
    g->setFrame(chosen.bounds());
    g->setColors({ui::Color::rgb(33, 34, 41), ui::Color::rgb(49, 86, 186)});
    g->setLocations({0.2, 1.0});
    g->setStartPoint(start);
    g->setEndPoint(end);
    chosen.layer().addSublayer(g);
    // This card may still carry the gradient of an earlier choice. Nothing is removed; the plain
    // fill is added later and so lies over it.
    auto plain = std::make_shared<ui::Layer>();
    plain->setName("plainCard");
    plain->setFrame(other.bounds());
    plain->setBackgroundColor(ui::Color::rgb(33, 34, 41));
    other.layer().addSublayer(plain);
}

}  // namespace

void RegistrationViewController::selectMale()
{
    RegMarkCards(*maleButton, *femaleButton, {1, 0}, {0, 1});
    // Only stored here; goToSelectStyleUI reports it and picks the skin list by it.
    male = 0;
}

void RegistrationViewController::selectFemale()
{
    RegMarkCards(*femaleButton, *maleButton, {0, 0}, {1, 1});
    male = 1;
}

void RegistrationViewController::previewCurrentSkin()
{
    std::string list;
    for (int skin : currentArraySkin)
        list += (list.empty() ? "" : ", ") + std::to_string(skin);
    DebugLog("[Debug]: registration skins [%s]\n", list.c_str());
    // Indexes without a check: callers must make sure the list is not empty and currentId is
    // within it, as both skin selectors do.
    sendAfterSelectMale(currentArraySkin[static_cast<size_t>(currentId)], -1);
}

void RegistrationViewController::selectNextSkin()
{
    const int n = static_cast<int>(currentArraySkin.size());
    if (n == 0)
        return;  // no gender confirmed yet
    // Wraps at the end: with the nine male skins, 7 goes to 8 and 8 goes to 0. An index outside
    // the list also lands on 0.
    currentId = currentId + 1 < n && currentId >= 0 ? currentId + 1 : 0;
    previewCurrentSkin();
}

void RegistrationViewController::selectPreviousSkin()
{
    const int n = static_cast<int>(currentArraySkin.size());
    if (n == 0)
        return;
    // Wraps at the start: with the six female skins, 0 goes to 5, which is skin 218. An index too
    // far past the end lands on the last skin as well.
    currentId = currentId - 1 >= 0 && currentId - 1 < n ? currentId - 1 : n - 1;
    previewCurrentSkin();
}

void RegistrationViewController::tester2()
{
    // Set before the call so that receiveJSON takes the gender branch, whatever the layer was.
    layer = 4;
    // The one-key answer the login screen's packet encodes: the step goes on at once.
    receiveJSON(RegDump(RegJson{{"t", 0}}));
}

void RegistrationViewController::toFinishRegistration()
{
    // Also covers the empty list, where every index is out of range, so no skin is sent and the
    // screen stays open before a gender is confirmed.
    if (currentId < 0 || static_cast<size_t>(currentId) >= currentArraySkin.size())
        return;
    sendTrySkin(currentArraySkin[static_cast<size_t>(currentId)], 5);
}

void RegistrationViewController::goToInviteUI()
{
    removeFingerprintElements();
    setupInviteUI();
}

void RegistrationViewController::activateRegistrationImprint()
{
    imprintRegistrationButton->setImage(ui::Image::named("imprintActivated"));
}

// ---- 5. senders ----

void RegistrationViewController::post(const std::string& json) { PostJsonToGame(guiId, json); }

void RegistrationViewController::sendTryRegistrate(std::optional<std::string> s, const std::string& p, int64_t t)
{
    post(RegResponseTryRegistrate{std::move(s), p, t}.encode());
}

void RegistrationViewController::sendTryNickInvite(std::optional<std::string> s, int64_t t)
{
    post(RegResponseTryNickInvite{std::move(s), t}.encode());
}

void RegistrationViewController::sendTryImprint(int64_t t, std::optional<std::string> s, std::optional<int64_t> r)
{
    post(RegResponseTryImprint{t, std::move(s), r}.encode());
}

void RegistrationViewController::sendTryMale(int64_t r, int64_t t) { post(RegResponseTryMale{r, t}.encode()); }

void RegistrationViewController::sendTrySkin(int64_t r, int64_t t)
{
    // Posted before the close, since the message goes out under this screen's id.
    post(RegResponseTrySkin{r, t}.encode());
    GUIManager::shared().closeInterface(guiId);
}

void RegistrationViewController::sendAfterSelectMale(int64_t i, int64_t t)
{
    // The parameters come as i, t but the struct's fields as t, i. Both are int64_t, so a swap
    // would compile and send the skin as t.
    post(RegResponseAfterSelectMale{t, i}.encode());
}

// ---- 6. registration with the router ----

void RegisterRegistrationScreen()
{
    // The name is the same text className() returns; change the two together. Each call of the
    // factory makes a new controller.
    GUIManager::registerScreen("RegistrationViewController",
                               [](const std::string& json, const GUIManager::ScreenChoice&) {
                                   return std::make_shared<RegistrationViewController>(json);
                               });
}
