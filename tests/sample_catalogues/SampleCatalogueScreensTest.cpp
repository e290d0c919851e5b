// The screens that list the web catalogues (the inventory, trade and trunk, the store and
// its reward pass, the tuning lists, the family's and faction's lists, the advert editor),
// in the whole app on the sample world at 1280 x 720, with the sample catalogues read from
// their folder as a run without the launcher reads them and the openings of the run
// command's feed: once the game has drawn every preview, no picture on screen is missing
// (the kit's magenta mark, in the view tree and in the pixels) and every text on screen is
// Russian.

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/launcher/API.h"
#include "app/screens/donate/CardCollectionCell.h"
#include "app/screens/donate/DonateScreens.h"
#include "app/screens/donate/MainDonateViewController.h"
#include "app/screens/family/FamilyScreens.h"
#include "app/screens/family/MainScreenFamilyViewController.h"
#include "app/screens/family/RatingFamilyViewController.h"
#include "app/screens/inventory/InventoryScreens.h"
#include "app/screens/inventory/InventoryViewController.h"
#include "app/screens/pass/ActivatePremiumView.h"
#include "app/screens/pass/KestrelPassViews.h"
#include "app/screens/pass/MaraphonView.h"
#include "app/screens/pass/RatingView.h"
#include "app/screens/smi_editor/SMICell.h"
#include "app/screens/smi_editor/SMIEditorScreens.h"
#include "app/screens/smi_editor/SMIViewController.h"
#include "app/screens/tuning/ModeButtonsScreen.h"
#include "app/screens/tuning/STOMainViewController.h"
#include "app/screens/tuning/StylingViewController.h"
#include "app/screens/tuning/TuningChoiceScreen.h"
#include "app/screens/tuning/TuningFirstScreen.h"
#include "app/screens/tuning/TuningScreens.h"
#include "app/screens/tuning/TuningViewController.h"
#include "platform/ui/Cp1251.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"
#include "tests/support/HeadlessAppWithServer.h"
#include "tools/testserver/GuiJsonFeed.h"

namespace {

using namespace wholeapp;
using GUIID = GUIManager::GUIID;

// ---- what the screen shows ----

bool OnScreen(const ui::View& v)
{
    // The null target stands for the window: the result is compared with the window's own bounds
    // below, so both rectangles must be in the same coordinates.
    const ui::Rect r = v.convertRectTo(v.bounds(), nullptr);
    const ui::Rect w = gWorld->app->window()->bounds();
    // The comparisons are strict, so a view that only touches an edge is out: in a window 100
    // wide, a view from x 100 to 120 is off screen and one from 99 to 119 is on it. Empty views
    // are out too. Clipping by a parent is not looked at, so a cell scrolled out of its list but
    // still inside the window counts as shown.
    return r.width() > 0 && r.height() > 0 && r.maxX() > w.minX() && r.minX() < w.maxX() && r.maxY() > w.minY() &&
           r.minY() < w.maxY();
}

// Every shown view, drawn (not hidden, not transparent) and at least partly in the window.
void ForEachShown(const ui::View& v, const std::function<void(const ui::View&)>& visit)
{
    // Leaving here skips the whole subtree, since a hidden or transparent parent hides its
    // children whatever their own flags say.
    if (v.isHidden() || v.alpha() <= 0.01)
        return;
    // An off-screen view is not visited, but its children still are: a child may lie outside its
    // parent's bounds, for example under a container of zero size.
    if (OnScreen(v))
        visit(v);
    for (const auto& child : v.subviews())
        ForEachShown(*child, visit);
}

// The shown pictures that are missing: image views and layers whose picture has no file (an
// item shows the mark until its model's picture comes).
std::vector<std::string> MissingPictures()
{
    std::vector<std::string> missing;
    ForEachShown(*gWorld->app->window(), [&](const ui::View& v) {
        // The cast gives null for other kinds of view. An image view with no picture set is not
        // counted as missing; only one whose picture says so itself is.
        const auto* image = dynamic_cast<const ui::ImageView*>(&v);
        if (image && image->image() && image->image()->isMissing())
            missing.push_back("image view " + v.name() + " \"" + image->image()->name() + "\"");
        // One view may be listed twice, for its picture and for its layer. That does no harm, as
        // the callers only care whether the list is empty.
        if (v.layer().contents() && v.layer().contents()->isMissing())
            missing.push_back("layer of " + v.name() + " \"" + v.layer().contents()->name() + "\"");
    });
    return missing;
}

// Shown texts that are not Russian: a text with Latin letters and no Cyrillic ones, unless
// each Latin word is a name (a car's make, a level, the currency).
std::vector<std::string> EnglishTexts()
{
    // Names of several words are listed word by word, because the text is split before the lookup:
    // "BMW M5" is checked as BMW and then as M5.
    static const std::vector<std::string> names = {"Lada", "Vesta", "Kia", "Rio", "Toyota", "Camry", "BMW", "M5",
                                                   "Yamaha", "R1", "Sea", "Ray", "VIP", "SILVER", "GOLD",
                                                   "PLATINUM", "KC", "GT", "Street", "x2", "SIM",
                                                   "KESTREL", "PASS", "Kestrel", "Pass", "PREMIUM",
                                                   "STANDART", "NEW", "VIVADIZ", "UVEZOZ"};
    // Names are shown as given or in capitals (a card's title).
    const auto named = [](const std::string& word) {
        // The whole word must match, as listed or fully in capitals: "Vesta" and "VESTA" pass,
        // "vesta" does not.
        return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return ui::Uppercased(n) == word || n == word; });
    };
    std::vector<std::string> english;
    ForEachShown(*gWorld->app->window(), [&](const ui::View& v) {
        const auto* label = dynamic_cast<const ui::Label*>(&v);
        if (!label)
            return;
        const std::string& text = label->text();
        bool cyrillic = false;
        // Russian letters take two bytes in UTF-8, a lead byte of D0 or D1 and a continuation byte
        // whose top bits are 10. "П" is D0 9F, and 9F & C0 gives 80. Writing the bound as i + 1 <
        // size keeps the second byte in range and also holds for an empty text, where size - 1
        // would wrap round.
        for (size_t i = 0; i + 1 < text.size(); ++i)
            cyrillic |= (uint8_t(text[i]) == 0xD0 || uint8_t(text[i]) == 0xD1) && (uint8_t(text[i + 1]) & 0xC0) == 0x80;
        // One Cyrillic letter clears the whole text, so a Russian sentence may hold any Latin
        // word.
        if (cyrillic)
            return;
        std::string word;
        // The added space ends the last word, which would otherwise stay unchecked when the text
        // stops on a letter.
        for (const char c : text + " ") {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
                word += c;
                continue;
            }
            // A player's nickname (Name_Surname) is a name too.
            const bool latin = std::any_of(word.begin(), word.end(), [](char w) { return std::isalpha(w); });
            const bool nickname = word.find('_') != std::string::npos;
            // A word needs a letter to be reported, so a bare number such as 2000 passes, and so
            // does the empty word between two separators.
            if (latin && !nickname && !named(word)) {
                english.push_back(text);
                // This leaves only the visitor for this label: the text is reported once, at its
                // first foreign word, and the walk goes on to the next view.
                return;
            }
            word.clear();
        }
    });
    return english;
}

