// The custom call's sub-types beside the HUD, touch-control, route, tuning, effect and
// store ones: chat lines and the chat's switches, a car's grip flag and plate, the camera
// fade, the tuning vehicle, the server logo and its badge, and the lists the app's family,
// faction and trunk screens receive. mainThread only (inside the client's receive).
#include <cstdio>
#include <string>

#include "hud/ChatLog.h"
#include "netgame/NetGame.h"
#include "netgame/NetGameServices.h"
#include "netgame/NetTextPools.h"
#include "netgame/NetVehiclePool.h"
#include "src/camera/Camera.h"
#include "src/vehicles/Vehicle.h"

namespace {

enum : int {
    kCustomFamilyScreenId = 45,
    kCustomFractionsScreenId = 46,
    kCustomTrunkScreenId = 34,
    kCustomClearedChatLines = 20,
};

// The values the decoder kept, past the end reading 0.
struct CustomValues {
    const std::vector<uint32_t>& v;
    uint32_t operator[](size_t i) const { return i < v.size() ? v[i] : 0u; }
};

// A name as the server's text would print: up to its first zero byte.
std::string CustomText(const NetCallFields& fields, size_t i)
{
    return i < fields.texts.size() ? std::string(fields.texts[i].c_str()) : std::string();
}

std::string CustomNumber(int32_t value) { return std::to_string(value); }

CVehicle* CustomVehicle(uint32_t id)
{
    return pNetGame && pNetGame->GetVehiclePool() ? pNetGame->GetVehiclePool()->GetAt(id) : nullptr;
}

// Sub-type 7: plate kind 0 is 6; kinds 1, 4, 5 and 7 bring two lines, 2 and 3 one.
void CustomPlate(const NetCallFields& fields)
{
    const CustomValues v{fields.values};
    CVehicle* vehicle = CustomVehicle(v[1]);
    if (!vehicle)
        return;
    const uint8_t kind = v[2] == 0 ? 6 : static_cast<uint8_t>(v[2]);
    const std::string first = CustomText(fields, 0), second = CustomText(fields, 1);
    vehicle->SetPlate(kind, first.c_str(), static_cast<int32_t>(first.size()), second.c_str(),
                      static_cast<int32_t>(second.size()));
}

}  // namespace

std::string NetGame_CustomListJson(const NetCallFields& fields, int* screenId)
{
    const CustomValues v{fields.values};
    std::string part1, part2;
    switch (v[0]) {
    case 28: {
        // values: sub-type, n, (a, b) x n.
        *screenId = kDonateScreenId;
        part1 = "{ \"t\" : 7, \"b\" : [ ";
        const uint32_t n = v[1];
        for (uint32_t i = 0; i < n; ++i)
            part1 += (i ? ", " : " ") + CustomNumber(int32_t(v[2 + 2 * i])) + ", " + CustomNumber(int32_t(v[3 + 2 * i]));
        return part1 + " ] }";
    }
    case 29: {
        // values: sub-type, n, (a, b) x n; texts: the names.
        *screenId = kCustomFamilyScreenId;
        part1 = "{ \"t\" : 5, \"id\" : 2, \"np\" : [";
        part2 = " ], \"rs\" : [";
        const uint32_t n = v[1];
        for (uint32_t i = 0; i < n; ++i) {
            part1 += (i ? ", \"" : " \"") + CustomText(fields, i) + "\"";
            part2 += (i ? ", " : " ") + CustomNumber(int32_t(v[2 + 2 * i])) + ", " + CustomNumber(int32_t(v[3 + 2 * i]));
        }
        return part1 + part2 + " ] }";
    }
    case 31: {
        // values: sub-type, n, (v, a, b) x n; texts: the names.
        *screenId = kCustomFractionsScreenId;
        part1 = "{ \"t\" : 4, \"np\" : [";
        part2 = " ], \"rs\" : [";
        const uint32_t n = v[1];
        for (uint32_t i = 0; i < n; ++i) {
            part1 += (i ? ", \"" : " \"") + CustomText(fields, i) + "\"";
            part2 += (i ? ", " : " ") + CustomNumber(int32_t(v[2 + 3 * i])) + ", " +
                     CustomNumber(int32_t(v[3 + 3 * i])) + ", " + CustomNumber(int32_t(v[4 + 3 * i]));
        }
        return part1 + part2 + " ] }";
    }
    case 35: {
        // values: sub-type, g, n, v x n; texts: the names.
        *screenId = kCustomFamilyScreenId;
        part1 = "{ \"t\" : 2, \"g\" : \"" + CustomNumber(int32_t(v[1])) + "\", \"n\" : [";
        part2 = " ], \"id\" : [";
        const uint32_t n = v[2];
        for (uint32_t i = 0; i < n; ++i) {
            part1 += (i ? ", \"" : " \"") + CustomText(fields, i) + "\"";
            part2 += (i ? ", " : " ") + CustomNumber(int32_t(v[3 + i]));
        }
        return part1 + part2 + " ] }";
    }
    case 36: {
        // values: sub-type, n, then per item kind, b and, for kinds without a text, c;
        // texts: the head, then the items' texts. Numbers as signed 16-bit values.
        *screenId = kCustomTrunkScreenId;
        part1 = CustomText(fields, 0) + ", \"it\" : [ ";
        const uint32_t n = v[1];
        size_t at = 2, text = 1;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t kind = v[at];
            const int32_t b = int16_t(v[at + 1]);
            const bool named = (kind >= 51 && kind <= 53) || kind == 59;
            if (i)
                part1 += ", ";
            part1 += CustomNumber(int16_t(kind)) + ", ";
            if (named) {
                part1 += CustomText(fields, text++);
                at += 2;
            } else {
                part1 += CustomNumber(int16_t(v[at + 2]));
                at += 3;
            }
            part1 += ", " + CustomNumber(b);
        }
        return part1 + " ] }";
    }
    default:
        *screenId = -1;
        return std::string();
    }
}

