#pragma once
// Preview pictures that only the native game can draw (models, skins, vehicles, plates,
// textures). A screen asks with a request id of its own and a completion; the picture
// comes back through the bridge under the same id and goes to the oldest completion
// waiting under that id. UI thread only.
//
// A request whose picture never comes (a plate or texture the native side cannot make)
// is forgotten after kRequestLifetime seconds, so that it cannot take a later picture
// meant for a newer request with the same id.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Image;
}

using RenderCompletion = std::function<void(std::shared_ptr<ui::Image> image)>;

struct GameRenderInstance {
    int64_t id = 0;
    RenderCompletion completion;
    double requestedAt = 0;  // kit clock, seconds
    uint64_t serial = 0;     // order of the request
};

class GameRender {
public:
    static constexpr double kRequestLifetime = 10.0;
    static constexpr size_t kMaxPending = 256;

    static GameRender& shared();
    virtual ~GameRender() = default;

    // Oldest request first.
    std::vector<GameRenderInstance> queue;

    // kind 0 object, 2 skin, 7 vehicle; vector A rotation angles in degrees, vector B the
    // second vector of kind 0.
    void requestRender(int64_t kind, int64_t id, int64_t model, int64_t colour1, int64_t colour2,
                       RenderCompletion completion, float ax, float ay, float az, float bx, float by, float bz,
                       float zoom);
    // A game texture by name.
    virtual void requestRenderNamed(int64_t id, const std::string& name, RenderCompletion completion);
    // A licence plate: plate type, plate text and region text.
    virtual void requestRenderPair(int64_t id, int64_t number, const std::string& text1, const std::string& text2,
                                   RenderCompletion completion, float ax, float ay, float az, float zoom);
    // A picture arrived (the bridge, on the main queue). No image when it could not be
    // made; still completes its request.
    virtual void completeRender(int64_t id, std::shared_ptr<ui::Image> image);

    // Tests: forget every request.
    void reset() { queue.clear(); }

protected:
    GameRender() = default;

private:
    uint64_t append(int64_t id, RenderCompletion completion);
    void remove(uint64_t serial);
    void dropExpired();
    uint64_t nextSerial_ = 1;
};
