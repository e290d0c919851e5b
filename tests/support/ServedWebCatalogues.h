#pragma once
// Web configuration files in a folder served on 127.0.0.1 and fetched by the real web
// client, which becomes API::shared() while this lives. Screen tests and whole-app tests
// whose screens read catalogues through the web client use it.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/launcher/API.h"
#include "tools/webapi/LocalWebApi.h"

class ServedWebCatalogues {
public:
    // Each file: its path under the web API's base address and its text; an empty text
    // leaves the file out (its fetch fails as a missing file does).
    ServedWebCatalogues(const std::string& tag, const std::vector<std::pair<std::string, std::string>>& files)
    {
        namespace fs = std::filesystem;
        dir_ = fs::path(testing::TempDir()) / (tag + "-" + std::to_string(::getpid()));
        for (const auto& [path, text] : files) {
            if (text.empty())
                continue;
            fs::create_directories((dir_ / path).parent_path());
            std::ofstream(dir_ / path) << text;
        }
        fs::create_directories(dir_);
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
    ServedWebCatalogues(const ServedWebCatalogues&) = delete;
    ServedWebCatalogues& operator=(const ServedWebCatalogues&) = delete;

private:
    std::filesystem::path dir_;
    std::unique_ptr<LocalWebApi> web_;
};
