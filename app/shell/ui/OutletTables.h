#pragma once
// Outlet plumbing every screen built from an interface file shares: outlets connected by
// name from a table, the views of one kind in an outlet collection, and detached stand-ins
// for the outlets a broken interface file left out. UI thread only.

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/ui/View.h"

// Connects the interface file's outlet `name` when the table holds it: the view, as the
// outlet's kind (null when it is another kind). False when the name is not in the table.
template <class V, std::size_t N>
bool ConnectNamedOutlet(const std::string& name, const std::shared_ptr<ui::View>& one,
                        const std::pair<const char*, std::shared_ptr<V>*> (&table)[N])
{
    for (const auto& [n, out] : table)
        if (name == n) {
            *out = std::dynamic_pointer_cast<V>(one);
            return true;
        }
    return false;
}

// The views of one kind among those an outlet collection got, in their order.
template <class V>
std::vector<std::shared_ptr<V>> ViewsOfKind(const std::vector<std::shared_ptr<ui::View>>& views)
{
    std::vector<std::shared_ptr<V>> out;
    for (const auto& v : views)
        if (auto kind = std::dynamic_pointer_cast<V>(v))
            out.push_back(kind);
    return out;
}

// Outlets a broken interface file left out become detached stand-ins, in the order given;
// true when any did.
template <class... Outlets>
bool EnsureOutlets(Outlets&... outlets)
{
    bool missing = false;
    auto ensure = [&missing](auto& outlet) {
        using T = typename std::decay_t<decltype(outlet)>::element_type;
        if (!outlet) {
            outlet = ui::make<T>();
            missing = true;
        }
    };
    (ensure(outlets), ...);
    return missing;
}
