// The registration screen's text-field rules: which typed or pasted text a field takes,
// when the e-mail and the passwords count as valid, which buttons that enables, and the
// highlight and lift of the edited field. Nothing here logs a field's text.

#include "app/account/RegistrationViewController.h"

#include <string_view>

#include "platform/ui/Control.h"
#include "platform/ui/Cp1251.h"
#include "platform/ui/Layer.h"

namespace {

constexpr size_t kRegPasswordMin = 6;
constexpr size_t kRegPasswordMax = 16;

bool RegIsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool RegIsDigit(char c) { return c >= '0' && c <= '9'; }

bool RegAllOf(std::string_view s, bool (*ok)(char))
{
    for (char c : s)
        if (!ok(c))
            return false;
    return true;
}

// Resting and lifted constants of the password field's centring constraint.
double RegRestingLift(bool phone) { return phone ? -10 : 0; }
double RegRaisedLift(bool phone) { return phone ? -100 : -200; }

}  // namespace

bool RegistrationViewController::isAllowedPasswordCharacters(const std::string& text)
{
    return RegAllOf(text, [](char c) { return RegIsLetter(c) || RegIsDigit(c) || c == '_'; });
}

// [A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,64} over the whole text. Neither side of
// the at sign may hold one, and the last label must be letters only, so the match is
// decided by the single at sign and the last dot after it: no backtracking.
bool RegistrationViewController::isValidEmail(const std::string& text)
{
    const size_t at = text.find('@');
    if (at == std::string::npos || at == 0 || text.find('@', at + 1) != std::string::npos)
        return false;
    const std::string_view local(text.data(), at);
    const std::string_view domain(text.data() + at + 1, text.size() - at - 1);
    if (!RegAllOf(local, [](char c) {
            return RegIsLetter(c) || RegIsDigit(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
        }))
        return false;
    const size_t dot = domain.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false;
    const std::string_view host = domain.substr(0, dot);
    const std::string_view top = domain.substr(dot + 1);
    return RegAllOf(host, [](char c) { return RegIsLetter(c) || RegIsDigit(c) || c == '.' || c == '-'; }) &&
           top.size() >= 2 && top.size() <= 64 && RegAllOf(top, RegIsLetter);
}

bool RegistrationViewController::isAcceptableInput(ui::TextField&, const std::string& replacement)
{
    if (replacement.find('$') != std::string::npos || replacement.find("\xE2\x82\xAC") != std::string::npos)
        return false;
    return ui::cp1251::canEncode(replacement);
}

bool RegistrationViewController::shouldChangeCharacters(ui::TextField& field, size_t, size_t,
                                                        const std::string& replacement)
{
    return isAcceptableInput(field, replacement);
}

bool RegistrationViewController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    return true;
}

void RegistrationViewController::textFieldDidBeginEditing(ui::TextField& field)
{
    field.layer().setBorderColor(ui::Color::rgb(149, 158, 184));
    field.layer().setBorderWidth(1.4);
    if (&field != repeatPassWordtextField.get() || !centerConstraint)
        return;
    const double lifted = RegRaisedLift(isPhoneLayout());
    ui::View::animate(0.3, [this, lifted] {
        centerConstraint->setConstant(lifted);
        view().layoutIfNeeded();
    });
}

void RegistrationViewController::textFieldDidEndEditing(ui::TextField& field) { validateFields(field); }

void RegistrationViewController::validateFields(ui::TextField& field)
{
    field.resignFirstResponder();
    field.layer().setBorderWidth(0);
    if (&field == repeatPassWordtextField.get() && centerConstraint) {
        const double resting = RegRestingLift(isPhoneLayout());
        ui::View::animate(0.3, [this, resting] {
            centerConstraint->setConstant(resting);
            view().layoutIfNeeded();
        });
    }
    const std::string& mail = mailTextField->text();
    isMailVaild = mail.empty() || isValidEmail(mail);
    // Only Latin letters, digits and "_" are one byte each, so the byte count of an
    // allowed password is its length.
    const std::string& password = passwordTextField->text();
    isPasswordValid = password.size() >= kRegPasswordMin && password.size() <= kRegPasswordMax &&
                      isAllowedPasswordCharacters(password);
    isRepeatPasswordValid = repeatPassWordtextField->text() == password;
    registerButton->setEnabled(isMailVaild && isPasswordValid && isRepeatPasswordValid);
    if (&field == nickInviteTextField.get()) {
        const bool empty = nickInviteTextField->text().empty();
        skipRegistrationInviteButton->setEnabled(empty);
        continueInviteButton->setEnabled(!empty);
    }
}

void RegistrationViewController::textFieldDidChange(ui::TextField& field)
{
    continueInviteButton->setEnabled(!field.text().empty());
}
