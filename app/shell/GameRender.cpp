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

GameRender& GameRender::shared()
{
    static GameRender* render = new GameRender();
    return *render;
}

void GameRender::dropExpired()
{
    const double now = ui::Now();
    size_t before = queue.size();
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [now](const GameRenderInstance& e) { return now - e.requestedAt > kRequestLifetime; }),
                queue.end());
    if (queue.size() != before)
        DebugLog("[Debug]: GameRender: %zu preview requests got no picture and were dropped\n", before - queue.size());
}

uint64_t GameRender::append(int64_t id, RenderCompletion completion)
{
    if (!ui::MainQueue::isMainThread())
        DebugLog("[Debug]: GameRender.requestRender should be called on mainThread\n");
    dropExpired();
    if (queue.size() >= kMaxPending) {
        DebugLog("[Debug]: GameRender: too many preview requests waiting; the oldest is dropped\n");
        queue.erase(queue.begin());
    }
    GameRenderInstance entry;
    entry.id = id;
    entry.completion = std::move(completion);
    entry.requestedAt = ui::Now();
    entry.serial = nextSerial_++;
    queue.push_back(std::move(entry));
    return queue.back().serial;
}

void GameRender::remove(uint64_t serial)
{
    queue.erase(std::remove_if(queue.begin(), queue.end(), [serial](const GameRenderInstance& e) { return e.serial == serial; }),
                queue.end());
}

void GameRender::requestRender(int64_t kind, int64_t id, int64_t model, int64_t colour1, int64_t colour2,
                               RenderCompletion completion, float ax, float ay, float az, float bx, float by, float bz,
                               float zoom)
{
    uint64_t serial = append(id, std::move(completion));
    if (!ViewController::requestRender(kind, id, model, colour1, colour2, ax, ay, az, bx, by, bz, zoom))
        remove(serial);
}

void GameRender::requestRenderNamed(int64_t id, const std::string& name, RenderCompletion completion)
{
    uint64_t serial = append(id, std::move(completion));
    if (!ViewController::requestRenderNamed(id, name))
        remove(serial);
}

void GameRender::requestRenderPair(int64_t id, int64_t number, const std::string& text1, const std::string& text2,
                                   RenderCompletion completion, float ax, float ay, float az, float zoom)
{
    uint64_t serial = append(id, std::move(completion));
    if (!ViewController::requestRenderPair(id, number, text1, text2, ax, ay, az, zoom))
        remove(serial);
}

void GameRender::completeRender(int64_t id, std::shared_ptr<ui::Image> image)
{
    dropExpired();
    for (const GameRenderInstance& entry : queue) {
        if (entry.id != id)
            continue;
        // The completion runs before its entry goes and may add requests behind it.
        uint64_t serial = entry.serial;
        RenderCompletion completion = entry.completion;
        if (completion)
            completion(image);
        remove(serial);
        return;
    }
}

// ---- The wrappers that post to the native side ----

namespace {

bool Fits32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

std::optional<std::string> Cp1251(const std::string& text) { return ui::cp1251::fromUtf8(text); }

}  // namespace

bool ViewController::requestRender(int64_t kind, int64_t id, int64_t model, int64_t colour1, int64_t colour2,
                                   float ax, float ay, float az, float bx, float by, float bz, float zoom)
{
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
    Skel_PostRenderRequestNamed(static_cast<int>(id), text->c_str());
    return true;
}

bool ViewController::requestRenderPair(int64_t id, int64_t number, const std::string& text1,
                                       const std::string& text2, float ax, float ay, float az, float zoom)
{
    auto plate = Cp1251(text1);
    auto region = Cp1251(text2);
    if (!Fits32(id) || !Fits32(number) || !plate || !region) {
        DebugLog("[Error]: requestRenderPair: bad id, number or text; request %lld not sent\n",
                 static_cast<long long>(id));
        return false;
    }
    Skel_PostRenderRequestNamed2(static_cast<int>(id), static_cast<int>(number), plate->c_str(), region->c_str(),
                                 ax, ay, az, zoom);
    return true;
}
