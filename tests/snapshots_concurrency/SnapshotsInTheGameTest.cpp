// Model previews in the whole app, headless, on the sample world, with the game thread
// running and joined to a test server in this process: the app's preview requests are
// answered in order by the game's snapshot renderer (a picture of the model, or "cannot
// render" for a model, texture or kind the game cannot draw); the inventory's cells show
// the rendered models; the server's car carries a plate with the server's text; the sample
// catalogues' items show upright and whole as their screens ask for them, and their water
// bottle reads on its ground; the inventory's own SIM card shows its face.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/donate/CardCollectionCell.h"
#include "app/screens/faction/ExchangeViewController.h"
#include "app/screens/faction/FactionMessages.h"
#include "app/screens/family/FamilyCatalogue.h"
#include "app/screens/family/StoreViewController.h"
#include "app/screens/pass/KestrelPassPrizeRender.h"
#include "app/screens/inventory/InventoryCells.h"
#include "app/screens/inventory/InventoryItems.h"
#include "app/screens/inventory/InventoryScreens.h"
#include "app/screens/inventory/InventoryViewController.h"
#include "app/screens/storage/TrunkViewController.h"
#include "app/screens/trade/CustomCollectionViewCells1.h"
#include "app/screens/trade/TradeViewController.h"
#include "app/shell/GameRender.h"
#include "netgame/NetGame.h"
#include "netgame/NetVehiclePool.h"
#include "platform/rw/Raster.h"
#include "platform/ui/Image.h"
#include "src/core/GameSteps.h"
#include "src/camera/Camera.h"
#include "src/renderer/Rubbish.h"
#include "src/renderer/Weather.h"
#include "src/vehicles/Vehicle.h"
#include "tests/support/HeadlessAppWithServer.h"

