#pragma once
// The tuning dialog's whole-app suite: the app launched once, headless, joined to a test
// server on 127.0.0.1 in this process with the game thread running; each test serves its
// own catalogue, opens a first screen by the server's GUI-JSON and taps as a player would.
#include <string>
#include <vector>

#include "app/screens/tuning/ModeButtonsScreen.h"
#include "app/screens/tuning/PopUpViewController.h"
#include "app/screens/tuning/TuningChoiceScreen.h"
#include "app/screens/tuning/TuningFirstScreen.h"
#include "app/screens/tuning/TuningScreens.h"
#include "app/screens/tuning/TuningViewController.h"
#include "tests/support/HeadlessAppWithServer.h"

class ServerDrivesTuning : public wholeapp::ServerOpensScreens {
protected:
    using Strings = std::vector<std::string>;
    static constexpr GUIManager::GUIID kTuning = GUIManager::GUIID::DIALOG_TUNING;

    static void SetUpTestSuite()
    {
        RegisterTuningScreens();
        LaunchWorld("tuning-test");
    }
    static void TearDownTestSuite() { EndWorld(); }

    static bool Press(const ui::View* v)
    {
        const bool taken = wholeapp::Tap(v);
        wholeapp::Advance(0.4);
        return taken;
    }
    // The child of the given kind whose view is on screen.
    template <class T>
    static T* Shown(ui::ViewController& of)
    {
        for (const auto& c : of.children())
            if (auto* made = dynamic_cast<T*>(c.get()); made && made->view().superview())
                return made;
        return nullptr;
    }
    // The texts the server got for the dialog since the test began.
    Strings Relayed() const { return ReceivedTexts(kTuning); }
    bool ServerGotRelayed(size_t count) const
    {
        return wholeapp::FramesUntil([&] { return Relayed().size() >= count; });
    }
    // The texts the server got for the dialog since the test began that are not the car's
    // previews (those the native game keeps to itself while the player sits in a car).
    Strings ServerActions() const
    {
        Strings out;
        for (const auto& text : Relayed())
            if (text.find("\"t\":7,") != std::string::npos || text.find("\"t\":0}") != std::string::npos)
                out.push_back(text);
        return out;
    }
    // Taps a tab, a tile and a part, then buys it with two hurried confirms.
    static tuning::TuningViewController* BuyThroughTheScreens(tuning::TuningFirstScreen& first, int tab, int tile, int part)
    {
        if (!Press(first.changeViews.at(static_cast<size_t>(tab)).get()))
            return nullptr;
        auto* choice = Shown<tuning::TuningChoiceScreen>(first);
        if (!choice || !Press(choice->collectionView->cellForItem({0, tile})))
            return nullptr;
        auto* detail = Shown<tuning::TuningViewController>(*choice);
        if (!detail || !Press(detail->collectionView->cellForItem({0, part})) || !Press(detail->diagnostic.get()))
            return nullptr;
        auto* card = Shown<tuning::PopUpViewController>(*detail);
        if (!card)
            return nullptr;
        Press(card->fixButton.get());
        Press(card->fixButton.get());
        return detail;
    }
    static ui::Button* Mode(tuning::ModeButtonsScreen& s, int tag)
    {
        for (const auto& b : s.changeButtons)
            if (b->tag() == tag)
                return b.get();
        return nullptr;
    }
};
