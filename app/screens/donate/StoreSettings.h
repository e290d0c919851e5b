#pragma once
// The store's settings: where purchase reports go, which payment provider pays, the web
// payment site and the e-mail field's example address. Read from config/store.json in the
// data folder (the client installs the shipped copy there); docs/store-purchases.md.

#include <optional>
#include <string>

struct StoreSettings {
    std::string storeServerAddress;      // base of "transaction/process"; ends in '/'
    std::string paymentProviderAddress;  // the sandbox provider's base; empty: payments not possible
    std::string webPaymentAddress;       // base of "donate_v2/pay_choice.php"; ends in '/'
    std::string emailPlaceholder;
    std::string caFile;                  // extra CA bundle, may be empty
};

// The settings in `text`, or nothing with the first fault in `error`. Addresses must be
// https, or http to this machine, and end in '/'; "caFile" may be left out.
std::optional<StoreSettings> ParseStoreSettings(const std::string& text, std::string* error = nullptr);

// Reads config/store.json of the data folder as every settings file is read (at most
// 64 KiB, no link out of the data folder); a fault is logged once and gives nothing.
std::optional<StoreSettings> LoadStoreSettings();

// foundation::ApplicationSupportDirectory() + "/files/config/store.json".
std::string StoreSettingsPath();
