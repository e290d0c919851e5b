#pragma once
// The side menu of the family settings' pages (the rank screen and the chat colours): two
// rows, "Настройка рангов" and "Цвет чата семьи", the current page's row painted, each row
// as high as the page's title band. UI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"

namespace family {

class FamilySettingsTabs : public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    static inline const std::vector<std::string> kTitles{"Настройка рангов", "Цвет чата семьи"};
    // `current` is the page's row; `choose` runs for a row chosen, the current one too.
    FamilySettingsTabs(int current, std::function<void(int row)> choose);
    // Sets the list up and becomes its data source and delegate; rows as high as `band`.
    void attach(ui::CollectionView& list, std::weak_ptr<ui::View> band);
    // Paints another row as the current one.
    void setCurrent(ui::CollectionView& list, int current);
    int current() const { return current_; }

    int numberOfItems(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& list, ui::IndexPath) override;
    void didSelectItem(ui::CollectionView& list, ui::IndexPath indexPath) override;

private:
    int current_;
    std::function<void(int row)> choose_;
    std::weak_ptr<ui::View> band_;
};

}  // namespace family
