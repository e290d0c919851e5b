// Draws "mainMap", the taxi destination map's picture of the whole world, as the native map
// shows the sample world: its radar sections ("radar%02d", 12 x 12 over the 6000-unit
// square, row 0 the north edge) side by side, land where the world has no section. Run
// after the sample world's places change; the image is committed.
//
//   taxi_map_art <output folder>

#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "tools/artkit/ArtKit.h"
#include "tools/worldgen/RadarTiles.h"

int main(int argc, char** argv)
{
    return artkit::Run(argc, argv, [](std::vector<artkit::Picture>& pictures) {
        // 32 points (64 pixels, a tile's own size) a section.
        constexpr double kSide = 32;
        pictures.push_back({"mainMap", {kSide * 12, kSide * 12}, [](ui::Canvas& c, ui::Size s) {
                                c.fillRect({0, 0, s.width, s.height}, ui::Color::rgb(0x4A, 0x6E, 0x3C));
                                for (const TouchTextureImage& tile : SampleWorld_RadarTiles()) {
                                    const int section = std::stoi(tile.name.substr(5));
                                    auto image = ui::Image::fromRGBA(tile.width, tile.height, tile.rgba.data(),
                                                                     tile.rgba.size(), 2.0);
                                    if (image)
                                        c.drawImage(*image, {(section % 12) * kSide, (section / 12) * kSide, kSide,
                                                             kSide});
                                }
                                // The sections' grid, faint.
                                for (int k = 1; k < 12; ++k) {
                                    c.fillRect({k * kSide - 0.25, 0, 0.5, s.height}, ui::Color::black().withAlpha(0.15));
                                    c.fillRect({0, k * kSide - 0.25, s.width, 0.5}, ui::Color::black().withAlpha(0.15));
                                }
                            }});
    });
}