// Pixels of the kit's missing-picture mark (pure magenta) in a shot of the window.
int MagentaPixels(const std::string& path)
{
    int w = 0, h = 0, n = 0;
    // Asking for 4 channels makes each pixel four bytes whatever the PNG holds, which the step of
    // i * 4 below relies on; n only receives the file's own channel count.
    unsigned char* p = stbi_load(path.c_str(), &w, &h, &n, 4);
    // An unreadable shot gives -1 and not 0, so the caller's comparison with 0 fails instead of
    // passing on a picture that was not looked at.
    if (!p)
        return -1;
    int count = 0;
    // Each comparison adds 0 or 1. The small tolerance accepts near-magenta: 255, 0, 255 counts,
    // 249, 0, 255 does not. Alpha is ignored.
    for (int i = 0; i < w * h; ++i)
        count += p[i * 4] >= 250 && p[i * 4 + 1] <= 10 && p[i * 4 + 2] >= 250;
    stbi_image_free(p);
    return count;
}

// The tests of this suite share one running world and one set of catalogues. Each test opens a
// screen as the server would, drives it by taps and packets, checks it with ExpectWhole and closes
// it again, so that the next check of the window does not see an earlier screen.
class SampleCatalogueScreens : public ServerOpensScreens {
protected:
    static void SetUpTestSuite()
    {
        // The screens are registered before the world starts, so that the packets of the tests
        // find their screen kinds known.
        RegisterInventoryScreens();
        RegisterDonateScreens();
        RegisterFamilyScreens();
        RegisterFactionScreens();
        RegisterSMIEditorScreens();
        RegisterTuningScreens();
        auto api = std::make_shared<launcher::API>();
        // The catalogues are made shared, loaded and waited for before the launch, so the screens
        // work from complete lists and not from ones still loading.
        launcher::API::setShared(api);
        api->loadAllFromFolder(GAME_SOURCE_DIR "/tools/webapi/sample");
        launcher::NetworkUtil::waitUntilIdle();
        LaunchWorld("catalogue-screens", TownSquareSpawn(), true, 1280, 720);
    }
    static void TearDownTestSuite()
    {
        // The world ends first, so the app is no longer running when the shared catalogues are
        // taken away; clearing them keeps them from later suites in the same process.
        EndWorld();
        launcher::API::clearSharedForTests();
    }

