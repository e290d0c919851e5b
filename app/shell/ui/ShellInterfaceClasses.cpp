/*
 * Gives the interface-file loader one factory for each class name, so that a view named in a
 * layout file is built as the shell's own class. The names in the closing loop are registered as
 * well, with a factory that returns an empty pointer, so their refusal is an explicit entry and
 * not an unknown name.
 */
#include "app/shell/ui/ShellInterfaceClasses.h"

#include "app/shell/ui/ChatTableViewCell2.h"
#include "app/shell/ui/CuttedCornerButton.h"
#include "app/shell/ui/GradientView.h"
#include "app/shell/ui/ListCells.h"
#include "app/shell/ui/SettingsPopups.h"
#include "platform/ui/InterfaceFile.h"

void RegisterShellInterfaceClasses()
{
    using ui::InterfaceFile::registerClass;
    using ui::make;
    registerClass("GradientView", [] { return make<GradientView>(); });
    // The tag argument picks the constructor for views built from a file. This class has its own
    // nested tag type, while the classes below share one declared outside them.
    registerClass("CuttedCornerButton", [] { return make<CuttedCornerButton>(CuttedCornerButton::FromInterfaceFile{}); });
    registerClass("LittleButton", [] { return make<LittleButton>(FromInterfaceFile{}); });
    registerClass("ActionButton", [] { return make<ActionButton>(FromInterfaceFile{}); });
    registerClass("TabTitleTableView", [] { return make<TabTitleTableView>(FromInterfaceFile{}); });
    registerClass("ColorCell", [] { return make<ColorCell>(FromInterfaceFile{}); });
    registerClass("PinCodeCollectionCell", [] { return make<PinCodeCollectionCell>(FromInterfaceFile{}); });
    registerClass("RatingCell", [] { return make<RatingCell>(FromInterfaceFile{}); });
    // This cell and the next take no tag: they are built with no arguments.
    registerClass("SoundSettingsCollectionViewCell", [] { return make<SoundSettingsCollectionViewCell>(); });
    registerClass("ChatTableViewCell2", [] { return make<ChatTableViewCell2>(); });
    // Made in code only: a file naming them is refused.
    for (const char* name : {"ActivatedLabel", "CustomScrollIndicator", "CustomHorizontalScrollIndicator",
                             "CustomButtonWithWhiteGradient", "CustomViewWithWhiteGradient",
                             "CustomProgressViewWithWhiteGradient"})
        registerClass(name, [] { return std::shared_ptr<ui::View>(); });
}
