#pragma once
// The login screen's messages on the registration id (38), both ways. Decoding is strict
// (every key required, integers as integers); a message that does not decode is one log
// line at the caller and changes nothing. docs/account-login.md.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The opening message's account facts: p 0 when no e-mail is linked, lk the linked
// social networks.
struct MailIsConnectedResposne {
    int64_t p = 0;
    std::vector<int64_t> lk;
    static std::optional<MailIsConnectedResposne> decode(const std::string& json, std::string* error = nullptr);
};

// Every data message from the server: t is its answer (0 accepted, 1 PIN asked, 2
// authenticator code asked, 3 character choice needed, 4 recovery code sent).
struct IncomingPacket {
    int64_t t = 0;
    static std::optional<IncomingPacket> decode(const std::string& json, std::string* error = nullptr);
    std::string encode() const;
};

// t 4: where the recovery code went (m: 0 e-mail, 1 Telegram, 2 VK).
struct ForgetPasswordIncoming {
    int64_t t = 4;
    int64_t m = 0;
    static std::optional<ForgetPasswordIncoming> decode(const std::string& json, std::string* error = nullptr);
};

// Log in with a password: s as typed, r 1 with auto-login on.
struct AuthResponseTryLogin {
    int64_t t = 6;
    std::string s;
    int64_t r = 0;
    std::string encode() const;
};

// Recovery request: r 0 the password (a code is sent), 1 the PIN.
struct ForgetPasswordResponse {
    int64_t t = 7;
    int64_t r = 0;
    std::string encode() const;
};

// A code or the new password: tt 0 recovery code, 1 PIN, 2 authenticator code, 4 new password.
struct CodePacket {
    int64_t t = 8;
    std::string r;
    int64_t tt = 0;
    std::string encode() const;
};

// The text shown for a recovery code sent over channel m, or none for another m.
std::optional<std::string> RecoveryCodeText(int64_t m);
// What the recovery text box holds before any code was sent.
extern const char* const kRecoveryCodeFirstText;
