#pragma once
// The faction exchange's web catalogues served on 127.0.0.1 to the real web client; shared
// by the screen tests and the whole-app tests.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "FamilyFixture.h"
#include "app/launcher/API.h"
#include "tools/webapi/LocalWebApi.h"

// The store and inventory catalogues in a folder served on 127.0.0.1, fetched by the web
// client, which becomes API::shared() while this lives.
class ServedFactionCatalogues {
public:
    explicit ServedFactionCatalogues(const std::string& store = familyfixture::kFactionStore,
                                     const std::string& inventory = familyfixture::kInventory)
    {
        namespace fs = std::filesystem;
        dir_ = fs::path(testing::TempDir()) / ("faction-catalogues-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "client");
        if (!store.empty())
            std::ofstream(dir_ / "client" / "fractionMenuStore.json") << store;
        if (!inventory.empty())
            std::ofstream(dir_ / "client" / "inventory.json") << inventory;
        web_ = std::make_unique<LocalWebApi>(dir_.string());
        EXPECT_TRUE(web_->start());
        launcher::API::configure(web_->baseUrl(), web_->baseUrl());
        auto api = std::make_shared<launcher::API>();
        launcher::API::setShared(api);
        api->loadAll();
        launcher::NetworkUtil::waitUntilIdle();
    }
    ~ServedFactionCatalogues()
    {
        launcher::NetworkUtil::waitUntilIdle();
        launcher::API::clearSharedForTests();
        launcher::API::configure("", "");
        web_.reset();
        std::filesystem::remove_all(dir_);
    }

private:
    std::filesystem::path dir_;
    std::unique_ptr<LocalWebApi> web_;
};
