#pragma once
// Cells of the faction screens, laid out by their interface files (registered under
// their class names as reuse identifiers): a rank card of the progress list, a good of
// the exchange and a document of the documents list.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/faction/FactionMessages.h"
#include "app/screens/faction/ProgressViewForFraction.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"

namespace faction {

void RegisterFactionCellClasses();

// One rank: its picture, title and number, and where the player stands: the current rank
// with "done из needed" and a bar, the next ("Следующий", with the take mark when it can
// be taken), obtained ("Получено") or unavailable ("Недоступен").
class CellForProgressInFraction : public ui::CollectionViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "CellForProgressInFraction";
    static void registerIn(ui::CollectionView& list);
    const char* className() const override { return "CellForProgressInFraction"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void configure(const ModelsForRank& model);
    // A card no model is known for: the frame alone.
    void configureEmpty();

    std::shared_ptr<ui::ImageView> rankImage, takeMark;
    std::shared_ptr<ui::Label> nameLabel, rankLabel, statusLabel, progressLabel;
    std::shared_ptr<ui::ProgressView> progressView;
};

// One good: its preview (or the case picture), its name in capitals and its price.
class CellForExchange : public ui::CollectionViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "CellForExchange";
    static void registerIn(ui::CollectionView& list);
    const char* className() const override { return "CellForExchange"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void prepareForReuse() override;

    std::shared_ptr<ui::ImageView> imageOfItem;
    std::shared_ptr<ui::Label> name, cost;
    // The row the cell shows now; a preview lands only in the cell still showing its row.
    int row = -1;
};

// A row's idle and chosen backgrounds in the faction lists.
inline const ui::Color kRowIdle = ui::Color::white(1, 0.12);
inline const ui::Color kRowChosen = ui::Color::rgb(77, 88, 119);

// One document: its title and the mark of a passed test.
class CellForDocumentation : public ui::CollectionViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "CellForDocumentation";
    static void registerIn(ui::CollectionView& list);
    const char* className() const override { return "CellForDocumentation"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    // Status 1 shows the mark, 0 hides it, any other leaves it as it was.
    void configure(const std::string& title, int64_t status);

    std::shared_ptr<ui::Label> name;
    std::shared_ptr<ui::ImageView> isChecked;
};

}  // namespace faction
