#pragma once
// What the driving school's screens share: screen 37, no touch gate, a view from the
// interface file named after the class, outlets connected by name and the school's colours.
// UI thread only.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/screens/driving_school/DrivingSchoolMessages.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace drivingschool {

inline const ui::Color kAccent = ui::Color::rgb(226, 49, 12);
inline const ui::Color kCardBorder = ui::Color::rgb(98, 96, 111);

class DrivingSchoolScreen : public ui::ViewController, public GUIInterface, public ui::OutletTarget {
public:
    explicit DrivingSchoolScreen(const std::string& interfaceName);
    void receiveJSON(const std::string&) override {}

protected:
    // One outlet of a kind: the first view, or null when it is of another kind.
    template <class V>
    static bool Take(const std::string& name, const char* wanted, const std::vector<std::shared_ptr<ui::View>>& views,
                     std::shared_ptr<V>& out)
    {
        if (name != wanted)
            return false;
        out = views.empty() ? nullptr : std::dynamic_pointer_cast<V>(views.front());
        return true;
    }
    // An outlet collection: the views of the kind, in file order.
    template <class V>
    static bool TakeAll(const std::string& name, const char* wanted,
                        const std::vector<std::shared_ptr<ui::View>>& views, std::vector<std::shared_ptr<V>>& out)
    {
        if (name != wanted)
            return false;
        out.clear();
        for (const auto& v : views)
            if (auto kind = std::dynamic_pointer_cast<V>(v))
                out.push_back(kind);
        return true;
    }
};

// An image view of the size showing the named picture, added at the view's origin.
ui::View& AddImage(ui::View& view, const std::string& imageName, ui::Size size);
// A tap on the view calls the action (the view is made to take touches).
void OnTap(ui::View& view, std::function<void(ui::View&)> action);

}  // namespace drivingschool
