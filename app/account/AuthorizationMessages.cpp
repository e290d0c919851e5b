/*
 * Turns the login screen's JSON messages into structs and back, and picks the Russian text for a
 * recovery channel. The decoders share one helper: it parses the text, lets a lambda read the keys
 * and turns a decoding exception into an empty result, so callers test the optional and never see
 * a half-filled message. The encoders write their fields through a JSON writer and do not check
 * the values.
 */
#include "app/account/AuthorizationMessages.h"

#include "platform/ui/Codable.h"

namespace {

// Parsing and the key reads inside fill share one try, so malformed text and an unreadable key
// both end as false. The reason goes to error, which may be null and is left untouched on success;
// exceptions of other types pass through.
template <class Fill>
bool DecodeLoginMessage(const std::string& json, std::string* error, Fill fill)
{
    try {
        fill(codable::Object::parse(json));
        return true;
    } catch (const codable::DecodingError& e) {
        if (error)
            *error = e.what();
        return false;
    }
}

}  // namespace

std::optional<MailIsConnectedResposne> MailIsConnectedResposne::decode(const std::string& json, std::string* error)
{
    MailIsConnectedResposne m;
    if (!DecodeLoginMessage(json, error, [&](const codable::Object& o) {
            o.get("p", m.p);
            o.get("lk", m.lk);
        }))
        return std::nullopt;
    return m;
}

std::optional<IncomingPacket> IncomingPacket::decode(const std::string& json, std::string* error)
{
    IncomingPacket m;
    if (!DecodeLoginMessage(json, error, [&](const codable::Object& o) { o.get("t", m.t); }))
        return std::nullopt;
    return m;
}

std::string IncomingPacket::encode() const
{
    codable::Writer w;
    w.set("t", t);
    return w.str();
}

std::optional<ForgetPasswordIncoming> ForgetPasswordIncoming::decode(const std::string& json, std::string* error)
{
    ForgetPasswordIncoming m;
    if (!DecodeLoginMessage(json, error, [&](const codable::Object& o) {
            o.get("t", m.t);
            o.get("m", m.m);
        }))
        return std::nullopt;
    return m;
}

std::string AuthResponseTryLogin::encode() const
{
    codable::Writer w;
    w.set("t", t).set("s", s).set("r", r);
    return w.str();
}

std::string ForgetPasswordResponse::encode() const
{
    codable::Writer w;
    w.set("t", t).set("r", r);
    return w.str();
}

std::string CodePacket::encode() const
{
    codable::Writer w;
    w.set("t", t).set("r", r).set("tt", tt);
    return w.str();
}

const char* const kRecoveryCodeFirstText =
    "Забыли свой пароль? Мы выслали код восстановления на ваш e-mail. Проверьте почту и введите код в поле справа.";

// Only 0, 1 and 2 have a text. For 3 or -1 the result is empty, and showRecoveryCodeText then
// leaves the label as it was.
std::optional<std::string> RecoveryCodeText(int64_t m)
{
    switch (m) {
    case 0:
        return "Забыли свой пароль? Мы выслали код восстановления на ваш e-mail. Проверьте указанное место и введите "
               "код в поле справа.";
    case 1:
        return "Забыли свой пароль? Мы выслали код восстановления в Ваш Telegram. Проверьте указанное место и введите "
               "код в поле справа.";
    case 2:
        return "Забыли свой пароль? Мы выслали код восстановления вам в VK. Проверьте указанное место и введите код в "
               "поле справа.";
    default:
        return std::nullopt;
    }
}
