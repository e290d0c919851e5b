#pragma once
// The sample world's two 3D marker models, simple objects of the object-type file that
// the game clones for its markers: "arrow", an arrow of 1.4 pointing down with its tip at
// the model's origin (floated over a target), and "zonecylb", an open tube of radius 1
// from z 0 to 1 seen from inside and out (a checkpoint's ring). Both are untextured and
// white with a black prelit colour: the game paints them by their material colour.

#include <cstdint>
#include <string>

inline constexpr int32_t kSampleWorldMarkerArrowId = 1250;
inline constexpr int32_t kSampleWorldMarkerRingId = 1251;
inline constexpr const char* kSampleWorldMarkerArrowName = "arrow";
inline constexpr const char* kSampleWorldMarkerRingName = "zonecylb";

// The model file (a clump whose root frame is named after the model); empty on failure.
std::string Worldgen_MarkerArrowFile(const std::string& name);
std::string Worldgen_MarkerRingFile(const std::string& name);
