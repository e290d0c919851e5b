#include "app/shell/GUIManager.h"

#include <nlohmann/json.hpp>

#include "platform/ui/Codable.h"
#include "src/core/DebugLog.h"

using GUIID = GUIManager::GUIID;

const GUIID GUIManager::kAllCases[48] = {
    GUIID::DIALOG_INVALID, GUIID::DIALOG_VOICE, GUIID::DIALOG_PLATES, GUIID::DIALOG_FUELFILL,
    GUIID::DIALOG_DINER, GUIID::DIALOG_HACK, GUIID::DIALOG_ROBBERY, GUIID::DIALOG_RENT,
    GUIID::DIALOG_WIRES, GUIID::DIALOG_PIPES, GUIID::DIALOG_AUDIO, GUIID::DIALOG_WINDOW_VEXA,
    GUIID::DIALOG_CHOOSE_SERVER, GUIID::DIALOG_FINGERPRINT, GUIID::NOTIFICATION, GUIID::DIALOG_MENU,
    GUIID::DIALOG_DANCE, GUIID::DIALOG_TAXI, GUIID::DIALOG_TAXI_ORDER, GUIID::DIALOG_TAXI_RATING,
    GUIID::DIALOG_GRAPHIC_SETTINGS, GUIID::DIALOG_CAPTCHA, GUIID::DIALOG_MAP, GUIID::DONATE,
    GUIID::DIALOG_SAWMILL, GUIID::DIALOG_SMI_EDITOR, GUIID::DIALOG_PLAYER_LIST, GUIID::DIALOG_NEW_CAPTCHA,
    GUIID::DIALOG_RADIAL_MENU, GUIID::DIALOG_TUNING, GUIID::DIALOG_HALLOWEEN, GUIID::DIALOG_HALLOWEEN_GAME,
    GUIID::DIALOG_TAB, GUIID::DIALOG_USER_INVENTORY, GUIID::DIALOG_CAR_TRUNK, GUIID::DIALOG_NY_BANNER,
    GUIID::DIALOG_SOCIAL_INTERACTION, GUIID::DIALOG_DRIVING_SCHOOL, GUIID::DIALOG_REGISTRATION,
    GUIID::DIALOG_TUTORIAL, GUIID::DIALOG_PAUSEMENU, GUIID::DIALOG_LOADING_SCREEN, GUIID::DIALOG_WOUND_SYSTEM,
    GUIID::DIALOG_FRACTIONS, GUIID::DIALOG_SPAWN_LOCATION, GUIID::DIALOG_SOCIAL_NETWORK_LINK,
    GUIID::DIALOG_FAMILY_SYSTEM, GUIID::DIALOG_ENTERTAINMENT_SYSTEM,
};

std::optional<GUIID> GUIManager::caseForRawValue(int32_t raw)
{
    for (GUIID id : kAllCases)
        if (rawValue(id) == raw)
            return id;
    return std::nullopt;
}

