#pragma once
// A row's text among the texts of its list, all rows drawn at one size: the largest, up to
// the label's own size, at which each text of the list fits the row's label with the label's
// line count and break mode, never below the least readable size, where a text still too
// long is cut with an ellipsis. Unlike a nick (NickList.h), such a text may break where the
// label's lines let it.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/OneSize.h"

namespace screens {

class OneSizeRow {
public:
    // The texts of the row's list (none: the row's text at the label's own size).
    void setList(std::shared_ptr<const std::vector<std::string>> texts) { texts_ = std::move(texts); }

    // From the row's layoutSubviews: the label at its list's size. The label's size when it
    // is first laid out (the interface file's) is the full one.
    void layOut(ui::Label& label)
    {
        if (full_ <= 0)
            full_ = label.font().size;
        // The label's frame as this width lays it out.
        if (ui::View* holder = label.superview())
            holder->layoutIfNeeded();
        const ui::Font full = label.font().withSize(full_);
        double size = full.size;
        if (texts_)
            for (const std::string& text : *texts_)
                size = std::min(size, ui::FittingSize(label, ui::AttributedString(text), full));
        if (label.font().size != size)
            label.setFont(full.withSize(size));
    }

private:
    std::shared_ptr<const std::vector<std::string>> texts_;
    double full_ = 0;
};

}  // namespace screens
