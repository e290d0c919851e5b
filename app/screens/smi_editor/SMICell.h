#pragma once
// The row of the advert editor's three lists: a caption and a small on/off switch. The
// editor screen writes the row's text into the standard text label, tags the switch with
// the row and attaches its own actions; the cell only gives the switch its look and
// turns it off when the row is reused.

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"

namespace smieditor {

// The editor's switches, in the lists and in the view's advert-type row, look alike.
void StyleEditorSwitch(ui::Switch& s);

class SMICell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "SMICell";
    explicit SMICell(const std::string& reuseIdentifier = kReuseIdentifier);
    const char* className() const override { return "SMICell"; }
    // Off, with the resting thumb colour, whatever the previous row left on it.
    void prepareForReuse() override;
    // The switch at the right, laid out at kSwitchWidth by kSwitchHeight and drawn at
    // kSwitchScale; the caption up to it.
    void layoutSubviews() override;
    static constexpr double kSwitchWidth = 35, kSwitchHeight = 17.5, kSwitchScale = 0.66;
    static constexpr double kSwitchRightMargin = 12, kCaptionGap = 6;

    std::shared_ptr<ui::Switch> switchElement;
    std::shared_ptr<ui::Label> label;
};

// The plain row of the second editor's lists: the standard text label and, at the right
// edge, the view the screen hands it (a switch).
class SMITableCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "SMITableCell";
    explicit SMITableCell(const std::string& reuseIdentifier = kReuseIdentifier) : TableViewCell(reuseIdentifier) {}
    const char* className() const override { return "SMITableCell"; }
    // Replaces the previous accessory.
    void setAccessoryView(std::shared_ptr<ui::View> view);
    ui::View* accessoryView() const { return accessory_.get(); }
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::View> accessory_;
};

}  // namespace smieditor
