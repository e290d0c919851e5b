// What the sample web catalogues (tools/webapi/sample) and the run command's feed
// (tools/testserver/sample-feed.txt) hold, read as the client reads them: every file the
// local web API serves from the folder is walked, and every list a screen shows from it
// has entries, of the kind the list shows, with a price where the client prices them and a
// picture that the app ships or a model that the sample world has.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/launcher/API.h"
#include "app/screens/donate/CardCollectionCell.h"
#include "app/screens/tuning/records/TuningPrices.h"
#include "platform/ui/Cp1251.h"
#include "tools/testserver/GuiJsonFeed.h"
#include "tools/worldgen/PropModels.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

namespace fs = std::filesystem;
const fs::path kSample = GAME_SOURCE_DIR "/tools/webapi/sample";

bool AppImage(const std::string& name)
{
    const fs::path images = GAME_SOURCE_DIR "/app/resources/images";
    return !name.empty() && (fs::exists(images / (name + "@2x.png")) || fs::exists(images / (name + ".png")));
}
bool Prop(int64_t id) { return SampleWorld_FindProp(static_cast<int32_t>(id)) != nullptr; }
bool Vehicle(int64_t id)
{
    static const std::set<int64_t> fixed = {
        kSampleWorldCarId,       kSampleWorldBikeId,   kSampleWorldTractorId,       kSampleWorldQuadId,
        kSampleWorldBoatId,      kSampleWorldHeliId,   kSampleWorldGunHeliId,       kSampleWorldGunshipId,
        kSampleWorldGunBoatId,   kSampleWorldPlaneId,  kSampleWorldCoachId,         kSampleWorldIceCreamVanId,
        kSampleWorldTrailerId,   kSampleWorldMonsterTruckId};
    if (fixed.count(id))
        return true;
    const auto& more = SampleWorld_CatalogueVehicles();
    return std::any_of(more.begin(), more.end(), [id](const auto& v) { return v.id == id; });
}
bool Ped(int64_t id)
{
    const auto& peds = SampleWorld_PedModels();
    return std::any_of(peds.begin(), peds.end(), [id](const auto& p) { return p.id == id; });
}

class SampleCatalogueContents : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        api() = std::make_shared<launcher::API>();
        api()->loadAllFromFolder(kSample.string());
        launcher::NetworkUtil::waitUntilIdle();
    }
    static void TearDownTestSuite() { api().reset(); }
    static std::shared_ptr<launcher::API>& api()
    {
        static std::shared_ptr<launcher::API> shared;
        return shared;
    }
    static nlohmann::json Feed(uint16_t screen)
    {
        std::string problem;
        const auto feed = GuiJsonFeed::Load(GAME_SOURCE_DIR "/tools/testserver/sample-feed.txt", &problem);
        EXPECT_TRUE(feed) << problem;
        if (feed)
            for (const GuiJsonFeedEntry& e : feed->Entries())
                if (!e.call && e.screen == screen)
                    return nlohmann::json::parse(ui::cp1251::toUtf8(e.text).value_or("null"), nullptr, false);
        ADD_FAILURE() << "the feed opens no screen " << screen;
        return nullptr;
    }
};

// Each file the web API serves from the folder is one this test walks: a new catalogue
// comes with its checks.
TEST_F(SampleCatalogueContents, EveryServedFileIsWalked)
{
    const std::set<std::string> walked = {"servers.json",
                                          "donate-items.json",
                                          "kestrel-pass.json",
                                          "car-colors.json",
                                          "tune-items.json",
                                          "tune-vinyls.json",
                                          "cars-and-accessories.json",
                                          "sandbox/products.json",
                                          "client/inventory.json",
                                          "client/smi_editor_body.json",
                                          "client/fractionMenuDocuments.json",
                                          "client/fractionTask.json",
                                          "client/fractionMenuStore.json",
                                          "client/family_system.json",
                                          "client/social-interaction.json"};
    std::set<std::string> served;
    for (const auto& f : fs::recursive_directory_iterator(kSample))
        if (f.is_regular_file())
            served.insert(fs::relative(f.path(), kSample).generic_string());
    EXPECT_EQ(served, walked);
}

