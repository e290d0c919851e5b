#pragma once
// The world renderer: each frame it walks the sector grid inside the camera's view,
// judges every entity once (drawn, handled elsewhere, invisible, or its model wanted
// from streaming), chooses the level of detail, fades models in, and collects the
// drawable entities into a list sorted by camera distance. The pre-render pass splits
// that list into buildings, vehicles and peds, and the passes draw each with its
// lighting. Lists are fixed pools made once; nothing is allocated per frame.
// What the renderer reads of the camera, streaming and the players goes through
// RendererServices. mainThread only.

#include <cstdint>
#include <vector>

#include "src/core/Vector.h"

class CEntity;
class CPtrList;

enum : int32_t {
    kRendererOpaqueCapacity = 1000,
    kRendererBuildingCapacity = 1000,
    kRendererPedCapacity = 40,
    kRendererVehicleCapacity = 40,
    kRendererNearCapacity = 149,
};

// Verdicts of the visibility tests.
enum RendererVisibility : int32_t {
    RENDERER_INVISIBLE = 0,
    RENDERER_VISIBLE = 1,
    RENDERER_ELSEWHERE = 2,  // off screen, occluded, fading or the first-person vehicle
    RENDERER_STREAM_ME = 3,  // its model must be requested
};

// Bits of the entity's second flag word the renderer reads and writes.
enum : uint16_t {
    ENTITY2_ALPHA_SORTED = 0x10,     // drawn through the alpha-sorted list
    ENTITY2_FIRST_PERSON = 0x20,
    ENTITY2_FADING = 0x80,           // fading in this frame
    ENTITY2_OFF_SCREEN = 0x400,      // last verdict elsewhere; big entities: re-evaluate
    ENTITY2_KEEP_RW_OBJECT = 0x1000, // simple or weapon model keeping its object (no LOD choice)
    ENTITY2_UNDERWATER = 0x2000,
};

// Bits of a simple model's flags the renderer reads.
enum : uint16_t {
    RENDERER_MODEL_NO_FADE_BAND = 0x20,
    RENDERER_MODEL_BIG_ALPHA = 0x40,
    RENDERER_MODEL_KEEP_PRERENDER = 0x6000,
    RENDERER_MODEL_DOUBLE_SIDED = 0x8000,
};

uint16_t Renderer_GetSecondFlags(const CEntity* entity);
void Renderer_SetSecondFlags(CEntity* entity, uint16_t flags);

// A list kept in ascending key order over a fixed pool of nodes: a new entry goes in
// front of the first one whose key is greater or equal (so among equal keys the newest
// comes first). A full pool refuses the entry.
class RendererSortedList {
public:
    struct Node {
        CEntity* entity;
        float key;
        Node* prev;
        Node* next;
    };
    // Made once; a second call keeps the first pool.
    void Init(int32_t capacity);
    void Shutdown();
    // Every node back to the free list.
    void Clear();
    bool Insert(CEntity* entity, float key);
    const Node* First() const { return head_.next != &tail_ ? head_.next : nullptr; }
    const Node* Next(const Node* node) const { return node->next != &tail_ ? node->next : nullptr; }
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }

private:
    Node head_{nullptr, 0.0f, nullptr, &tail_};
    Node tail_{nullptr, 0.0f, &head_, nullptr};
    Node* pool_ = nullptr;
    Node* free_ = nullptr;
    std::vector<Node*> order_;  // the listed nodes in list order, for the insertion's search
    int32_t capacity_ = 0;
    int32_t count_ = 0;
};

class CRenderer
{
public:
    // Once at game start: the pools and the big entities moved to the front of their lists.
    static void Init();
    static void Shutdown();
    static void MoveLargeEntitiesToFront();

    // Once a frame: the lists from the camera's view.
    static void ConstructRenderList();
    static void ScanWorld();
    // Buildings, vehicles and peds into their lists; every listed entity's PreRender.
    static void PreRender();

    static int32_t GetEntityVisibility(CEntity* entity);
    static int32_t GetLargeEntityVisibility(CEntity* entity);
    static void RequestModelsInView();
    static bool IsEntityInDrawRange(CEntity* entity, const CVector& point);

    // Calls visit once per sector (column, row) a convex polygon of (column, row) points
    // covers, rows ascending and columns ascending in each row, inside the grid only.
    using SectorCallback = void (*)(CPtrList* lists);
    static void ScanPolygonSectors(const float (*points)[2], int32_t count, SectorCallback visit);
    static void ScanSectorList(CPtrList* lists);
    static void ScanSectorListAndRequest(CPtrList* lists);
    static void ScanSectorListForRequests(CPtrList* lists);
    static void ScanLargeEntityList(CPtrList& list);

    // One entity with its lighting; the passes walk their lists nearest first.
    static void RenderOneEntity(CEntity* entity);
    static void RenderBuildings();
    static void RenderVehicles();
    static void RenderPeds();
    static void RenderPedsWeapon();
    static void RenderBoats();
    static void RenderFadingInUnderwaterEntities();
    static void RenderFirstPersonVehicle();
    // Debug displays (RendererDebug.cpp): while the chat's "/dl" is on, labels over the
    // listed vehicles and remote players' peds (2D pass); the nearby vehicles' collision
    // handed to the collision drawer (after the world passes).
    static void RenderDebugLabels();
    static void RenderCollisionDebug();
    // The net game's id of a listed entity: a vehicle's network id, or the remote player
    // a ped belongs to; false when it has none. Installed by the game; null answers none.
    static bool (*ms_debugLabelId)(CEntity* entity, int32_t& id);
    // Draws what a listed ped holds in its hand. Installed by the game; null draws nothing.
    static void (*ms_renderPedWeapon)(CEntity* ped);

    static RendererSortedList ms_opaqueList;
    static RendererSortedList ms_buildingList;
    static RendererSortedList ms_pedList;
    static RendererSortedList ms_vehicleList;
    static CEntity* ms_nearList[kRendererNearCapacity];
    static int32_t ms_nearCount;
    static CEntity* ms_firstPersonVehicle;
    static CVector ms_cameraPosition;
    static bool ms_priorityRequestsPending;
    static bool ms_reflectionPass;  // on while the water reflection draws
};

// The frame's point lights (at most 32) and the extra directional lights they give
// an entity.
enum : int32_t { kPointLightCapacity = 32 };
struct CPointLight {
    CVector position;
    CVector direction;  // unit, kind 1 only
    float radius;
    float red, green, blue;  // faded by the camera distance
    uint8_t kind;            // 0 point, 1 cone, 2 darkness, 3 and 4 fog kinds
    uint8_t fogKind;
    uint8_t castsShadows;
};
void PointLights_Reset();
void AddPointLight(uint8_t kind, uint8_t fogKind, uint8_t castsShadows, const CVector& position,
                   const CVector& direction, float radius, float red, float green, float blue);
// The darkness multiplier at a position (1 when nothing darkens it); the lights near it
// become extra directional lights until PointLights_RemoveExtraLights.
float PointLights_ApplyToPosition(const CVector& position);
void PointLights_RemoveExtraLights();
// The lighting of a vehicle's or ped's draw: directional light on, the alternate ambient;
// a darkened entity gets a dim grey ambient; else the point lights' darkness at its
// position scales the scene colours. True when the colours were scaled.
bool Lights_SetupForEntity(CEntity* entity);
// Undoes it after the draw: the extra lights go (kept for a darkened entity), scaled
// colours come back, and the default ambient with the directional light off.
void Lights_RemoveForVehicle(CEntity* vehicle, bool changed);
int32_t PointLights_GetCount();
const CPointLight& PointLights_Get(int32_t index);
