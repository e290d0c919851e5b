#include "app/screens/faction/FactionCells.h"

#include <algorithm>

#include "app/screens/family/FamilyLook.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/Image.h"
#include "src/core/DebugLog.h"

namespace faction {

namespace {

template <class Cell>
std::shared_ptr<ui::CollectionViewCell> FactionCellFromFile(const char* name)
{
    for (auto& o : ui::InterfaceFile::load(name))
        if (auto cell = std::dynamic_pointer_cast<Cell>(o))
            return cell;
    DebugLog("[Error]: %s: its interface file gave no cell\n", name);
    return std::make_shared<Cell>();
}

const ui::Color kRankCardCurrent = ui::Color::rgb(255, 166, 29);
const ui::Color kRankCardObtained = ui::Color::rgb(62, 200, 110);

}  // namespace

void RegisterFactionCellClasses()
{
    ui::InterfaceFile::registerClass("CellForProgressInFraction", [] { return ui::make<CellForProgressInFraction>(); });
    ui::InterfaceFile::registerClass("CellForExchange", [] { return ui::make<CellForExchange>(); });
    ui::InterfaceFile::registerClass("CellForDocumentation", [] { return ui::make<CellForDocumentation>(); });
    ui::InterfaceFile::registerClass("ProgressViewForFraction", [] { return ui::make<ProgressViewForFraction>(); });
}

// ---- rank card ----

void CellForProgressInFraction::registerIn(ui::CollectionView& list)
{
    list.registerCell(kReuseIdentifier, [] {
        auto cell = FactionCellFromFile<CellForProgressInFraction>(kReuseIdentifier);
        if (auto* card = dynamic_cast<CellForProgressInFraction*>(cell.get())) {
            EnsureOutlets(card->rankImage, card->takeMark, card->nameLabel, card->rankLabel, card->statusLabel,
                                card->progressLabel, card->progressView);
            card->progressView->setTintColors(kRankCardCurrent, ui::Color::white(1, 0.15));
        }
        return cell;
    });
}

bool CellForProgressInFraction::setOutlet(const std::string& outlet, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"rankImage", &rankImage},
                                                                             {"takeMark", &takeMark}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"nameLabel", &nameLabel},
                                                                         {"rankLabel", &rankLabel},
                                                                         {"statusLabel", &statusLabel},
                                                                         {"progressLabel", &progressLabel}};
    const std::pair<const char*, std::shared_ptr<ui::ProgressView>*> bars[] = {{"progressView", &progressView}};
    return ConnectNamedOutlet(outlet, one, images) || ConnectNamedOutlet(outlet, one, labels) ||
           ConnectNamedOutlet(outlet, one, bars);
}

void CellForProgressInFraction::configure(const ModelsForRank& m)
{
    rankImage->setImage(m.image.empty() ? nullptr : family::Picture(m.image));
    nameLabel->setText(m.name);
    rankLabel->setText(std::to_string(m.rank));
    const bool current = m.status == 1;
    progressView->setHidden(!current);
    progressLabel->setHidden(!current);
    statusLabel->setHidden(current);
    takeMark->setHidden(m.status != 3);
    layer().setBorderWidth(current || m.status == 3 ? 1.5 : 0);
    layer().setBorderColor(kRankCardCurrent);
    setAlpha(m.status == 0 || m.status == 5 ? 0.55 : 1);
    if (current) {
        const int64_t done = m.progress && m.progress->size() >= 2 ? (*m.progress)[0] : 0;
        const int64_t needed = m.progress && m.progress->size() >= 2 ? (*m.progress)[1] : 0;
        progressLabel->setText(std::to_string(done) + " из " + std::to_string(needed));
        progressView->setProgress(needed == 0 ? 1.0 : std::clamp(double(done) / double(needed), 0.0, 1.0));
        return;
    }
    switch (m.status) {
    case 2:
    case 3:
        statusLabel->setText("Следующий");
        statusLabel->setTextColor(kRankCardCurrent);
        break;
    case 4:
        statusLabel->setText("Получено");
        statusLabel->setTextColor(kRankCardObtained);
        break;
    default:
        statusLabel->setText("Недоступен");
        statusLabel->setTextColor(ui::Color::white(1, 0.6));
        break;
    }
}

void CellForProgressInFraction::configureEmpty()
{
    rankImage->setImage(nullptr);
    for (auto* l : {nameLabel.get(), rankLabel.get(), statusLabel.get(), progressLabel.get()})
        l->setText("");
    progressView->setHidden(true);
    takeMark->setHidden(true);
    layer().setBorderWidth(0);
    setAlpha(0.55);
}

// ---- good ----

void CellForExchange::registerIn(ui::CollectionView& list)
{
    list.registerCell(kReuseIdentifier, [] {
        auto cell = FactionCellFromFile<CellForExchange>(kReuseIdentifier);
        if (auto* good = dynamic_cast<CellForExchange*>(cell.get()))
            EnsureOutlets(good->imageOfItem, good->name, good->cost);
        return cell;
    });
}

bool CellForExchange::setOutlet(const std::string& outlet, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"imageOfItem", &imageOfItem}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"name", &name}, {"cost", &cost}};
    return ConnectNamedOutlet(outlet, one, images) || ConnectNamedOutlet(outlet, one, labels);
}

void CellForExchange::prepareForReuse()
{
    row = -1;
    if (imageOfItem)
        imageOfItem->setImage(nullptr);
}

// ---- document ----

void CellForDocumentation::registerIn(ui::CollectionView& list)
{
    list.registerCell(kReuseIdentifier, [] {
        auto cell = FactionCellFromFile<CellForDocumentation>(kReuseIdentifier);
        if (auto* document = dynamic_cast<CellForDocumentation*>(cell.get()))
            EnsureOutlets(document->name, document->isChecked);
        return cell;
    });
}

bool CellForDocumentation::setOutlet(const std::string& outlet, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"name", &name}};
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"isChecked", &isChecked}};
    return ConnectNamedOutlet(outlet, views.front(), labels) || ConnectNamedOutlet(outlet, views.front(), images);
}

void CellForDocumentation::configure(const std::string& title, int64_t status)
{
    layer().setCornerRadius(5);
    name->setText(title);
    if (status == 1 || status == 0)
        isChecked->setHidden(status == 0);
}

}  // namespace faction
