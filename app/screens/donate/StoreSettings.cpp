/*
 * Turns the text of the store's JSON file into a StoreSettings, or into nothing, so a caller never
 * receives a half-filled one. LoadStoreSettings fetches the text and passes it to
 * ParseStoreSettings, which stops at the first fault and names it through the error string.
 * Nothing is kept between calls.
 */
#include "app/screens/donate/StoreSettings.h"

#include <nlohmann/json.hpp>

#include "app/launcher/LauncherSettings.h"
#include "src/core/DebugLog.h"

std::optional<StoreSettings> ParseStoreSettings(const std::string& text, std::string* error)
{
    auto fail = [&](const std::string& why) -> std::optional<StoreSettings> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // With exceptions off, broken JSON becomes a discarded value, which is not an object either,
    // so one test refuses both.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object())
        return fail("not a JSON object");
    auto text_of = [&](const char* key, std::string& out) {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_string())
            return false;
        out = it->get<std::string>();
        return true;
    };
    StoreSettings s;
    for (auto [key, out, mayBeEmpty] : {std::tuple{"storeServerAddress", &s.storeServerAddress, false},
                                        std::tuple{"paymentProviderAddress", &s.paymentProviderAddress, true},
                                        std::tuple{"webPaymentAddress", &s.webPaymentAddress, false}}) {
        if (!text_of(key, *out))
            return fail(std::string(key) + ": missing or not text");
        // Only the payment provider may be empty, which skips the address check; a missing key
        // still fails above.
        if (!(mayBeEmpty && out->empty()) && !launcher::IsAllowedBase(*out))
            return fail(std::string(key) + ": must be https (or http to this machine) and end in '/'");
    }
    // The limit counts bytes, so in UTF-8 it allows 32 Cyrillic letters; an empty text passes.
    if (!text_of("emailPlaceholder", s.emailPlaceholder) || s.emailPlaceholder.size() > 64)
        return fail("emailPlaceholder: text of at most 64 bytes");
    if (j.contains("caFile") && !text_of("caFile", s.caFile))
        return fail("caFile: not text");
    return s;
}

std::optional<StoreSettings> LoadStoreSettings()
{
    std::string error;
    std::optional<StoreSettings> s;
    if (const std::optional<std::string> text = launcher::ReadConfigFile("store.json", &error))
        s = ParseStoreSettings(*text, &error);
    if (!s)
        DebugLog("[Error]: store settings: %s: %s\n", StoreSettingsPath().c_str(), error.c_str());
    return s;
}

std::string StoreSettingsPath() { return launcher::ConfigFilePath("store.json"); }
