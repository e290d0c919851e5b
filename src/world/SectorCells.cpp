/*
 * Files vehicles, peds and objects into a table of small ground cells and hands back those near a
 * line. File measures an entity, fills one record for it and puts a pointer to that record in each
 * cell covered; the entity holds the same pointer. Unfile finds those cells again from the ranges
 * stored in the record, so slot and ranges may change only once the record is out of its cells.
 * Forget and Clear also free the record, while Along just reads. They share the one grid from
 * TheGrid.
 */
#include "src/world/SectorCells.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "src/core/Matrix.h"
#include "src/core/Rect.h"
#include "src/world/Entity.h"
#include "src/world/World.h"
#include "src/world/WorldQueries.h"
#include "streaming/ColModel.h"

namespace {

// 50 / 10 = 5 cells to a sector side, so the table is 160 * 5 + 2 = 802 cells across, with indices
// from -1 to 800.
constexpr int32_t kCellsPerSector = static_cast<int32_t>(kSectorSize / SectorCells::kCellSize);
// Cell indices run one past the grid on each side; everything farther is in the edge cells.
constexpr int32_t kCellsAcross = kNumSectorsX * kCellsPerSector + 2;
constexpr int32_t kLists = 3;
// Widens boxes and segments for the rounding of the box test's inverted matrix (world units).
constexpr float kRounding = 0.05f;

using SectorCells::Filed;

struct Cell
{
    // Borrowed pointers, indexed by what SlotOf returns; the records belong to Grid::filed.
    std::vector<const Filed*> items[kLists];
};

// The overlap lists, buildings and dummies give -1: File then drops the entity from the cells and
// Along adds nothing.
int32_t SlotOf(int32_t list)
{
    switch (list) {
    case SECTOR_VEHICLES: return 0;
    case SECTOR_PEDS: return 1;
    case SECTOR_OBJECTS: return 2;
    default: return -1;
    }
}

int32_t CellIndex(float f)
{
    const float at = (f - kWorldMin) / SectorCells::kCellSize;
    // Negated so that NaN lands in cell -1 too and never reaches the cast.
    if (!(at > -1.0f))
        return -1;
    if (at >= static_cast<float>(kCellsAcross - 2))
        return kCellsAcross - 2;
    // The floor matters just below the grid: -4005 gives -0.5, which a plain cast would turn into
    // 0 instead of -1.
    return static_cast<int32_t>(std::floor(at));
}

// The cells, allocated as they fill; the table's pages are touched only where used.
struct Grid
{
    Cell** cells = nullptr;
    std::vector<Filed*> filed;  // every entity filed

    // Both indices shift by one, so -1 is entry 0. The reference lets File put a new Cell into a
    // null entry.
    Cell*& At(int32_t x, int32_t y)
    {
        if (!cells)
            cells = static_cast<Cell**>(std::calloc(static_cast<size_t>(kCellsAcross) * kCellsAcross, sizeof(Cell*)));
        return cells[static_cast<size_t>(y + 1) * kCellsAcross + static_cast<size_t>(x + 1)];
    }
    Cell* Find(int32_t x, int32_t y) const
    {
        return cells ? cells[static_cast<size_t>(y + 1) * kCellsAcross + static_cast<size_t>(x + 1)] : nullptr;
    }
};

Grid& TheGrid()
{
    static Grid grid;
    return grid;
}

// Works from the ranges in f, not from where the entity stands now. Each cell in them must exist,
// as it does once File has filed f.
void Unfile(Grid& grid, const Filed& f)
{
    for (int32_t y = f.y0; y <= f.y1; ++y)
        for (int32_t x = f.x0; x <= f.x1; ++x) {
            std::vector<const Filed*>& items = grid.At(x, y)->items[f.slot];
            auto it = std::find(items.begin(), items.end(), &f);
            // The last item fills the gap, so the order within a cell is not kept.
            if (it != items.end()) {
                *it = items.back();
                items.pop_back();
            }
        }
}

// The ground rect a line can meet the entity in: its bound rect and the box of its
// collision model where it stands.
CRect ReachOf(CEntity* entity, const CRect& bound)
{
    CRect rect = bound;
    if (const CColModel* col = entity->GetColModel()) {
        // The box's ground extent: its centre placed, and each axis's reach along x and y.
        const CMatrix& m = entity->m_matrix;
        const CVector half = (col->boundingBox.max - col->boundingBox.min) * 0.5f;
        const CVector at = MultiplyMatrixVector(m, (col->boundingBox.max + col->boundingBox.min) * 0.5f);
        // Absolute values add up the reach of a turned box: half sizes 2 and 1 turned by 45
        // degrees reach 0.707 * 2 + 0.707 * 1 = 2.12 along x.
        const float ex = std::fabs(m.right.x) * half.x + std::fabs(m.up.x) * half.y + std::fabs(m.at.x) * half.z;
        const float ey = std::fabs(m.right.y) * half.x + std::fabs(m.up.y) * half.y + std::fabs(m.at.y) * half.z;
        rect.left = std::min(rect.left, at.x - ex);
        rect.right = std::max(rect.right, at.x + ex);
        rect.top = std::min(rect.top, at.y - ey);
        rect.bottom = std::max(rect.bottom, at.y + ey);
    }
    return rect;
}

}  // namespace