// The small catalogues: each decodes and no list is empty.
TEST_F(SampleCatalogueContents, TheServersFactionsFamilyAndInteractionLists)
{
    const auto& a = *api();
    ASSERT_FALSE(a.servers().empty());
    for (const auto& s : a.servers()) {
        EXPECT_TRUE(!s.name.empty() && !s.ip.empty() && !s.port.empty()) << s.key;
    }
    ASSERT_FALSE(a.carColors().empty());
    for (const auto& c : a.carColors()) {
        EXPECT_EQ(c.color.size(), 7u) << c.id;
    }
    EXPECT_FALSE(a.tuneVinyls().empty());

    const auto documents = a.fractionDocuments();
    ASSERT_TRUE(documents);
    ASSERT_FALSE(documents->fractionMenuDocuments.empty());
    for (const auto& f : documents->fractionMenuDocuments) {
        EXPECT_FALSE(f.fractionDocuments.empty()) << "faction " << f.fractionID;
        for (const auto& d : f.fractionDocuments) {
            EXPECT_FALSE(d.documentTesting.empty()) << "faction " << f.fractionID << " document " << d.documentID;
        }
    }
    const auto tasks = a.fractionTask();
    ASSERT_TRUE(tasks);
    ASSERT_FALSE(tasks->fractionTask.empty());
    for (const auto& f : tasks->fractionTask) {
        EXPECT_FALSE(f.taskList.empty()) << "faction " << f.fractionID;
    }

    const auto exchange = a.fractionStoreItems();
    ASSERT_TRUE(exchange);
    ASSERT_FALSE(exchange->fractionMenuStore.empty());
    for (const auto& g : exchange->fractionMenuStore) {
        EXPECT_GT(g.price, 0) << g.title;
        if (g.typeID == 1) {
            EXPECT_TRUE(Prop(g.objectID)) << g.title << ": its picture is a model the world lacks";
        }
    }

    const auto family = a.familySystem();
    ASSERT_TRUE(family);
    EXPECT_FALSE(family->Tasks.empty());
    EXPECT_FALSE(family->Upgrade.empty());
    EXPECT_FALSE(family->RewardTop.empty());
    EXPECT_FALSE(family->Colors.empty());
    ASSERT_GT(family->Shop.size(), 1u);
    // The store draws its first good as the case, the others as their models.
    EXPECT_EQ(family->Shop.front().type, 0) << family->Shop.front().title << " is not the case";
    for (size_t k = 0; k < family->Shop.size(); ++k) {
        const auto& g = family->Shop[k];
        EXPECT_GT(g.price, 0) << g.title;
        if (k > 0) {
            EXPECT_NE(g.type, 0) << g.title << ": a second case";
            EXPECT_TRUE(Prop(g.object_id)) << g.title;
        }
    }

    const auto social = a.socialActions();
    ASSERT_TRUE(social);
    EXPECT_FALSE(social->array.empty());

    std::ifstream in(kSample / "sandbox/products.json");
    const auto products = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(products.is_object() && products["products"].is_array());
    ASSERT_FALSE(products["products"].empty());
    for (const auto& p : products["products"]) {
        EXPECT_GT(std::stod(p.value("price", "0")), 0) << p.value("productIdentifier", "?");
    }
}

// The inventory's items, and those the feed opens it with: each drawn from a model of the world.
TEST_F(SampleCatalogueContents, TheInventoryAndTheFeedsItems)
{
    const auto inventory = api()->inventoryItem();
    ASSERT_TRUE(inventory);
    ASSERT_FALSE(inventory->array.empty());
    std::set<int64_t> ids;
    for (const auto& i : inventory->array) {
        ids.insert(i.id);
        EXPECT_FALSE(i.name.empty()) << i.id;
        EXPECT_TRUE(Prop(i.modelid) || Vehicle(i.modelid) || Ped(i.modelid) || i.modelid == kSampleWorldParcelId ||
                    i.modelid == kSampleWorldPlateModelId)
            << i.name << ": model " << i.modelid << " is not in the sample world";
    }
    const auto opening = Feed(33);
    ASSERT_TRUE(opening.is_object() && opening["it"].is_array());
    const auto& it = opening["it"];
    ASSERT_FALSE(it.empty());
    for (size_t k = 0; k + 2 < it.size(); k += 3) {
        ASSERT_TRUE(it[k].is_number_integer()) << "item " << k / 3;
        EXPECT_TRUE(ids.count(it[k].get<int64_t>())) << "the feed's item " << it[k] << " is not in the catalogue";
    }
    // The cash it shows is what the feed's give-money call (18, a 32-bit sum, low byte first)
    // gave at the spawn, so the HUD shows it too.
    std::string problem;
    const auto feed = GuiJsonFeed::Load(GAME_SOURCE_DIR "/tools/testserver/sample-feed.txt", &problem);
    ASSERT_TRUE(feed) << problem;
    std::vector<int64_t> given;
    for (const GuiJsonFeedEntry& e : feed->Entries())
        if (e.call && e.call->id == 18 && e.call->parameters.size() == 4) {
            EXPECT_EQ(e.seconds, 0.0) << "the give-money call of line " << e.line;
            const std::vector<uint8_t>& b = e.call->parameters;
            given.push_back(static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                                 uint32_t(b[3]) << 24));
        }
    EXPECT_EQ(given, std::vector<int64_t>{opening.value("m", int64_t{-1})});
}

