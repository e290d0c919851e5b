#pragma once
// A random-order copy of a list, for screens that deal their cells or buttons at random.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace screens {

// Every element once, in a uniformly random order; the input is left alone. `randomBelow`
// returns a whole number from 0 to bound - 1 and is called once per element (never for an
// empty list). Lists are short (a dozen at most), so the shifting removal costs nothing.
template <class T, class RandomBelow>
std::vector<T> shuffledCopy(const std::vector<T>& items, RandomBelow&& randomBelow)
{
    std::vector<size_t> indices;
    indices.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        indices.push_back(i);
    std::vector<T> out;
    out.reserve(items.size());
    while (!indices.empty()) {
        size_t at = static_cast<size_t>(randomBelow(static_cast<uint32_t>(indices.size())));
        // A source that breaks its bound must not read past the list.
        if (at >= indices.size())
            at = indices.size() - 1;
        out.push_back(items[indices[at]]);
        indices.erase(indices.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return out;
}

}  // namespace screens
