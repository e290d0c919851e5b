#pragma once
// A render device that records what the RW-style interface hands the engine: render
// states set, states read back (from what was set), and device requests with their
// arguments. Everything else draws nothing.

#include "platform/rw/Engine.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace fakerwtest {

struct Recorded {
    std::vector<std::pair<int32_t, void*>> states;  // (engine state, value) in call order
    std::map<int32_t, void*> current;               // what getRenderState answers
    std::vector<int32_t> requests;
    rw::EngineOpenParams openParams{};  // copied when the engine opens
    const void* openArgument = nullptr;
    std::map<int32_t, int32_t> answers;  // request -> result (default 1)
};

inline Recorded& Rec()
{
    static Recorded r;
    return r;
}

inline rw::Device MakeRecordingDevice()
{
    rw::Device d = rw::nullDevice;
    d.setRenderState = [](int32_t state, void* value) {
        Rec().states.emplace_back(state, value);
        Rec().current[state] = value;
    };
    d.getRenderState = [](int32_t state) -> void* {
        auto it = Rec().current.find(state);
        return it == Rec().current.end() ? nullptr : it->second;
    };
    d.system = [](int32_t request, void* argument, int32_t) -> int32_t {
        Rec().requests.push_back(request);
        if (request == rw::DEVICEOPEN && argument) {
            Rec().openArgument = argument;
            std::memcpy(&Rec().openParams, argument, sizeof(rw::EngineOpenParams));
        }
        if (request == rw::DEVICEGETVIDEOMODEINFO && argument)
            *static_cast<rw::VideoMode*>(argument) = {640, 480, 32, 0};
        auto it = Rec().answers.find(request);
        return it == Rec().answers.end() ? 1 : it->second;
    };
    return d;
}

inline const rw::Device* RecordingDevice()
{
    static const rw::Device device = MakeRecordingDevice();
    return &device;
}

inline void* Word(uint32_t v) { return reinterpret_cast<void*>(uintptr_t(v)); }

}  // namespace fakerwtest
