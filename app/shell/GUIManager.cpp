// The screen router. Sections:
//   1. screen ids and the envelope
//   2. the screen table (which screen an open makes)
//   3. screen makers
//   4. the router: envelope handling, open, close, close-all, touch gate, spawn offer

#include "app/shell/GUIManager.h"

#include <limits>
#include <map>
#include <mutex>

#include "app/shell/NotificationBanners.h"
#include "app/shell/PlaceholderScreens.h"
#include "app/shell/UIHostingController.h"
#include "app/shell/ViewController.h"
#include "app/shell/ViewControllerWithHint.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Codable.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/UserDefaults.h"
#include "platform/ui/ViewController.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/ios.h"

using GUIID = GUIManager::GUIID;

// Listed in declaration order, so raw values are not ascending: 47 and 48 come before 40. The list
// has to name each case once. An id left out would not be found by caseForRawValue, so
// closeAllInterfaces and reset would skip it, and the unfilled last entry would become raw value
// 0, a second DIALOG_VOICE.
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
    // A linear scan is needed because raw values have gaps: 28 gives DIALOG_TUNING, 29 gives none,
    // and -1 gives DIALOG_INVALID.
    for (GUIID id : kAllCases)
        if (rawValue(id) == raw)
            return id;
    return std::nullopt;
}