// The store: every card it shows has its price and its picture (an image of the app or a
// model of the world); each page lists entries of its kind; the feed's offers are cards.
TEST_F(SampleCatalogueContents, TheStoresCardsAndPages)
{
    const auto items = api()->donateItems();
    ASSERT_FALSE(items.empty());
    std::map<int64_t, launcher::Donate_Items> byId;
    std::map<int64_t, int> ofType;
    for (const auto& e : items) {
        byId[e.internalId] = e;
        ++ofType[e.type.value_or(0)];
    }
    for (const int64_t type : {1, 2, 3, 4, 5, 6, 7, 9, 11}) {
        EXPECT_GT(ofType[type], 0) << "no entry of kind " << type;
    }
    for (const auto& e : items) {
        const std::string name = e.header.value_or("?") + " (" + std::to_string(e.internalId) + ")";
        const int64_t type = e.type.value_or(0);
        // Cards with a price: characters, kits, services, money packs, cars, VIP plans, accessories.
        if (type == 2 || type == 3 || type == 5 || type == 6 || type == 7 || type == 9 || type == 11 || type == -1) {
            EXPECT_GT(e.basePrice, 0) << name;
        }
        // Cards whose picture is an image.
        if (type == 1 || type == 3 || type == 4 || type == 5 || type == 6 || type == 9 || type == -1) {
            EXPECT_TRUE(AppImage(e.imageId.value_or(""))) << name << ": picture \"" << e.imageId.value_or("") << "\"";
        }
        if (type == 2 && e.internalId != 110) {
            EXPECT_TRUE(Ped(e.gameId)) << name;
        }
        if (type == 7) {
            EXPECT_TRUE(Vehicle(e.gameId)) << name;
        }
        if (type == 11) {
            EXPECT_TRUE(e.modelId && Prop(*e.modelId)) << name;
        }
        // A class lists cars, a VIP level its plans, a plan its perks; a kit whatever is sold.
        const auto kindOf = [&](int64_t id) { return byId.count(id) ? byId[id].type.value_or(0) : -100; };
        for (const int64_t c : e.contains.value_or(std::vector<int64_t>{})) {
            EXPECT_TRUE(byId.count(c)) << name << " holds " << c << ", which is not in the catalogue";
            if (type == 1) {
                EXPECT_EQ(kindOf(c), 7) << name << " holds " << c;
            }
            if (type == 4) {
                EXPECT_EQ(kindOf(c), 9) << name << " holds " << c;
            }
            if (type == 9) {
                EXPECT_EQ(kindOf(c), 0) << name << " holds " << c;
            }
        }
        if (type == 1 || type == 3 || type == 4 || type == 9) {
            EXPECT_FALSE(e.contains.value_or(std::vector<int64_t>{}).empty()) << name;
        }
        // A plan's card (on the offers page too) shows its level's crown.
        if (type == 4) {
            for (const int64_t c : e.contains.value_or(std::vector<int64_t>{})) {
                if (byId.count(c)) {
                    EXPECT_EQ(byId[c].imageId, e.imageId) << name << ": plan " << c << " pictures another picture";
                }
            }
        }
    }
    // The feed's offers: (entry, seconds left, percent off), each a card of the catalogue.
    const auto opening = Feed(22);
    ASSERT_TRUE(opening.is_object() && opening["s"].is_array());
    const auto& offers = opening["s"];
    EXPECT_FALSE(offers.empty());
    EXPECT_EQ(offers.size() % 3, 0u);
    for (size_t k = 0; k + 2 < offers.size(); k += 3) {
        const int64_t id = offers[k].get<int64_t>();
        ASSERT_TRUE(byId.count(id)) << "the feed offers " << id << ", which is not in the catalogue";
        EXPECT_GT(byId[id].basePrice, 0) << "the feed's offer " << id;
        EXPECT_GT(offers[k + 1].get<int64_t>(), 0) << "the feed's offer " << id;
        EXPECT_TRUE(offers[k + 2].get<int64_t>() > 0 && offers[k + 2].get<int64_t>() < 100) << "the feed's offer " << id;
    }
}

