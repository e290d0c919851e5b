// The platform skeleton. Sections, in the order of a session:
//   start parameters and frame entry (UI thread)
//   posting entry points (UI thread)
//   touch-controls switch and local-player reads (UI thread)
//   native-to-app calls (mainThread)
//   event callbacks (mainThread)
//   touch slots (mainThread)

#include "src/skel/apple/ios.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <vector>

#include "hud/ModelSnapshots.h"
#include "netgame/AppJson.h"
#include "netgame/LocalPlayerView.h"
#include "netgame/VoiceChat.h"
#include "src/audio/DMAudio.h"
#include "src/core/DebugLog.h"
#include "src/core/RenderOptions.h"
#include "src/skel/apple/AppBridge.h"
#include "src/skel/apple/EventQueue.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ReEvent.h"
#include "src/voice/VoiceChatClient.h"

// Plain memory with no lock: it is only sound because Skel_SetStartParams fills it before
// mainThread exists.
SkelStartParamsRecord SkelStartParams = {};
char SkelNickname[kSkelNicknameSize] = {};
float SkelSafeAreaOffset = 0.0f;
bool SkelFixedFrameTime = false;

namespace {

// Copies at most N - 1 bytes and always terminates; null copies as "".
template <size_t N>
void CopyCut(char (&field)[N], const char* text)
{
    // strnlen stops at N - 1, so a long text is never read past what fits: for a 32-byte field a
    // 40-byte text gives length 31 and the NUL lands at index 31. The cut counts bytes, not
    // characters. Bytes after the NUL keep what they held before.
    size_t length = text ? strnlen(text, N - 1) : 0;
    memcpy(field, text ? text : "", length);
    field[length] = '\0';
}

// The event takes its own copy of the request, so callers may build it on their stack. The record
// has no field that says which form it is; the callback passed here decides which fields are read.
int PostRenderRequest(void (*callback)(GameRenderRequest*), const GameRenderRequest& request)
{
    return EventQueue_Post(new ReEvent<GameRenderRequest>(callback, request));
}

}  // namespace

// ---- Start parameters and frame entry ----

void Skel_SetStartParams(int width, int height, const char* nickname, const char* settingsJson,
                         float safeAreaOffset)
{
    SkelStartParams.width = width;
    SkelStartParams.height = height;
    CopyCut(SkelStartParams.nickname, nickname);
    CopyCut(SkelStartParams.settingsJson, settingsJson);
    // The two nickname fields differ in size: a 40-byte nickname is cut to 31 bytes in the start
    // parameters but kept whole here.
    CopyCut(SkelNickname, nickname);
    SkelSafeAreaOffset = safeAreaOffset;
}

// Both arguments are ignored, so a size change reported here alters nothing; touch clamping goes
// by SkelGlobals.
void Skel_NotifyScreenSize(int, int) {}

// ---- Posting entry points ----

int Skel_PostPause() { return EventQueue_Post(new ReEvent<int>(Skel_OnPause, 0)); }

// ReEvent needs a payload type, so a dummy 0 goes along; the callback ignores the pointer to it.
int Skel_PostResume() { return EventQueue_Post(new ReEvent<int>(Skel_OnResume, 0)); }

// Carries the positions of all three fingers although only the one at index changed;
// Skel_OnMultiTouch gives that slot the action and treats the other two as moves.
int Skel_PostMultiTouch(int action, int index, int x0, int y0, int x1, int y1, int x2, int y2)
{
    // Checked before the index is narrowed to the event's byte: 256 must not become 0.
    if (index < 0 || index >= kSkelMaxTouches) {
        DebugLog("[Error]: Skel_PostMultiTouch: touch index %d is not 0..%d, refused\n", index, kSkelMaxTouches - 1);
        return 0;
    }
    InputEventMultiTouch touch = {};
    touch.action = action;
    touch.index = static_cast<uint8_t>(index);
    touch.x[0] = static_cast<float>(x0);
    touch.y[0] = static_cast<float>(y0);
    touch.x[1] = static_cast<float>(x1);
    touch.y[1] = static_cast<float>(y1);
    touch.x[2] = static_cast<float>(x2);
    touch.y[2] = static_cast<float>(y2);
    return EventQueue_Post(new ReEvent<InputEventMultiTouch>(Skel_OnMultiTouch, touch));
}

