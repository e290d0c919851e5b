// A finer grid over the sectors for the vehicles', peds' and objects' lists: each is filed
// in the 10 m cells its bound rect and collision box cover, in the same steps that file it
// in the sector lists, so a line asks only the cells it passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/core/Vector.h"

class CEntity;

namespace SectorCells {

constexpr float kCellSize = 10.0f;

// An entity as filed: the cells it is in and the sectors the lists have it in.
struct Filed
{
    CEntity* entity;
    int32_t slot;
    int32_t x0, y0, x1, y1;      // cells
    int32_t sx0, sy0, sx1, sy1;  // sectors, cut as the sector walk cuts them
    size_t at;                   // its place among all filed

    // Whether the lists of sector (x, y) of the grid have it (those past the far edges are
    // kept in sector (0, 0)).
    bool InSector(int32_t x, int32_t y) const;
};

// Files the entity anew in the cells of list (SECTOR_VEHICLES, SECTOR_PEDS or
// SECTOR_OBJECTS) by where it stands now, out of any it was in before.
void File(CEntity* entity, int32_t list);
// Out of every cell.
void Forget(CEntity* entity);
// Every entity out of every cell, as the world's lists are emptied.
void Clear();
// Where the entity is filed (null when it is not): for tests.
const Filed* Find(const CEntity* entity);

// The entities of list filed in the cells the segment's ground track passes, an entity
// once for each such cell (the caller keeps off repeats); the segment is widened by a
// rounding margin, so this can give more than the segment meets, never fewer.
void Along(int32_t list, const CVector& start, const CVector& end, std::vector<const Filed*>& out);

}  // namespace SectorCells
