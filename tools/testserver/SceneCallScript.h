#pragma once
// The server's calls that stage scenes, as the test server writes them: chat, the clock and
// weather, player colours, applied animations and attached objects, its own peds' health,
// place and heading, and the custom call's sub-types. Each writes the call's parameters only.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class BitStream;

void TestScene_WriteChatMessage(BitStream& out, uint32_t colour, const std::string& text);
void TestScene_WriteTime(BitStream& out, uint8_t hour, uint8_t minute);
void TestScene_WritePlayerColour(BitStream& out, uint16_t player, uint32_t colour);
void TestScene_WriteApplyAnimation(BitStream& out, uint16_t player, const std::string& library,
                                   const std::string& name, float blend, bool loop, bool lockX, bool lockY,
                                   bool freeze, uint32_t time);
void TestScene_WriteAttachment(BitStream& out, uint16_t player, uint32_t slot, bool attach, uint32_t model,
                               uint32_t bone, const float offset[3], const float rotation[3], const float scale[3],
                               uint32_t colour1, uint32_t colour2);
// The server ped's health (call 178), place (176) and heading in degrees (175).
void TestScene_WritePedHealth(BitStream& out, uint16_t ped, float health);
void TestScene_WritePedPosition(BitStream& out, uint16_t ped, float x, float y, float z);
void TestScene_WritePedHeading(BitStream& out, uint16_t ped, float degrees);
// Custom call: a sub-type and one byte (0, 8, 11, 12, 25, 27, 30, 32, 33, 34), a chat line
// (1), a plate (7: lines by the plate kind), the family list (29: name, a, b), the fraction
// list (31: v, name, a, b), the family id list (35), the trunk (36: kind, b, then a text for
// kinds 51 to 53 and 59, else c).
void TestScene_WriteCustomByte(BitStream& out, uint8_t sub, uint8_t value);
void TestScene_WriteCustomChat(BitStream& out, uint32_t colour, const std::string& text);
void TestScene_WriteCustomPlate(BitStream& out, uint16_t vehicle, uint8_t kind, const std::string& first,
                                const std::string& second);
struct TestSceneNamed {
    std::string name;
    uint32_t v, a, b;
};
void TestScene_WriteCustomFamily(BitStream& out, const std::vector<TestSceneNamed>& entries);
void TestScene_WriteCustomFractions(BitStream& out, const std::vector<TestSceneNamed>& entries);
void TestScene_WriteCustomFamilyIds(BitStream& out, uint8_t g, const std::vector<TestSceneNamed>& entries);
struct TestSceneTrunkItem {
    uint16_t kind, b, c;
    std::string text;
};
void TestScene_WriteCustomTrunk(BitStream& out, const std::string& head, const std::vector<TestSceneTrunkItem>& items);
