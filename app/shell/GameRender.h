#pragma once
// Preview pictures that only the native game can draw (models, skins, vehicles, plates,
// textures). A screen asks with a request id of its own and a completion; every
// completion runs exactly once, on the UI thread, with the picture of its own request
// or with no image when there will be none. UI thread only.
//
// The screen's id never crosses the bridge: each request gets a token of its own that
// the native side echoes back with the answer, so a picture cannot reach another
// request with the same id however late it comes. The native side answers every request
// it receives, in the order received: a picture, or a "cannot render" answer (no
// pixels). A request it never received (lost in the event ring) is therefore known
// lost once a later request is answered, and completes with no image then. At most
// kMaxInFlight requests are with the native side at once, so that a burst (a list of
// a few hundred rows) cannot overflow the event ring; the rest wait here, in order.
// Nothing expires with time: a pause holds answers back, it does not lose them.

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
    int64_t id = 0;  // the screen's
    RenderCompletion completion;
    int32_t token = 0;    // what crosses the bridge; unique among waiting requests
    bool posted = false;  // with the native side
    std::function<bool(int32_t token)> post;  // sends the request under the token
};

class GameRender {
public:
    // Requests with the native side at once; a quarter of the event ring.
    static constexpr size_t kMaxInFlight = 64;
    // Requests waiting in all; beyond it a request is answered at once with no image.
    static constexpr size_t kMaxWaiting = 4096;

    static GameRender& shared();
    virtual ~GameRender() = default;

    // Oldest request first; the posted ones lead.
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
    // An answer arrived for the request holding token (the bridge, on the main queue);
    // no image when it could not be made. Requests posted before it that got no answer
    // never will, and complete with no image first. An unknown token changes nothing.
    virtual void completeRender(int64_t token, std::shared_ptr<ui::Image> image);

    // Tests: forget every request.
    void reset();

protected:
    GameRender() = default;

private:
    void append(int64_t id, RenderCompletion completion, std::function<bool(int32_t)> post);
    int32_t freshToken();
    // Posts waiting requests while the native side has room.
    void pump();
    // Completes with no image from the main queue: never inside the caller's request.
    static void answerNothing(RenderCompletion completion);
    int32_t lastToken_ = 0;
    size_t inFlight_ = 0;
};
