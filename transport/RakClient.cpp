// RakClient: the client facade.
//   1. construction, Connect, Disconnect
//   2. Receive and the participant model
//   3. operations aimed at the server
//   4. forwarding to the peer

#include "transport/RakClient.h"

#include <cstring>

#include "transport/KitClock.h"
#include "transport/PacketIds.h"

// ---------------------------------------------------------------------------
// 1. Construction, Connect, Disconnect

RakClientInterface* CreateRakClientInterface(const ProtocolSettings& settings) {
    auto* client = new RakClient;
    client->SetProtocolSettings(settings);
    return client;
}

// Leaves the protocol settings as the constructor made them; the caller can fill them through
// SetProtocolSettings, as the overload above does.
RakClientInterface* CreateRakClientInterface() { return new RakClient; }

RakClient::RakClient() = default;

// The network thread calls into the peer: it ends before this object does.
RakClient::~RakClient() { RakPeer::Disconnect(0, 0); }

bool RakClient::Connect(const char* host, uint16_t serverPort, uint16_t clientPort, uint32_t /*unused*/,
                        int threadSleepMs) {
    // Looked up first: a host that does not resolve is refused before anything
    // is torn down or started.
    HostLookup lookup;
    if (!LookUpHostOrLog(host, "RakClient", &lookup)) return false;
    // Ends the previous session before the peer is started again, with a wait of up to 100 ms; the
    // destructor passes 0 instead.
    RakPeer::Disconnect(100, 0);
    if (!RakPeer::Start(1, clientPort, threadSleepMs, nullptr)) return false;
    // Clears what the last session left behind. The address must go as well as the flag, because
    // FindParticipant compares addresses without looking at isActive.
    for (Participant& participant : participants) {
        participant.isActive = false;
        participant.address = UNASSIGNED_ADDRESS;
        participant.staticData.Reset();
    }
    // The password is taken from the stream as it stands now, so SetPassword has to be called
    // before Connect to have an effect on this attempt.
    return RakPeer::Connect(lookup.dotted, serverPort, reinterpret_cast<const char*>(password.GetData()),
                            password.GetNumberOfBytesUsed());
}

void RakClient::Disconnect(uint32_t waitMs, uint8_t orderingChannel) { RakPeer::Disconnect(waitMs, orderingChannel); }

// ---------------------------------------------------------------------------
// 2. Receive and the participant model

RakClient::Participant* RakClient::FindParticipant(const PeerAddress& address) {
    // Matches on the address alone. An entry marked inactive is still found until its slot is
    // reused, and UNASSIGNED_ADDRESS matches a slot that Connect has cleared, so callers that give
    // that address a special meaning test for it first.
    for (Participant& participant : participants)
        if (participant.address == address) return &participant;
    return nullptr;
}

// The slot still holds its former owner's address, ping and static data. The caller must overwrite
// them and set isActive, or the next call hands out the same slot. Null means that the table is
// full.
RakClient::Participant* RakClient::FreeParticipant() {
    for (Participant& participant : participants)
        if (!participant.isActive) return &participant;
    return nullptr;
}

// The message has no entry count: after the id come 8-byte entries of u32 address, u16 port and
// u16 ping. A 17-byte packet holds (17 - 1) / 8 = 2 entries, and the third address read fails and
// ends the loop. An entry cut short is dropped whole.
void RakClient::ReadParticipantPings(const Packet& packet) {
    BitStream stream(packet.data, static_cast<int>(packet.length), false);
    stream.SkipBits(8);
    for (int entry = 0; entry < kMaxParticipants; ++entry) {
        PeerAddress address{};
        uint16_t ping = 0;
        if (!BitStream_ReadU32(stream, &address.binaryAddress)) break;
        if (!BitStream_ReadU16(stream, &address.port) || !BitStream_ReadU16(stream, &ping)) break;
        if (Participant* known = FindParticipant(address)) {
            // The wire value is unsigned, so 65535 becomes -1, the same number GetParticipantPing
            // returns for an unknown address.
            known->ping = static_cast<int16_t>(ping);
        } else if (Participant* free = FreeParticipant()) {
            // An address first seen in a ping list takes a slot here, without a join notice. When
            // the table is full, the entry is skipped and the loop goes on.
            free->isActive = true;
            free->address = address;
            free->ping = static_cast<int16_t>(ping);
            free->staticData.Reset();
        }
    }
}

