#pragma once
// A cell made from its interface file, named after the cell's class: the class is
// registered with the interface files once, and the cell is the file's first object of that
// class, or a plain one (logged) when the file gives none. UI thread only.

#include <memory>

#include "platform/ui/InterfaceFile.h"
#include "src/core/DebugLog.h"

template <class Cell>
std::shared_ptr<Cell> CellFromInterfaceFile(const char* file)
{
    static const bool registered = [file] {
        ui::InterfaceFile::registerClass(file, [] { return std::make_shared<Cell>(); });
        return true;
    }();
    (void)registered;
    for (auto& object : ui::InterfaceFile::load(file))
        if (auto cell = std::dynamic_pointer_cast<Cell>(object))
            return cell;
    DebugLog("[Error]: %s: its interface file gave no cell\n", file);
    return std::make_shared<Cell>();
}