const char* GUIManager::caseName(GUIID id)
{
    switch (id) {
#define CASE(n) \
    case GUIID::n: \
        return #n;
        CASE(DIALOG_INVALID) CASE(DIALOG_VOICE) CASE(DIALOG_PLATES) CASE(DIALOG_FUELFILL) CASE(DIALOG_DINER)
        CASE(DIALOG_HACK) CASE(DIALOG_ROBBERY) CASE(DIALOG_RENT) CASE(DIALOG_WIRES) CASE(DIALOG_PIPES)
        CASE(DIALOG_AUDIO) CASE(DIALOG_WINDOW_VEXA) CASE(DIALOG_CHOOSE_SERVER) CASE(DIALOG_FINGERPRINT)
        CASE(NOTIFICATION) CASE(DIALOG_MENU) CASE(DIALOG_DANCE) CASE(DIALOG_TAXI) CASE(DIALOG_TAXI_ORDER)
        CASE(DIALOG_TAXI_RATING) CASE(DIALOG_GRAPHIC_SETTINGS) CASE(DIALOG_CAPTCHA) CASE(DIALOG_MAP) CASE(DONATE)
        CASE(DIALOG_SAWMILL) CASE(DIALOG_SMI_EDITOR) CASE(DIALOG_PLAYER_LIST) CASE(DIALOG_NEW_CAPTCHA)
        CASE(DIALOG_RADIAL_MENU) CASE(DIALOG_TUNING) CASE(DIALOG_HALLOWEEN) CASE(DIALOG_HALLOWEEN_GAME)
        CASE(DIALOG_TAB) CASE(DIALOG_USER_INVENTORY) CASE(DIALOG_CAR_TRUNK) CASE(DIALOG_NY_BANNER)
        CASE(DIALOG_SOCIAL_INTERACTION) CASE(DIALOG_DRIVING_SCHOOL) CASE(DIALOG_REGISTRATION) CASE(DIALOG_TUTORIAL)
        CASE(DIALOG_PAUSEMENU) CASE(DIALOG_LOADING_SCREEN) CASE(DIALOG_WOUND_SYSTEM) CASE(DIALOG_FRACTIONS)
        CASE(DIALOG_SPAWN_LOCATION) CASE(DIALOG_SOCIAL_NETWORK_LINK) CASE(DIALOG_FAMILY_SYSTEM)
        CASE(DIALOG_ENTERTAINMENT_SYSTEM)
#undef CASE
    }
    return "?";
}

std::optional<GUIManager::InternalData> GUIManager::InternalData::decode(const std::string& bytes, std::string* error)
{
    try {
        auto obj = codable::Object::parse(bytes);
        InternalData d;
        obj.get("o", d.o);
        obj.get("c", d.c);
        return d;
    } catch (const codable::DecodingError& e) {
        if (error)
            *error = e.what();
        return std::nullopt;
    }
}

std::string GUIManager::InternalData::encode() const
{
    codable::Writer w;
    w.setIfPresent("o", o);
    w.setIfPresent("c", c);
    return w.str();
}

namespace {

// Reads an integer key of a single-key model; logs and gives none on failure.
std::optional<int32_t> decodeKey(const std::string& bytes, const char* key, const char* model)
{
    try {
        int32_t v = 0;
        codable::Object::parse(bytes).get(key, v);
        return v;
    } catch (const codable::DecodingError& e) {
        DebugLog("[Debug]: %s: %s\n", model, e.what());
        return std::nullopt;
    }
}

// The factory writes the parsed object, or the parse error, to the console first.
bool logParsed(const std::string& bytes)
{
    auto parsed = nlohmann::json::parse(bytes, nullptr, false);
    if (parsed.is_discarded()) {
        DebugLog("[Debug]: GUIManager: JSON parse error\n");
        return false;
    }
    DebugLog("[Debug]: %s\n", parsed.dump().c_str());
    return true;
}

}  // namespace