// Replaces the packet's sender with the participant the notice is about, so that both Receive and
// the caller can identify it. The fields need 1 + 4 + 2 + 2 = 9 bytes. The packet is changed only
// after every read has succeeded, so a false result leaves it as it came.
bool RakClient::ReadParticipantEvent(Packet& packet) {
    BitStream stream(packet.data, static_cast<int>(packet.length), false);
    stream.SkipBits(8);
    PeerAddress address{};
    uint16_t index = 0;
    if (!BitStream_ReadU32(stream, &address.binaryAddress) || !BitStream_ReadU16(stream, &address.port) ||
        !BitStream_ReadU16(stream, &index))
        return false;
    packet.sender = address;
    packet.participantIndex = index;
    return true;
}

// Passes messages to the caller after updating the client's own state from them. A null result can
// also mean that a message was used up here, so it does not prove that nothing else is waiting. A
// packet that is returned has not been released; one that is swallowed is released here.
Packet* RakClient::Receive() {
    Packet* packet = RakPeer::Receive();
    // A packet without bytes has no id, so it is handed on before data[0] is read.
    if (!packet || packet->length == 0) return packet;
    const uint8_t id = packet->data[0];
    switch (id) {
        case PACKET_PARTICIPANT_PINGS:
            ReadParticipantPings(*packet);
            RakPeer::ReleasePacket(packet);
            return nullptr;

        case PACKET_CONNECTION_ACCEPTED:
            // The index the server gave this client, at bytes 7-8 of the acceptance.
            if (packet->length >= 9) {
                // memcpy is used because offset 7 need not be aligned for a 16-bit read. A shorter
                // acceptance is still delivered, with the stored index unchanged.
                std::memcpy(&ownParticipantIndex, packet->data + 7, 2);
                packet->participantIndex = ownParticipantIndex;
            }
            return packet;

        case PACKET_TIMESTAMP:
            // The layout is id, u32 time at 1, inner id at 5, current value at 6 and next value at
            // 10, which makes 14 bytes. Other timestamped messages go to the caller with their
            // prefix in place.
            if (packet->length == 14 && packet->data[5] == PACKET_SYNC_VALUES) {
                uint32_t time = 0;
                std::memcpy(&time, packet->data + 1, 4);
                std::memcpy(&syncedValue, packet->data + 6, 4);
                std::memcpy(&nextSyncedValue, packet->data + 10, 4);
                // Only the moment of the change is stored; no timer runs. GetSyncedValue compares
                // this time with KitMilliseconds at each call.
                syncedValueSwitchTime = time + kSyncedValueSwitchMs;
                RakPeer::ReleasePacket(packet);
                return nullptr;
            }
            return packet;

        case PACKET_PARTICIPANT_DISCONNECTED:
        case PACKET_PARTICIPANT_LOST:
        case PACKET_PARTICIPANT_JOINED:
        case PACKET_PARTICIPANT_PRESENT:
            if (!ReadParticipantEvent(*packet)) {
                RakPeer::ReleasePacket(packet);
                return nullptr;
            }
            if (id == PACKET_PARTICIPANT_DISCONNECTED || id == PACKET_PARTICIPANT_LOST) {
                // Just the flag is cleared, so the ping and static data stay readable by address
                // until the slot is reused. Join and presence notices do not touch the table;
                // entries are made by ping lists and static data.
                if (Participant* participant = FindParticipant(packet->sender)) participant->isActive = false;
            }
            return packet;

        case PACKET_PARTICIPANT_STATIC_DATA: {
            if (!ReadParticipantEvent(*packet)) {
                RakPeer::ReleasePacket(packet);
                return nullptr;
            }
            Participant* participant = FindParticipant(packet->sender);
            // Static data may arrive before an entry exists, in which case it creates one. With a
            // full table nothing is stored, but the caller still gets the packet.
            if (!participant) participant = FreeParticipant();
            if (participant) {
                participant->isActive = true;
                participant->address = packet->sender;
                participant->staticData.Reset();
                // The data starts at byte 9, after the id, address, port and index. A packet of
                // exactly 9 bytes leaves the participant with empty static data.
                if (packet->length > 9) participant->staticData.WriteBytes(packet->data + 9, static_cast<int>(packet->length - 9));
            }
            return packet;
        }

        default:
            return packet;
    }
}

int RakClient::GetParticipantPing(const PeerAddress& address) {
    const Participant* participant = FindParticipant(address);
    return participant ? participant->ping : -1;
}

BitStream* RakClient::GetParticipantStaticData(const PeerAddress& address) {
    // UNASSIGNED_ADDRESS stands for this client itself. For others the result points into the
    // participant table, so a later Receive or Connect can change what it shows.
    if (address == UNASSIGNED_ADDRESS) return RakPeer::GetStaticData(RakPeer::GetOwnAddress());
    Participant* participant = FindParticipant(address);
    return participant ? &participant->staticData : nullptr;
}

