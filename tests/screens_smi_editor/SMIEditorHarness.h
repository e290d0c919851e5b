#pragma once
// Opens the advert editor the way the server does (the real router and screen table) at the
// game's 1280 by 720, with its catalogues fetched from a local web API; taps its switches
// and rows as a player would and reads what it sent.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SMIEditorFixture.h"
#include "app/screens/smi_editor/SMICell.h"
#include "app/screens/smi_editor/SMIEditorScreens.h"
#include "app/screens/smi_editor/SMIViewController.h"
#include "tests/support/OpenedScreen.h"

namespace smifixture {
inline const char* const kOpening = R"({"o":1,"a":3,"d":"Продам дом в центре.\nЦена: 250000 рублей."})";
}  // namespace smifixture

struct EditorHarness : OpenedScreen<smieditor::SMIViewController, GUIManager::GUIID::DIALOG_SMI_EDITOR> {
    using Editor = smieditor::SMIViewController;

    // body / cars: the catalogue files served ("" leaves a file out).
    explicit EditorHarness(const std::string& body = smifixture::kBody, const std::string& cars = smifixture::kCars,
                           uiharness::WindowPixels pixels = {})
        : OpenedScreen(pixels, 0.4), web(body, cars)
    {
        RegisterSMIEditorScreens();
    }

    Editor* open(const std::string& opening = smifixture::kOpening) { return OpenedScreen::open(opening); }
    Editor* editor() { return screen(); }
    smieditor::SMIView& view() { return *editor()->mainView; }
    // The switch of a list's row (the row scrolled into view first).
    ui::Switch* rowSwitch(ui::TableView& table, int row)
    {
        table.scrollToRow({0, row}, ui::ScrollPosition::Middle, false);
        h.settle();
        auto* cell = dynamic_cast<smieditor::SMICell*>(table.cellForRow({0, row}));
        return cell ? cell->switchElement.get() : nullptr;
    }
    bool tapRow(ui::TableView& table, int row)
    {
        auto* s = rowSwitch(table, row);
        return s && tap(s);
    }
    std::string rowText(ui::TableView& table, int row)
    {
        table.scrollToRow({0, row}, ui::ScrollPosition::Middle, false);
        h.settle();
        auto* cell = table.cellForRow({0, row});
        return cell ? cell->textLabel().text() : "<no row>";
    }
    // Types into the field and ends its editing, as the player does.
    void typeInto(ui::TextField& field, const std::string& text)
    {
        tap(&field);
        h.typeText(text);
        field.resignFirstResponder();
        h.advance(0.1);
    }
    const std::string& advert() { return view().primaryTextLabel->text(); }

    smifixture::ServedSMICatalogues web;
};