// The text is copied because the event runs later on mainThread, when the caller's string may be
// gone. From the post on, the event owns the copy.
int Skel_PostJson(int guiId, const char* json)
{
    if (!json) {
        DebugLog("[Error]: Skel_PostJson: no text for screen %d, nothing posted\n", guiId);
        return 0;
    }
    size_t length = strlen(json);
    // JsonData has no destructor, so the shallow copy into the event is harmless: this local goes
    // away without freeing text, and only the event's pointer is left to free it.
    JsonData data = {guiId, new char[length + 1]};
    memcpy(data.text, json, length + 1);
    return EventQueue_Post(new ReEvent<JsonData>(OnJsonDataEvent, data));
}

int Skel_PostRenderRequest(int kind, int requestId, int modelId, int colour1, int colour2, float ax,
                           float ay, float az, float bx, float by, float bz, float zoom)
{
    // Zeroing first keeps the fields of the other forms empty, so no stack garbage travels with
    // the event.
    GameRenderRequest request = {};
    request.kind = kind;
    request.requestId = requestId;
    request.modelId = modelId;
    request.colour1 = colour1;
    request.colour2 = colour2;
    request.vectorA[0] = ax;
    request.vectorA[1] = ay;
    request.vectorA[2] = az;
    request.vectorB[0] = bx;
    request.vectorB[1] = by;
    request.vectorB[2] = bz;
    request.zoom = zoom;
    return PostRenderRequest(Skel_OnRenderRequest, request);
}

int Skel_PostRenderRequestNamed(int requestId, const char* textureName)
{
    GameRenderRequest request = {};
    request.requestId = requestId;
    CopyCut(request.textureName, textureName);
    return PostRenderRequest(Skel_OnRenderRequestNamed, request);
}

int Skel_PostRenderRequestNamed2(int requestId, int second, const char* plateText,
                                 const char* regionText, float ax, float ay, float az, float zoom)
{
    // vectorB, the colours and textureName stay zero in this form; the single vector goes in
    // vectorA.
    GameRenderRequest request = {};
    request.requestId = requestId;
    request.second = second;
    CopyCut(request.plateText, plateText);
    CopyCut(request.regionText, regionText);
    request.vectorA[0] = ax;
    request.vectorA[1] = ay;
    request.vectorA[2] = az;
    request.zoom = zoom;
    return PostRenderRequest(Skel_OnRenderRequestNamed2, request);
}

// ---- Touch-controls switch and local-player reads ----

void Skel_SetTouchControlsHidden(int hidden)
{
    // The app passes "hidden" while the option stores "shown", hence the inversion. Relaxed order
    // is enough for a lone flag that announces no other data.
    RenderOptions::showTouchControls.store(hidden == 0, std::memory_order_relaxed);
}

// Both read the net game's published copy, never its live objects: before the net game
// exists that copy answers 65535 and "".
int Skel_GetLocalPlayerId() { return LocalPlayerView_GetId(); }

const char* Skel_GetLocalPlayerName()
{
    // One buffer per calling thread: with a plain static, two threads asking at once would
    // overwrite each other's name.
    static thread_local char name[kLocalPlayerNameSize];
    LocalPlayerView_CopyName(name, sizeof name);
    return name;
}

// ---- Native-to-app calls ----

const char* Skel_GetClipboardText() { return GetClipboardText(); }

void Skel_SendJsonToApp(int guiId, const char* json) { OnJsonDataIncoming(guiId, json); }

void Skel_SendTabListToApp(int count, const int* ids, const char* nicks, const int* levels,
                           const int* pings, int event)
{
    // The count becomes unsigned here, so callers must not pass a negative one: -1 would arrive as
    // 4294967295.
    OnTabEvent(static_cast<uint32_t>(count), ids, nicks, levels, pings, event);
}

// ---- Event callbacks ----