    // The run command's feed: the inventory's opening, and the store it opens in answer.
    static const GuiJsonFeed& Feed()
    {
        // The feed is loaded once, on first use, and lives until the process ends, so pointers to
        // its entries stay good across tests. If loading fails, the failure is recorded in the
        // test that asked first and an empty feed is kept for the rest.
        static const GuiJsonFeed feed = [] {
            std::string problem;
            auto loaded = GuiJsonFeed::Load(GAME_SOURCE_DIR "/tools/testserver/sample-feed.txt", &problem);
            EXPECT_TRUE(loaded) << problem;
            return loaded ? *loaded : GuiJsonFeed{};
        }();
        return feed;
    }
    static std::string FeedText(GUIID screen)
    {
        // Entries marked as calls are passed over, and the first remaining entry for the screen
        // wins.
        for (const GuiJsonFeedEntry& e : Feed().Entries())
            if (!e.call && e.screen == GUIManager::rawValue(screen))
                return e.text;
        // This failure does not stop the caller, which goes on with an empty text.
        ADD_FAILURE() << "the feed opens no screen " << GUIManager::rawValue(screen);
        return {};
    }

    // Frames until every shown picture is there (the game draws the previews a few a
    // frame), then the shot: nothing missing, nothing in English.
    void ExpectWhole(const std::string& name)
    {
        // The result is dropped on purpose of the checks below: after a timeout they fail by
        // themselves and name the pictures that did not come.
        FramesUntil([] { return MissingPictures().empty(); }, std::chrono::seconds(60));
        Settle(0.3);
        // The list is taken afresh after the settling, so pictures that came up meanwhile are
        // judged too. Comparing with an empty vector, rather than asking empty(), makes a failure
        // print the names.
        EXPECT_EQ(MissingPictures(), std::vector<std::string>{}) << name;
        EXPECT_EQ(EnglishTexts(), std::vector<std::string>{}) << name;
        const std::string shot = (gWorld->home / (name + ".png")).string();
        // A fatal failure here returns from this method only; the test that called it goes on.
        ASSERT_TRUE(gWorld->app->view().WritePng(shot.c_str()));
        // The pixels show marks that the walk over image views and layers cannot find. The check
        // covers the whole window, so no art on these screens may itself be pure magenta.
        EXPECT_EQ(MagentaPixels(shot), 0) << name;
        // Copies are kept only when the variable is set. Its folder must exist already, as this
        // form of copy_file throws on an error.
        if (const char* keep = std::getenv("SAMPLE_CATALOGUE_SHOTS"))
            std::filesystem::copy_file(shot, std::filesystem::path(keep) / (name + ".png"),
                                       std::filesystem::copy_options::overwrite_existing);
    }
    // The server opens the screen with UTF-8 text (sent in Windows-1251) and the kit's
    // clock runs its animations.
    bool OpenUtf8(GUIID id, const std::string& utf8)
    {
        // If sending fails, the wait is skipped. The packet is handled on a later frame, so the
        // screen has to be waited for.
        if (!SendUtf8(id, utf8) || !FramesUntil([id] { return GUIManager::shared().screen(id) != nullptr; }))
            return false;
        Advance(0.3);
        return true;
    }
    static bool Press(const ui::View* v)
    {
        // The clock moves on even when the tap was not taken, and the caller learns of that from
        // the result.
        const bool taken = Tap(v);
        Advance(0.4);
        return taken;
    }
    // The child of the given kind whose view is on screen.
    template <class T>
    static T* Shown(ui::ViewController& of)
    {
        // A controller may keep children whose views are not attached; those without a superview
        // are passed over. The first match is returned as a plain pointer, good only while the
        // parent keeps that child.
        for (const auto& c : of.children())
            if (auto* made = dynamic_cast<T*>(c.get()); made && made->view().superview())
                return made;
        return nullptr;
    }
    void Close(GUIID id)
    {
        // The asserts return from Close only, so a screen that stays open fails the test without
        // ending it.
        ASSERT_TRUE(Send(id, R"({"c":1})"));
        ASSERT_TRUE(FramesUntil([id] { return Closed(id); }));
    }
};

