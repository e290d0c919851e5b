#pragma once
// Records of the web API's JSON files: the server list, the thirteen catalogues and the
// game-file list "api.json". Field names are the JSON keys unless noted. Optional fields
// are absent when the key is missing or null. Decoding is all or nothing: one missing
// required key or one value of the wrong kind anywhere and the whole file gives nothing.
// Formats: docs/launcher.md.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// "servers.json": every value is text, the numbers included.
struct APIServer {
    std::string online, maxonline, color, x2, key, name, firstname, url, ip, port;
};

struct Donate_Items {
    int64_t internalId = 0, gameId = 0, basePrice = 0;
    std::optional<int64_t> modelId;
    std::optional<std::string> header, header_ios, subheader_ios, subheader;
    std::optional<float> modelZoom;
    std::optional<std::string> desc, desc_ios, imageId;
    std::optional<int64_t> count, type;
    std::optional<std::vector<float>> rot, scale;
    std::optional<std::vector<int64_t>> colors, specs, contains;
    std::optional<int64_t> rubles, isNew, salePercent, upTag, timeLeft, countLeft;
    std::optional<std::string> appleReferenceName, appleReferenceId;
    // All 27 fields equal: numbers and lists by value, texts as canonically equivalent
    // Unicode, an absent value only to an absent one.
    bool operator==(const Donate_Items& other) const;
};
struct Donate_Items_Info {
    std::vector<Donate_Items> array;
};

struct CarColor {
    int64_t id = 0, gameColor = 0, price = 0;
    std::string color;
};

struct KestrelPassLevelItem {
    int64_t id = 0;
    std::string name;
    std::optional<std::string> name_ios;
    int64_t typeId = 0, awardId = 0, count = 0;
};
struct TaskItem {
    int64_t id = 0;
    std::string type, text, description;
    int64_t count = 0, typeint = 0, award = 0;
    std::optional<int64_t> typeTask, progressTask;
};
struct KestrelPassItems {
    std::vector<KestrelPassLevelItem> StandartLevel, PremiumLevel, MarathonLevel;
    int64_t LevelPrices = 0;
    std::vector<TaskItem> Tasks;
};

struct ItemForInventoryJSON {
    int64_t id = 0;
    std::string name, desc;
    int64_t modelid = 0;
    double weight = 0, addw = 0;
    int64_t fold = 0;
    double shiftX = 0, shiftY = 0, shiftZ = 0, x = 0, y = 0, z = 0, zoom = 0;
    std::optional<std::string> name_ios, desc_ios;
};
struct ArrayForInventory {
    std::vector<ItemForInventoryJSON> array;
};

struct Item {
    int64_t id = 0, type = 0, selector = 0, tuneId = 0;
    std::string name, imageId;
    int64_t currency = 0, def = 0;
};
struct ArrayForItem {
    std::vector<Item> array;
};

struct ModelForTask {
    int64_t taskID = 0;
    std::string taskTitle, taskInfo, taskDescription;
    int64_t taskMoney = 0, taskPoint = 0, taskToken = 0;
    std::vector<int64_t> taskAccess;
};
struct ModelForTasks {
    int64_t fractionID = 0;
    std::vector<ModelForTask> taskList;
};
struct ArrayOfTasks {
    std::vector<ModelForTasks> fractionTask;
};

struct Testing {
    std::string testingQuestion;
    std::vector<std::string> testingAnswers;
};
struct ModelForDocuments {
    int64_t documentID = 0;
    std::string documentTitle, documentsContent;
    std::vector<Testing> documentTesting;
};
struct DocumentsMenu {
    int64_t fractionID = 0;
    std::vector<ModelForDocuments> fractionDocuments;
};
struct ArrayForDocuments {
    std::vector<DocumentsMenu> fractionMenuDocuments;
};

// The advert catalogue nests FirstBodySMI and BodySMI into each other.
struct BodySMI;
struct FirstBodySMI {
    std::string title;
    std::optional<std::string> title_ios;
    std::string textForAd;  // key "text_for_ad"
    int64_t column = 0, type = 0;
    std::optional<std::vector<BodySMI>> body;
    std::optional<bool> isOn;  // the editor's selection; never read from the file
};
struct BodySMI {
    std::string title;
    std::optional<std::vector<FirstBodySMI>> body;
    std::optional<int64_t> column;
};
struct TypeSMI {
    std::string title;
    std::vector<FirstBodySMI> body;
};

struct Accessory {
    int64_t id = 0;
    std::string name;
    std::optional<std::string> name_ios;
    std::optional<bool> isOn;
};
struct ItemsSMI {
    std::vector<Accessory> lowClass, middleClass, highClass, motoClass, uniqueClass, accessories;
};

struct Vinyls {
    int64_t id = 0;
    std::string nameVinyl;
};

struct FractionMenuStore {
    int64_t uniqueID = 0;
    std::string title;
    int64_t typeID = 0, objectID = 0, itemID = 0, price = 0;
};
struct ModelForExchange {
    std::vector<FractionMenuStore> fractionMenuStore;
};

struct ModelForTaskFamily {
    int64_t id = 0;
    std::string title, description;
    int64_t money_reward = 0, score_reward = 0, token_reward = 0;
};
struct ModelForStore {
    int64_t id = 0;
    std::string title;
    int64_t object_id = 0, type = 0, price = 0, type_id = 0, server_id = 0;
};
struct ModelForUpgrade {
    int64_t id = 0, level = 0, money = 0, materials = 0, masks = 0, gasoline = 0, armour = 0, people = 0, ammo = 0,
            price = 0;
};
struct ModelForReward {
    int64_t place = 0, accessories_object_id = 0, accessories_time = 0, accessories_gameId = 0, additional_car = 0,
            money_reward = 0, score_reward = 0, token_reward = 0;
};
struct ModelForColors {
    int64_t id = 0;
    std::string title, color;
};
struct MainModelJsonFamily {
    std::vector<ModelForTaskFamily> Tasks;
    std::vector<ModelForStore> Shop;
    std::vector<ModelForUpgrade> Upgrade;
    std::vector<ModelForReward> RewardTop;
    std::vector<ModelForColors> Colors;
};

struct SocialActionJSON {
    struct SocialActions {
        int64_t id = 0;
        std::string name;
        int64_t type = 0, org = 0;
    };
    std::vector<SocialActions> array;
};

// One entry of the game-file list "api.json".
struct MyFile {
    std::string name;
    std::string path;  // folder part, ending in '/' or empty
    uint64_t size = 0;
    uint64_t date = 0;
    std::optional<bool> nologo;
    bool operator==(const MyFile&) const = default;
};

// Decoders: the record, or nothing with the first fault in `error` (for the log).
// Instantiated for std::vector<APIServer>, Donate_Items_Info, std::vector<CarColor>,
// KestrelPassItems, ArrayForInventory, ArrayForItem, ArrayOfTasks, ArrayForDocuments,
// std::vector<TypeSMI>, ItemsSMI, std::vector<Vinyls>, ModelForExchange,
// MainModelJsonFamily, SocialActionJSON and std::vector<MyFile>.
template <class T>
std::optional<T> DecodeWebJson(std::string_view body, std::string* error = nullptr);

}  // namespace launcher
