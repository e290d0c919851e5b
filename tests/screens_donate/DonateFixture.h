#pragma once
// A realistic store: the catalogue as the web client serves it, the server's opening
// message, and a scene with the store open in a 1280x720 window over the local web API's
// sandbox payment provider and store server, the purchase manager between them. Shared
// by the store's test files.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/donate/InAppManager.h"
#include "app/screens/donate/MainDonateViewController.h"
#include "app/shell/GameRender.h"
#include "app/shell/GamePost.h"
#include "hud/ModelSnapshots.h"
#include "platform/foundation/SandboxStoreProvider.h"
#include "platform/ui/Image.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/UserDefaults.h"
#include "src/skel/apple/EventQueue.h"
#include "tools/screenharness/ScreenHarness.h"
#include "tools/webapi/LocalWebApi.h"

namespace donatefixture {

// Classes of vehicles with their vehicles, skins, sets, VIP sets and their plans with the
// perks they list, money packs after the exchange card (175), accessories, a service and a
// hidden entry (110).
inline const char* kCatalogue = R"({"array":[
 {"internalId":1,"gameId":0,"basePrice":0,"type":1,"header":"Эконом","imageId":"carsButton","contains":[20,21]},
 {"internalId":2,"gameId":0,"basePrice":0,"type":1,"header":"Средний","imageId":"carsButton","contains":[22]},
 {"internalId":3,"gameId":0,"basePrice":0,"type":1,"header":"Премиум","imageId":"carsButton","contains":[23]},
 {"internalId":4,"gameId":0,"basePrice":0,"type":1,"header":"Мото","imageId":"carsButton","contains":[24]},
 {"internalId":6,"gameId":0,"basePrice":0,"type":1,"header":"Грузовой","imageId":"carsButton","contains":[25]},
 {"internalId":7,"gameId":0,"basePrice":0,"type":1,"header":"Яхты","imageId":"carsButton","contains":[26]},
 {"internalId":20,"gameId":400,"basePrice":1200,"type":7,"header":"Lada Vesta","subheader":"Седан","colors":[1,1],"specs":[182,11,5,480]},
 {"internalId":21,"gameId":401,"basePrice":1500,"type":7,"header":"Kia Rio","subheader":"Седан","colors":[3,1],"specs":[190,10,5,500]},
 {"internalId":22,"gameId":402,"basePrice":3500,"type":7,"header":"Toyota Camry","subheader":"Бизнес-седан","colors":[0,0],"specs":[210,9,5,493]},
 {"internalId":23,"gameId":411,"basePrice":9900,"type":7,"header":"BMW M5","subheader":"Спорт-седан","colors":[6,1],"isNew":1,"specs":[305,4,5,530]},
 {"internalId":24,"gameId":522,"basePrice":4200,"type":7,"header":"Yamaha R1","subheader":"Мотоцикл","colors":[3,3],"specs":[299,3,2,0]},
 {"internalId":25,"gameId":403,"basePrice":6000,"type":7,"header":"КамАЗ 5490","subheader":"Тягач","colors":[1,0],"specs":[120,40,2,7800]},
 {"internalId":26,"gameId":454,"basePrice":12000,"type":7,"header":"Sea Ray","subheader":"Яхта","colors":[1,2],"specs":[70,20,8,900]},
 {"internalId":30,"gameId":17,"basePrice":350,"type":2,"header":"Бизнесмен","subheader":"Скин"},
 {"internalId":31,"gameId":100,"basePrice":450,"type":2,"header":"Biker","header_ios":"Байкер","subheader":"Скин"},
 {"internalId":32,"gameId":280,"basePrice":600,"type":2,"header":"Полицейский","subheader":"Скин","countLeft":5},
 {"internalId":40,"gameId":0,"basePrice":990,"type":3,"header":"Стартовый","imageId":"kitView","contains":[20,60,61]},
 {"internalId":41,"gameId":0,"basePrice":2490,"type":3,"header":"Бизнес","imageId":"kitView","contains":[22,30,62]},
 {"internalId":50,"gameId":0,"basePrice":0,"type":4,"header":"VIP SILVER","imageId":"kitView","contains":[51,52]},
 {"internalId":53,"gameId":0,"basePrice":0,"type":4,"header":"VIP GOLD","imageId":"kitView","contains":[54,55]},
 {"internalId":56,"gameId":0,"basePrice":0,"type":4,"header":"VIP PLATINUM","imageId":"kitView","contains":[57]},
 {"internalId":51,"gameId":0,"basePrice":300,"type":9,"header":"7 дней","imageId":"kitView","desc":"{ffffff}VIP SILVER на 7 дней","contains":[60,61]},
 {"internalId":52,"gameId":0,"basePrice":1000,"type":9,"header":"30 дней","imageId":"kitView","desc":"{ffffff}VIP SILVER на 30 дней","contains":[60,61,62],"salePercent":15},
 {"internalId":54,"gameId":0,"basePrice":500,"type":9,"header":"7 дней","imageId":"kitView","desc":"{fff000}VIP GOLD на 7 дней","contains":[60,61,62]},
 {"internalId":55,"gameId":0,"basePrice":1700,"type":9,"header":"30 дней","imageId":"kitView","desc":"{fff000}VIP GOLD на 30 дней","contains":[60,61,62,63]},
 {"internalId":57,"gameId":0,"basePrice":3000,"type":9,"header":"30 дней","imageId":"kitView","desc":"{f0f0f0}VIP PLATINUM на 30 дней","contains":[60,61,62,63,64]},
 {"internalId":60,"gameId":0,"basePrice":0,"header":"Доход на работах x1.5"},
 {"internalId":61,"gameId":0,"basePrice":0,"header":"Скидка 10% в автосалонах"},
 {"internalId":62,"gameId":0,"basePrice":0,"header":"Бесплатный ремонт"},
 {"internalId":63,"gameId":0,"basePrice":0,"header":"Личный номерной знак"},
 {"internalId":64,"gameId":0,"basePrice":0,"header":"Цветной ник в чате"},
 {"internalId":70,"gameId":0,"basePrice":100,"type":5,"header":"Смена ника"},
 {"internalId":175,"gameId":0,"basePrice":1,"type":-1,"header":"Обмен KC","subheader":"1 KC = 1.000 ₽","imageId":"money4"},
 {"internalId":176,"gameId":0,"basePrice":100,"type":6,"header":"100.000 ₽","subheader":"Игровая валюта","imageId":"money1"},
 {"internalId":177,"gameId":0,"basePrice":450,"type":6,"header":"500.000 ₽","subheader":"Игровая валюта","imageId":"money2"},
 {"internalId":178,"gameId":0,"basePrice":850,"type":6,"header":"1.000.000 ₽","subheader":"Игровая валюта","imageId":"money3","upTag":1},
 {"internalId":80,"gameId":0,"basePrice":150,"type":11,"header":"Кепка","subheader":"Аксессуар","modelId":18926,"rot":[0,0,45],"modelZoom":1.2},
 {"internalId":81,"gameId":0,"basePrice":250,"type":11,"header":"Очки","subheader":"Аксессуар","modelId":19022,"rot":[0,90,0],"modelZoom":1.5,"upTag":0},
 {"internalId":110,"gameId":0,"basePrice":1,"type":2,"header":"Скрытый"}
]})";

