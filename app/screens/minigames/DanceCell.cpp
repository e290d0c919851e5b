#include "app/screens/minigames/DanceCell.h"

DanceCell::DanceCell(ui::Rect frame) : ui::CollectionViewCell(frame)
{
    element = ui::make<MoveButton>();
    element->setTranslatesAutoresizingMaskIntoConstraints(false);
    // It shows a move and takes no taps; placed on the cell itself, not its content view.
    element->setEnabled(false);
    element->setName("element");
    addSubview(element);
    ui::LayoutConstraint::activate({
        element->heightAnchor().equalTo(heightAnchor()),
        element->widthAnchor().equalTo(widthAnchor()),
        element->centerXAnchor().equalTo(centerXAnchor()),
        element->centerYAnchor().equalTo(centerYAnchor()),
    });
}
