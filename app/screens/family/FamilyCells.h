#pragma once
// Cells of the family lists, laid out by their interface files (registered under their
// class names as reuse identifiers): the menu and side-menu row, a member row and the
// upgrade screen's level row.

#include <memory>
#include <string>
#include <vector>

#include "app/screens/shared/NickList.h"
#include "app/screens/shared/OneSizeRow.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"

namespace family {

void LogNoCell(const char* name);

// The cell its interface file makes, its outlets filled; one made in code (logged) when the
// file gives none, so that the caller's stand-ins fill its outlets.
template <class Cell>
std::shared_ptr<Cell> LoadCell(const char* name)
{
    for (auto& o : ui::InterfaceFile::load(name))
        if (auto cell = std::dynamic_pointer_cast<Cell>(o))
            return cell;
    LogNoCell(name);
    return ui::make<Cell>();
}

// Registers the cells' classes with the interface-file loader.
void RegisterFamilyCellClasses();

// A row of the family menus: one title. Corner radius 4, white at alpha 0.12; the screens
// paint the row they highlight.
class CustomMenuCollectionViewCell : public ui::CollectionViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "CustomMenuCollectionViewCell";
    static void registerIn(ui::CollectionView& list);
    const char* className() const override { return "CustomMenuCollectionViewCell"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    std::shared_ptr<ui::Label> labelNAme;
};

// A member: the online dot, the nickname and the rank.
class CellForStaffFamily : public ui::CollectionViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "CellForStaffFamily";
    static void registerIn(ui::CollectionView& list);
    const char* className() const override { return "CellForStaffFamily"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void layoutSubviews() override;
    // Status 1 paints the dot green, 0 red; another status leaves it as it was.
    void configure(const std::string& nick, int64_t status, int64_t rank);
    std::shared_ptr<ui::View> onlineIndicator;
    std::shared_ptr<ui::Label> nickLabel, rankLabel;
    screens::NickRow nick;  // nickLabel's, at its list's size
};

// A level row of the family upgrade screen: the level text and its caption, which the
// upgrade screen writes. Corner radius 4, white at alpha 0.12; a reused row keeps the texts
// it was last given.
class UpgradeFamilyCollectionViewCell : public ui::CollectionViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "UpgradeFamilyCollectionViewCell";
    static void registerIn(ui::CollectionView& list);
    const char* className() const override { return "UpgradeFamilyCollectionViewCell"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    std::shared_ptr<ui::Label> levelLabel, textLabel;
};

// A rank of the family settings' rank list: its name and the button (an image view taking
// taps) that opens the rank. Corner radius 4, white at alpha 0.12. The names of the list
// read at one size, the largest at which each fits its row (never below the least size,
// where a name still too long is cut).
class RangsFamilyCollectionViewCell : public ui::CollectionViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "RangsFamilyCollectionViewCell";
    static void registerIn(ui::CollectionView& list);
    const char* className() const override { return "RangsFamilyCollectionViewCell"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void layoutSubviews() override;
    // The row's name among the names of its list.
    void show(const std::string& name, std::shared_ptr<const std::vector<std::string>> listNames);
    std::shared_ptr<ui::Label> nameLabel;
    std::shared_ptr<ui::ImageView> button;

private:
    screens::OneSizeRow nameSize_;
};

}  // namespace family