// Balances 2.500.000 roubles and 1.250 KC on server 3, an e-mail on the account, plain packs,
// the gift in 1 h 30 m; offers on the Kia (20 %, 2 h), the business set (25 %, 1 h) and the
// cap (10 %, 24 h); ribbons on the BMW (leader) and the business set (economy).
inline const char* kOpening =
    R"({"o":1,"r":2500000,"d":1250,"sv":3,"em":"ivan.petrov@mail.ru","ds":0,"p":5400,)"
    R"("s":[21,7200,20,41,3600,25,80,86400,10],"i":[23,1,41,2],"nm":"Ivan_Petrov"})";

inline std::vector<launcher::Donate_Items> Catalogue()
{
    auto decoded = launcher::DecodeWebJson<launcher::Donate_Items_Info>(kCatalogue);
    return decoded ? decoded->array : std::vector<launcher::Donate_Items>{};
}

// The sandbox's packs: the published product file of the local web API.
inline std::string SandboxProducts()
{
    std::ifstream in(GAME_SOURCE_DIR "/tools/webapi/sample/sandbox/products.json", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Texts as JSON values, so that key order and spacing do not matter; one that does not
// parse becomes a discarded value and fails any comparison.
inline std::vector<nlohmann::json> Parsed(const std::vector<std::string>& texts)
{
    std::vector<nlohmann::json> out;
    for (const std::string& t : texts)
        out.push_back(nlohmann::json::parse(t, nullptr, false));
    return out;
}

// The paint colours of the local web API's sample.
inline std::vector<launcher::CarColor> Colours()
{
    std::ifstream in(GAME_SOURCE_DIR "/tools/webapi/sample/car-colors.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return launcher::DecodeWebJson<std::vector<launcher::CarColor>>(text).value_or(std::vector<launcher::CarColor>{});
}

inline constexpr const char* kNick = "Ivan_Petrov";
inline constexpr const char* kWebPayment = "https://pay.kestrelvale.example/";

// The local web API with the sandbox's products in a fresh folder.
struct StoreServices {
    std::filesystem::path dir;
    std::unique_ptr<LocalWebApi> api;
    explicit StoreServices(const std::string& name)
    {
        dir = std::filesystem::path(::testing::TempDir()) / (name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "served/sandbox");
        std::ofstream(dir / "served/sandbox/products.json", std::ios::binary) << SandboxProducts();
        api = std::make_unique<LocalWebApi>((dir / "served").string());
        EXPECT_TRUE(api->start());
        base_ = api->baseUrl();
    }
    ~StoreServices()
    {
        api.reset();
        std::filesystem::remove_all(dir);
    }
    std::string base() const { return base_; }
    // The web API gone: its address reaches nothing from now on.
    void stop() { api.reset(); }
    std::string base_;
    // The reports the store server received, bodies in arrival order.
    std::vector<std::string> reports() const
    {
        std::vector<std::string> out;
        for (const LocalWebApi::Request& r : api ? api->requests() : std::vector<LocalWebApi::Request>{})
            if (r.method == "POST" && r.path == "/transaction/process")
                out.push_back(r.body);
        return out;
    }
    static foundation::WebSessionSettings Session()
    {
        foundation::WebSessionSettings s;
        s.connectTimeoutSeconds = 2;
        s.timeoutSeconds = 10;
        return s;
    }
    // A provider answering through the main queue, as the app's does.
    std::shared_ptr<foundation::SandboxStoreProvider> provider() const
    {
        return std::make_shared<foundation::SandboxStoreProvider>(
            Session(), base() + "sandbox/", [](std::function<void()> fn) { ui::MainQueue::async(std::move(fn)); });
    }
    std::shared_ptr<InAppManager> manager(std::shared_ptr<foundation::StoreProvider> provider,
                                          InAppManager::NickSource nick = [] { return std::string(kNick); }) const
    {
        return std::make_shared<InAppManager>(
            std::move(provider), InAppManager::Settings{base() + "transaction/process", Session()}, std::move(nick));
    }
};

// Model previews answered with a picture of the store's art: the scene's cards get
// pictures as in the game.
inline bool DrawPreview(const ModelSnapshotRequest& request, ModelSnapshotPicture& picture)
{
    const char* name = request.kind == kSnapshotKindVehicle ? "carsButton"
                       : request.kind == kSnapshotKindSkin ? "iconForNickname"
                                                           : "present";
    const std::shared_ptr<ui::Image> art = ui::Image::named(name);
    if (!art || art->isMissing())
        return false;
    picture.width = art->pixelWidth();
    picture.height = static_cast<int32_t>(art->rgba().size() / 4 / std::max(1, art->pixelWidth()));
    picture.rgba = art->rgba();
    return true;
}

// The store open in a 1280x720 window unless given, its manager and provider on the local
// web API (or, when the provider is not to be reached, at its address once the web API has
// gone).
struct StoreScene {
    uiharness::ScreenHarness h;
    StoreServices services;
    std::shared_ptr<foundation::SandboxStoreProvider> provider;
    std::shared_ptr<InAppManager> manager;

    explicit StoreScene(const std::string& opening = kOpening,
                        std::vector<launcher::Donate_Items> catalogue = Catalogue(),
                        uiharness::WindowPixels pixels = {1280, 720}, bool providerReachable = true)
        : h(pixels), services("donate-scene")
    {
        GameRender::shared().reset();
        EventQueue_Drain();
        ModelSnapshots_TakePending();
        ModelSnapshots_SetRenderer(DrawPreview);
        if (!providerReachable)
            services.stop();
        provider = services.provider();
        manager = services.manager(provider);
        InAppManager::setShared(manager);
        manager->addTransactionObserver();
        manager->requestProducts();
        settle();
        h.setFactory([catalogue](GUIManager::GUIID, const std::string& json) {
            StoreSettings settings;
            settings.webPaymentAddress = kWebPayment;
            settings.emailPlaceholder = "example@mail.ru";
            return std::make_shared<MainDonateViewController>(
                json, [catalogue] { return catalogue; }, settings, MainDonateViewController::PassCatalogue{}, Colours);
        });
        h.route(GUIManager::GUIID::DONATE, opening);
        settle();
    }
    ~StoreScene()
    {
        // Animations still running (a page sliding in) hold their views: let them end.
        h.advance(1.0);
        settle();
        InAppManager::setShared(nullptr);
        manager.reset();
        provider.reset();
        ModelSnapshots_SetRenderer(nullptr);
        EventQueue_Drain();
        ModelSnapshots_TakePending();
        GameRender::shared().reset();
    }
    MainDonateViewController* store() { return h.screenAs<MainDonateViewController>(GUIManager::GUIID::DONATE); }
    // Everything in flight answered: the provider, the reports, previews, the main queue.
    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            provider->waitUntilIdle();
            InAppManager::waitUntilIdle();
            EventQueue_Drain();
            ModelSnapshots_RenderPending();
            h.settle();
        }
    }
    // The cards the collection shows now, in order.
    std::vector<ui::CollectionViewCell*> cards()
    {
        std::vector<ui::CollectionViewCell*> out;
        auto& cv = *store()->cardCollectionView;
        for (int i = 0; i < cv.numberOfItems(0); ++i)
            if (auto* c = cv.cellForItem({0, i}))
                out.push_back(c);
        return out;
    }
    CardCollectionCell* card(int i)
    {
        return dynamic_cast<CardCollectionCell*>(store()->cardCollectionView->cellForItem({0, i}));
    }
    // The posts the store sent to the game, as text.
    std::vector<std::string> posts() const
    {
        std::vector<std::string> out;
        for (const auto& p : h.posts())
            out.push_back(p.json);
        return out;
    }
};

}  // namespace donatefixture
