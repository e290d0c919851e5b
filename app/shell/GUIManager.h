#pragma once
// The screen router and the screen vocabulary shared with the native game: screen ids,
// the screen protocol and the open/close envelope of every JSON message for a screen.
// The router opens, feeds and closes the screens over the game view, keeps the open
// ones by id, gates the game's touches and hides the native touch controls while
// certain screens are open.
//
// Threads: everything runs on the UI thread, except closeInterface (any thread) and
// closeAllInterfaces (the native game thread); both only set the touch-controls flag
// there and queue the view work to the main queue.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Codable.h"

namespace ui {
class View;
class ViewController;
}  // namespace ui

class GUIManager {
public:
    // The screen id on the bridge and in the server's GUI-JSON packets (the raw value).
    // Declaration order is the order of the cases; raw values 29, 41, 43, 44, 49 and 51
    // have no case.
    enum class GUIID : int32_t {
        DIALOG_INVALID = -1,
        DIALOG_VOICE = 0,
        DIALOG_PLATES = 1,
        DIALOG_FUELFILL = 2,
        DIALOG_DINER = 3,
        DIALOG_HACK = 4,
        DIALOG_ROBBERY = 5,
        DIALOG_RENT = 6,
        DIALOG_WIRES = 7,
        DIALOG_PIPES = 8,
        DIALOG_AUDIO = 9,
        DIALOG_WINDOW_VEXA = 10,
        DIALOG_CHOOSE_SERVER = 11,
        DIALOG_FINGERPRINT = 12,
        NOTIFICATION = 13,
        DIALOG_MENU = 14,
        DIALOG_DANCE = 15,
        DIALOG_TAXI = 16,
        DIALOG_TAXI_ORDER = 17,
        DIALOG_TAXI_RATING = 18,
        DIALOG_GRAPHIC_SETTINGS = 19,
        DIALOG_CAPTCHA = 20,
        DIALOG_MAP = 21,
        DONATE = 22,
        DIALOG_SAWMILL = 23,
        DIALOG_SMI_EDITOR = 24,
        DIALOG_PLAYER_LIST = 25,
        DIALOG_NEW_CAPTCHA = 26,
        DIALOG_RADIAL_MENU = 27,
        DIALOG_TUNING = 28,
        DIALOG_HALLOWEEN = 30,
        DIALOG_HALLOWEEN_GAME = 31,
        DIALOG_TAB = 32,
        DIALOG_USER_INVENTORY = 33,
        DIALOG_CAR_TRUNK = 34,
        DIALOG_NY_BANNER = 35,
        DIALOG_SOCIAL_INTERACTION = 36,
        DIALOG_DRIVING_SCHOOL = 37,
        DIALOG_REGISTRATION = 38,
        DIALOG_TUTORIAL = 39,
        DIALOG_PAUSEMENU = 47,
        DIALOG_LOADING_SCREEN = 48,
        DIALOG_WOUND_SYSTEM = 40,
        DIALOG_FRACTIONS = 46,
        DIALOG_SPAWN_LOCATION = 50,
        DIALOG_SOCIAL_NETWORK_LINK = 52,
        DIALOG_FAMILY_SYSTEM = 45,
        DIALOG_ENTERTAINMENT_SYSTEM = 42,
    };

    // The 48 cases in declaration order.
    static const GUIID kAllCases[48];
    // The case of a raw id, or none for an id without one.
    static std::optional<GUIID> caseForRawValue(int32_t raw);
    static int32_t rawValue(GUIID id) { return static_cast<int32_t>(id); }
    // The case's name as declared ("DIALOG_PAUSEMENU").
    static const char* caseName(GUIID id);

    // Every tab and newline of a message as the two characters of its JSON escape, as
    // the router does before it decodes: texts the bridge puts raw into a JSON string
    // (the server dialog's rows and columns) thereby decode.
    static std::string escapeTabsAndNewlines(const std::string& text);

    // The envelope: only presence of "o" and "c" counts; their values are never used.
    struct InternalData {
        std::optional<int64_t> o;  // open
        std::optional<int64_t> c;  // close

        // Decodes the envelope. A missing or null key is absent; a present "o" or "c"
        // that is not an integer, or text that is not a JSON object, fails (error set).
        static std::optional<InternalData> decode(const std::string& bytes, std::string* error = nullptr);
        // Writes only the keys that are present.
        std::string encode() const;
    };

    // What an open message makes, by the screen table and its selection rules: the
    // screen's class name (empty when the id makes no screen) and, for the licence
    // plates, the plate type. parseLog receives the lines the rules write to the
    // console (parse and decoding errors, the parsed object).
    struct ScreenChoice {
        std::string className;
        std::optional<int32_t> plateType;
        std::optional<int32_t> mode;  // the taxi destination map's mode (1)
        bool plain = false;           // made with the no-argument initialiser
    };
    static ScreenChoice screenForOpen(GUIID id, const std::string& bytes);