TEST_F(SampleCatalogueScreens, TheInventoryTradeAndStoreOfTheRunCommandsFeed)
{
    auto inventory = Open<InventoryViewController>(GUIID::DIALOG_USER_INVENTORY, FeedText(GUIID::DIALOG_USER_INVENTORY), 0.3);
    ASSERT_NE(inventory, nullptr);
    EXPECT_GE(inventory->dataForMainInventory.size(), 10u) << "the feed's items are in the catalogue";
    ExpectWhole("inventory");
    // The trade is opened by the server and not by a tap. The partner's name is in Latin letters,
    // but its underscore lets it through the language check.
    ASSERT_TRUE(Send(GUIID::DIALOG_USER_INVENTORY, R"({"t":17,"en":"Petr_Sidorov"})"));
    ASSERT_TRUE(FramesUntil([&] { return inventory->tradeVc != nullptr; }));
    Advance(0.3);
    ExpectWhole("trade");
    Close(GUIID::DIALOG_USER_INVENTORY);

    ASSERT_TRUE(Open<ui::ViewController>(GUIID::DONATE, FeedText(GUIID::DONATE), 0.5));
    ExpectWhole("store");
    Close(GUIID::DONATE);
}

// Every page of the store the run command's feed opens: the six goods pages, each class's
// cars and the services, each with its cards, priced and pictured.
TEST_F(SampleCatalogueScreens, EveryPageOfTheStore)
{
    ASSERT_TRUE(Open<ui::ViewController>(GUIID::DONATE, FeedText(GUIID::DONATE), 0.5));
    auto store = Held<MainDonateViewController>(GUIID::DONATE);
    ASSERT_NE(store, nullptr);
    // The names also become the file names of the shots, so each must be used once in the suite or
    // a later shot replaces an earlier one.
    const std::pair<ui::Button*, const char*> pages[] = {
        {store->stockButton.get(), "store-offers"}, {store->transportButton.get(), "store-transport"},
        {store->skinsButton.get(), "store-skins"},  {store->kitsButton.get(), "store-kits"},
        {store->vipButton.get(), "store-vip"},      {store->accsButton.get(), "store-accessories"}};
    for (const auto& [button, name] : pages) {
        ASSERT_TRUE(Press(button)) << name;
        EXPECT_GT(store->pageItemCount(), 0) << name;
        ExpectWhole(name);
    }
    // Each class's cars.
    ASSERT_TRUE(Press(store->transportButton.get()));
    // The count is taken while the list of classes is shown: once a class is open, pageItemCount
    // gives the number of its cars instead.
    const int classes = store->pageItemCount();
    for (int row = 0; row < classes; ++row) {
        // A card has a cell only when it is laid out, so it is scrolled into view without
        // animation and given a moment before it is asked for.
        store->cardCollectionView->scrollToItem({0, row}, ui::ScrollPosition::CenteredHorizontally, false);
        Advance(0.1);
        auto* card = dynamic_cast<CardCollectionCell*>(store->cardCollectionView->cellForItem({0, row}));
        ASSERT_NE(card, nullptr) << "class " << row;
        // The button hangs half below its card: only its upper part takes touches.
        const ui::Rect button = card->redButton->bounds();
        // The point is in the button's own coordinates, a quarter of the way down. On a button 40
        // high that is 10, well above the card's edge at 20.
        ASSERT_TRUE(TapAt(card->redButton.get(), {button.midX(), button.minY() + button.height() / 4})) << "class " << row;
        Advance(0.4);
        // If the tap opened nothing, the title would still be that of the list of classes.
        EXPECT_NE(store->mainTitleLabel->text(), "ТРАНСПОРТ") << "class " << row << " did not open";
        EXPECT_GT(store->pageItemCount(), 0) << store->mainTitleLabel->text();
        ExpectWhole("store-class-" + std::to_string(row));
        // Going back restores the list of classes, from which the next row starts.
        ASSERT_TRUE(Press(store->backButton.get())) << "class " << row;
    }
    ASSERT_TRUE(Press(store->servicesButton.get()));
    EXPECT_FALSE(store->servicesView->currentServicesArray.empty());
    ExpectWhole("store-services");
    Close(GUIID::DONATE);
}

