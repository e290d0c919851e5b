/*
 * Holds preview requests in one queue and feeds them to the native side. append checks a request
 * and queues it under a fresh token, pump posts entries from the front while there is room, and
 * completeRender matches an answer by token, settles the entries before it and pumps again. The
 * ViewController wrappers at the end check ranges and convert text before the Skel_ calls, and
 * false from one of them drops its entry. inFlight_ counts the posted entries, so it has to change
 * together with queue.
 */
#include "app/shell/GameRender.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "app/shell/ViewController.h"
#include "platform/ui/Cp1251.h"
#include "platform/ui/Image.h"
#include "platform/ui/RunLoop.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/ios.h"

namespace {

bool Fits32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

std::optional<std::string> Cp1251(const std::string& text) { return ui::cp1251::fromUtf8(text); }

}  // namespace

GameRender& GameRender::shared()
{
    // Allocated once and not deleted, so the object stays valid while other statics are destroyed
    // at exit.
    static GameRender* render = new GameRender();
    return *render;
}

// Waiting completions are dropped without being called. lastToken_ keeps its value, so a late
// answer to a forgotten request does not match the next new one.
void GameRender::reset()
{
    queue.clear();
    inFlight_ = 0;
}

void GameRender::answerNothing(RenderCompletion completion)
{
    if (completion)
        ui::MainQueue::async([completion = std::move(completion)] { completion(nullptr); });
}

int32_t GameRender::freshToken()
{
    // Positive, never 0, and not held by a waiting request (at most kMaxWaiting are).
    for (;;) {
        // After INT32_MAX the count restarts at 1, where an old request may still hold the number;
        // the search below then moves on to the next one.
        lastToken_ = lastToken_ == INT32_MAX ? 1 : lastToken_ + 1;
        const int32_t token = lastToken_;
        if (std::none_of(queue.begin(), queue.end(), [token](const GameRenderInstance& e) { return e.token == token; }))
            return token;
    }
}

void GameRender::append(int64_t id, RenderCompletion completion, std::function<bool(int32_t)> post)
{
    if (!ui::MainQueue::isMainThread())
        DebugLog("[Debug]: GameRender.requestRender should be called on mainThread\n");
    if (!Fits32(id)) {
        DebugLog("[Error]: GameRender: request id %lld does not fit in 32 bits; not sent\n", static_cast<long long>(id));
        answerNothing(std::move(completion));
        return;
    }
    // Checked before an entry is built, which bounds both the queue and the search in freshToken.
    if (queue.size() >= kMaxWaiting) {
        DebugLog("[Error]: GameRender: %zu preview requests wait already; request %lld answered with no picture\n",
                 queue.size(), static_cast<long long>(id));
        answerNothing(std::move(completion));
        return;
    }
    GameRenderInstance entry;
    entry.id = id;
    entry.completion = std::move(completion);
    entry.token = freshToken();
    entry.post = std::move(post);
    queue.push_back(std::move(entry));
    // Posts this request at once if there is room. Otherwise it stays queued until completeRender
    // frees a slot.
    pump();
}