bool NetGame_OnCustomCommand(const NetCallFields& fields)
{
    const CustomValues v{fields.values};
    if (fields.values.empty())
        return false;
    switch (v[0]) {
    case 0:
        // The server's chat suppression; switching it on clears the visible chat.
        Chat_View().suppressed = v[1] != 0;
        if (v[1] != 0)
            for (int i = 0; i < kCustomClearedChatLines; ++i)
                Chat_AddDebugMessage("%s", "");
        return true;
    case 1:
        // A chat line in the colour (the decoder refuses 128000 bytes or more).
        if (!fields.texts.empty())
            Chat_AddMessage(v[1], fields.texts[0].c_str());
        return true;
    case 5:
        // The car's low-grip flag: its traction loss held at 0.3 while set.
        if (CVehicle* vehicle = CustomVehicle(v[1]))
            vehicle->m_lowTraction = v[2] != 0 ? 1 : 0;
        return true;
    case 7:
        CustomPlate(fields);
        return true;
    case 13:
        gCamera.FadeOutAndBack(v[1], v[2], v[3]);
        return true;
    case 18:
        // The vehicle the tuning screen works on.
        if (pNetGame && pNetGame->GetVehiclePool())
            pNetGame->GetVehiclePool()->tuningVehicleId = static_cast<uint16_t>(v[1]);
        return true;
    case 24:
        if (pNetGame && pNetGame->GetTextDrawPool())
            pNetGame->GetTextDrawPool()->SetBadge(v[1] != 0, v[2]);
        return true;
    case 25:
        if (pNetGame && pNetGame->GetTextDrawPool())
            pNetGame->GetTextDrawPool()->SetLogoShown(v[1] != 0);
        return true;
    case 27:
        Chat_View().shown = v[1] != 0;
        return true;
    case 28: case 29: case 31: case 35: case 36: {
        int screen = -1;
        const std::string json = NetGame_CustomListJson(fields, &screen);
        if (pNetGame && screen >= 0)
            pNetGame->Services().SendJsonToApp(screen, json.c_str());
        return true;
    }
    case 14: case 17: case 19: case 21: case 22: case 23:
        // Read in full by the decoder; no effect.
        return true;
    case 2: case 3: case 4: case 9: case 10: case 20:
        return true;
    default:
        // 37 to 255: ignored.
        return v[0] >= 37;
    }
}
