#pragma once
// What the data-file loaders hand to other subsystems: model infos of the clump,
// vehicle and ped kinds with their kind-specific data, and the nodes of the path
// groups. The loaders parse and check every field themselves; a link only stores the
// result. By default clump, ped and vehicle models come from the model store and take
// their line's data, a node goes to the path graph's store, the object data table is read, texture
// databases open through the database runtime and the dummies stand on the ground
// through the world. mainThread only.

#include <cstdint>

class CBaseModelInfo;
class CColModel;

enum { kObjectTypeWordSize = 24 };  // type, class, handling, group and package words, cut

// A vehicle line with its words already turned into numbers where this loader can.
struct VehicleObjectLine {
    int32_t id;
    int32_t vehicleType;     // -1 for an unknown word
    int32_t vehicleClass;    // -1 for "ignore"; the model keeps its class when !hasClass
    bool hasClass;           // a known class word or "ignore" was given
    bool addToClassList;     // false for "ignore" (the line ends there)
    int32_t frequency;
    uint32_t compRules;
    bool setsWheelModel;     // the type takes wheelModelId
    bool setsWheelScales;    // the type takes wheelScale and wheelScale2
    int32_t wheelModelId;
    float wheelScale;
    float wheelScale2;
    bool setsBikeAngle;      // bikes: the wheel-model field is their lean angle
    float bikeAngle;         // degrees
    char gameName[kObjectTypeWordSize];      // "_" already turned into blanks
    char handlingName[kObjectTypeWordSize];  // looked up by the vehicles subsystem
    char animGroup[kObjectTypeWordSize];     // also the model's anim block name
};

struct PedObjectLine {
    int32_t id;
    uint32_t carFlags;
    int32_t radio1;
    int32_t radio2;
    char pedType[kObjectTypeWordSize];
    char pedStats[kObjectTypeWordSize];
    char animGroup[kObjectTypeWordSize];  // "player" already put for the replaced groups
};

// One node line of a path group; spawnRate is the line's rate x 15, truncated.
struct PathNodeLine {
    int32_t kind, next, crossing;
    float x, y, z, width;
    int32_t lanesOneWay, lanesOtherWay, speedClass, lineFlags;
    int32_t spawnRate;
};

struct FileLoaderLinks {
    // A new model info of kind MITYPE_CLUMP, MITYPE_VEHICLE or MITYPE_PED under id, or
    // null (the line is then skipped). The loader sets the name, dictionary, anim
    // block name and collision model afterwards.
    CBaseModelInfo* (*addModel)(uint8_t kind, int32_t id);
    // Also stores the game name and component rules and zeroes the byte after the
    // class; adds the model to its class list when addToClassList says so.
    void (*setVehicleData)(CBaseModelInfo* model, const VehicleObjectLine& line);
    void (*setPedData)(CBaseModelInfo* model, const PedObjectLine& line);
    // modelId -1: a loose node; kind2 marks road groups of kind 2.
    void (*addPedNode)(int32_t modelId, int32_t node, const PathNodeLine& line);
    void (*addCarNode)(int32_t modelId, int32_t node, const PathNodeLine& line, bool kind2);

    // The level file: texture databases (the rendering back end), the object data
    // table read before the first instance file, and the pass that stands dummies on
    // the ground after the last one.
    void (*openTextureDatabase)(const char* name);
    void (*initialiseObjectData)(const char* path);
    void (*placeStreetFurnitureOnGround)();
};

// Replaces the links; a null member keeps its default.
void FileLoader_SetLinks(const FileLoaderLinks& links);
void FileLoader_ResetLinks();
const FileLoaderLinks& FileLoader_GetLinks();