// The pass tab and each of its sections, answered as the run command's feed answers the
// store's requests: every page comes with its levels, tasks, rating or offer.
TEST_F(SampleCatalogueScreens, TheStoresRewardPassAsTheFeedAnswersIt)
{
    ASSERT_TRUE(Open<ui::ViewController>(GUIID::DONATE, FeedText(GUIID::DONATE), 0.5));
    auto store = Held<MainDonateViewController>(GUIID::DONATE);
    ASSERT_NE(store, nullptr);
    MainKestrelPassView& pass = *store->mainKestrelPassView;
    // Index of the first request not yet answered. The list of received texts keeps growing, so
    // this marks where the next page's requests begin.
    size_t answered = 0;
    // What the store asked since the last page, answered by the feed's lines.
    const auto answer = [&] {
        // This is a snapshot: a request that arrives while the answers go out is left for the next
        // call.
        const std::vector<std::string> asked = ReceivedTexts(GUIID::DONATE);
        int answers = 0;
        // Requests arrive in Windows-1251 and are looked up in the feed as UTF-8. One request may
        // have several answers, each sent to the screen its entry names, and only those sent
        // successfully are counted.
        for (; answered < asked.size(); ++answered)
            for (const GuiJsonFeedEntry* e :
                 Feed().Answers(GUIManager::rawValue(GUIID::DONATE), ui::cp1251::toUtf8(asked[answered]).value_or("")))
                answers += Send(static_cast<GUIID>(e->screen), e->text);
        return answers;
    };
    // The button is a function so that it is fetched when its page's turn comes, not when the
    // table is built, before the pass has been opened.
    struct Page {
        const char* name;
        std::function<ui::View*()> button;
        std::function<bool()> filled;
    };
    // The order matters: the first entry opens the pass tab, which holds the section buttons that
    // the later entries press.
    const Page pages[] = {
        {"pass", [&] { return store->passButton.get(); }, [&] { return pass.kestrelPassView->state == 1; }},
        {"pass-tasks", [&] { return pass.tasksButton.get(); },
         [&] { return pass.tasksView->state == 1 && pass.tasksView->taskItems && !pass.tasksView->taskItems->empty(); }},
        {"pass-marathon", [&] { return pass.maraphonButton.get(); },
         [&] { return pass.maraphonView->state == 1 && !pass.maraphonView->cellArray.empty(); }},
        {"pass-rating", [&] { return pass.ratingButton.get(); },
         [&] { return pass.ratingView->state == 1 && !pass.ratingView->topRatingPlayers.empty(); }},
        {"pass-premium-offer",
         [&] { return static_cast<ui::View*>(pass.kestrelPassView->premiumView->activateButton.get()); },
         [&] { return store->activatePremiumView->json.has_value(); }},
    };
    for (const Page& page : pages) {
        // The offer's button is in the pass's main section, while the loop has just left the
        // rating open, so that section is brought back first.
        if (std::string(page.name) == "pass-premium-offer") {
            ASSERT_TRUE(Press(pass.kestrelPassButton.get()));
        }
        ASSERT_TRUE(Press(page.button())) << page.name;
        // The wait ends once the server holds more requests than were answered: with 2 answered,
        // the third one ends it.
        ASSERT_TRUE(FramesUntil([&] { return ReceivedTexts(GUIID::DONATE).size() > answered; })) << page.name << " asks nothing";
        EXPECT_GT(answer(), 0) << "the feed leaves " << page.name << " unanswered";
        ASSERT_TRUE(FramesUntil(page.filled)) << page.name << " stays empty";
        Advance(0.3);
        ExpectWhole(page.name);
    }
    Close(GUIID::DONATE);
}

// The service station's body kit and its spoilers, and the styling menu's vinyls.
TEST_F(SampleCatalogueScreens, TheTuningLists)
{
    using namespace tuning;
    // The w of the opening picks the screen: 1 gives the service station here, 0 the styling menu
    // further down.
    ASSERT_TRUE(OpenUtf8(GUIID::DIALOG_TUNING,
                         R"({"o":1,"w":1,"a":0,"d":[30,100,75,100,40,10,95],"j":1000000,"k":[201,2,202,0,231,1],)"
                         R"("m":1250000,"n":"Lada Vesta","s":0})"));
    auto station = Held<STOMainViewController>(GUIID::DIALOG_TUNING);
    ASSERT_NE(station, nullptr);
    // The button is found by its tag, so its place in the list does not matter.
    ui::Button* kit = nullptr;
    for (const auto& b : station->changeButtons)
        if (b->tag() == 1)
            kit = b.get();
    ASSERT_TRUE(Press(kit));
    auto* choice = Shown<TuningChoiceScreen>(*station);
    ASSERT_NE(choice, nullptr);
    ExpectWhole("tuning-body-kit");
    ASSERT_TRUE(Press(choice->collectionView->cellForItem({0, 0})));
    ASSERT_NE(Shown<TuningViewController>(*choice), nullptr);
    ExpectWhole("tuning-spoilers");
    Close(GUIID::DIALOG_TUNING);

    ASSERT_TRUE(OpenUtf8(GUIID::DIALOG_TUNING, R"({"o":1,"w":0,"j":1000000,"m":250000,"n":"Lada Vesta","s":0})"));
    auto styling = Held<StylingViewController>(GUIID::DIALOG_TUNING);
    ASSERT_NE(styling, nullptr);
    ASSERT_TRUE(Press(styling->changeViews.at(0).get()));
    choice = Shown<TuningChoiceScreen>(*styling);
    ASSERT_NE(choice, nullptr);
    // Item 2 is the third tile, as items count from 0; the title checked below proves that it
    // leads to the vinyls.
    ASSERT_TRUE(Press(choice->collectionView->cellForItem({0, 2})));
    auto* vinyls = Shown<TuningViewController>(*choice);
    ASSERT_NE(vinyls, nullptr);
    EXPECT_EQ(vinyls->titleLabel->text(), "Винилы");
    ExpectWhole("tuning-vinyls");
    Close(GUIID::DIALOG_TUNING);
}