void Skel_OnPause(int*)
{
    DMAudio::Instance().SetPaused(true);
    // There may be no voice client; then only the audio is paused.
    if (CVoiceChatClient* voice = GetVoiceChat())
        voice->appActive.store(false, std::memory_order_release);
}

void Skel_OnResume(int*)
{
    DMAudio::Instance().SetPaused(false);
    if (CVoiceChatClient* voice = GetVoiceChat())
        voice->appActive.store(true, std::memory_order_release);
}

namespace {
// Truncates toward zero, held to the int range.
int TruncateToInt(float value)
{
    // Only NaN differs from itself. It must be caught first, as it fails both range checks below
    // and converting it to int is undefined.
    if (value != value)
        return 0;
    if (value <= static_cast<float>(INT_MIN))
        return INT_MIN;
    // INT_MAX has no exact float and rounds up to 2147483648, which no longer fits an int, so the
    // test must be >=. The next float below, 2147483520, converts without trouble.
    if (value >= static_cast<float>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(value);
}

// A finger on the glass is never off the screen; a desktop mouse dragged out of the
// window is, and the control it held would let go there: held at the edge instead.
int ClampToScreen(int value, int size)
{
    // With no usable size there is no edge to hold to; clamping to a size of 0 would turn 0 into
    // -1.
    if (size <= 0)
        return value;
    // With a width of 1280, 1300 becomes 1279 and -5 becomes 0.
    return value < 0 ? 0 : value >= size ? size - 1 : value;
}
}  // namespace

void Skel_OnMultiTouch(InputEventMultiTouch* event)
{
    // Each event queues one change for every slot. If finger 1 is released, slot 1 gets the
    // release and slots 0 and 2 get moves; for a slot without a finger that move carries 0, 0, and
    // ApplyTouchChange lets it change nothing.
    for (int i = 0; i < kSkelMaxTouches; i++) {
        int state = i == event->index ? event->action : kTouchMoved;
        Skel_QueueTouchChange(i, state, ClampToScreen(TruncateToInt(event->x[i]), SkelGlobals.width),
                              ClampToScreen(TruncateToInt(event->y[i]), SkelGlobals.height));
    }
}

void OnJsonDataEvent(JsonData* data)
{
    ProcessIncomingJson(data->guiId, data->text);
    delete[] data->text;
    // The event's destructor runs delete[] on this pointer again after Process; null makes that a
    // no-op instead of a double free.
    data->text = nullptr;
}

void Skel_OnRenderRequest(GameRenderRequest* request)
{
    // The vectors are passed as pointers into the event's payload, which is deleted after Process,
    // so they are good only during this call.
    ModelSnapshots_QueueModel(request->kind, request->requestId, request->modelId, request->colour1,
                              request->colour2, request->vectorA, request->vectorB, request->zoom);
}

void Skel_OnRenderRequestNamed(GameRenderRequest* request)
{
    ModelSnapshots_QueueTexture(request->textureName, request->requestId);
}

void Skel_OnRenderRequestNamed2(GameRenderRequest* request)
{
    ModelSnapshots_QueuePlate(request->requestId, request->second, request->plateText,
                              request->regionText, request->vectorA, request->zoom);
}

// ---- Touch slots ----

namespace {

// Capacity set aside per slot so that ordinary queueing does not allocate; it is no limit, the
// vector grows past it.
enum { kTouchChangeReserve = 255 };

TouchSlot gTouchSlots[kSkelMaxTouches] = {
    {0, 0, kTouchNotTouching, 0},
    {0, 0, kTouchNotTouching, 0},
    {0, 0, kTouchNotTouching, 0},
};
// Pending changes per slot, oldest first: Skel_QueueTouchChange appends, Skel_UpdateTouchState
// takes from the front. There is no lock, so both must stay on mainThread.
std::vector<TouchChange> gTouchChanges[kSkelMaxTouches];

// Gives null for a bad index if the assertion lets execution go on, so callers must test the
// result before using it.
TouchSlot* SlotAt(int index)
{
    if (index < 0 || index >= kSkelMaxTouches) {
        GAME_ASSERT(index >= 0 && index < kSkelMaxTouches);
        return nullptr;
    }
    return &gTouchSlots[index];
}

// A move never wakes a slot that is not touching; a coordinate of 0 never overwrites a
// known position.
void ApplyTouchChange(TouchSlot& slot, const TouchChange& change)
{
    if (!(change.state == kTouchMoved && slot.state == kTouchNotTouching))
        slot.state = change.state;
    // A released finger reports 0, 0, so this keeps the slot at the place where the finger was
    // last seen.
    if (change.x != 0)
        slot.x = change.x;
    if (change.y != 0)
        slot.y = change.y;
}

}  // namespace

void Skel_ResetTouches()
{
    for (int i = 0; i < kSkelMaxTouches; i++) {
        gTouchSlots[i] = {0, 0, kTouchNotTouching, 0};
        // reserve only raises the capacity; changes already queued stay and are applied by later
        // updates.
        gTouchChanges[i].reserve(kTouchChangeReserve);
    }
}

void Skel_QueueTouchChange(int index, int state, int x, int y)
{
    if (!SlotAt(index))
        return;
    gTouchChanges[index].push_back({x, y, state});
}

// One press or release per slot and frame, with the moves that directly follow it: a
// press, release and press within one frame are seen in three successive frames.
void Skel_UpdateTouchState()
{
    for (int i = 0; i < kSkelMaxTouches; i++) {
        std::vector<TouchChange>& changes = gTouchChanges[i];
        if (changes.empty())
            continue;
        size_t applied = 0;
        // The first change is applied whatever its state, so each call makes progress on a queue
        // that is not empty. With press, move, move, release, press queued, the first frame takes
        // the press and both moves, the second the release, the third the last press.
        ApplyTouchChange(gTouchSlots[i], changes[applied++]);
        while (applied < changes.size() && changes[applied].state == kTouchMoved)
            ApplyTouchChange(gTouchSlots[i], changes[applied++]);
        // Drops just what was applied; the rest moves to the front in order for the next frame.
        changes.erase(changes.begin(), changes.begin() + static_cast<std::ptrdiff_t>(applied));
    }
}

// Either output pointer may be null. For a bad index both are left unwritten, and after a release
// the position is still the last known one.
int Skel_GetTouch(int index, int* x, int* y)
{
    const TouchSlot* slot = SlotAt(index);
    if (!slot)
        return 0;
    if (x)
        *x = slot->x;
    if (y)
        *y = slot->y;
    return 1;
}

int Skel_GetMaxTouches() { return kSkelMaxTouches; }

int Skel_GetTouchState(int index)
{
    const TouchSlot* slot = SlotAt(index);
    // A bad index reads as not touching, so Skel_IsTouchActive is false for it as well.
    return slot ? slot->state : kTouchNotTouching;
}

bool Skel_IsTouchActive(int index)
{
    int state = Skel_GetTouchState(index);
    return state == kTouchPressed || state == kTouchMoved;
}

bool Skel_IsTouchHandled(int index)
{
    const TouchSlot* slot = SlotAt(index);
    return slot && slot->handled != 0;
}

void Skel_SetTouchHandled(int index)
{
    if (TouchSlot* slot = SlotAt(index))
        slot->handled = 1;
}

// Clears the flag alone; position, state and pending changes stay as they are.
void Skel_ResetTouch(int index)
{
    if (TouchSlot* slot = SlotAt(index))
        slot->handled = 0;
}

// Looks only at the handled flag, not at the state: right after Skel_ResetTouches it returns 0
// although no finger is down.
int Skel_GetFirstUnhandledTouch()
{
    for (int i = 0; i < kSkelMaxTouches; i++) {
        if (!gTouchSlots[i].handled)
            return i;
    }
    return -1;
}

// Entries past the returned count are left unwritten: with slots 0 and 2 active, the array starts
// 0, 2 and the result is 2.
int Skel_GetActiveTouches(int (&indices)[kSkelMaxTouches])
{
    int count = 0;
    for (int i = 0; i < kSkelMaxTouches; i++) {
        if (Skel_IsTouchActive(i))
            indices[count++] = i;
    }
    return count;
}
