#pragma once
// Name tags over remote players near the camera (name and id in the player's colour, health
// and armour bars, a speaker icon while he talks on the voice chat) and the speaker list at
// the left edge. Drawn into the overlay's foreground list in the 2D pass. mainThread only.

#include <cstdint>
#include <string>

class CVector;
class CVoiceChatClient;

// Bar colours, the speaking tables and the speaker icon.
void NameTags_Initialise();
void NameTags_Shutdown();
void NameTags_Draw();
// The same with the given voice client (none: tags without icons, no list).
void NameTags_DrawFor(CVoiceChatClient* voice);
// The tags' and the speaker list's font size on a screen of that height: the overlay's,
// but never below the HUD panel texts' least size.
float NameTags_TextSize(float screenHeight);
void NameTags_DrawTag(const CVector& point, const char* text, uint32_t colour, bool speaking, float health,
                      float armour);
// Outside the 2D pass, no camera open (before the scene): the pictures of the tags the last
// frame drew without one, so that the next frames lay each tag as one picture.
void NameTags_PreparePictures();
// How many tags were laid from their pictures since the last NameTags_PreparePictures, for tests.
int NameTags_LaidPictures();
// Lets the pictures and their page go (the engine is closing, or the screen changed).
void NameTags_ReleasePictures();

// The UTF-8 texts of a player's tag ("name [id]") and of his row in the speaker list
// ("name (id)"), from his name as the server sent it (Windows-1251).
std::string NameTags_TagText(const char* name, uint16_t id);
std::string NameTags_SpeakerText(const char* name, uint16_t id);

// The text of the id's tag as last written (empty: none), for tests.
std::string NameTags_LastTagText(uint16_t id);
// The speaking key of a player id (999999: not speaking), for tests.
uint32_t NameTags_SpeakingKey(uint16_t playerId);
// The speaker list as last drawn: player ids, top first.
int NameTags_ListedSpeakers(uint16_t* ids, int capacity);

// The player-skin texture slot of the player records: made with the renderer, gone with it.
namespace rw {
struct Texture;
}
void PlayerSkin_Initialise();
void PlayerSkin_Shutdown();
// The engine texture of that name (no mask); null when none.
rw::Texture* PlayerSkin_ReadTexture(const char* name);
