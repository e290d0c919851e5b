#pragma once
// Cells of the faction screens, laid out by their interface files (registered under
// their class names as reuse identifiers): a rank card of the progress list, a good of
// the exchange, a document of the documents list, a member of the staff list and a task.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/faction/FactionMessages.h"
#include "app/screens/faction/ProgressViewForFraction.h"
#include "app/screens/shared/NickList.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"

namespace faction {

void RegisterFactionCellClasses();

// One rank: its insignia, name and number, a progress ring and a badge saying where the
// player stands: received ("Получено"), the current rank ("done из needed" beside the
// ring), the next ("Следующий", with the take mark when it can be taken) or not open
// ("Недоступен"). Every rank but the current one is dimmed. It sends nothing.
class CellForProgressInFraction : public ui::CollectionViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "CellForProgressInFraction";
    static void registerIn(ui::CollectionView& list);
    const char* className() const override { return "CellForProgressInFraction"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    // A status without a meaning leaves the badge as the reused cell had it.
    void configure(const ModelsForRank& model);
    // A card no model is known for: the frame alone.
    void configureEmpty();

    std::shared_ptr<ui::ImageView> image, getImage, darkImage, iconForProgress;
    std::shared_ptr<ui::Label> name, progress, rank, title;
    std::shared_ptr<ProgressViewForFraction> progressView;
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

// One member of the faction's staff list: nickname, rank number and insignia, an online
// dot (green unless the status is 0), the rank-10 mark and, below rank 10, the ring.
class CellForStaff : public ui::CollectionViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "CellForStaff";
    static void registerIn(ui::CollectionView& list);
    // "rank" + rank + the faction's word; empty for a faction or rank without insignia.
    static std::string rankIconName(int64_t fractionId, int64_t rank);
    const char* className() const override { return "CellForStaff"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void configure(const ModelForStuff& member, int64_t fractionId);
    void layoutSubviews() override;
    // A reused row comes back idle, the chosen one included.
    void prepareForReuse() override;

    std::shared_ptr<ui::View> onlineIndicator;
    std::shared_ptr<ui::Label> name, rank;
    std::shared_ptr<ui::ImageView> icon, imageForRank;
    std::shared_ptr<ProgressViewForFraction> progresView;
    screens::NickRow nick;  // name's, at its list's size
};

// One task: its title and the points picture, on a reward (green) or penalty (red) row.
class CellForFractionTask : public ui::CollectionViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "CellForFractionTask";
    static void registerIn(ui::CollectionView& list);
    static ui::Color idleColour(const launcher::ModelForTask& task);
    const char* className() const override { return "CellForFractionTask"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void configure(const launcher::ModelForTask& task);

    std::shared_ptr<ui::Label> name;
    std::shared_ptr<ui::ImageView> money, tickets;
};

}  // namespace faction
