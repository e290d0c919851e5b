/*
 * Sets up a civilian ped: its model, an empty list of nearby peds, cleared car-taking state, and
 * 16 randomly drawn car or bike models it wants. Only criminals start out taking cars.
 */
#include "src/peds/CivilianPed.h"

#include "src/core/Random.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/peds/PedType.h"

namespace {

constexpr int32_t kCivilianFirstCarModel = 400;
constexpr float kCivilianCarModelRange = 211.0f;
constexpr int32_t kCivilianFallbackCarModel = 415;

// A car or a bike model; any other id (a boat, an aircraft, a trailer, no model) is not.
bool CivilianIsCarOrBikeModel(int32_t modelIndex)
{
    return CModelInfo::IsCarModel(modelIndex) || CModelInfo::IsBikeModel(modelIndex);
}

}  // namespace

CCivilianPed::CCivilianPed(int32_t pedType, int32_t modelIndex) : CPed(pedType)
{
    CPed::SetModelIndex(modelIndex);
    for (CPed*& nearby : m_nearbyPeds)
        nearby = nullptr;
    m_nearbyPedCount = 0;
    m_takesCars = pedType == PEDTYPE_CRIMINAL;
    m_carSearchCounter = 0;
    m_takeOccupiedCars = 0;
    m_takingCar = 0;
    for (int32_t& wanted : m_wantedCarModels) {
        const float r = static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f;
        // The mask keeps r below 1, so models run from 400 to 610; r = 0.5 gives 505.
        int32_t model = static_cast<int32_t>(kCivilianFirstCarModel + kCivilianCarModelRange * r);
        // Other ids in that range become 415, so the list can hold duplicates, but every entry
        // drawn as a car or bike stays.
        if (!CivilianIsCarOrBikeModel(model))
            model = kCivilianFallbackCarModel;
        wanted = model;
    }
}

CCivilianPed::~CCivilianPed() = default;
