/*
 * Shows one tile per group of parts and opens the detail screen for the tapped one. Picture,
 * caption and tap all go through firstPart, so a group is represented by its first entry; a group
 * without one gives an empty tile and no detail screen. A tap first sends the category, then hides
 * this screen and hands over the whole group.
 */
#include "app/screens/tuning/TuningChoiceViewControllerForSTO.h"

#include "app/screens/tuning/TuningViewController.h"
#include "app/screens/tuning/records/TuningMessages.h"
#include "src/core/DebugLog.h"

namespace tuning {

TuningChoiceViewControllerForSTO::TuningChoiceViewControllerForSTO() : TuningChoiceScreen("TuningChoiceViewControllerForSTO")
{
}

std::string TuningChoiceViewControllerForSTO::title(int64_t type, int64_t selector)
{
    // Only type 15 looks at the selector: 15 with 36 gives "Дифференциалы", 15 with another
    // selector "Расширения", the caption types 10, 11 and 14 also have.
    switch (type) {
    case 0: case 2: return "Бампер";
    case 1: return "Накладки";
    case 4: return "Капот";
    case 6: return "Спойлер";
    case 7: return "Крыша";
    case 8: return "Пороги";
    case 9: return "Выхлоп";
    case 10: case 11: case 14: return "Расширения";
    case 12: return "Решетка";
    case 13: return "Доп. Спойлер";
    case 15: return selector == 36 ? "Дифференциалы" : "Расширения";
    case 16: return "Тормоза";
    case 17: return "Турбонадув";
    case 18: return "Двигатель";
    case 19: return "Нагнетатели";
    case 22: return "Лаунч-контроль";
    case 25: return "Нитро";
    default: return "";
    }
}

const Entry* TuningChoiceViewControllerForSTO::firstPart(int row) const
{
    // The negative test has to come before the cast, which would turn -1 into a huge index. The
    // pointer returned leads into items, so it is good only until items changes.
    if (row < 0 || static_cast<size_t>(row) >= items.size())
        return nullptr;
    const auto& group = items[static_cast<size_t>(row)];
    return group.empty() || !group.front() ? nullptr : &group.front();
}

std::string TuningChoiceViewControllerForSTO::tileImage(int row) const
{
    const Entry* first = firstPart(row);
    return first ? (*first)->imageId : std::string();
}

std::string TuningChoiceViewControllerForSTO::tileCaption(int row) const
{
    const Entry* first = firstPart(row);
    return first ? title((*first)->type, (*first)->selector) : std::string();
}

void TuningChoiceViewControllerForSTO::tileTapped(int row)
{
    const Entry* first = firstPart(row);
    if (!first) {
        // An empty group has no category to name.
        DebugLog("[Error]: TuningChoiceViewControllerForSTO: group %d has no parts\n", row);
        return;
    }
    // The send comes before anything is hidden: when it reports false, the choice stays on screen
    // and no detail opens.
    if (!sendTuningMessage(ChoiceModel{21, (*first)->screenId}, guiId))
        return;
    if (!model)
        return;
    hideForEditor();
    auto holder = delegate.lock();
    ShowTuningDetail(*this, holder.get(), tileCaption(row), items[static_cast<size_t>(row)], model);
}

}  // namespace tuning
