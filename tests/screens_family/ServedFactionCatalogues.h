#pragma once
// The web catalogues of the family and faction screens served on 127.0.0.1 to the real web
// client; shared by the screen tests and the whole-app tests.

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

// Files in a folder served on 127.0.0.1 (path under the folder, body; an empty body is not
// written), fetched by the web client, which becomes API::shared() while this lives.
class ServedWebFiles {
public:
    explicit ServedWebFiles(const std::vector<std::pair<std::string, std::string>>& files)
    {
        namespace fs = std::filesystem;
        dir_ = fs::path(testing::TempDir()) / ("family-catalogues-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "client");
        for (const auto& [path, body] : files)
            if (!body.empty())
                std::ofstream(dir_ / path) << body;
        web_ = std::make_unique<LocalWebApi>(dir_.string());
        EXPECT_TRUE(web_->start());
        launcher::API::configure(web_->baseUrl(), web_->baseUrl());
        auto api = std::make_shared<launcher::API>();
        launcher::API::setShared(api);
        api->loadAll();
        launcher::NetworkUtil::waitUntilIdle();
    }
    ~ServedWebFiles()
    {
        launcher::NetworkUtil::waitUntilIdle();
        launcher::API::clearSharedForTests();
        launcher::API::configure("", "");
        web_.reset();
        std::filesystem::remove_all(dir_);
    }
    ServedWebFiles(const ServedWebFiles&) = delete;
    ServedWebFiles& operator=(const ServedWebFiles&) = delete;

private:
    std::filesystem::path dir_;
    std::unique_ptr<LocalWebApi> web_;
};

// The faction exchange's store and inventory catalogues.
class ServedFactionCatalogues : public ServedWebFiles {
public:
    explicit ServedFactionCatalogues(const std::string& store = familyfixture::kFactionStore,
                                     const std::string& inventory = familyfixture::kInventory)
        : ServedWebFiles({{"client/fractionMenuStore.json", store}, {"client/inventory.json", inventory}})
    {
    }
};

// The family catalogue.
class ServedFamilyCatalogue : public ServedWebFiles {
public:
    explicit ServedFamilyCatalogue(const std::string& catalogue = familyfixture::kFamilyCatalogue)
        : ServedWebFiles({{"client/family_system.json", catalogue}})
    {
    }
};