void GameRender::pump()
{
    // i advances only past entries that stay in the queue. Scanning from the front posts older
    // requests before newer ones, the order completeRender relies on to tell which were lost.
    for (size_t i = 0; i < queue.size() && inFlight_ < kMaxInFlight;) {
        GameRenderInstance& entry = queue[i];
        if (entry.posted) {
            ++i;
            continue;
        }
        if (entry.post && entry.post(entry.token)) {
            entry.posted = true;
            // The callback is not needed again; clearing it frees the strings it captured.
            entry.post = nullptr;
            ++inFlight_;
            ++i;
            continue;
        }
        // The wrapper logged why it could not send the request.
        answerNothing(std::move(entry.completion));
        // The next entry slides into position i, so i is left as it is. A failed post takes no
        // slot, and the loop goes on to try the following entry.
        queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void GameRender::completeRender(int64_t token, std::shared_ptr<ui::Image> image)
{
    auto answered = std::find_if(queue.begin(), queue.end(),
                                 [token](const GameRenderInstance& e) { return e.posted && e.token == token; });
    if (answered == queue.end()) {
        DebugLog("[Debug]: GameRender: no request waits for picture %lld\n", static_cast<long long>(token));
        return;
    }
    // The native side answers in the order it was asked: whatever was posted before this
    // request and is still unanswered was lost on the way.
    std::vector<RenderCompletion> lost;
    std::vector<GameRenderInstance> kept;
    // Taken out first, because replacing queue further down invalidates the iterator.
    RenderCompletion completion = std::move(answered->completion);
    const size_t answeredAt = static_cast<size_t>(answered - queue.begin());
    for (size_t i = 0; i < queue.size(); ++i) {
        // Entries in front that were not posted are kept, since the native side has not been asked
        // for them yet. An entry without a completion still goes into lost, so that its slot is
        // counted.
        if (i < answeredAt && queue[i].posted)
            lost.push_back(std::move(queue[i].completion));
        else if (i != answeredAt)
            kept.push_back(std::move(queue[i]));
    }
    queue = std::move(kept);
    // Frees the slots of the lost requests and of the answered one. With tokens 5, 6 and 7 posted
    // and 7 answered, lost holds 5 and 6, and inFlight_ falls from 3 to 0.
    inFlight_ -= lost.size() + 1;
    if (!lost.empty())
        DebugLog("[Debug]: GameRender: %zu preview requests were lost on the way; answered with no picture\n",
                 lost.size());
    // Completions run after the queue is settled: they may request again or reset it.
    for (RenderCompletion& missing : lost)
        if (missing)
            missing(nullptr);
    if (completion)
        completion(std::move(image));
    // Refills the freed slots. A completion that made a request has already pumped through append,
    // and then this call finds less to do or nothing.
    pump();
}

void GameRender::requestRender(int64_t kind, int64_t id, int64_t model, int64_t colour1, int64_t colour2,
                               RenderCompletion completion, float ax, float ay, float az, float bx, float by, float bz,
                               float zoom)
{
    // Everything is captured by value, because the post may run long after this call has returned.
    // The token takes the place of the screen's id in the native request.
    append(id, std::move(completion), [=](int32_t token) {
        return ViewController::requestRender(kind, token, model, colour1, colour2, ax, ay, az, bx, by, bz, zoom);
    });
}

void GameRender::requestRenderNamed(int64_t id, const std::string& name, RenderCompletion completion)
{
    append(id, std::move(completion), [name](int32_t token) { return ViewController::requestRenderNamed(token, name); });
}

void GameRender::requestRenderPair(int64_t id, int64_t number, const std::string& text1, const std::string& text2,
                                   RenderCompletion completion, float ax, float ay, float az, float zoom)
{
    append(id, std::move(completion), [=](int32_t token) {
        return ViewController::requestRenderPair(token, number, text1, text2, ax, ay, az, zoom);
    });
}

// ---- The wrappers that post to the native side ----

bool ViewController::requestRender(int64_t kind, int64_t id, int64_t model, int64_t colour1, int64_t colour2,
                                   float ax, float ay, float az, float bx, float by, float bz, float zoom)
{
    // The casts below would silently change a value outside 32 bits, so the whole request is
    // refused instead.
    if (!Fits32(kind) || !Fits32(id) || !Fits32(model) || !Fits32(colour1) || !Fits32(colour2)) {
        DebugLog("[Error]: requestRender: a value does not fit in 32 bits; request %lld not sent\n",
                 static_cast<long long>(id));
        return false;
    }
    Skel_PostRenderRequest(static_cast<int>(kind), static_cast<int>(id), static_cast<int>(model),
                           static_cast<int>(colour1), static_cast<int>(colour2), ax, ay, az, bx, by, bz, zoom);
    return true;
}

bool ViewController::requestRenderNamed(int64_t id, const std::string& name)
{
    auto text = Cp1251(name);
    if (!Fits32(id) || !text) {
        DebugLog("[Error]: requestRenderNamed: bad id or name; request %lld not sent\n", static_cast<long long>(id));
        return false;
    }
    // text lives only until this function returns, so the pointer must not be kept by the
    // receiver.
    Skel_PostRenderRequestNamed(static_cast<int>(id), text->c_str());
    return true;
}

bool ViewController::requestRenderPair(int64_t id, int64_t number, const std::string& text1,
                                       const std::string& text2, float ax, float ay, float az, float zoom)
{
    auto plate = Cp1251(text1);
    auto region = Cp1251(text2);
    // Both strings are converted before anything is sent: if either has no Windows-1251 form, the
    // pair is refused as a whole.
    if (!Fits32(id) || !Fits32(number) || !plate || !region) {
        DebugLog("[Error]: requestRenderPair: bad id, number or text; request %lld not sent\n",
                 static_cast<long long>(id));
        return false;
    }
    Skel_PostRenderRequestNamed2(static_cast<int>(id), static_cast<int>(number), plate->c_str(), region->c_str(),
                                 ax, ay, az, zoom);
    return true;
}