void RakClient::SetParticipantStaticData(const PeerAddress& address, const char* data, int length) {
    if (address == UNASSIGNED_ADDRESS) {
        RakPeer::SetStaticData(RakPeer::GetOwnAddress(), data, length);
        return;
    }
    // Changes the local copy and sends nothing. Null data or a length of 0 leaves it empty. An
    // address without an entry falls through to the peer's own static data below.
    if (Participant* participant = FindParticipant(address)) {
        participant->staticData.Reset();
        if (data && length > 0) participant->staticData.WriteBytes(reinterpret_cast<const uint8_t*>(data), length);
        return;
    }
    RakPeer::SetStaticData(address, data, length);
}

uint32_t RakClient::GetSyncedValue() {
    // The signed difference keeps the comparison right when the millisecond counter wraps: with a
    // switch time of 0xFFFFFF00 and a clock of 0x10, the difference is 0x110 = 272, so the next
    // value is returned. At the switch time itself the difference is 0 and the old value still
    // holds. This works while the two times are less than about 24.8 days apart.
    return static_cast<int32_t>(KitMilliseconds() - syncedValueSwitchTime) > 0 ? nextSyncedValue : syncedValue;
}

// ---------------------------------------------------------------------------
// 3. Operations aimed at the server

void RakClient::EnableSecureConnections(const uint32_t* publicExponent, const uint8_t* modulus) {
    RakPeer::EnableSecureConnections(publicExponent, modulus, nullptr, nullptr);
}

void RakClient::SetPassword(const char* text) {
    password.Reset();
    // The closing zero byte is stored too, so "abc" takes 4 bytes. Null or an empty text leaves
    // the stream empty, which HasPassword reports as no password.
    if (text && text[0]) password.WriteBytes(reinterpret_cast<const uint8_t*>(text), static_cast<int>(std::strlen(text)) + 1);
}

bool RakClient::HasPassword() const { return password.GetNumberOfBitsUsed() > 0; }

bool RakClient::SendBytes(const char* data, int length, int priority, int reliability, uint8_t orderingChannel) {
    // The server is addressed as the peer's first slot. Most operations in this section first test
    // HasSlots and otherwise return false, -1 or null, or do nothing.
    if (!HasSlots()) return false;
    return RakPeer::SendBytes(data, length, priority, reliability, orderingChannel, FirstSlotAddress(), false);
}

bool RakClient::Send(const BitStream* stream, int priority, int reliability, uint8_t orderingChannel) {
    if (!HasSlots()) return false;
    return RakPeer::Send(stream, priority, reliability, orderingChannel, FirstSlotAddress(), false);
}

void RakClient::PingServer() {
    if (HasSlots()) RakPeer::PingConnected(FirstSlotAddress());
}

void RakClient::PingHost(const char* host, uint16_t port, uint16_t clientPort, bool onlyIfAccepting) {
    // Starts the peer so that a host can be pinged without a preceding Connect.
    RakPeer::Start(1, clientPort, 0, nullptr);
    RakPeer::PingHost(host, port, onlyIfAccepting);
}

int RakClient::GetAveragePing() { return HasSlots() ? RakPeer::GetAveragePing(FirstSlotAddress()) : -1; }
int RakClient::GetLastPing() { return HasSlots() ? RakPeer::GetLastPing(FirstSlotAddress()) : -1; }
int RakClient::GetLowestPing() { return HasSlots() ? RakPeer::GetLowestPing(FirstSlotAddress()) : -1; }

void RakClient::StartPeriodicPing() { RakPeer::SetPeriodicPing(true); }
void RakClient::StopPeriodicPing() { RakPeer::SetPeriodicPing(false); }

bool RakClient::IsConnected() {
    uint16_t count = 0;
    // No list is passed because the count alone matters; it must be exactly 1.
    return RakPeer::GetConnectionList(nullptr, &count) && count == 1;
}

bool RakClient::RpcBytes(const int32_t* id, const uint8_t* data, uint32_t bitCount, int priority, int reliability,
                         uint8_t orderingChannel, bool timestamp, NetworkObjectId objectId, BitStream* replyStream) {
    if (!HasSlots()) return false;
    return RakPeer::RpcBytes(id, data, bitCount, priority, reliability, orderingChannel, FirstSlotAddress(), false,
                             timestamp, objectId, replyStream);
}