const char* GUIManager::caseName(GUIID id)
{
    // The macro builds each label and its text from the same token, so a name cannot drift from
    // its enumerator. The "?" after the switch is reached by a value cast from an integer that has
    // no case.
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

std::string GUIManager::escapeTabsAndNewlines(const std::string& text)
{
    std::string bytes;
    bytes.reserve(text.size());
    // Only the raw characters are replaced; a backslash followed by t passes through unchanged.
    // Each replacement adds one byte, so a three-byte text of a, tab, b becomes four bytes. Quotes
    // are not tracked, so tabs and newlines between JSON tokens are escaped too, and messages have
    // to come without them there.
    for (char c : text) {
        if (c == '\t')
            bytes += "\\t";
        else if (c == '\n')
            bytes += "\\n";
        else
            bytes += c;
    }
    return bytes;
}

namespace {

// The message the router is handing on, parsed once; routings nest (a screen may route
// another message while it handles one).
struct RoutedMessage {
    // Borrowed, not owned: the string has to outlive the scope that points to it and must not
    // change meanwhile, since parsedMessage compares against it.
    const std::string* bytes = nullptr;
    std::optional<codable::Object> object;
    // Filled when the parse fails, so that later readers of the same bytes get the same error
    // without a second parse.
    std::string error;
    RoutedMessage* outer = nullptr;
};
// Head of a linked stack of messages being routed, innermost first; null when this thread routes
// nothing. Being per thread, it needs no lock.
thread_local RoutedMessage* tRouted = nullptr;

// Pushes a parsed message for the length of a block and pops it on exit, also when an exception
// leaves the block. It cannot be copied, because the stack holds the address of its own member.
class RoutingScope {
public:
    explicit RoutingScope(const std::string& bytes)
    {
        message_.bytes = &bytes;
        // tryParse reports failure through the error text instead of throwing, so a malformed
        // message still gets an entry and its failure is remembered.
        message_.object = codable::Object::tryParse(bytes, &message_.error);
        message_.outer = tRouted;
        tRouted = &message_;
    }
    // Restoring the outer entry is right only when scopes end in reverse order of their start,
    // which holds for local variables.
    ~RoutingScope() { tRouted = message_.outer; }
    RoutingScope(const RoutingScope&) = delete;
    RoutingScope& operator=(const RoutingScope&) = delete;

private:
    RoutedMessage message_;
};

}  // namespace

codable::Object GUIManager::parsedMessage(const std::string& bytes)
{
    // Searches from the innermost routing outwards, so a screen that routes a second message can
    // still read the first without parsing it again.
    for (const RoutedMessage* m = tRouted; m; m = m->outer) {
        // The cheap tests come first: different sizes rule out a match, the same buffer proves
        // one, and the contents are compared only when sizes agree but buffers differ. A copy of
        // the routed text is therefore recognised as well.
        if (m->bytes->size() != bytes.size() || (m->bytes->data() != bytes.data() && *m->bytes != bytes))
            continue;
        if (!m->object)
            throw codable::DecodingError(m->error);
        return *m->object;
    }
    // No routing on this thread holds these bytes, as when a caller uses screenForOpen or decode
    // directly.
    return codable::Object::parse(bytes);
}

std::optional<GUIManager::InternalData> GUIManager::InternalData::decode(const std::string& bytes, std::string* error)
{
    try {
        auto obj = parsedMessage(bytes);
        InternalData d;
        obj.get("o", d.o);
        // Both keys are read inside one try, so a bad "c" also discards a good "o": an integer "o"
        // beside a text "c" gives no envelope at all.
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

// The order of the posted message the UI thread is applying (0: none): a close it asks for
// takes the message's place among the requests, not a later one.
thread_local uint64_t tApplyingOrder = 0;

// Reads an integer key of a single-key model; logs and gives none on failure.
std::optional<int32_t> decodeKey(const std::string& bytes, const char* key, const char* model)
{
    try {
        int32_t v = 0;
        GUIManager::parsedMessage(bytes).get(key, v);
        // One catch serves both failures, text that does not parse and a key that cannot be read
        // as an integer; the model name only labels the log line.
        return v;
    } catch (const codable::DecodingError& e) {
        DebugLog("[Debug]: %s: %s\n", model, e.what());
        return std::nullopt;
    }
}

// The message as an object; none when it is not one.
std::optional<codable::Object> parsedObject(const std::string& bytes)
{
    try {
        return GUIManager::parsedMessage(bytes);
    } catch (const codable::DecodingError&) {
        return std::nullopt;
    }
}

// The factory notes the message before choosing; only its screen and size reach the
// log, since screen texts can carry personal data and codes. False when it is no JSON.
bool logParsed(GUIManager::GUIID id, const std::string& bytes)
{
    if (!parsedObject(bytes)) {
        DebugLog("[Debug]: GUIManager: screen %d: JSON parse error (%zu bytes)\n", GUIManager::rawValue(id),
                 bytes.size());
        return false;
    }
    DebugLog("[Debug]: GUIManager: screen %d: opening with %zu bytes\n", GUIManager::rawValue(id), bytes.size());
    return true;
}

}  // namespace

// Maps an id, and for some ids a key of the message, to a class name. The result starts empty, so
// each bare return of c means that no screen is made, which createInterface recognises by the
// empty class name.
GUIManager::ScreenChoice GUIManager::screenForOpen(GUIID id, const std::string& bytes)
{
    ScreenChoice c;
    // Works on the enclosing c by reference and returns a copy, so extra fields such as plateType
    // or mode have to be set before the call.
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
        // The value does not affect the class; it travels in the choice so that the maker can tell
        // the plate types apart.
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
        c.mode = 1;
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
        if (!logParsed(id, bytes))
            return c;
        // The key selects among four classes: 2 gives TireFiringViewController, while 4 or a
        // missing key gives no screen.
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
        if (!logParsed(id, bytes))
            return c;
        auto i = decodeKey(bytes, "i", "I");
        // Both accepted values lead to the same class; the test serves to refuse other values.
        if (!i || (*i != 0 && *i != 1))
            return c;
        return made("InventoryViewController");
    }
    case GUIID::DIALOG_CAR_TRUNK:
        // The result is ignored on purpose of the flow here: the call only logs, and the class is
        // chosen even for text that does not parse.
        logParsed(id, bytes);
        return made("TrunkViewController");
    case GUIID::DIALOG_NY_BANNER:
        return made("BannerViewController", true);
    case GUIID::DIALOG_SOCIAL_INTERACTION:
        return made("ViewControllerForSocialAction");
    case GUIID::DIALOG_DRIVING_SCHOOL:
        return made("MainViewController");
    case GUIID::DIALOG_REGISTRATION: {
        // makeRegistrationOrAuthorization: login when "r" is the integer 1, registration
        // for another integer, nothing without an integer "r".
        auto parsed = parsedObject(bytes);
        auto r = parsed ? parsed->element("r") : std::nullopt;
        // The kind is checked before the number is read, so "r" given as the text "1" makes no
        // screen.
        if (!r || r->kind != codable::Object::Element::Integer)
            return c;
        return made(r->integer == 1 ? "AuthorizationViewController" : "RegistrationViewController");
    }
    case GUIID::DIALOG_TUTORIAL: {
        if (!logParsed(id, bytes))
            return c;
        auto parsed = parsedObject(bytes);
        auto m = parsed ? parsed->element("m") : std::nullopt;
        // Unlike registration, a missing or non-integer "m" still opens a screen: 4 and 5 give the
        // event variant, and 3 or no "m" at all gives the ordinary hint.
        const bool event = m && m->kind == codable::Object::Element::Integer && (m->integer == 4 || m->integer == 5);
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
        logParsed(id, bytes);
        return made("MainScreenFamilyViewController");
    case GUIID::DIALOG_ENTERTAINMENT_SYSTEM:
        return made("ComputereClubViewController");
    // Ids without a screen here end up with an empty choice. NOTIFICATION is one of them:
    // openInterface has already shown its banner by then.
    default:
        return c;
    }
}

// ---- 3. Screen makers ----

namespace {

// Two separate name tables behind one lock: whole screens, and views that createInterface wraps in
// a hosting controller.
struct Makers {
    std::mutex mutex;  // screen modules may register from any thread at start-up
    std::map<std::string, GUIManager::ScreenMaker> screens;
    std::map<std::string, GUIManager::HostedViewMaker> hostedViews;

    // Runs inside the first call of makers(), before any registration can be stored, so a module's
    // maker replaces these entries and is not overwritten by them.
    Makers()
    {
        // The shell's own screens, and stand-ins for the loading and server-choice screens
        // of modules the shell cannot depend on (their registration replaces them).
        screens["ViewControllerWithHint"] = [](const std::string& json, const GUIManager::ScreenChoice&) {
            return std::make_shared<ViewControllerWithHint>(json);
        };
        screens["LoadingViewController"] = [](const std::string&, const GUIManager::ScreenChoice&) {
            return std::make_shared<LoadingScreenPlaceholder>(1);
        };
        screens["ChooseServerViewController"] = [](const std::string& json, const GUIManager::ScreenChoice&) {
            return std::make_shared<ChooseServerPlaceholder>(json);
        };
    }
};

Makers& makers()
{
    // Built on first use, so a registration made during static initialisation in another source
    // file finds a constructed table.
    static Makers m;
    return m;
}

}  // namespace

void GUIManager::registerScreen(const std::string& className, ScreenMaker maker)
{
    std::lock_guard<std::mutex> lock(makers().mutex);
    // An empty std::function tests false and removes the entry, including one of the shell's own;
    // erasing an unknown name does nothing.
    if (maker)
        makers().screens[className] = std::move(maker);
    else
        makers().screens.erase(className);
}

void GUIManager::registerHostedView(const std::string& className, HostedViewMaker maker)
{
    std::lock_guard<std::mutex> lock(makers().mutex);
    if (maker)
        makers().hostedViews[className] = std::move(maker);
    else
        makers().hostedViews.erase(className);
}

std::shared_ptr<ui::ViewController> GUIManager::makeScreen(const std::string& className, const std::string& json)
{
    // The maker is copied out so that it runs after the lock is released. A maker that itself
    // calls makeScreen or registers a class would otherwise lock the same non-recursive mutex
    // twice.
    ScreenMaker maker;
    {
        std::lock_guard<std::mutex> lock(makers().mutex);
        auto it = makers().screens.find(className);
        if (it == makers().screens.end())
            return nullptr;
        maker = it->second;
    }
    // The screen table is bypassed, so plateType and mode stay empty. The result is not put in a
    // slot either: the caller has to hold it, and screen() will not find it.
    ScreenChoice choice;
    choice.className = className;
    choice.plain = json.empty();
    return maker(json, choice);
}

// ---- 4. The router ----

GUIManager::GUIManager() : arrayToShowAndHide{14, 22, 25, 27, 28, 32, 33, 34, 35, 36, 38} {}

GUIManager::~GUIManager() = default;

GUIManager& GUIManager::shared()
{
    // Made on first use by whichever thread asks first (a function-local static is
    // made once even when two threads race).
    static GUIManager* router = new GUIManager();
    // The object is not deleted at exit, so main-queue blocks that captured its address cannot
    // outlive it.
    return *router;
}

bool GUIManager::isListed(GUIID id) const
{
    for (int32_t raw : arrayToShowAndHide)
        if (raw == rawValue(id))
            return true;
    return false;
}

ui::ViewController* GUIManager::screen(GUIID id) const
{
    // The range check covers DIALOG_INVALID, whose -1 would index before the array. The returned
    // pointer does not own the screen and is good only while the slot or another owner keeps it.
    int32_t raw = rawValue(id);
    if (raw < 0 || raw >= kSlotCount)
        return nullptr;
    return interfaces[static_cast<size_t>(raw)].get();
}

void GUIManager::onJsonData(GUIID id, const std::string& json)
{
    // The largest order counts as newer than any close, so the message waits behind a pending
    // removal of its id.
    applyJsonData(id, json, std::numeric_limits<uint64_t>::max());
}

void GUIManager::postJsonData(GUIID id, std::string json)
{
    // The number is taken on the calling thread, before queueing, from the counter that closes
    // also use. It records when the request was made, not when it runs. Counting starts at 1,
    // which leaves 0 free to mean none.
    const uint64_t order = ++requests_;
    ui::MainQueue::async([this, id, json = std::move(json), order] { applyJsonData(id, json, order); });
}

void GUIManager::applyJsonData(GUIID id, const std::string& json, uint64_t order)
{
    if (id == GUIID::DIALOG_INVALID)
        return;
    // A close of this id waits for its removal on the main queue; what came after it waits
    // behind that removal, so a close then an open in one pass shows the new screen. What
    // came before it (still queued when the game thread closed every screen) applies now.
    if (isClosing(id) && order > closeOrder_[static_cast<size_t>(rawValue(id))]) {
        // Queued again with its old order and tested afresh when it runs, so it keeps its place
        // among the requests however often it has to wait.
        ui::MainQueue::async([this, id, json, order] { applyJsonData(id, json, order); });
        return;
    }
    struct Applying {
        uint64_t saved = tApplyingOrder;
        // The marker for a direct call becomes 0, so a close asked for during it draws a new
        // number. The previous value is restored on each way out, because applying can nest.
        explicit Applying(uint64_t order) { tApplyingOrder = order == std::numeric_limits<uint64_t>::max() ? 0 : order; }
        ~Applying() { tApplyingOrder = saved; }
    } applying(order);
    // The screen receives the escaped bytes, parsed here once for all who read them.
    std::string bytes = escapeTabsAndNewlines(json);
    // Declared after bytes and therefore destroyed before it, which keeps the borrowed pointer
    // valid. Everything below, including the screen's constructor and receiveJSON, can read the
    // parsed object through parsedMessage.
    RoutingScope routing(bytes);
    std::string error;
    auto envelope = InternalData::decode(bytes, &error);
    if (!envelope) {
        DebugLog("[Debug]: GUIManager: screen %d: %s\n", rawValue(id), error.c_str());
        return;
    }
    // "o" is tested first, so a message with both keys opens. One with neither is data for the
    // screen already in the slot.
    if (envelope->o) {
        if (isListed(id))
            Skel_SetTouchControlsHidden(1);
        openInterface(id, bytes);
    } else if (envelope->c) {
        if (isListed(id))
            Skel_SetTouchControlsHidden(0);
        closeInterface(id);
    } else if (auto* target = dynamic_cast<GUIInterface*>(screen(id))) {
        // Keep the screen alive while it handles its message (it may close itself).
        auto keep = interfaces[static_cast<size_t>(rawValue(id))];
        // Reached only when the slot holds a screen that adopts GUIInterface; data for an empty
        // slot is dropped without a log line.
        target->receiveJSON(bytes);
    }
}

void GUIManager::openInterface(GUIID id, const std::string& json)
{
    int32_t raw = rawValue(id);
    // An occupied slot makes a second open do nothing: the first screen stays and does not get
    // this message. Replacing it takes a close first.
    if (raw < 0 || raw >= kSlotCount || interfaces[static_cast<size_t>(raw)])
        return;
    auto game = ViewController::current();
    if (id == GUIID::NOTIFICATION) {
        // A banner is shown without a slot or a game view check. The code then still goes through
        // createInterface, where the screen table gives none, so the slot stays empty and the next
        // notification is not refused as already open.
        NotificationBanners::show(json);
    } else {
        if (!game) {
            DebugLog("[Error]: GUIManager: screen %d opened before the game view exists; not shown\n", raw);
            return;
        }
        // The native game must not keep a finger that the new screen swallows.
        game->releaseAllTouches();
    }
    auto made = createInterface(id, json);
    if (!made)
        return;
    // Only NOTIFICATION can arrive here without a game view, and only if a factory made a screen
    // for it; other ids have returned above.
    if (!game) {
        DebugLog("[Error]: GUIManager: screen %d has no game view to show on\n", raw);
        return;
    }
    // The slot is filled before the view is first touched, so code that runs while the view loads
    // or is attached already finds the screen by its id.
    interfaces[static_cast<size_t>(raw)] = made;
    made->view().setBackgroundColor(ui::Color::clear());
    made->setModalPresentationStyle(ui::ModalPresentationStyle::OverFullScreen);
    attachInterfaceView(*game, made);
    ui::View& root = game->view();
    // The new view was just added to the same root, so live banners there are raised again to stay
    // visible. The list holds weak references; banners that are gone or sit in another view are
    // skipped.
    for (auto& banner : NotificationBanners::banners())
        if (auto b = banner.lock(); b && b->superview() == &root)
            root.bringSubviewToFront(b.get());
}

std::shared_ptr<ui::ViewController> GUIManager::createInterface(GUIID id, const std::string& json)
{
    // The override replaces everything below, including the hiding of the tutorial under the pause
    // screen.
    if (factoryOverride_)
        return factoryOverride_(id, json);
    if (id == GUIID::DIALOG_PAUSEMENU) {
        // The tutorial stays open under the pause screen, its view hidden.
        if (ui::ViewController* tutorial = screen(GUIID::DIALOG_TUTORIAL))
            tutorial->view().setHidden(true);
    }
    ScreenChoice choice = screenForOpen(id, json);
    if (choice.className.empty())
        return nullptr;
    ScreenMaker screenMaker;
    HostedViewMaker viewMaker;
    {
        // Only the lookup is done under the lock; the makers run after it, since building a screen
        // may come back to the registry.
        std::lock_guard<std::mutex> lock(makers().mutex);
        if (id == GUIID::DIALOG_WINDOW_VEXA) {
            auto it = makers().hostedViews.find(choice.className);
            if (it != makers().hostedViews.end())
                viewMaker = it->second;
        } else {
            auto it = makers().screens.find(choice.className);
            if (it != makers().screens.end())
                screenMaker = it->second;
        }
    }
    // DIALOG_WINDOW_VEXA is looked up only among hosted views, so a maker registered for it with
    // registerScreen is not used.
    if (viewMaker) {
        auto hosted = viewMaker(json);
        return hosted ? std::make_shared<UIHostingController>(hosted) : nullptr;
    }
    // For a plain choice the maker gets an empty text in place of the message, the counterpart of
    // a no-argument initialiser.
    if (screenMaker)
        return screenMaker(choice.plain ? std::string() : json, choice);
    DebugLog("[Debug]: GUIManager: no %s on this build; screen %d not made\n", choice.className.c_str(),
             rawValue(id));
    return nullptr;
}

void GUIManager::closeInterface(GUIID id)
{
    if (id == GUIID::DIALOG_INVALID)
        return;
    if (isListed(id))
        Skel_SetTouchControlsHidden(0);
    // The mark has to come before the queueing. From another thread the removal could otherwise
    // run first and clear the flag, and setting it afterwards would leave the id closing for good,
    // with later messages requeued again and again.
    markClosing(id, true);
    ui::MainQueue::async([this, id] { removeInterface(id); });
}

void GUIManager::markClosing(GUIID id, bool closing)
{
    const int32_t raw = rawValue(id);
    if (raw < 0 || raw >= kSlotCount)
        return;
    // A close asked for while message 5 is applied gets order 5, even if the counter has reached
    // 8. Messages 6 to 8 then wait for the removal; with order 9 they would be applied to the
    // screen that is going. The order is stored before the flag, so whoever sees the flag reads
    // the matching order.
    if (closing)
        closeOrder_[static_cast<size_t>(raw)] = tApplyingOrder != 0 ? tApplyingOrder : ++requests_;
    closing_[static_cast<size_t>(raw)] = closing;
}

bool GUIManager::isClosing(GUIID id) const
{
    const int32_t raw = rawValue(id);
    return raw >= 0 && raw < kSlotCount && closing_[static_cast<size_t>(raw)];
}

void GUIManager::removeInterface(GUIID id)
{
    int32_t raw = rawValue(id);
    if (raw < 0 || raw >= kSlotCount)
        return;
    // This extra reference keeps the screen alive through the detaching calls and past the
    // emptying of the slot.
    auto screenRef = interfaces[static_cast<size_t>(raw)];
    if (screenRef) {
        // The usual order for leaving a container: announce the move to no parent, take the view
        // out, then drop the parent link.
        screenRef->willMoveToParent(nullptr);
        // Asking for the view would create it if it had not been loaded, only to remove it.
        if (screenRef->isViewLoaded())
            screenRef->view().removeFromSuperview();
        screenRef->removeFromParent();
    }
    interfaces[static_cast<size_t>(raw)].reset();
    // Cleared last, and also when the slot was already empty. Until then isClosing holds for
    // callbacks during the detaching; afterwards waiting messages for the id can be applied.
    closing_[static_cast<size_t>(raw)] = false;
}

void GUIManager::closeAllInterfaces()
{
    // May run on the native game thread: only the flag is set here; the store and the
    // views change on the main queue, in ascending id order.
    for (int32_t raw = 0; raw < kSlotCount; ++raw) {
        // Raw values without a case, such as 29, are skipped; starting at 0 leaves out
        // DIALOG_INVALID.
        auto id = caseForRawValue(raw);
        if (!id)
            continue;
        if (isListed(*id))
            Skel_SetTouchControlsHidden(0);
        GUIID value = *id;
        // Marked before its removal is queued, for the same reason as in closeInterface.
        markClosing(value, true);
        ui::MainQueue::async([this, value] { removeInterface(value); });
    }
}

bool GUIManager::canPassTouchesToGame()
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const auto& s = interfaces[static_cast<size_t>(slot)];
        if (!s)
            continue;
        // The dialog window sits inside a hosting controller, so its flag is read from the hosted
        // view. Its answer is final either way: slots below it have been asked by then, those
        // above it are not.
        if (slot == rawValue(GUIID::DIALOG_WINDOW_VEXA)) {
            if (auto* hosting = dynamic_cast<UIHostingController*>(s.get()))
                if (auto* dialog = dynamic_cast<GUIInterface*>(hosting->rootView().get()))
                    return !dialog->dismissTouches;
        }
        // Other screens can only veto, and the first that does ends the search. One that does not
        // adopt GUIInterface has no say.
        if (auto* gui = dynamic_cast<GUIInterface*>(s.get()); gui && gui->dismissTouches)
            return false;
    }
    return true;
}