GUIManager::ScreenChoice GUIManager::screenForOpen(GUIID id, const std::string& bytes)
{
    ScreenChoice c;
    auto made = [&](const char* name, bool plain = false) {
        c.className = name;
        c.plain = plain;
        return c;
    };
    switch (id) {
    case GUIID::DIALOG_PLATES: {
        auto t = decodeKey(bytes, "t", "TypeOfJson");
        if (!t)
            return c;
        c.plateType = *t;
        return made("ViewController1");
    }
    case GUIID::DIALOG_FUELFILL:
        return made("FuelFillViewController");
    case GUIID::DIALOG_DINER:
        return made("DinnerViewController");
    case GUIID::DIALOG_HACK:
        return made("HaxViewController");
    case GUIID::DIALOG_ROBBERY:
        return made("RobberyBagViewController");
    case GUIID::DIALOG_RENT:
        return made("RentViewController", true);
    case GUIID::DIALOG_WIRES:
        return made("WireViewController");
    case GUIID::DIALOG_PIPES:
        return made("PipesViewController", true);
    case GUIID::DIALOG_WINDOW_VEXA:
        return made("DialogWindowView");
    case GUIID::DIALOG_CHOOSE_SERVER:
        return made("ChooseServerViewController");
    case GUIID::DIALOG_MENU:
        return made("MenuActionsViewController");
    case GUIID::DIALOG_DANCE:
        return made("DanceViewController");
    case GUIID::DIALOG_TAXI:
        return made("OrderProcessingViewController");
    case GUIID::DIALOG_TAXI_ORDER:
        return made("OrderTaxiViewController");
    case GUIID::DIALOG_TAXI_RATING:
        return made("RatingTaxiViewController");
    case GUIID::DIALOG_MAP:
        return made("OrderTaxiMapViewController", true);
    case GUIID::DONATE:
        return made("MainDonateViewController");
    case GUIID::DIALOG_SAWMILL:
        return made("ViewControllerForSawmill");
    case GUIID::DIALOG_SMI_EDITOR:
        return made("SMIViewController");
    case GUIID::DIALOG_PLAYER_LIST:
        return made("TabViewController", true);
    case GUIID::DIALOG_NEW_CAPTCHA:
        return made("CaptchaViewController");
    case GUIID::DIALOG_RADIAL_MENU:
        return made("RadialMenuViewController");
    case GUIID::DIALOG_TUNING: {
        if (!logParsed(bytes))
            return c;
        auto w = decodeKey(bytes, "w", "TypeOfTuning");
        if (!w)
            return c;
        switch (*w) {
        case 0:
            return made("StylingViewController");
        case 1:
            return made("STOMainViewController");
        case 2:
            return made("TireFiringViewController");
        case 3:
            return made("TechnicalViewController");
        default:
            return c;
        }
    }
    case GUIID::DIALOG_USER_INVENTORY: {
        if (!logParsed(bytes))
            return c;
        auto i = decodeKey(bytes, "i", "I");
        if (!i || (*i != 0 && *i != 1))
            return c;
        return made("InventoryViewController");
    }
    case GUIID::DIALOG_CAR_TRUNK:
        logParsed(bytes);
        return made("TrunkViewController");
    case GUIID::DIALOG_NY_BANNER:
        return made("BannerViewController", true);
    case GUIID::DIALOG_SOCIAL_INTERACTION:
        return made("ViewControllerForSocialAction");
    case GUIID::DIALOG_DRIVING_SCHOOL:
        return made("MainViewController");
    case GUIID::DIALOG_REGISTRATION: {
        // makeRegistrationOrAuthorization: login when "r" is the integer 1.
        auto parsed = nlohmann::json::parse(bytes, nullptr, false);
        bool login = parsed.is_object() && parsed.contains("r") && parsed["r"].is_number_integer() &&
                     parsed["r"].get<int64_t>() == 1;
        return made(login ? "AuthorizationViewController" : "RegistrationViewController");
    }
    case GUIID::DIALOG_TUTORIAL: {
        if (!logParsed(bytes))
            return c;
        auto parsed = nlohmann::json::parse(bytes, nullptr, false);
        bool event = false;
        if (parsed.is_object() && parsed.contains("m") && parsed["m"].is_number_integer()) {
            int64_t m = parsed["m"].get<int64_t>();
            event = m == 4 || m == 5;
        }
        return made(event ? "EventViewControllerWithHint" : "ViewControllerWithHint");
    }
    case GUIID::DIALOG_PAUSEMENU:
        return made("PauseScreenViewController", true);
    case GUIID::DIALOG_LOADING_SCREEN:
        return made("LoadingViewController");
    case GUIID::DIALOG_WOUND_SYSTEM:
        return made("WoundSystemViewController");
    case GUIID::DIALOG_FRACTIONS:
        return made("MainScreenViewController");
    case GUIID::DIALOG_SPAWN_LOCATION:
        return made("SpawnLocationViewController");
    case GUIID::DIALOG_SOCIAL_NETWORK_LINK:
        return made("ConnectSocialViewController", true);
    case GUIID::DIALOG_FAMILY_SYSTEM:
        logParsed(bytes);
        return made("MainScreenFamilyViewController");
    case GUIID::DIALOG_ENTERTAINMENT_SYSTEM:
        return made("ComputereClubViewController");
    default:
        return c;
    }
}
