#pragma once
// A translucent dark button: black at alpha 0.54, corner radius 5, no clipping (made in
// code); from an interface file it keeps the base button's look.

#include "platform/ui/Control.h"

class CuttedCornerButton : public ui::Button {
public:
    CuttedCornerButton();
    struct FromInterfaceFile {};
    explicit CuttedCornerButton(FromInterfaceFile);
    const char* className() const override { return "CuttedCornerButton"; }
};
