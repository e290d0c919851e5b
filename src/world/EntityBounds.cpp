/*
 * Turns a model's local collision box into eight world-space points, the bits of the loop index
 * picking low or high per axis: index 5 gives high x, low y, high z.
 */
#include "src/world/EntityBounds.h"

#include "src/core/Matrix.h"
#include "src/world/Entity.h"
#include "streaming/ColModel.h"

int32_t CEntity_GetBoundingCorners(const CEntity* entity, CVector (&out)[8])
{
    const CColModel* model = entity ? entity->GetColModel() : nullptr;
    if (!model)
        return 0;
    const CVector& lo = model->boundingBox.min;
    const CVector& hi = model->boundingBox.max;
    for (int32_t i = 0; i < 8; ++i) {
        const CVector corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        out[i] = MultiplyMatrixVector(entity->m_matrix, corner);
    }
    return 8;
}
