#pragma once
// One cell of the dance strip: a disabled move button filling the cell. The controller
// sets its move for each item; a reused cell shows its last move until then.

#include <memory>

#include "app/screens/minigames/MoveButton.h"
#include "platform/ui/CollectionView.h"

class DanceCell : public ui::CollectionViewCell {
public:
    explicit DanceCell(ui::Rect frame = {});
    const char* className() const override { return "DanceCell"; }

    std::shared_ptr<MoveButton> element;
};