bool RakClient::Rpc(const int32_t* id, const BitStream* parameters, int priority, int reliability,
                    uint8_t orderingChannel, bool timestamp, NetworkObjectId objectId, BitStream* replyStream) {
    if (!HasSlots()) return false;
    return RakPeer::Rpc(id, parameters, priority, reliability, orderingChannel, FirstSlotAddress(), false, timestamp,
                        objectId, replyStream);
}

BitStream* RakClient::GetServerStaticData() { return HasSlots() ? RakPeer::GetStaticData(FirstSlotAddress()) : nullptr; }

void RakClient::SetServerStaticData(const char* data, int length) {
    if (HasSlots()) RakPeer::SetStaticData(FirstSlotAddress(), data, length);
}

void RakClient::SendStaticData() {
    if (HasSlots()) RakPeer::SendStaticData(FirstSlotAddress());
}

PeerAddress RakClient::GetServerAddress() { return FirstSlotAddress(); }

PeerAddress RakClient::GetAddressSeenByServer() {
    if (!HasSlots()) return UNASSIGNED_ADDRESS;
    const PeerAddress seen = RakPeer::GetAddressSeenBy(FirstSlotAddress());
    // Until an address seen by the server is known, the peer's own address stands in for it.
    return seen == UNASSIGNED_ADDRESS ? RakPeer::GetOwnAddress() : seen;
}

void RakClient::SetTimeout(uint32_t milliseconds) {
    if (HasSlots()) RakPeer::SetTimeout(milliseconds, FirstSlotAddress());
}

const ReliabilityStatistics* RakClient::GetStatistics() {
    return HasSlots() ? RakPeer::GetStatistics(FirstSlotAddress()) : nullptr;
}

// ---------------------------------------------------------------------------
// 4. Forwarding to the peer

void RakClient::ReleasePacket(Packet* packet) { RakPeer::ReleasePacket(packet); }
// The RakPeer:: prefix in these forwarders is essential: the functions share their names with the
// base class, so an unqualified call would find the RakClient version and recurse without end.
void RakClient::BuildHuffmanLayer(const uint32_t frequencies[256], bool input) { RakPeer::BuildHuffmanLayer(frequencies, input); }
void RakClient::DeleteHuffmanLayer(bool input) { RakPeer::DeleteHuffmanLayer(input); }
void RakClient::RegisterRpc(const int32_t* id, RpcFunction handler) { RakPeer::RegisterRpc(id, handler); }
void RakClient::RegisterMemberRpc(const int32_t* id, RpcFunction handler) { RakPeer::RegisterMemberRpc(id, handler); }
void RakClient::UnregisterRpc(const int32_t* id) { RakPeer::UnregisterRpc(id); }
void RakClient::SetCountOutgoingBytes(bool on) { RakPeer::SetCountOutgoingBytes(on); }
bool RakClient::GetOutgoingByteCounts(uint32_t counts[256]) { return RakPeer::GetOutgoingByteCounts(counts); }
float RakClient::GetCompressionRatio() { return RakPeer::GetCompressionRatio(); }
float RakClient::GetDecompressionRatio() { return RakPeer::GetDecompressionRatio(); }
void RakClient::AddMessageHandler(MessageHandler* handler) { RakPeer::AddMessageHandler(handler); }
void RakClient::RemoveMessageHandler(MessageHandler* handler) { RakPeer::RemoveMessageHandler(handler); }
PeerAddress RakClient::GetOwnAddress() const { return RakPeer::GetOwnAddress(); }
const char* RakClient::AddressToText(uint32_t binaryAddress) { return RakPeer::AddressToText(binaryAddress); }
RakPeerInterface* RakClient::Self() { return RakPeer::Self(); }
void RakClient::SetRouter(PeerRouter* router) { RakPeer::SetRouter(router); }
void RakClient::RemoveRouter(PeerRouter* router) { RakPeer::RemoveRouter(router); }
bool RakClient::SetDatagramSizeLimit(int bytes) { return RakPeer::SetDatagramSizeLimit(bytes); }
int RakClient::GetDatagramSizeLimit() const { return RakPeer::GetDatagramSizeLimit(); }
void RakClient::SetAllowAddressChange(bool allow) { RakPeer::SetAllowAddressChange(allow); }
void RakClient::SendAdvertisement(const char* host, uint16_t port, const char* data, int length) {
    RakPeer::SendAdvertisement(host, port, data, length);
}
void RakClient::SetLinkSimulation(uint16_t latencyMs, uint16_t varianceMs, double bandwidth) {
    RakPeer::SetLinkSimulation(latencyMs, varianceMs, bandwidth);
}
bool RakClient::IsLinkSimulationOn() const { return RakPeer::IsLinkSimulationOn(); }
