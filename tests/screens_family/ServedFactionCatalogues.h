#pragma once
// Web catalogues served on 127.0.0.1 to the real web client (the faction exchange's);
// shared by the screen tests and the whole-app tests.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "FamilyFixture.h"
#include "app/launcher/API.h"
#include "tools/webapi/LocalWebApi.h"

// Files of the web configuration ("client/<name>") in a folder served on 127.0.0.1,
// fetched by the web client, which becomes API::shared() while this lives. A file with an
// empty text is not served.
class ServedWebCatalogues {
public:
    ServedWebCatalogues(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& files)
    {
        namespace fs = std::filesystem;
        dir_ = fs::path(testing::TempDir()) / (folder + "-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "client");
        for (const auto& [name, text] : files)
            if (!text.empty())
                std::ofstream(dir_ / "client" / name) << text;
        web_ = std::make_unique<LocalWebApi>(dir_.string());
        EXPECT_TRUE(web_->start());
        launcher::API::configure(web_->baseUrl(), web_->baseUrl());
        auto api = std::make_shared<launcher::API>();
        launcher::API::setShared(api);
        api->loadAll();
        launcher::NetworkUtil::waitUntilIdle();
    }
    ~ServedWebCatalogues()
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

// The faction exchange's store and inventory catalogues.
class ServedFactionCatalogues : public ServedWebCatalogues {
public:
    explicit ServedFactionCatalogues(const std::string& store = familyfixture::kFactionStore,
                                     const std::string& inventory = familyfixture::kInventory)
        : ServedWebCatalogues("faction-catalogues", {{"fractionMenuStore.json", store}, {"inventory.json", inventory}})
    {
    }
};
