// Handlers of the server's calls. Each reads its parameters through a bounded
// reader over the call's bits: a field past the end keeps its previous value.
#include <cstdio>
#include <cstring>

#include "netgame/NetGame.h"
#include "netgame/NetGameServices.h"
#include "netgame/NetIds.h"
#include "netgame/NetRanges.h"
#include "src/core/DebugLog.h"
#include "transport/BitStream.h"
#include "transport/RakClientInterface.h"
#include "transport/RpcHandlerTable.h"

namespace {

// Reads a call's parameter bits; after the first short read every read fails.
class CallReader {
public:
    // The bit count is rounded up to whole bytes: 13 bits give (13 + 7) / 8 = 2 bytes. The last
    // argument, false, makes the stream read the call's own buffer instead of a copy, so a reader
    // must not outlive its parameters. A null input becomes an empty stream, and the first read
    // fails.
    explicit CallReader(const RpcParameters* p)
        : stream(p->input, p->input ? static_cast<int>((p->numberOfBitsOfData + 7) / 8) : 0, false)
    {
        // Rounding up can add padding bits. Setting the exact count makes a 13-bit call end after
        // bit 13, not after 16.
        stream.SetBitsUsed(p->input ? static_cast<int>(p->numberOfBitsOfData) : 0);
    }
    // ReadBit returns the bit itself and cannot report a short stream, so the remaining bits are
    // counted first.
    bool Bit(bool* out)
    {
        if (!ok || stream.GetNumberOfUnreadBits() < 1)
            return ok = false;
        *out = stream.ReadBit() != 0;
        return true;
    }
    // A failure is latched in ok, and the test in front stops later reads from picking up bits
    // that belong to another field.
    bool U8(uint8_t* out) { return ok && (ok = BitStream_ReadU8(stream, out)); }
    bool U16(uint16_t* out) { return ok && (ok = BitStream_ReadU16(stream, out)); }
    bool U32(uint32_t* out) { return ok && (ok = BitStream_ReadU32(stream, out)); }
    bool F32(float* out)
    {
        uint32_t bits = 0;
        if (!U32(&bits))
            return false;
        // The float arrives as its raw 32-bit pattern. Copying the bytes keeps that pattern, where
        // a conversion from the integer would change the value.
        memcpy(out, &bits, sizeof bits);
        return true;
    }
    bool Bytes(void* out, int count)
    {
        return ok && (ok = stream.ReadBytes(static_cast<uint8_t*>(out), count));
    }
    // True while no read has failed so far, so the answer depends on when it is asked.
    bool Complete() const { return ok; }

private:
    BitStream stream;
    bool ok = true;
};

// Entry i belongs to entry i of kHandlers; the two lists must be changed together and in the same
// order.
const int32_t kRpcIds[] = {RPC_SESSION_START, RPC_SPAWN_NOW, RPC_CONNECTION_REFUSED, RPC_SET_SPAWN_INFO};

void SendSessionReady(CNetGame& game)
{
    BitStream out;
    BitStream_WriteU32(out, 1);
    const int32_t id = RPC_SESSION_READY;
    game.GetRakClient()->Rpc(&id, &out, 1, 8, 0, false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr);
}

// Fields are written straight into the live settings as they arrive, so a short call leaves the
// early ones new and the rest old. Range checks come afterwards and undo single values; the state
// change and the reply happen in either case.
void NetGame_OnSessionStart(RpcParameters* p)
{
    if (!pNetGame)
        return;
    CNetGame& game = *pNetGame;
    NetServerSettings& s = game.ServerSettings();
    CallReader in(p);
    bool skipped = false;
    uint16_t ownId = game.GetLocalPlayerId();
    const float oldTagDistance = s.nameTagDrawDistance;
    const uint8_t oldHour = game.clockHour, oldWeather = game.weather;
    // The order of the reads is the layout of the call, and && stops at the first short one. The
    // bit read into skipped is not used, but must be consumed to keep the following fields in
    // place.
    in.Bit(&s.flags[0]) && in.Bit(&s.flags[1]) && in.Bit(&s.flags[2]) && in.Bit(&s.flags[3]) &&
        in.U32(&s.values[0]) && in.Bit(&skipped) && in.F32(&s.nameTagDrawDistance) && in.Bit(&s.flags[4]) &&
        in.Bit(&s.flags[5]) && in.Bit(&s.vehiclesStartWithEngineOff) && in.U32(&s.values[1]) && in.U16(&ownId);
    // Taken here because ownId is the last field of the chain above; a later short read would
    // clear the flag although the id had arrived.
    const bool hasId = in.Complete();
    uint8_t nameLength = 0;
    uint8_t scratch[212];
    in.Bit(&s.flags[6]) && in.U32(&s.values[2]) && in.U8(&game.clockHour) && in.U8(&game.weather) &&
        in.U32(&s.values[3]) && in.Bit(&skipped) && in.U32(&s.values[4]) && in.Bit(&s.flags[7]) &&
        in.U32(&s.onFootSyncInterval) && in.U32(&s.inVehicleSyncInterval) && in.U32(&s.syncValue3) &&
        in.U32(&s.syncValue4) && in.U32(&s.values[5]) && in.U8(&nameLength);
    if (in.Complete()) {
        // The name is cleared first: a length of 0 leaves it empty, and a name that
        // ends early is not kept half read.
        memset(s.serverName, 0, sizeof s.serverName);
        if (nameLength > 0 && !in.Bytes(s.serverName, nameLength)) {
            memset(s.serverName, 0, sizeof s.serverName);
            DebugLog("[Error]: net game: session start: server name shorter than its length (%u)\n", nameLength);
        }
    }
    // These 212 bytes are read only to reach the value behind them. After a failed name this fails
    // too, since the reader stays failed.
    in.Bytes(scratch, sizeof scratch) && in.U32(&s.values[6]);
    if (!in.Complete())
        DebugLog("[DBG-2]: net game: session start block ended early (%u bits)\n", p->numberOfBitsOfData);
    // A number outside its range keeps the value it had (one line each): the session
    // still starts.
    if (!NetRange_Check("session start", kNetDistance, s.nameTagDrawDistance))
        s.nameTagDrawDistance = oldTagDistance;
    if (!NetRange_Check("session start", kNetHour, game.clockHour))
        game.clockHour = oldHour;
    if (!NetRange_Check("session start", kNetWeather, game.weather))
        game.weather = oldWeather;
    // The id is set only if it was really read; otherwise ownId still holds the old one.
    if (hasId)
        game.SetLocalPlayerId(ownId);
    else
        DebugLog("[Error]: net game: session start without the player id; id kept\n");
    game.SetState(NETSTATE_CONNECTED);
    SendSessionReady(game);
}

void NetGame_OnSpawnNow(RpcParameters*)
{
    if (!pNetGame)
        return;
    pNetGame->StartVoiceChat();
    pNetGame->SpawnLocalPlayer();
}

// The record is read into a local and checked as a whole, so a short or out-of-range call leaves
// the net game's spawn info untouched.
void NetGame_OnSetSpawnInfo(RpcParameters* p)
{
    if (!pNetGame)
        return;
    CallReader in(p);
    NetSpawnInfo info;
    if (!in.Bytes(info.record, sizeof info.record)) {
        DebugLog("[Error]: net game: spawn info shorter than its %d bytes ignored\n", NetSpawnInfo::kRecordBytes);
        return;
    }
    if (!NetRange_Check("spawn info", kNetPlace, info.X()) || !NetRange_Check("spawn info", kNetPlace, info.Y()) ||
        !NetRange_Check("spawn info", kNetPlace, info.Z()) ||
        !NetRange_Check("spawn info", kNetDegrees, info.HeadingDegrees()))
        return;
    if (!pNetGame->SetSpawnInfo(info))
        DebugLog("[Debug]: net game: spawn info at x = y = 0 ignored\n");
}

void NetGame_OnConnectionRefused(RpcParameters* p)
{
    if (!pNetGame)
        return;
    CallReader in(p);
    uint8_t reason = 0;
    if (!in.U8(&reason)) {
        DebugLog("[Error]: net game: connection refusal without its reason ignored\n");
        return;
    }
    DebugLog("[Debug]: net game: connection refused, reason %u\n", reason);
    pNetGame->Services().AddChatDebugMessage("Сервер отклонил запрос на подключение, повторяем попытку...");
    char code[32];
    // The sum is an int, so reasons 0 to 255 show as 100 to 355 without wrapping. The text takes
    // at most 24 bytes in UTF-8 plus the terminator, which fits the 32.
    std::snprintf(code, sizeof code, "Код ошибки: %d", reason + 100);
    pNetGame->Services().AddChatDebugMessage(code);
    pNetGame->SetState(NETSTATE_WAIT_CONNECT);
}

const RpcFunction kHandlers[] = {NetGame_OnSessionStart, NetGame_OnSpawnNow, NetGame_OnConnectionRefused,
                                 NetGame_OnSetSpawnInfo};
// This catches a missing entry in either list, but not two entries in the wrong order.
static_assert(sizeof kHandlers / sizeof kHandlers[0] == sizeof kRpcIds / sizeof kRpcIds[0]);

}  // namespace

// Registration takes the address of each id, which is why the ids live in a static array and not
// in a local.
void NetGame_RegisterRpcs(RakClientInterface* client)
{
    for (size_t i = 0; i < sizeof kRpcIds / sizeof kRpcIds[0]; ++i)
        client->RegisterRpc(&kRpcIds[i], kHandlers[i]);
    NetGame_RegisterDecodedCalls(client);
}