// The lists of the styling screen's sounds and lights and of the wheels screen's rims and
// suspensions: each shows its parts, priced, with their pictures.
TEST_F(SampleCatalogueScreens, TheStylingAndWheelsLists)
{
    using namespace tuning;
    // One path to a parts list: the packet that opens the screen, the index of the tab on it, the
    // index of the tile in the choice that follows, and the title the list must then carry.
    struct List {
        const char* opening;
        int tab, tile;
        const char* title;
        const char* shot;
    };
    // Tab and tile mean something only together with the opening: tab 2, tile 0 leads to the horns
    // with w 0 and to the rims with w 2.
    static const List kLists[] = {
        {R"({"o":1,"w":0,"j":1000000,"m":250000,"n":"Lada Vesta","s":0})", 2, 0, "Клаксон", "tuning-horns"},
        {R"({"o":1,"w":0,"j":1000000,"m":250000,"n":"Lada Vesta","s":0})", 2, 1, "Звуки выхлопа", "tuning-exhaust-sounds"},
        {R"({"o":1,"w":0,"j":1000000,"m":250000,"n":"Lada Vesta","s":0})", 3, 4, "Стробоскопы", "tuning-strobes"},
        {R"({"o":1,"w":0,"j":1000000,"m":250000,"n":"Lada Vesta","s":0})", 3, 5, "Дальний свет", "tuning-high-beams"},
        {R"({"o":1,"w":2,"j":1000000,"m":250000,"n":"Lada Vesta","s":0})", 2, 0, "Диски", "tuning-rims"},
        {R"({"o":1,"w":2,"j":1000000,"m":250000,"n":"Lada Vesta","s":0})", 3, 0, "Гидравлика", "tuning-hydraulics"},
        {R"({"o":1,"w":2,"j":1000000,"m":250000,"n":"Lada Vesta","s":0})", 3, 1, "Пневмоподвеска", "tuning-air-suspensions"},
    };
    // The screen is opened anew for each row, so no tab or tile chosen for one list carries over
    // to the next.
    for (const List& list : kLists) {
        ASSERT_TRUE(OpenUtf8(GUIID::DIALOG_TUNING, list.opening)) << list.title;
        // Both openings are held through the same type, which lets one loop serve the styling and
        // the wheels screens.
        auto first = Held<TuningFirstScreen>(GUIID::DIALOG_TUNING);
        ASSERT_NE(first, nullptr) << list.title;
        ASSERT_TRUE(Press(first->changeViews.at(static_cast<size_t>(list.tab)).get())) << list.title;
        auto* choice = Shown<TuningChoiceScreen>(*first);
        ASSERT_NE(choice, nullptr) << list.title;
        ASSERT_TRUE(Press(choice->collectionView->cellForItem({0, list.tile}))) << list.title;
        auto* parts = Shown<TuningViewController>(*choice);
        ASSERT_NE(parts, nullptr) << list.title;
        // A wrong tab or tile could still show a filled list, so the title is what proves that
        // this is the right one.
        EXPECT_EQ(parts->titleLabel->text(), list.title);
        EXPECT_FALSE(parts->items.empty()) << list.title;
        for (const auto& e : parts->items)
            EXPECT_GT(e->cost, 0) << list.title << ": " << e->name;
        ExpectWhole(list.shot);
        Close(GUIID::DIALOG_TUNING);
    }
}

TEST_F(SampleCatalogueScreens, TheTrunk)
{
    // The packet is plain ASCII, which reads the same in UTF-8 and Windows-1251, so it needs no
    // conversion.
    ASSERT_TRUE(Open<ui::ViewController>(
        GUIID::DIALOG_CAR_TRUNK,
        R"({"o":1,"w":9,"mw":30,"ai":[1,1,0],"sl":30,"tb":0,"bw":14,"cw":100,"sb":30,"nm":5553535,)"
        R"("it":[3,2,0,5,3,1,6,2,2],"ic":[4,2,0,8,1,1,9,3,2,7,1,3,12,5,4]})",
        0.3));
    ExpectWhole("trunk");
    Close(GUIID::DIALOG_CAR_TRUNK);
}