namespace {

using namespace wholeapp;

// ---- the server's car and its plate, read on the game thread ----

constexpr uint16_t kCarId = 1;
constexpr int kPlateWidth = 256, kPlateHeight = 64;

std::mutex gPlateMutex;
std::vector<uint8_t> gPlatePixels;  // rows from the top, once the car has its plate

// The litter as the game thread saw it, one look a game frame.
struct LitterSeen {
    int frames = 0;  // game frames looked at
    int lying = 0, flying = 0;
    int lyingMost = 0;     // the most pieces lying at once
    int inUseMost = 0;     // the most pieces lying or flying at once
    int flyingFrames = 0;  // frames with a piece in the air
    float wind = 0.0f;
    CVector camera{0.0f, 0.0f, 0.0f};
};
LitterSeen gLitter;

void ObservePlate(GameStep step, const char*, void*)
{
    // After the graphics thread has drawn the last frame, before this one records.
    if (step != GameStep::ModelSnapshots_RenderPending || !pNetGame || !pNetGame->GetVehiclePool())
        return;
    {
        const int lying = CRubbish::CountInState(CRubbishPiece::kLying);
        const int flying = CRubbish::CountInState(CRubbishPiece::kFlying);
        std::lock_guard<std::mutex> lock(gPlateMutex);
        ++gLitter.frames;
        gLitter.lying = lying;
        gLitter.flying = flying;
        gLitter.lyingMost = std::max(gLitter.lyingMost, lying);
        gLitter.inUseMost = std::max(gLitter.inUseMost, lying + flying);
        gLitter.flyingFrames += flying > 0 ? 1 : 0;
        gLitter.wind = CWeather::Wind;
        gLitter.camera = gCamera.GetPosition();
    }
    {
        std::lock_guard<std::mutex> lock(gPlateMutex);
        if (!gPlatePixels.empty())
            return;
    }
    CVehicle* car = pNetGame->GetVehiclePool()->GetAt(kCarId);
    rw::Raster* raster = car && car->m_plateTexture ? car->m_plateTexture->raster : nullptr;
    if (!raster || raster->width != kPlateWidth || raster->height != kPlateHeight)
        return;
    const uint8_t* pixels = raster->lock(0, rw::Raster::LOCKREAD);
    if (!pixels)
        return;
    std::vector<uint8_t> copy(size_t(kPlateWidth) * kPlateHeight * 4);
    const size_t row = size_t(kPlateWidth) * 4;
    for (int y = 0; y < kPlateHeight; ++y)
        std::memcpy(copy.data() + size_t(y) * row, pixels + size_t(kPlateHeight - 1 - y) * size_t(raster->stride), row);
    raster->unlock(0);
    std::lock_guard<std::mutex> lock(gPlateMutex);
    gPlatePixels = std::move(copy);
}

// ---- pictures ----

using Test = std::function<bool(const uint8_t* rgba)>;

int Count(const ui::Image& image, const Test& test)
{
    const std::vector<uint8_t> px = image.rgba();
    int n = 0;
    for (size_t i = 0; i + 4 <= px.size(); i += 4)
        n += test(&px[i]);
    return n;
}

bool Magenta(const uint8_t* p) { return p[0] > 150 && p[2] > 150 && p[1] < 90 && p[3] > 200; }
// Paint under the previews' white light: the colour's own channel well above the others.
bool Red(const uint8_t* p) { return p[0] > 150 && p[0] > p[1] + 80 && p[0] > p[2] + 80 && p[3] > 200; }
bool Blue(const uint8_t* p) { return p[2] > 150 && p[2] > p[0] + 80 && p[3] > 200; }
bool Green(const uint8_t* p) { return p[1] > 100 && p[0] < 90 && p[2] < 90 && p[3] > 200; }
bool Light(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200 && p[3] > 200; }
bool Dark(const uint8_t* p) { return p[0] < 90 && p[1] < 90 && p[2] < 90 && p[3] > 200; }
bool Opaque(const uint8_t* p) { return p[3] > 200; }

// With KESTREL_TEST_SHOTS naming a folder, the app's screen as a PNG there.
void Shot(const char* name)
{
    const char* folder = getenv("KESTREL_TEST_SHOTS");
    if (!folder || !*folder)
        return;
    Frame();
    gWorld->app->view().WritePng((std::string(folder) + "/" + name + ".png").c_str());
}

// With KESTREL_TEST_SHOTS naming a folder, an RGBA picture as a PNG there (stored, not
// compressed).
void ShotPicture(const char* name, const uint8_t* rgba, int width, int height)
{
    const char* folder = getenv("KESTREL_TEST_SHOTS");
    if (!folder || !*folder || width <= 0 || height <= 0)
        return;
    auto crc = [](const std::string& bytes) {
        uint32_t c = 0xFFFFFFFFu;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    auto chunk = [&](const char* type, const std::string& data) {
        const std::string body = std::string(type, 4) + data;
        return be32(uint32_t(data.size())) + body + be32(crc(body));
    };
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');
        raw.append(reinterpret_cast<const char*>(rgba) + size_t(y) * size_t(width) * 4, size_t(width) * 4);
    }
    std::string z = "\x78\x01";
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    for (size_t at = 0; at < raw.size(); at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(char(n & 0xFF));
        z.push_back(char(n >> 8));
        z.push_back(char(~n & 0xFF));
        z.push_back(char((~n >> 8) & 0xFF));
        z.append(raw, at, n);
    }
    z += be32((b << 16) | a);
    const std::string header = be32(uint32_t(width)) + be32(uint32_t(height)) + std::string("\x08\x06\x00\x00\x00", 5);
    std::ofstream out(std::string(folder) + "/" + name + ".png", std::ios::binary);
    out << std::string("\x89PNG\r\n\x1a\n", 8) << chunk("IHDR", header) << chunk("IDAT", z) << chunk("IEND", "");
}

void ShotPicture(const char* name, const std::shared_ptr<ui::Image>& image)
{
    if (image)
        ShotPicture(name, image->rgba().data(), image->pixelWidth(), image->pixelHeight());
}

// An answer as the app gets it.
struct Answer {
    bool done = false;
    std::shared_ptr<ui::Image> image;
};

class SnapshotsInTheGame : public ServerOpensScreens {
protected:
    static void SetUpTestSuite()
    {
        RegisterInventoryScreens();
        SetInventoryCatalogueSource([] { return Catalogue(); });
        GameSteps_SetObserver(ObservePlate, nullptr);
        // The player in the town's square facing north, the server's sedan ahead of it
        // with a Russian plate.
        JoinScriptOptions join = TownSquareSpawn();
        join.createVehicle = true;
        join.vehicle.id = kCarId;
        join.vehicle.model = 400;
        join.vehicle.x = 3.0f;
        join.vehicle.y = -15.0f;
        join.vehicle.z = 1.0f;
        join.vehicle.heading = 180.0f;  // its back to the player
        join.vehicleTrailer.plateKind = 1;
        join.vehicleTrailer.plates = {"A123BC", "77"};
        LaunchWorld("snapshots-test", join, true);
    }
    static void TearDownTestSuite()
    {
        EndWorld();  // the game thread has ended
        GameSteps_SetObserver(nullptr, nullptr);
        SetInventoryCatalogueSource(nullptr);
    }
    static std::vector<launcher::ItemForInventoryJSON> Catalogue()
    {
        static const char* kCatalogue = R"({"array":[
 {"id":1,"name":"Parcel","desc":"A parcel","modelid":1240,"weight":1,"addw":0,"fold":1,
  "shiftX":0,"shiftY":0,"shiftZ":0,"x":0,"y":0,"z":0,"zoom":1},
 {"id":5,"name":"Lamp","desc":"A street lamp","modelid":2005,"weight":5,"addw":0,"fold":1,
  "shiftX":0,"shiftY":0,"shiftZ":0,"x":0,"y":180,"z":20,"zoom":1},
 {"id":12,"name":"Phone","desc":"No model in this world","modelid":9999,"weight":0.2,"addw":0,"fold":1,
  "shiftX":0,"shiftY":0,"shiftZ":0,"x":0,"y":0,"z":0,"zoom":1},
 {"id":59,"name":"Plate","desc":"A licence plate","modelid":0,"weight":1,"addw":0,
  "fold":1,"shiftX":0,"shiftY":0,"shiftZ":0,"x":0,"y":180,"z":0,"zoom":1}
]})";
        auto decoded = launcher::DecodeWebJson<launcher::ArrayForInventory>(kCatalogue);
        return decoded ? decoded->array : std::vector<launcher::ItemForInventoryJSON>{};
    }

    static RenderCompletion Into(Answer& answer, std::vector<int>& order, int index)
    {
        return [&answer, &order, index](std::shared_ptr<ui::Image> image) {
            answer.done = true;
            answer.image = std::move(image);
            order.push_back(index);
        };
    }

    // The preview of the sample inventory catalogue's item of a model, asked for as an
    // inventory cell asks (its angles and zoom).
    static std::shared_ptr<ui::Image> SampleInventoryPreview(int modelId)
    {
        std::ifstream file(GAME_SOURCE_DIR "/tools/webapi/sample/client/inventory.json");
        std::stringstream text;
        text << file.rdbuf();
        const auto catalogue = launcher::DecodeWebJson<launcher::ArrayForInventory>(text.str());
        EXPECT_TRUE(catalogue);
        if (!catalogue)
            return nullptr;
        const auto entry = std::find_if(catalogue->array.begin(), catalogue->array.end(),
                                        [&](const launcher::ItemForInventoryJSON& e) { return e.modelid == modelId; });
        EXPECT_NE(entry, catalogue->array.end());
        if (entry == catalogue->array.end())
            return nullptr;
        Answer answer;
        std::vector<int> order;
        inventory::RequestItemPreview(7, ItemForInventoryWithCount{*entry, int64_t{1}}, true, Into(answer, order, 0));
        EXPECT_TRUE(FramesUntil([&] { return answer.done; }));
        EXPECT_NE(answer.image, nullptr);
        return answer.image;
    }
};

}  // namespace

