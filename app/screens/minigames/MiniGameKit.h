#pragma once
// What the job mini-games share: one seedable random source (so a game can be replayed),
// the once-only result (post, then close through the router), and a view that draws the
// games' pictures as simple shapes when the app has no image of that name.

#include <cstdint>
#include <string>
#include <vector>

#include "app/screens/shared/ShuffledCopy.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

// Registers the job screens' class names with the screen router.
void RegisterMiniGameScreens();

namespace minigames {

// Every random draw of the games comes from here. Unseeded, it starts from the system's
// entropy; a seed makes every later draw repeat.
void SeedRandom(uint64_t seed);
// A whole number from 0 to bound - 1 (0 when bound is 0).
uint32_t RandomBelow(uint32_t bound);

// Every element once, in a uniformly random order from the games' random source.
template <class T>
std::vector<T> shuffledCopy(const std::vector<T>& items)
{
    return screens::shuffledCopy(items, RandomBelow);
}

// Posts the result under the id and asks the router to close the screen.
void SendResultAndClose(GUIManager::GUIID id, const std::string& json);

// A bitmap by asset name for the games' button and line backgrounds: the app's image when
// it has one, else a drawn orange-to-red gradient for "danceButtonGradient" and
// "danceLineGradient"; other names give the kit's missing image.
std::shared_ptr<ui::Image> GameImage(const std::string& name);

// A picture by asset name: the app's image when it has one, else a drawn shape for the
// names the games use ("saw", "redWire", "pipeCorner", "handLeft", ...). Mirrored flips it left-right.
class ArtView : public ui::View {
public:
    explicit ArtView(std::string art = {});
    const char* className() const override { return "ArtView"; }
    const std::string& art() const { return art_; }
    void setArt(std::string art);
    bool mirrored() const { return mirrored_; }
    void setMirrored(bool m);
    void draw(ui::Canvas& canvas, const ui::Rect& rect) override;
    bool drawsContent() const override { return !art_.empty(); }

private:
    std::string art_;
    bool mirrored_ = false;
};

}  // namespace minigames