// A description's colour code ("{rrggbb}", eight characters the plan's page drops) is made
// only of characters a VIP plan card's caption takes out: the caption reads as it would
// without the code.
TEST_F(SampleCatalogueContents, NoColourCodeLeavesCharactersInAPlansCaption)
{
    int coded = 0;
    for (const auto& e : api()->donateItems()) {
        const std::string desc = e.desc.value_or("");
        if (desc.empty() || desc[0] != '{')
            continue;
        ++coded;
        const std::string name = e.header.value_or("?") + " (" + std::to_string(e.internalId) + ")";
        ASSERT_GE(desc.size(), 8u) << name;
        EXPECT_EQ(desc[7], '}') << name << ": \"" << desc << "\"";
        EXPECT_TRUE(std::all_of(desc.begin() + 1, desc.begin() + 7,
                                [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
            << name << ": \"" << desc << "\"";
        EXPECT_EQ(donate::VipPlanCaption(desc), donate::VipPlanCaption(desc.substr(8)))
            << name << ": \"" << desc << "\"";
    }
    EXPECT_GT(coded, 0);
}

// The reward pass: fifteen levels on each line, each award of its kind.
TEST_F(SampleCatalogueContents, TheRewardPass)
{
    const auto pass = api()->kestrelPassItems();
    ASSERT_TRUE(pass);
    EXPECT_FALSE(pass->Tasks.empty());
    for (const auto* line : {&pass->StandartLevel, &pass->PremiumLevel}) {
        EXPECT_EQ(line->size(), 15u);
        for (const auto& level : *line) {
            EXPECT_FALSE(level.name.empty()) << level.id;
            if (level.typeId == 2) {
                EXPECT_TRUE(Vehicle(level.awardId)) << level.name;
            }
            if (level.typeId == 7) {
                EXPECT_TRUE(Ped(level.awardId)) << level.name;
            }
            if (level.typeId == 5) {
                EXPECT_TRUE(Prop(level.awardId)) << level.name;
            }
        }
    }
    // The feed answers the store's pass tab and each section's request; its tasks are the
    // catalogue's.
    std::string problem;
    const auto feed = GuiJsonFeed::Load(GAME_SOURCE_DIR "/tools/testserver/sample-feed.txt", &problem);
    ASSERT_TRUE(feed) << problem;
    std::set<int64_t> tasks;
    for (const auto& t : pass->Tasks)
        tasks.insert(t.id);
    const std::pair<const char*, int> kAsked[] = {{R"({"t":-2})", 0},
                                                   {R"({"la":1,"ty":0,"t":-1})", 1},
                                                   {R"({"la":2,"ty":0,"t":-1})", 2},
                                                   {R"({"la":3,"ty":0,"t":-1})", 3},
                                                   {R"({"la":4,"ty":0,"t":-1})", 4}};
    for (const auto& [asked, section] : kAsked) {
        const auto answers = feed->Answers(22, asked);
        ASSERT_EQ(answers.size(), 1u) << asked << " is not answered once";
        const auto answer = nlohmann::json::parse(ui::cp1251::toUtf8(answers[0]->text).value_or("null"), nullptr, false);
        ASSERT_TRUE(answer.is_object()) << asked;
        EXPECT_EQ(answers[0]->screen, 22) << asked;
        EXPECT_EQ(answer.value("t", 0), -1) << asked;
        EXPECT_EQ(answer.value("la", -9), section) << asked;
        if (section == 1) {
            ASSERT_TRUE(answer["pi"].is_array()) << asked;
            EXPECT_EQ(answer["pi"].size(), 45u) << "five marathon, five season and five premium tasks";
            for (size_t k = 0; k + 2 < answer["pi"].size(); k += 3) {
                EXPECT_TRUE(tasks.count(answer["pi"][k].get<int64_t>())) << "task " << answer["pi"][k] << " is not in the catalogue";
            }
        }
    }
}

// Every tuning list a screen shows from the catalogue: entries, each priced by the client's
// rule for a car of a million and pictured by an image of the app.
TEST_F(SampleCatalogueContents, EveryTuningListIsFilledPricedAndPictured)
{
    const auto catalogue = api()->tuningItems();
    ASSERT_TRUE(catalogue);
    struct List {
        const char* name;
        int64_t type;
    };
    static const List kLists[] = {
        {"капоты", 0},      {"передние бамперы", 1}, {"капоты (2)", 2}, {"бамперы", 4},
        {"спойлеры", 6},    {"крыши", 7},            {"пороги", 8},     {"выхлопы", 9},
        {"арки", 10},       {"доп. бамперы", 12},    {"доп. спойлеры", 13}, {"брызговики", 14},
        {"дифференциал", 15}, {"тормоза", 16},       {"турбо", 17},     {"двигатель", 18},
        {"компрессор", 19}, {"стробоскопы", 20},     {"гидравлика", 21}, {"лаунч-контроль", 22},
        {"пневмоподвеска", 23}, {"диски", 24},       {"нитро", 25},     {"дальний свет", 26},
        {"клаксон", 27},    {"звук выхлопа", 28}};
    std::set<int64_t> shown;
    for (const List& list : kLists) {
        shown.insert(list.type);
        int entries = 0;
        for (const auto& item : catalogue->array) {
            if (item.type != list.type)
                continue;
            ++entries;
            EXPECT_GT(tuning::AddCostForAllDetails::shared().costForDetail(item.type, 1000000, item.tuneId), 0)
                << list.name << ": " << item.name << " (tuneId " << item.tuneId << ") has no price";
            EXPECT_TRUE(AppImage(item.imageId)) << list.name << ": " << item.name << " pictures \"" << item.imageId
                                                << "\"";
            EXPECT_FALSE(item.name.empty());
            // The screens price every part in game money.
            EXPECT_EQ(item.currency, 0) << list.name << ": " << item.name << " is priced in the premium currency";
        }
        EXPECT_GT(entries, 0) << "the list " << list.name << " is empty";
    }
    for (const auto& item : catalogue->array) {
        EXPECT_TRUE(shown.count(item.type)) << item.name << " is of kind " << item.type << ", which no list shows";
    }
    for (const auto& v : api()->tuneVinyls()) {
        EXPECT_FALSE(v.nameVinyl.empty()) << v.id;
    }
}

// The advert editor's tree as the editor walks it: the property adverts' categories 0, 1, 2
// and 4 an item and a detail list, 3 the five vehicle classes, 5 the accessories; the
// interviews' clubs (no more than five, as row 5 lists accessories) each the two venues.
// Every vehicle and accessory is a model of the world.
TEST_F(SampleCatalogueContents, TheAdvertEditorsTreeAndItsVehiclesAndAccessories)
{
    const auto tree = api()->smiEditorBody();
    ASSERT_TRUE(tree);
    ASSERT_GE(tree->size(), 2u);
    const auto& property = (*tree)[0].body;
    ASSERT_GE(property.size(), 6u) << "the property adverts' categories";
    for (const size_t c : {0u, 1u, 2u, 4u}) {
        const auto& blocks = property[c].body;
        ASSERT_TRUE(blocks && blocks->size() >= 2) << property[c].title << ": an item and a detail list";
        for (const auto& b : *blocks) {
            EXPECT_TRUE(b.body && !b.body->empty()) << property[c].title << ": " << b.title << " is empty";
        }
    }
    const auto& vehicles = property[3].body;
    ASSERT_TRUE(vehicles && !vehicles->empty() && (*vehicles)[0].body) << property[3].title;
    EXPECT_EQ((*vehicles)[0].body->size(), 5u) << property[3].title << ": low, middle, high, unique, moto";
    ASSERT_TRUE(property[5].body && !property[5].body->empty()) << property[5].title;
    for (const auto& category : property) {
        EXPECT_FALSE(category.textForAd.empty()) << category.title;
    }

    const auto& clubs = (*tree)[1].body;
    ASSERT_FALSE(clubs.empty());
    EXPECT_LE(clubs.size(), 5u);
    for (const auto& club : clubs) {
        EXPECT_FALSE(club.textForAd.empty()) << club.title;
        ASSERT_TRUE(club.body && !club.body->empty() && (*club.body)[0].body) << club.title;
        EXPECT_EQ((*club.body)[0].body->size(), 2u) << club.title << ": the base and the stadium";
    }

    const auto cars = api()->carsAndAccessories();
    ASSERT_TRUE(cars);
    for (const auto* list : {&cars->lowClass, &cars->middleClass, &cars->highClass, &cars->uniqueClass, &cars->motoClass}) {
        EXPECT_FALSE(list->empty());
        for (const auto& v : *list) {
            EXPECT_TRUE(Vehicle(v.id)) << v.name << " (" << v.id << ") is not a vehicle of the world";
        }
    }
    ASSERT_FALSE(cars->accessories.empty());
    for (const auto& a : cars->accessories) {
        EXPECT_TRUE(Prop(a.id)) << a.name << " (" << a.id << ") is not an accessory of the world";
    }
}

}  // namespace