TEST_F(SnapshotsInTheGame, EveryRequestIsAnsweredInOrderWithItsModelOrCannotRender)
{
    GameRender& render = GameRender::shared();
    std::vector<Answer> a(10);
    std::vector<int> order;
    render.requestRender(0, 1, 1240, 0, 0, Into(a[0], order, 0), 0, 0, 0, 0, 0, 0, 1);    // the magenta box
    render.requestRender(0, 2, 9999, 0, 0, Into(a[1], order, 1), 0, 0, 0, 0, 0, 0, 1);     // no such model
    render.requestRender(7, 3, 400, 3, 3, Into(a[2], order, 2), 10, 0, 30, 0, 0, 0, 1);   // the sedan in red
    render.requestRender(7, 4, 400, 2, 2, Into(a[3], order, 3), 10, 0, 30, 0, 0, 0, 1);   // and in blue
    render.requestRender(7, 5, 2005, 2, 2, Into(a[4], order, 4), 0, 0, 0, 0, 0, 0, 1);    // a lamp is no vehicle
    render.requestRender(2, 6, 20, 1, 1, Into(a[5], order, 5), 0, 0, 0, 0, 0, 0, 1);      // the walker
    render.requestRenderNamed(7, "plate_ru", Into(a[6], order, 6));
    render.requestRenderNamed(8, "no_such_texture", Into(a[7], order, 7));
    render.requestRenderPair(9, 1, "A123BC", "77", Into(a[8], order, 8), 0, 0, 0, 1);
    render.requestRender(1, 10, 1240, 0, 0, Into(a[9], order, 9), 0, 0, 0, 0, 0, 0, 1);   // a kind nobody draws
    ASSERT_TRUE(FramesUntil([&] { return order.size() == a.size(); }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    for (int cannot : {1, 4, 7, 9})
        EXPECT_EQ(a[cannot].image, nullptr) << "request " << cannot;
    for (int drawn : {0, 2, 3, 5, 8}) {
        ASSERT_NE(a[drawn].image, nullptr) << "request " << drawn;
        EXPECT_EQ(a[drawn].image->pixelWidth(), 512);
        EXPECT_EQ(a[drawn].image->pixelHeight(), 512);
    }
    const char* names[] = {"box", "", "sedan_red", "sedan_blue", "", "walker", "plate_ru", "", "plate_preview", ""};
    for (size_t k = 0; k < a.size(); ++k)
        if (*names[k])
            ShotPicture(names[k], a[k].image);
    // The box fills the middle of its picture in magenta, and only its picture.
    EXPECT_GT(Count(*a[0].image, Magenta), 20000);
    // The sedan wears the colours asked for.
    EXPECT_GT(Count(*a[2].image, Red), 3000);
    EXPECT_LT(Count(*a[2].image, Blue), 1500);  // the cabin's glass
    EXPECT_GT(Count(*a[3].image, Blue), 3000 + Count(*a[2].image, Blue));
    EXPECT_LT(Count(*a[3].image, Red), 100);
    // The walker's green torso.
    EXPECT_GT(Count(*a[5].image, Green), 300);
    // A texture comes back at its own size.
    ASSERT_NE(a[6].image, nullptr);
    EXPECT_EQ(a[6].image->pixelWidth(), 128);
    EXPECT_EQ(a[6].image->pixelHeight(), 32);
    EXPECT_GT(Count(*a[6].image, Light), 128 * 32 / 2);
    // The plate preview: a light plate with dark writing.
    EXPECT_GT(Count(*a[8].image, Light), 5000);
    EXPECT_GT(Count(*a[8].image, Dark), 300);
}

// The boat and the flying models are drawn as the kinds their model types ask for.
TEST_F(SnapshotsInTheGame, TheBoatHelicopterAndPlaneAreDrawnToo)
{
    GameRender& render = GameRender::shared();
    std::vector<Answer> a(3);
    std::vector<int> order;
    const int models[] = {453, 487, 464};  // the boat, the helicopter, the plane
    for (int k = 0; k < 3; ++k)
        render.requestRender(7, 20 + k, models[k], 1, 1, Into(a[size_t(k)], order, k), 10, 0, 30, 0, 0, 0, 1);
    ASSERT_TRUE(FramesUntil([&] { return order.size() == a.size(); }));
    const char* names[] = {"boat", "helicopter", "plane"};
    for (int k = 0; k < 3; ++k) {
        ASSERT_NE(a[size_t(k)].image, nullptr) << names[k];
        ShotPicture(names[k], a[size_t(k)].image);
        EXPECT_GT(Count(*a[size_t(k)].image, Opaque), 1500) << names[k];
    }
}

TEST_F(SnapshotsInTheGame, InventoryTradeAndTrunkCellsShowTheRenderedModels)
{
    // The parcel in cell 0, the lamp in 1, a phone without a model in 2, a plate in 3.
    const std::string opening =
        R"({"o":1,"i":0,"n":"Ivan_Petrov","lv":12,"id":7,"w":12,"mw":30,"s":64,"v":2,)"
        R"("ai":[5,1,0],"sl":25,"m":15000,"nm":0,"ps":78,)"
        R"("it":[1,1,0,5,1,1,12,1,2,59,"A123BC 77",3]})";
    auto s = Open<InventoryViewController>(GUIID::DIALOG_USER_INVENTORY, opening, 0.3);
    ASSERT_NE(s, nullptr);
    ui::CollectionView& grid = *s->grid();
    auto picture = [&](int slot) -> std::shared_ptr<ui::Image> {
        auto* cell = dynamic_cast<CustomCollectionViewCellForInventory*>(grid.cellForItem({0, slot}));
        return cell && cell->imageView ? cell->imageView->image() : nullptr;
    };
    auto rendered = [](const std::shared_ptr<ui::Image>& image) { return image && image->pixelWidth() == 512; };
    ASSERT_TRUE(FramesUntil([&] { return rendered(picture(0)) && rendered(picture(1)) && rendered(picture(3)); }));
    EXPECT_GT(Count(*picture(0), Magenta), 20000);
    EXPECT_GT(Count(*picture(1), Opaque), 500);  // the lamp
    EXPECT_GT(Count(*picture(3), Dark), 300);  // the plate's writing
    Shot("inventory");
    // No model 9999 in this world: the cell keeps the placeholder.
    Settle(0.2);
    ASSERT_NE(picture(2), nullptr);
    EXPECT_NE(picture(2)->pixelWidth(), 512);

    // The trade over the inventory shows the player's parcel rendered too.
    ASSERT_TRUE(Send(GUIID::DIALOG_USER_INVENTORY, R"({"t":17,"en":"Petr_Sidorov"})"));
    ASSERT_TRUE(FramesUntil([&] { return s->tradeVc != nullptr; }));
    Advance(0.3);
    auto trade = s->tradeVc;
    auto tradePicture = [&] {
        auto* cell = dynamic_cast<CustomCollectionViewCells2*>(trade->collectionView2->cellForItem({0, 0}));
        return cell && cell->imageCell ? cell->imageCell->image() : nullptr;
    };
    ASSERT_TRUE(FramesUntil([&] { return rendered(tradePicture()); }));
    EXPECT_GT(Count(*tradePicture(), Magenta), 20000);
    Shot("trade");
    ASSERT_TRUE(Send(GUIID::DIALOG_USER_INVENTORY, R"({"c":1})"));
    ASSERT_TRUE(FramesUntil([] { return Closed(GUIID::DIALOG_USER_INVENTORY); }));

    // The trunk: the parcel in the player's row 3, the lamp in the trunk's row 0.
    auto trunk = Open<TrunkViewController>(
        GUIID::DIALOG_CAR_TRUNK,
        R"({"o":1,"w":12,"mw":50,"ai":[1,1,0],"sl":25,"tb":0,"bw":6,"cw":100,"sb":30,"nm":123,)"
        R"("it":[1,1,3],"ic":[5,1,0]})",
        0.3);
    ASSERT_NE(trunk, nullptr);
    auto trunkPicture = [&](ui::CollectionView& g, int row) -> std::shared_ptr<ui::Image> {
        g.scrollToItem({0, row}, ui::ScrollPosition::Middle, false);
        auto* cell = dynamic_cast<CustomCollectionViewCells2*>(g.cellForItem({0, row}));
        return cell && cell->imageCell ? cell->imageCell->image() : nullptr;
    };
    ASSERT_TRUE(FramesUntil([&] {
        Advance(0.05);
        return rendered(trunkPicture(*trunk->collectionView2, 3)) && rendered(trunkPicture(*trunk->collectionView1, 0));
    }));
    EXPECT_GT(Count(*trunkPicture(*trunk->collectionView2, 3), Magenta), 20000);
    EXPECT_GT(Count(*trunkPicture(*trunk->collectionView1, 0), Opaque), 500);
    Shot("trunk");
    ASSERT_TRUE(Send(GUIID::DIALOG_CAR_TRUNK, R"({"c":1})"));
    ASSERT_TRUE(FramesUntil([] { return Closed(GUIID::DIALOG_CAR_TRUNK); }));
}

// The inventory's character preview (angles 26, 180, 0, as the screen asks) stands upright:
// the walker's blue head above its green torso, its grey legs below.
TEST_F(SnapshotsInTheGame, TheInventorysCharacterStandsUpright)
{
    const std::string opening = R"({"o":1,"i":0,"n":"Ivan_Petrov","lv":12,"id":7,"w":1,"mw":30,"s":20,"v":0,)"
                                R"("ai":[],"sl":25,"m":15000,"nm":0,"ps":20,"it":[1,1,0]})";
    auto s = Open<InventoryViewController>(GUIID::DIALOG_USER_INVENTORY, opening, 0.3);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->skinImage, nullptr);
    ASSERT_TRUE(FramesUntil([&] {
        const auto image = s->skinImage->image();
        return image && image->pixelWidth() == 512;
    }));
    const auto image = s->skinImage->image();
    ShotPicture("character", image);
    // The mean row (from the top) of the pixels that pass a test.
    const auto meanRow = [&](const ::Test& test) {
        const std::vector<uint8_t> px = image->rgba();
        double sum = 0;
        int n = 0;
        for (size_t i = 0; i + 4 <= px.size(); i += 4)
            if (test(&px[i])) {
                sum += double(i / 4 / size_t(image->pixelWidth()));
                ++n;
            }
        return n > 200 ? sum / n : -1.0;
    };
    const auto grey = [](const uint8_t* p) {
        return p[3] > 200 && p[0] > 120 && p[0] < 230 && std::abs(p[0] - p[1]) < 12 && std::abs(p[0] - p[2]) < 12;
    };
    const double head = meanRow(Blue), torso = meanRow(Green), legs = meanRow(grey);
    ASSERT_GE(head, 0);
    ASSERT_GE(torso, 0);
    ASSERT_GE(legs, 0);
    EXPECT_LT(head, torso) << "the head is above the torso";
    EXPECT_LT(torso, legs) << "the legs are below the torso";
    ASSERT_TRUE(Send(GUIID::DIALOG_USER_INVENTORY, R"({"c":1})"));
    ASSERT_TRUE(FramesUntil([] { return Closed(GUIID::DIALOG_USER_INVENTORY); }));
}

// The sample catalogue's glasses, asked for as an inventory cell asks (its angles and
// zoom), face the camera level: the picture is a pair of rims side by side, much wider than
// high, gold on either side of the middle (they were drawn a quarter turned, a column of
// three gold dots on the cell).
TEST_F(SnapshotsInTheGame, TheSampleCataloguesGlassesFaceTheCamera)
{
    const std::shared_ptr<ui::Image> picture = SampleInventoryPreview(19022);
    ASSERT_NE(picture, nullptr);
    ShotPicture("glasses", picture);
    const ui::Image& image = *picture;
    const int w = image.pixelWidth(), h = image.pixelHeight();
    const std::vector<uint8_t> px = image.rgba();
    const auto gold = [](const uint8_t* p) { return p[3] > 200 && p[0] > 120 && p[1] > 100 && p[2] < p[1] - 40; };
    int x0 = w, x1 = -1, y0 = h, y1 = -1, leftGold = 0, rightGold = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            if (p[3] <= 200)
                continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
            if (gold(p))
                ++(x < w / 2 ? leftGold : rightGold);
        }
    ASSERT_GE(x1, x0) << "nothing drawn";
    const int across = x1 - x0 + 1, down = y1 - y0 + 1;
    EXPECT_GT(across, w / 3) << "the glasses fill little of the picture";
    EXPECT_GE(across, 2 * down) << "drawn " << across << " across and " << down << " down";
    EXPECT_GT(leftGold, 300);
    EXPECT_GT(rightGold, 300);
}

