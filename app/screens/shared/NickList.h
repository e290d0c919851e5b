#pragma once
// Nicknames in the rows of a list. A nickname is never broken inside itself: it reads on one
// line, and the rows of one list draw their nicks at one size, the largest at which each nick
// of the list fits its row, never below the least readable size, where a nick still too long
// is cut at its end with an ellipsis.

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/OneSize.h"

namespace screens {

// The nicks of one list, shared by its rows.
class NickList {
public:
    // The nicks as the rows show them; the sizes found for the last ones are kept while
    // they stay the same.
    void setNicks(std::vector<std::string> nicks)
    {
        if (nicks == nicks_)
            return;
        nicks_ = std::move(nicks);
        sizes_.clear();
    }
    const std::vector<std::string>& nicks() const { return nicks_; }

    // The size the list's nicks read at in a one-line label of this room: the least fitting
    // size of any of them, up to full.size, never below least (the window's least readable
    // size).
    double sizeIn(ui::Size room, const ui::Font& full, double least) const
    {
        const Key key{room.width, room.height, full.name, full.size, static_cast<int>(full.weight), full.italic, least};
        if (auto at = sizes_.find(key); at != sizes_.end())
            return at->second;
        // Only the widest nicks at full size can set the size: a nick's width goes with its
        // size, give or take the rounding of its glyphs, so a list of thousands measures each
        // once and sizes only the few near the widest.
        std::vector<double> widths;
        widths.reserve(nicks_.size());
        double widest = 0;
        for (const std::string& nick : nicks_) {
            widths.push_back(ui::MeasureText(ui::AttributedString(nick), full, 0, 1, ui::LineBreakMode::Clip).width);
            widest = std::max(widest, widths.back());
        }
        // The probe stands in no window: the least size is given.
        ui::Label probe({0, 0, room.width, room.height});
        probe.setLineBreakMode(ui::LineBreakMode::TruncateTail);
        double size = full.size;
        for (size_t i = 0; i < nicks_.size(); ++i)
            if (widths[i] >= 0.9 * widest)
                size = std::min(size, ui::FittingSize(probe, ui::AttributedString(nicks_[i]), full, least));
        sizes_.emplace(key, size);
        return size;
    }

private:
    using Key = std::tuple<double, double, std::string, double, int, bool, double>;
    std::vector<std::string> nicks_;
    mutable std::map<Key, double> sizes_;
};

// A label of a nick on its own: one line, shrinking to its width, cut at its end past the
// least size.
inline void ShowAsNick(ui::Label& label)
{
    label.setNumberOfLines(1);
    label.setLineBreakMode(ui::LineBreakMode::TruncateTail);
    label.setAdjustsFontSizeToFitWidth(true);
}

// A row's nick label, set up once the label has its full font: a nick (ShowAsNick) at its
// list's size.
class NickRow {
public:
    void setUp(ui::View& row, ui::Label& label)
    {
        row_ = &row;
        label_ = &label;
        full_ = label.font();
        ShowAsNick(label);
    }
    // The list the row's nick belongs to (none: the nick sizes alone), given with each nick
    // the row shows: the row lays the nick out again.
    void setList(std::shared_ptr<const NickList> list)
    {
        list_ = std::move(list);
        if (row_)
            row_->setNeedsLayout();
    }
    // From the row's layoutSubviews, once the label's frame is set (a frame the label's
    // holder lays out is laid out first). room: the width the label takes holding the
    // longest nick, when that is not its frame's (a label that hugs a short nick).
    void layOut(std::optional<double> room = std::nullopt)
    {
        if (!label_)
            return;
        if (ui::View* holder = label_->superview())
            holder->layoutIfNeeded();
        const ui::Size frame = label_->bounds().size;
        const double size =
            list_ ? list_->sizeIn({std::max(0.0, room.value_or(frame.width)), frame.height}, full_,
                                  ui::LeastReadableFontSize(*label_))
                  : full_.size;
        if (label_->font().size != size)
            label_->setFont(full_.withSize(size));
    }

private:
    ui::View* row_ = nullptr;
    ui::Label* label_ = nullptr;
    ui::Font full_;
    std::shared_ptr<const NickList> list_;
};

}  // namespace screens