void GUIManager::onSpawn()
{
    ui::MainQueue::asyncAfter(7.0, [this] { offerSocialLink(); });
}

void GUIManager::offerSocialLink()
{
    auto& defaults = ui::UserDefaults::standard();
    // Only the stored text "0" turns the offer off; a missing setting or any other text lets it go
    // on.
    if (defaults.string("IsToShowConnectSocialNetworks") == std::optional<std::string>("0"))
        return;
    auto connected = defaults.integerArray("ConnectSocailButton");
    if (!connected)
        return;
    // Missing entries count as 0, so a short array is accepted: [0, 1] makes the offer, while [0]
    // and [0, 0] do not.
    int64_t first = connected->size() > 0 ? (*connected)[0] : 0;
    int64_t second = connected->size() > 1 ? (*connected)[1] : 0;
    // Opens directly, without an envelope, so the empty text is not decoded; the screen table
    // makes this id plain and reads no key from it.
    if (first != 0 || second != 0)
        openInterface(GUIID::DIALOG_SOCIAL_NETWORK_LINK, "");
}

void GUIManager::reset()
{
    // Removes at once instead of queueing, which also clears the closing flags. The request
    // counter runs on, so later orders stay greater than those already given out.
    for (int raw = 0; raw < kSlotCount; ++raw)
        if (auto id = caseForRawValue(raw))
            removeInterface(*id);
    factoryOverride_ = nullptr;
}
