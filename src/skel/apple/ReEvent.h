#pragma once
// App events: records that the app's UI thread posts to the event ring and that
// mainThread processes between frames. Each record owns its payload; the consumer on
// mainThread deletes it after Process, the ring deletes it unprocessed when it drops it.

#include <cstdint>

class IReEvent {
public:
    virtual ~IReEvent() = default;
    virtual void Process() = 0;
};

// Touch positions in pixels; a free slot, and one whose finger just went up, carry 0, 0.
struct InputEventMultiTouch {
    int32_t action;  // 0 pressed, 1 released, 2 moved
    uint8_t index;   // which of the three touches changed, 0 to 2
    float x[3];
    float y[3];
};

// One JSON message from a screen. text is a heap copy (new[]) owned by the event:
// the processing callback frees it and sets it to null; an event deleted unprocessed
// frees it in its destructor.
struct JsonData {
    int32_t guiId;
    char* text;
};

enum {
    kRenderRequestTextureNameSize = 56,  // at most 55 characters
    kRenderRequestPlateTextSize = 20,    // at most 19
    kRenderRequestRegionTextSize = 12,   // at most 11
};

// A preview request in one of three forms (numeric, named, plate); each form fills only
// its own fields, the rest stay zero.
struct GameRenderRequest {
    int32_t kind;
    int32_t requestId;
    int32_t modelId;
    int32_t colour1;
    int32_t colour2;
    float vectorA[3];
    float vectorB[3];
    float zoom;
    char textureName[kRenderRequestTextureNameSize];
    int32_t second;
    char plateText[kRenderRequestPlateTextSize];
    char regionText[kRenderRequestRegionTextSize];
};

// Frees what a payload owns when its event dies; only JSON text owns anything.
template <typename T>
inline void ReEvent_ReleasePayload(T&)
{
}

inline void ReEvent_ReleasePayload(JsonData& data)
{
    delete[] data.text;
    data.text = nullptr;
}

template <typename T>
class ReEvent final : public IReEvent {
public:
    using Callback = void (*)(T* payload);

    ReEvent(Callback callback, const T& payload) : callback(callback), payload(payload) {}
    ReEvent(const ReEvent&) = delete;
    ReEvent& operator=(const ReEvent&) = delete;
    ~ReEvent() override { ReEvent_ReleasePayload(payload); }

    void Process() override
    {
        if (callback)
            callback(&payload);
    }

    Callback callback;
    T payload;
};
