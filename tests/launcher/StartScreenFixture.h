#pragma once
// The start screen in a harness, with a launcher settings file in a scratch data folder
// (the start screen's tests and the launcher's look tests).

#include "app/launcher/LauncherLog.h"
#include "app/launcher/StartViewController.h"
#include "app/shell/ViewController.h"
#include "tools/uiharness/UiHarness.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

// The start screen in a harness, with a launcher settings file in a scratch data folder.
class StartScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::path(::testing::TempDir()) / ("start-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "files/config");
        std::ofstream(dir_ / "files/config/launcher.json")
            << R"({"primaryBaseAddress":"https://a/","backupBaseAddress":"https://b/","downloadBaseAddress":"https://c/",)"
               R"("clientToken":"00112233445566778899aabbccddeeff","links":["https://a/","https://b/","https://c/"],)"
               R"("defaultSettingsJson":"{\"fps\":30}"})";
        if (const char* old = std::getenv("KESTREL_DATA_HOME"))
            oldHome_ = old;
        setenv("KESTREL_DATA_HOME", dir_.c_str(), 1);
        launcher::SetLauncherLogSink([](const std::string&) {});
        h_ = std::make_unique<uiharness::UiHarness>();
    }
    void TearDown() override
    {
        h_.reset();
        ::ViewController::nickName.reset();
        ::ViewController::settingsJSON.reset();
        launcher::SetLauncherLogSink({});
        if (oldHome_)
            setenv("KESTREL_DATA_HOME", oldHome_->c_str(), 1);
        else
            unsetenv("KESTREL_DATA_HOME");
        std::filesystem::remove_all(dir_);
    }
    // The harness as a window of so many pixels shows it, at the kit's screen scale.
    void useWindowOfPixels(int width, int height)
    {
        h_.reset();  // one harness at a time: each owns the clock and the main queue
        h_ = std::make_unique<uiharness::UiHarness>(uiharness::WindowPixels{width, height});
    }
    std::shared_ptr<StartViewController> show()
    {
        auto vc = std::make_shared<StartViewController>();
        h_->show(vc);
        h_->advance(0.1);
        return vc;
    }
    // Types one change the way the keyboard does: through the filter.
    static bool type(StartViewController& vc, ui::TextField& field, const std::string& text)
    {
        const bool taken = vc.shouldChangeCharacters(field, field.text().size(), 0, text);
        if (taken)
            field.setText(field.text() + text);
        return taken;
    }

    std::filesystem::path dir_;
    std::optional<std::string> oldHome_;
    std::unique_ptr<uiharness::UiHarness> h_;
};
