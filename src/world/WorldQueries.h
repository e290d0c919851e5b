#pragma once
// What the world's line tests meet of an entity, for others that test against the same.

class CColModel;
class CEntity;

// What a line or a blade meets of an entity: a posed ped's hit spheres, else its model's
// collision (null when it has none).
CColModel* WorldQueryLineColModel(CEntity* entity);

// The share of the segment from (ax, ay) to (bx, by) that lies in the rect (edges included):
// false when none does, else from *t0 to *t1 along it (0 and 1 while the ends are inside).
bool WorldQueryClipSegment(float ax, float ay, float bx, float by, float left, float top, float right, float bottom,
                           float* t0, float* t1);
