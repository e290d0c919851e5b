#pragma once
// A row of the case screen's list of possible prizes: one line of text, laid out by its
// interface file (also its reuse identifier). The case screen rounds the list's first and
// last rows; a reused row comes back square. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class CustomTableViewCellForCase : public ui::TableViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "CustomTableViewCellForCase";
    explicit CustomTableViewCellForCase(std::string reuseIdentifier = kReuseIdentifier);
    const char* className() const override { return "CustomTableViewCellForCase"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void prepareForReuse() override;

    // Registers the row's class with the interface-file reader and its file with the list.
    static void registerIn(ui::TableView& list);

    std::weak_ptr<ui::Label> detailName;
};