// The sample catalogue's water bottle, asked for as an inventory cell asks, is coloured:
// the middle of its body stands clear of the cell's own ground and of a light one (it came
// out white, lost on a light ground).
TEST_F(SnapshotsInTheGame, TheSampleCataloguesWaterBottleReadsOnItsGround)
{
    const std::shared_ptr<ui::Image> picture = SampleInventoryPreview(1484);
    ASSERT_NE(picture, nullptr);
    ShotPicture("bottle", picture);
    const ui::Image& image = *picture;
    const int w = image.pixelWidth();
    const std::vector<uint8_t> px = image.rgba();
    int x0 = w, x1 = -1, y0 = image.pixelHeight(), y1 = -1;
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < w; ++x)
            if (px[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] > 200) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    ASSERT_GE(x1, x0) << "nothing drawn";
    // The mean of a small square in the middle of the drawn pixels, all of them the body's.
    const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    double mean[3] = {0, 0, 0};
    int n = 0;
    for (int y = cy - 4; y <= cy + 4; ++y)
        for (int x = cx - 4; x <= cx + 4; ++x) {
            const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            ASSERT_GT(p[3], 200) << "the middle at " << x << ", " << y << " is not drawn";
            for (int c = 0; c < 3; ++c)
                mean[c] += p[c];
            ++n;
        }
    for (double& m : mean)
        m /= n;
    const auto cell = CustomCollectionViewCellForInventory::load();
    ASSERT_NE(cell, nullptr);
    const std::optional<ui::Color> cellGround = cell->backgroundColor();
    ASSERT_TRUE(cellGround);
    struct Ground {
        const char* name;
        double rgb[3];
    };
    const Ground grounds[] = {{"the cell's ground", {cellGround->r * 255, cellGround->g * 255, cellGround->b * 255}},
                              {"a light ground", {255, 255, 255}}};
    for (const Ground& g : grounds) {
        double most = 0;
        for (int c = 0; c < 3; ++c)
            most = std::max(most, std::abs(mean[c] - g.rgb[c]));
        EXPECT_GE(most, 80) << "the bottle's middle (" << mean[0] << ", " << mean[1] << ", " << mean[2] << ") on "
                            << g.name;
    }
}

