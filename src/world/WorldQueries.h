#pragma once
// What the world's line tests meet of an entity, for others that test against the same.

class CColModel;
class CEntity;

// What a line or a blade meets of an entity: a posed ped's hit spheres, else its model's
// collision (null when it has none).
CColModel* WorldQueryLineColModel(CEntity* entity);