// The second test mirrors the folding in CWorld::ForEachSectorOfRect: an entity over columns 158
// to 160 of row 10 is in sectors (158, 10), (159, 10) and (0, 0).
bool SectorCells::Filed::InSector(int32_t x, int32_t y) const
{
    if (x >= sx0 && x <= sx1 && y >= sy0 && y <= sy1)
        return true;
    // A part past the far edges, with neither index below the grid.
    return x == 0 && y == 0 && sx0 <= kNumSectorsX && sy0 <= kNumSectorsY && sx1 >= 0 && sy1 >= 0 &&
           (sx1 >= kNumSectorsX || sy1 >= kNumSectorsY);
}

void SectorCells::File(CEntity* entity, int32_t list)
{
    const int32_t slot = SlotOf(list);
    if (slot < 0) {
        Forget(entity);
        return;
    }
    Grid& grid = TheGrid();
    const CRect bound = entity->GetBoundRect();
    const CRect rect = ReachOf(entity, bound);
    // As CWorld::ForEachSectorOfRect cuts its range.
    auto cut = [](int32_t i) { return i < -1 ? -1 : (i > kNumSectorsX ? kNumSectorsX : i); };
    // Cells come from the widened reach, sectors from the plain bound rect. The final 0 is
    // replaced below by the record's place.
    Filed f{entity,
            slot,
            CellIndex(rect.left - kRounding),
            CellIndex(rect.top - kRounding),
            CellIndex(rect.right + kRounding),
            CellIndex(rect.bottom + kRounding),
            cut(CWorld::GetSectorIndexX(bound.left)),
            cut(CWorld::GetSectorIndexY(bound.top)),
            cut(CWorld::GetSectorIndexX(bound.right)),
            cut(CWorld::GetSectorIndexY(bound.bottom)),
            0};
    Filed* filed = entity->m_cellsFiled;
    if (filed) {
        f.at = filed->at;
        const bool sameCells =
            filed->slot == f.slot && filed->x0 == f.x0 && filed->y0 == f.y0 && filed->x1 == f.x1 && filed->y1 == f.y1;
        // Must run before the record is overwritten, since the old ranges lead to the cells to
        // leave.
        if (!sameCells)
            Unfile(grid, *filed);
        *filed = f;
        // The cells point at the record itself, so its new sector numbers already show through
        // them.
        if (sameCells)
            return;
    } else {
        f.at = grid.filed.size();
        filed = new Filed(f);
        grid.filed.push_back(filed);
        entity->m_cellsFiled = filed;
    }
    for (int32_t y = f.y0; y <= f.y1; ++y)
        for (int32_t x = f.x0; x <= f.x1; ++x) {
            Cell*& cell = grid.At(x, y);
            if (!cell)
                cell = new Cell;
            cell->items[slot].push_back(filed);
        }
}

void SectorCells::Forget(CEntity* entity)
{
    Filed* filed = entity->m_cellsFiled;
    if (!filed)
        return;
    Grid& grid = TheGrid();
    Unfile(grid, *filed);
    // The last record takes the freed place and learns its new index first: with five filed,
    // dropping place 2 moves place 4 there.
    grid.filed.back()->at = filed->at;
    grid.filed[filed->at] = grid.filed.back();
    grid.filed.pop_back();
    entity->m_cellsFiled = nullptr;
    delete filed;
}

void SectorCells::Clear()
{
    Grid& grid = TheGrid();
    for (Filed* filed : grid.filed) {
        Unfile(grid, *filed);
        // Writes through the stored entity pointer, so each filed entity must still exist here.
        filed->entity->m_cellsFiled = nullptr;
        delete filed;
    }
    grid.filed.clear();
}

const SectorCells::Filed* SectorCells::Find(const CEntity* entity) { return entity->m_cellsFiled; }

void SectorCells::Along(int32_t list, const CVector& start, const CVector& end, std::vector<const Filed*>& out)
{
    const int32_t slot = SlotOf(list);
    const Grid& grid = TheGrid();
    if (slot < 0 || !grid.cells)
        return;
    const int32_t x0 = CellIndex(std::min(start.x, end.x) - kRounding);
    const int32_t x1 = CellIndex(std::max(start.x, end.x) + kRounding);
    const int32_t y0 = CellIndex(std::min(start.y, end.y) - kRounding);
    const int32_t y1 = CellIndex(std::max(start.y, end.y) + kRounding);
    // Within a single row or column of cells the segment passes each one, so the clip test can be
    // skipped.
    const bool straight = x0 == x1 || y0 == y1;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            const Cell* cell = grid.Find(x, y);
            if (!cell || cell->items[slot].empty())
                continue;
            // The edge cells reach out to everything beyond them.
            const float left = x <= -1 ? -1.0e30f : kWorldMin + static_cast<float>(x) * kCellSize - kRounding;
            const float right = x >= kCellsAcross - 2 ? 1.0e30f : kWorldMin + static_cast<float>(x + 1) * kCellSize + kRounding;
            const float top = y <= -1 ? -1.0e30f : kWorldMin + static_cast<float>(y) * kCellSize - kRounding;
            const float bottom = y >= kCellsAcross - 2 ? 1.0e30f : kWorldMin + static_cast<float>(y + 1) * kCellSize + kRounding;
            float t0 = 0.0f, t1 = 1.0f;
            if (!straight &&
                !WorldQueryClipSegment(start.x, start.y, end.x, end.y, left, top, right, bottom, &t0, &t1))
                continue;
            out.insert(out.end(), cell->items[slot].begin(), cell->items[slot].end());
        }
}