namespace {

std::string SampleFile(const char* name)
{
    std::ifstream file(std::string(GAME_SOURCE_DIR "/tools/webapi/sample/") + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// One item's picture on one screen, as that screen asks for it.
struct ItemPreview {
    std::string screen;
    int64_t model = 0;
    std::shared_ptr<ui::ImageView> view;  // the screen's own view, for the card and the pass
    Answer answer;                        // the others
    std::shared_ptr<ui::Image> image() const
    {
        if (answer.done)
            return answer.image;
        const auto image = view ? view->image() : nullptr;
        return image && image->pixelWidth() == 512 ? image : nullptr;
    }
};

// The box of a picture's drawn pixels.
struct Drawn {
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    int across() const { return x1 - x0 + 1; }
    int down() const { return y1 - y0 + 1; }
};

Drawn DrawnPixels(const ui::Image& image)
{
    const int w = image.pixelWidth(), h = image.pixelHeight();
    const std::vector<uint8_t> px = image.rgba();
    Drawn d{w, -1, h, -1};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (px[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] > 200) {
                d.x0 = std::min(d.x0, x);
                d.x1 = std::max(d.x1, x);
                d.y0 = std::min(d.y0, y);
                d.y1 = std::max(d.y1, y);
            }
    return d;
}

// The mean row of the pixels that pass a test; -1 for fewer than 50.
double MeanRow(const ui::Image& image, const Test& test)
{
    const std::vector<uint8_t> px = image.rgba();
    double sum = 0;
    int n = 0;
    for (size_t i = 0; i + 4 <= px.size(); i += 4)
        if (test(&px[i])) {
            sum += double(i / 4 / size_t(image.pixelWidth()));
            ++n;
        }
    return n >= 50 ? sum / n : -1.0;
}

int GoldIn(const ui::Image& image, bool left)
{
    const int w = image.pixelWidth(), h = image.pixelHeight();
    const std::vector<uint8_t> px = image.rgba();
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = left ? 0 : w / 2; x < (left ? w / 2 : w); ++x) {
            const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            n += p[3] > 200 && p[0] > 120 && p[1] > 100 && p[2] < p[1] - 40;
        }
    return n;
}

}  // namespace

// Every item picture the sample catalogues give (the store's cards, the reward pass's
// prizes, the family's shop and awards, the faction's exchange, the inventory's cells), asked
// for as each screen asks: the glasses and the cap show whole and upright on every screen
// (the store's were edge-on and upside down, the fixed angles of the pass and the family's
// screens showed their backs); every item on every screen stands clear of its picture's
// edges (the exchange's kit, can, tool box and cartridges were cut at its fixed zoom, the
// family shop's touched the edges, the pass's cap and glasses came within 13 pixels of
// them, the glasses swung off the middle), and the items the store and the inventory turn
// by the catalogues' angles are not small.
TEST_F(SnapshotsInTheGame, TheSampleCataloguesItemsShowUprightAndWhole)
{
    std::vector<std::unique_ptr<ItemPreview>> previews;
    const auto add = [&](const std::string& screen, int64_t model) -> ItemPreview& {
        previews.push_back(std::make_unique<ItemPreview>());
        previews.back()->screen = screen;
        previews.back()->model = model;
        return *previews.back();
    };
    const auto completion = [](ItemPreview& p) {
        return [&p](std::shared_ptr<ui::Image> image) {
            p.answer.done = true;
            p.answer.image = std::move(image);
        };
    };

    const auto store = launcher::DecodeWebJson<launcher::Donate_Items_Info>(SampleFile("donate-items.json"));
    ASSERT_TRUE(store);
    std::vector<std::shared_ptr<CardCollectionCell>> cards;
    for (const launcher::Donate_Items& entry : store->array)
        if (entry.type == 11 && entry.modelId) {
            auto card = ui::make<CardCollectionCell>();
            card->item = entry;
            card->configure();
            add("store", *entry.modelId).view = card->iconView;
            cards.push_back(card);
        }

    const auto pass = launcher::DecodeWebJson<launcher::KestrelPassItems>(SampleFile("kestrel-pass.json"));
    ASSERT_TRUE(pass);
    KestrelPassPrizeRender prizes;
    for (const auto* level : {&pass->StandartLevel, &pass->PremiumLevel, &pass->MarathonLevel})
        for (const launcher::KestrelPassLevelItem& prize : *level)
            if (prize.typeId == 5) {
                ItemPreview& p = add("pass", prize.awardId);
                p.view = ui::make<ui::ImageView>();
                prizes.showPrize(p.view, prize.id, prize.typeId, prize.awardId, 20, 180, 45);
            }

    const auto family = launcher::DecodeWebJson<launcher::MainModelJsonFamily>(SampleFile("client/family_system.json"));
    ASSERT_TRUE(family);
    for (size_t k = 1; k < family->Shop.size(); ++k) {  // the first good is the case's picture
        const launcher::ModelForStore& good = family->Shop[k];
        family::RequestObjectPreview(int64_t(k), good.object_id, StoreViewController::poseFor(good.object_id),
                                     completion(add("family_shop", good.object_id)));
    }
    for (size_t k = 0; k < family->RewardTop.size(); ++k) {
        const int64_t model = family->RewardTop[k].accessories_object_id;
        family::RequestObjectPreview(int64_t(k), model, {30, 180, 0, 0.9f}, completion(add("family_awards", model)));
    }

    const auto inventory = launcher::DecodeWebJson<launcher::ArrayForInventory>(SampleFile("client/inventory.json"));
    ASSERT_TRUE(inventory);
    const auto exchange = launcher::DecodeWebJson<launcher::ModelForExchange>(SampleFile("client/fractionMenuStore.json"));
    ASSERT_TRUE(exchange);
    for (const faction::FractionItemModel& good : faction::BuildExchangeGoods(*exchange, *inventory)) {
        if (good.itemID == 0)
            continue;  // the case's picture
        const auto pose = ExchangeViewController::poseFor(good.objectID);
        GameRender::shared().requestRender(0, good.uniqueID, good.objectID, 3, 3, completion(add("exchange", good.objectID)),
                                           pose.ax, pose.ay, pose.az, float(good.shiftX), float(good.shiftY),
                                           float(good.shiftZ), pose.zoom);
    }
    for (const launcher::ItemForInventoryJSON& entry : inventory->array)
        if (entry.modelid != 0)
            inventory::RequestItemPreview(entry.id, ItemForInventoryWithCount{entry, int64_t{1}}, true,
                                          completion(add("inventory", entry.modelid)));

    ASSERT_TRUE(FramesUntil([&] {
        return std::all_of(previews.begin(), previews.end(), [](const auto& p) { return p->image() || p->answer.done; });
    }));
    for (const auto& p : previews) {
        const std::string name = p->screen + "_" + std::to_string(p->model);
        const auto image = p->image();
        ShotPicture(name.c_str(), image);
        if (!image) {
            ADD_FAILURE() << name << ": no picture";
            continue;
        }
        const Drawn d = DrawnPixels(*image);
        const int w = image->pixelWidth(), h = image->pixelHeight();
        const std::string seen = name + ": drawn " + std::to_string(d.across()) + " across and " +
                                 std::to_string(d.down()) + " down at " + std::to_string(d.x0) + ", " +
                                 std::to_string(d.y0);
        ASSERT_GE(d.x1, d.x0) << name << ": nothing drawn";
        const bool whole = d.x0 > 0 && d.y0 > 0 && d.x1 < w - 1 && d.y1 < h - 1;
        switch (p->model) {
        case 19022:  // the glasses face the camera: rims side by side, gold either side of the middle
            EXPECT_TRUE(whole) << seen << ": cut off";
            EXPECT_GE(2 * d.across(), 3 * d.down()) << seen;
            EXPECT_GT(GoldIn(*image, true), 300) << seen;
            EXPECT_GT(GoldIn(*image, false), 300) << seen;
            break;
        case 18926: {  // the cap lies crown up, wider than high, its darker brim at the crown's foot
            EXPECT_TRUE(whole) << seen << ": cut off";
            EXPECT_GT(d.across(), d.down()) << seen;
            const double crown = MeanRow(*image, [](const uint8_t* q) { return q[3] > 200 && q[0] > 230 && q[1] > 80 && q[1] < 130; });
            const double brim = MeanRow(*image, [](const uint8_t* q) {
                return q[3] > 200 && q[0] > 150 && q[1] < 75 && q[2] < 75;
            });
            EXPECT_GE(crown, 0) << seen << ": no crown";
            EXPECT_GE(brim, 0) << seen << ": no brim";
            EXPECT_GT(brim, crown) << seen << ": the brim above the crown";
            break;
        }
        default: break;
        }
        // A sixteenth of the picture clear on every side.
        const int margin = w / 16;
        const bool clear = d.x0 >= margin && d.y0 >= margin && d.x1 < w - margin && d.y1 < h - margin;
        EXPECT_TRUE(clear) << seen << ": at the picture's edge";
        // The store's cards and the inventory's cells turn every item by the catalogues' angles.
        if (p->screen == "store" || p->screen == "inventory")
            EXPECT_GT(std::max(d.across(), d.down()), w / 4) << seen << ": small";
    }
}

// The SIM card the inventory makes itself, at its fixed angles (x -90, y 180, z 0, zoom 1.4)
// as its active slot asks for it, shows its face: the blue card as a block of the picture
// both ways, its gold chip on it. Seen edge-on, as the card lay upright, it was a thin line
// across an empty cell.
TEST_F(SnapshotsInTheGame, TheInventorysOwnSimCardShowsItsFace)
{
    Answer answer;
    std::vector<int> order;
    inventory::RequestItemPreview(7, *inventory::SimCardItem(5553535), true, Into(answer, order, 0));
    ASSERT_TRUE(FramesUntil([&] { return answer.done; }));
    ASSERT_NE(answer.image, nullptr);
    ShotPicture("simcard", answer.image);
    const ui::Image& image = *answer.image;
    const int w = image.pixelWidth();
    const Drawn d = DrawnPixels(image);
    ASSERT_GE(d.x1, d.x0) << "nothing drawn";
    // At its fixed zoom the card (6 by 4 cm) stands a fifth of the picture across.
    EXPECT_GT(d.across(), w / 5) << "drawn " << d.across() << " across";
    EXPECT_GT(d.down(), w / 8) << "drawn " << d.down() << " down";
    const std::vector<uint8_t> px = image.rgba();
    int blue = 0, gold = 0;
    for (size_t i = 0; i + 4 <= px.size(); i += 4) {
        const uint8_t* p = &px[i];
        blue += p[3] > 200 && p[2] > 120 && p[2] > p[0] + 60;
        gold += p[3] > 200 && p[0] > 120 && p[1] > 100 && p[2] < p[1] - 40;
    }
    EXPECT_GT(blue, w * w / 40) << "the card's face";
    EXPECT_GT(gold, w * w / 400) << "its chip";
}

TEST_F(SnapshotsInTheGame, TheServersCarCarriesItsPlateText)
{
    std::vector<uint8_t> plate;
    ASSERT_TRUE(FramesUntil([&] {
        std::lock_guard<std::mutex> lock(gPlateMutex);
        plate = gPlatePixels;
        return !plate.empty();
    }));
    ShotPicture("car_plate", plate.data(), kPlateWidth, kPlateHeight);
    // Dark writing on the light plate: the number on the left three quarters, the region
    // right of the divider.
    auto dark = [&](int x0, int x1) {
        int n = 0;
        for (int y = 6; y < kPlateHeight - 6; ++y)
            for (int x = x0; x < x1; ++x)
                n += Dark(&plate[(size_t(y) * kPlateWidth + size_t(x)) * 4]);
        return n;
    };
    auto light = [&](int x0, int x1) {
        int n = 0;
        for (int y = 6; y < kPlateHeight - 6; ++y)
            for (int x = x0; x < x1; ++x)
                n += Light(&plate[(size_t(y) * kPlateWidth + size_t(x)) * 4]);
        return n;
    };
    EXPECT_GT(dark(8, 188), 400);
    EXPECT_GT(dark(200, 250), 60);
    EXPECT_GT(light(8, 188), 2000);
}

// A piece spawns a frame on the ground around the camera while one is free; the session's
// wind (0.7) lifts one that lies each frame. How many lie at once follows the game time a
// frame takes (a flight lasts two game seconds however many frames that is: at most 23 to
// 44 lay at once in runs on a busy machine); how many are out does not.
TEST_F(SnapshotsInTheGame, LitterLiesAroundTheCameraAndTheWindLiftsIt)
{
    const auto seen = [] {
        std::lock_guard<std::mutex> lock(gPlateMutex);
        return gLitter;
    };
    const int from = seen().frames;
    constexpr int kFrames = 1000;
    FramesUntil([&] {
        const LitterSeen s = seen();
        return (s.inUseMost >= 32 && s.flyingFrames > 0) || s.frames - from >= kFrames;
    });
    const LitterSeen s = seen();
    const auto state = [&] {
        std::ostringstream out;
        out << "after " << s.frames - from << " game frames (" << s.frames << " in all): " << s.lying
            << " lying and " << s.flying << " flying (at most " << s.lyingMost << " lying and " << s.inUseMost
            << " out; " << s.flyingFrames << " frames with one flying), wind " << s.wind << ", camera at "
            << s.camera.x << ", " << s.camera.y << ", " << s.camera.z;
        return out.str();
    };
    EXPECT_GE(s.inUseMost, 32) << state();
    EXPECT_GT(s.flyingFrames, 0) << state();
}