TEST_F(SampleCatalogueScreens, TheFamilyStoreTasksAwardsAndUpgrades)
{
    const std::string opening = R"({"o":1,"b":3,"is":1,"j":245000,"k":1,"m":1500000,"n":"Северные Волки","pi":27,)"
                                R"("pn":"Дмитрий_Волков","y":3})";
    // A null result covers both a screen that did not open and one of another type, so a single
    // check after each call is enough.
    const auto open = [&]() -> std::shared_ptr<MainScreenFamilyViewController> {
        return OpenUtf8(GUIID::DIALOG_FAMILY_SYSTEM, opening)
                   ? Held<MainScreenFamilyViewController>(GUIID::DIALOG_FAMILY_SYSTEM)
                   : nullptr;
    };
    std::shared_ptr<MainScreenFamilyViewController> family = open();
    ASSERT_NE(family, nullptr);
    ASSERT_TRUE(Tap(family->storeImage.get()));
    Advance(0.3);
    ExpectWhole("family-store");
    Close(GUIID::DIALOG_FAMILY_SYSTEM);

    // The assignment inside the assert runs once and replaces the pointer to the closed screen, so
    // the steps below work on the new one.
    ASSERT_NE(family = open(), nullptr);
    ASSERT_TRUE(Tap(family->infoImage.get()));
    Advance(0.3);
    ExpectWhole("family-tasks");
    Close(GUIID::DIALOG_FAMILY_SYSTEM);

    ASSERT_NE(family = open(), nullptr);
    ASSERT_TRUE(SendAndShow(GUIID::DIALOG_FAMILY_SYSTEM,
                            R"({"t":7,"p":2,"tp":1,"tr":1340,"tz":12,"mn":["Южный Ветер","Северные Волки","Красная Заря"],)"
                            R"("mr":[2100,1340,900]})",
                            [&] { return family->ratingScreen != nullptr; }));
    // The rating is kept under a more general type, so it is cast to reach its awards button.
    auto* rating = dynamic_cast<RatingFamilyViewController*>(family->ratingScreen.get());
    ASSERT_NE(rating, nullptr);
    ASSERT_TRUE(Tap(rating->awardsFamily.get()));
    Advance(0.3);
    ExpectWhole("family-awards");
    Close(GUIID::DIALOG_FAMILY_SYSTEM);

    ASSERT_NE(family = open(), nullptr);
    ASSERT_TRUE(SendAndShow(GUIID::DIALOG_FAMILY_SYSTEM, R"({"t":4,"m":450000,"y":[2,7,3]})",
                            [&] { return family->upgradeScreen != nullptr; }));
    ExpectWhole("family-upgrades");
    Close(GUIID::DIALOG_FAMILY_SYSTEM);
}

TEST_F(SampleCatalogueScreens, TheFactionsDocumentsTasksAndExchange)
{
    const std::string opening = R"({"o":1,"page":1,"fraction_id":6,"rank_status":[1,1,1,1,2,0,0,0,0,0],)"
                                R"("rank_progress":[35,60],"fraction_tokens_value":840})";
    for (const auto& [page, name] : std::vector<std::pair<std::string, std::string>>{
             {R"({"page":4,"document_status":[1,0]})", "faction-documents"},
             {R"({"page":3})", "faction-tasks"},
             {R"({"page":8})", "faction-exchange"}}) {
        ASSERT_TRUE(Open<ui::ViewController>(GUIID::DIALOG_FRACTIONS, opening, 0.3)) << name;
        ASSERT_TRUE(Send(GUIID::DIALOG_FRACTIONS, page));
        // No member of the screen tells that the page has changed, so a fixed time is given before
        // the check.
        Settle(0.5);
        ExpectWhole(name);
        Close(GUIID::DIALOG_FRACTIONS);
    }
}

TEST_F(SampleCatalogueScreens, TheAdvertEditor)
{
    ASSERT_TRUE(OpenUtf8(GUIID::DIALOG_SMI_EDITOR, R"({"o":1,"a":3,"d":"Продам дом в центре."})"));
    ExpectWhole("advert-editor");
    Close(GUIID::DIALOG_SMI_EDITOR);
}