    // The message being routed, parsed once: the envelope, the screen table and a screen's
    // readers take the object the router parsed instead of parsing the bytes again. The
    // object when `bytes` hold the message the router is handing on (on this thread), else
    // the bytes parsed now; throws codable::DecodingError as codable::Object::parse does.
    static codable::Object parsedMessage(const std::string& bytes);

    // ---- the router ----

    // The one router, made on first use by whichever thread asks first.
    static GUIManager& shared();
    virtual ~GUIManager();

    // Raw ids whose open hides the native touch controls and whose close shows them.
    const std::vector<int32_t> arrayToShowAndHide;
    static constexpr int kSlotCount = 256;
    // Slot n holds the open screen of raw id n. Written on the UI thread only.
    std::array<std::shared_ptr<ui::ViewController>, kSlotCount> interfaces;

    // The factory: the screen the screen table names for the case, or none.
    virtual std::shared_ptr<ui::ViewController> createInterface(GUIID id, const std::string& json);
    // Shows the touch controls and queues the removal of every screen (any thread).
    virtual void closeAllInterfaces();
    // Offers the social link 7 s after a spawn.
    virtual void onSpawn();
    // The entry of every JSON message for a screen (UTF-8 text): opens, closes or feeds.
    // On the UI thread, after every close asked for so far.
    virtual void onJsonData(GUIID id, const std::string& json);
    // Any thread: the message is applied on the main queue in the order it came among the
    // closes, so a close asked for later does not hold it back.
    void postJsonData(GUIID id, std::string json);
    virtual void openInterface(GUIID id, const std::string& json);
    // Whether a touch on the game view may reach the native game.
    virtual bool canPassTouchesToGame();

    // Any thread: shows the touch controls for a listed id at once and queues the removal.
    void closeInterface(GUIID id);
    // UI thread: detaches the screen of the id and empties its slot.
    void removeInterface(GUIID id);
    // From a close until the removal on the next frame: a screen that is going sends
    // nothing more (a second tap on its close button in the same frame, say).
    bool isClosing(GUIID id) const;
    void offerSocialLink();
    bool isListed(GUIID id) const;
    // The open screen of the id, or null.
    ui::ViewController* screen(GUIID id) const;

    // ---- how screens are made ----
    // Each screen module registers its class under the name the screen table uses; the
    // maker gets the opening JSON as the router received it. A name without a maker
    // makes no screen. Registering again replaces the maker; an empty maker removes it.
    using ScreenMaker = std::function<std::shared_ptr<ui::ViewController>(const std::string& json,
                                                                          const ScreenChoice& choice)>;
    static void registerScreen(const std::string& className, ScreenMaker maker);
    // Views hosted in a UIHostingController (the server dialog window).
    using HostedViewMaker = std::function<std::shared_ptr<ui::View>(const std::string& json)>;
    static void registerHostedView(const std::string& className, HostedViewMaker maker);
    // A screen made by its registered class name, for screens that open another as their
    // child (the pause menu's settings); none when the class is not registered here.
    static std::shared_ptr<ui::ViewController> makeScreen(const std::string& className,
                                                          const std::string& json = "");

    // Tests and tools: when set, this makes every screen instead of the screen table.
    using Factory = std::function<std::shared_ptr<ui::ViewController>(GUIID id, const std::string& json)>;
    void setFactoryOverride(Factory factory) { factoryOverride_ = std::move(factory); }
    // Tests: removes every open screen at once and drops the factory override.
    void reset();

protected:
    GUIManager();

private:
    void markClosing(GUIID id, bool closing);
    // A message waits behind the removal of its id when its close was asked for before it.
    void applyJsonData(GUIID id, const std::string& json, uint64_t order);
    Factory factoryOverride_;
    std::array<std::atomic<bool>, kSlotCount> closing_{};
    // Posted messages and closes, counted in the order they were asked for; each id's
    // pending close keeps its count.
    std::atomic<uint64_t> requests_{0};
    std::array<std::atomic<uint64_t>, kSlotCount> closeOrder_{};
};

// The protocol every screen adopts. A screen sets both properties in its initialiser:
// dismissTouches true keeps the game from receiving touches while the screen is open.
class GUIInterface {
public:
    virtual ~GUIInterface() = default;
    bool dismissTouches = true;
    GUIManager::GUIID guiId = GUIManager::GUIID::DIALOG_INVALID;
    // JSON bytes (UTF-8) of a later data message for this screen's id.
    virtual void receiveJSON(const std::string& json) = 0;
};