// An agency employee composes adverts from the sample catalogue: a car sold, an accessory
// bought, an interview; each reaches the server as the preview showed it.
TEST_F(SampleCatalogueScreens, TheAdvertEditorComposesFromTheSampleCatalogue)
{
    using smieditor::SMIViewController;
    ASSERT_TRUE(OpenUtf8(GUIID::DIALOG_SMI_EDITOR, R"({"o":1,"a":3,"d":"Продам дом в центре."})"));
    auto editor = Held<SMIViewController>(GUIID::DIALOG_SMI_EDITOR);
    ASSERT_NE(editor, nullptr);
    // The same view is used for all three adverts, since the editor stays open after each one is
    // sent.
    auto& v = *editor->mainView;
    // The tap goes to the switch inside the cell, not to the row. The row is scrolled in first,
    // and the result is false when it has no cell or the tap was not taken.
    const auto pressRow = [](ui::TableView& table, int row) {
        table.scrollToRow({0, row}, ui::ScrollPosition::Middle, false);
        Advance(0.1);
        auto* cell = dynamic_cast<smieditor::SMICell*>(table.cellForRow({0, row}));
        return cell && Press(cell->switchElement.get());
    };
    // Rows without a cell are left out of the result, so an exact comparison suits lists short
    // enough to be laid out whole.
    const auto rows = [](ui::TableView& table) {
        std::vector<std::string> texts;
        for (int r = 0; r < table.numberOfRows(0); ++r)
            if (auto* cell = dynamic_cast<smieditor::SMICell*>(table.cellForRow({0, r})))
                texts.push_back(cell->textLabel().text());
        return texts;
    };

    // Sell: vehicles, the high class, its first car.
    ASSERT_TRUE(Press(v.sellSwitch.get()));
    ASSERT_GT(v.firstTable->numberOfRows(0), 5) << "the property adverts' categories";
    // The tables work as a chain: a row chosen in the first fills the second, and for vehicles a
    // row of the second fills the last. Rows count from 0, so this is the fourth category.
    ASSERT_TRUE(pressRow(*v.firstTable, 3));
    EXPECT_EQ(v.someLabel->text(), "Классы:");
    EXPECT_EQ(v.secondTable->numberOfRows(0), 5);
    ASSERT_TRUE(pressRow(*v.secondTable, 2));
    ExpectWhole("advert-editor-vehicles");
    EXPECT_EQ(rows(*v.lastTable), std::vector<std::string>{"BMW M5"});
    ASSERT_TRUE(pressRow(*v.lastTable, 0));
    Advance(0.2);
    // No price was typed, so the preview says that it is negotiable.
    EXPECT_EQ(v.primaryTextLabel->text(), "Продам транспорт BMW M5\nЦена: договорная.");
    ASSERT_TRUE(Press(v.sendButton.get()));
    // The count covers all messages to this screen so far, hence 1, 2 and 3 for the three adverts.
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_SMI_EDITOR, 1));

    // Buy: accessories, the glasses, for 2000.
    ASSERT_TRUE(Press(v.buySwitch.get()));
    ASSERT_TRUE(pressRow(*v.firstTable, 5));
    EXPECT_EQ(rows(*v.secondTable), (std::vector<std::string>{"Кепка", "Солнцезащитные очки"}));
    ASSERT_TRUE(pressRow(*v.secondTable, 1));
    ASSERT_TRUE(Press(v.totalCostTextField.get()));
    Type("2000");
    // Editing is ended before the preview is read, so the amount typed is final by then.
    v.totalCostTextField->resignFirstResponder();
    Advance(0.2);
    EXPECT_EQ(v.primaryTextLabel->text(), "Куплю аксессуар Солнцезащитные очки\nБюджет: 2000 рублей.");
    ASSERT_TRUE(Press(v.sendButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_SMI_EDITOR, 2));

    // Interviews: the police, at the stadium.
    ASSERT_TRUE(Press(v.tradeSwitch.get()));
    ASSERT_TRUE(pressRow(*v.firstTable, 1));
    ASSERT_TRUE(pressRow(*v.secondTable, 1));
    Advance(0.2);
    // An interview takes its two choices only, with no third table and no price.
    EXPECT_EQ(v.primaryTextLabel->text(), "Собеседования в Полицию Место проведения: Стадион");
    ASSERT_TRUE(Press(v.sendButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_SMI_EDITOR, 3));
    // A text that cannot be converted becomes "?", which equals none of the adverts, so the
    // comparison fails instead of passing unnoticed.
    const auto cp1251 = [](const std::string& utf8) { return ui::cp1251::fromUtf8(utf8).value_or("?"); };
    // The messages are compared whole once all three are sent. The line break of a preview travels
    // as a space: "BMW M5\nЦена" on screen arrives as "BMW M5 Цена".
    ExpectOnlyReceived(GUIID::DIALOG_SMI_EDITOR,
                       {cp1251(R"({"t":1,"s":"Продам транспорт BMW M5 Цена: договорная."})"),
                        cp1251(R"({"t":1,"s":"Куплю аксессуар Солнцезащитные очки Бюджет: 2000 рублей."})"),
                        cp1251(R"({"t":1,"s":"Собеседования в Полицию Место проведения: Стадион"})")},
                       1);
    Close(GUIID::DIALOG_SMI_EDITOR);
}

}  // namespace
