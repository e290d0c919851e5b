// RakPeer: the handshake, the connection states and the secured-connection key
// exchange. Everything here runs on the network thread under slotMutex, except
// the queued forms of closing, pinging and sending static data.
//   1. slots: AssignSlot, closing
//   2. the client's open requests and the raw handshake datagrams
//   3. connection request, acceptance and new connection
//   4. pings and static data
//   5. the secured-connection exchange

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "src/core/DebugLog.h"
#include "transport/KitClock.h"
#include "transport/PacketIds.h"
#include "transport/RakPeer.h"
#include "transport/TransportRandom.h"
#include "transport/WireMixer.h"

namespace {

// memcpy lets these helpers work at odd offsets such as message + 1, where a cast pointer could be
// misaligned. The bytes keep the machine's own order; nothing is swapped.
void WriteU32(uint8_t* out, uint32_t value) { std::memcpy(out, &value, 4); }
void WriteU16(uint8_t* out, uint16_t value) { std::memcpy(out, &value, 2); }
uint32_t ReadU32(const uint8_t* bytes) {
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}
uint16_t ReadU16(const uint8_t* bytes) {
    uint16_t value;
    std::memcpy(&value, bytes, 2);
    return value;
}

}  // namespace

// ---------------------------------------------------------------------------
// 1. Slots

RakPeer::RemoteSystem* RakPeer::AssignSlot(const PeerAddress& address, int connectMode) {
    // The lowest free slot wins. Nothing here looks for a slot that already has this address, so
    // callers must ask SlotOf first, as HandleOpenReply and HandleOpenRequest do.
    for (int i = 0; i < slotCount; ++i) {
        RemoteSystem& slot = remoteSystems[i];
        if (slot.isActive) continue;
        const uint32_t now = KitMilliseconds();
        slot.rpcHandlers.Clear();
        slot.address = address;
        slot.isActive = true;
        ReliabilityLayer& layer = slot.reliabilityLayer;
        layer.SetSplitProgressInterval(static_cast<uint32_t>(splitProgressInterval));
        layer.SetUnreliableTimeout(static_cast<uint32_t>(unreliableTimeoutMs));
        layer.SetEncryptionKey(nullptr);
        for (PingAndClockDifference& entry : slot.pingHistory) entry = PingAndClockDifference{};
        slot.pingHistoryIndex = 0;
        slot.lowestPing = 0xFFFF;
        slot.nextPingTime = 0;
        slot.connectMode = connectMode;
        slot.weInitiatedConnection = false;
        slot.staticData.Reset();
        slot.connectionTime = now;
        slot.lastReliableSend = now;
        slot.addressSeenByPeer = UNASSIGNED_ADDRESS;
        // A slot is reused, so a key left by its last occupant must not survive:
        // HandleConnectionAccepted installs connectionKey whenever this flag is set.
        slot.hasConnectionKey = false;
        layer.Reset(true);
        // Keeps sortedAddresses ordered by address, each entry carrying its slot number. The
        // position in this list is not the slot number: if B holds slot 0 and the smaller address
        // A then gets slot 1, the list reads {A, 1}, {B, 0}, and B's position moves from 0 to 1.
        auto it = std::lower_bound(sortedAddresses.begin(), sortedAddresses.end(), address,
                                   [](const std::pair<PeerAddress, int>& e, const PeerAddress& a) { return e.first < a; });
        sortedAddresses.insert(it, {address, i});
        return &slot;
    }
    return nullptr;
}

// Three routes. With a notice, NotifyAndCloseConnection takes over and the slot stays active for
// now; without one, the close is either queued as a command or done at once. Only the last route
// frees the slot here.
void RakPeer::CloseConnectionInternal(const PeerAddress& address, bool sendNotice, bool immediate, uint8_t channel) {
    if (address == UNASSIGNED_ADDRESS || stopped) return;
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    if (!remoteSystems) return;
    if (sendNotice) {
        NotifyAndCloseConnection(address, immediate, channel);
        return;
    }
    if (!immediate) {
        BufferedCommand command;
        command.close = true;
        command.address = address;
        command.orderingChannel = channel;
        QueueCommand(command);
        return;
    }
    // An address without a slot ends the call here, so closing the same address twice has no
    // further effect.
    const int index = IndexOfAddress(address);
    if (index == -1) return;
    RemoteSystem& slot = remoteSystems[index];
    slot.isActive = false;
    for (MessageHandler* handler : handlers) handler->OnCloseConnection(this, address);
    slot.reliabilityLayer.Reset(false);
    // Removes the entry AssignSlot inserted, which keeps one entry per active slot. Later entries
    // move down by one, so a sorted position must not be kept across a close.
    sortedAddresses.erase(sortedAddresses.begin() + SortedIndexOf(address));
}

// Neither branch frees the slot. Both send the notice as reliable ordered and ask for
// kDisconnectAsap, the queued form by carrying that mode inside the command.
void RakPeer::NotifyAndCloseConnection(const PeerAddress& address, bool immediate, uint8_t channel) {
    if (!immediate) {
        BufferedCommand command;
        command.data = new uint8_t[1]{PACKET_DISCONNECTED};
        command.bitCount = 8;
        command.priority = 3;
        command.reliability = ReliabilityLayer::kReliableOrdered;
        command.orderingChannel = channel;
        command.address = address;
        command.connectMode = kDisconnectAsap;
        QueueCommand(command);
        return;
    }
    auto* notice = new uint8_t[1]{PACKET_DISCONNECTED};
    // A false result leaves the block with the caller, so it is deleted here; after a true result
    // it must not be touched again.
    if (!SendImmediate(notice, 8, 3, ReliabilityLayer::kReliableOrdered, channel, address, false, true,
                       KitMicroseconds()))
        delete[] notice;
    if (RemoteSystem* slot = SlotOf(address)) slot->connectMode = kDisconnectAsap;
}

// ---------------------------------------------------------------------------
// 2. Open requests and the raw handshake datagrams

void RakPeer::ProcessOpenRequests(uint32_t nowMs) {
    // requestMutex guards requestedConnections and is separate from slotMutex, which guards the
    // slots.
    std::lock_guard<std::mutex> lock(requestMutex);
    for (auto it = requestedConnections.begin(); it != requestedConnections.end();) {
        RequestedConnection& request = *it;
        // The signed difference keeps the order right when the 32-bit clock wraps: with
        // nextAttemptTime 0x10 and nowMs 0xFFFFFFF0 the result is 32, so the request still waits.
        // A plain comparison would call it overdue. An exact match also waits.
        if (static_cast<int32_t>(request.nextAttemptTime - nowMs) >= 0) {
            ++it;
            continue;
        }
        // Tested after the time check, so the last attempt gets its full interval before the
        // request is given up. A request with an unassigned address is dropped without a notice.
        if (request.attempts >= kConnectionAttempts || request.address == UNASSIGNED_ADDRESS) {
            if (request.attempts >= kConnectionAttempts && request.address != UNASSIGNED_ADDRESS)
                PushNotice(PACKET_CONNECT_FAILED, request.address, 0xFFFF);
            it = requestedConnections.erase(it);
            continue;
        }
        ++request.attempts;
        request.nextAttemptTime = nowMs + kAttemptIntervalMs;
        // Bytes 1-2 carry no meaning; 3-4 are derived from them.
        const uint32_t r = TransportRandom::ForThisThread().Next();
        uint8_t message[5] = {PACKET_OPEN_REQUEST, static_cast<uint8_t>(r), static_cast<uint8_t>(r >> 8), 0, 0};
        // Must follow the filling of bytes 1-2, since bytes 3-4 are computed from them.
        wireMixer->AnswerCookie(message);
        SendRawDatagram(message, 5, request.address);
        ++it;
    }
}

// Matching requests are moved out under requestMutex and acted on after it is released, so the
// lock is not held while slots are assigned and messages sent. A reply nobody asked for yields no
// passwords and does nothing.
void RakPeer::HandleOpenReply(const PeerAddress& sender) {
    std::vector<std::vector<uint8_t>> passwords;
    {
        std::lock_guard<std::mutex> lock(requestMutex);
        for (auto it = requestedConnections.begin(); it != requestedConnections.end();) {
            if (it->address != sender) {
                ++it;
                continue;
            }
            passwords.push_back(it->password);
            it = requestedConnections.erase(it);
        }
    }
    for (const std::vector<uint8_t>& password : passwords) {
        RemoteSystem* slot = SlotOf(sender);
        if (!slot) slot = AssignSlot(sender, kUnverifiedSender);
        if (!slot) continue;  // every slot busy: the attempt ends silently
        // HandleSecureResponse ignores a slot in any other mode, and HandleConnectionAccepted uses
        // this one to recognise the requesting side.
        slot->connectMode = kRequestedConnection;
        slot->weInitiatedConnection = true;
        // The password follows the id with no length field; the receiver takes its size from the
        // message length. An empty password gives a one-byte request.
        std::vector<uint8_t> request{PACKET_CONNECTION_REQUEST};
        request.insert(request.end(), password.begin(), password.end());
        SendImmediateCopy(request.data(), static_cast<int>(request.size()), 0, ReliabilityLayer::kReliable, sender,
                          KitMicroseconds());
    }
}

// Drops the first pending request for the sender and passes the refusal's id on to the game.
// Without a pending request the datagram has no effect, so a repeated refusal is reported once per
// request.
void RakPeer::HandleRawRefusal(const PeerAddress& sender, uint8_t id) {
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(requestMutex);
        for (auto it = requestedConnections.begin(); it != requestedConnections.end(); ++it) {
            if (it->address == sender) {
                requestedConnections.erase(it);
                found = true;
                break;
            }
        }
    }
    if (found) PushNotice(id, sender, 0xFFFF);
}

void RakPeer::HandleOpenRequest(const PeerAddress& sender) {
    const uint8_t open[2] = {PACKET_OPEN_REPLY, 0};
    if (const RemoteSystem* slot = SlotOf(sender)) {
        // Tested before the mode, so when both ends open towards each other the sender still gets
        // its open reply, whatever state our own attempt has reached.
        if (slot->weInitiatedConnection) {
            SendRawDatagram(open, 2, sender);
        } else if (slot->connectMode == kDisconnectAsap || slot->connectMode == kDisconnectAsapSilently ||
                   slot->connectMode == kConnected) {
            const uint8_t failed[2] = {PACKET_CONNECT_FAILED, 0};
            SendRawDatagram(failed, 2, sender);
        }
        return;
    }
    // The slot is claimed before the reply goes out, so a sender told to proceed has a place. The
    // next step is its connection request.
    if (AssignSlot(sender, kUnverifiedSender)) {
        SendRawDatagram(open, 2, sender);
    } else {
        const uint8_t full[2] = {PACKET_SERVER_FULL, 0};
        SendRawDatagram(full, 2, sender);
    }
}

// Sends the open request again with bytes 1-2 set to the cookie XOR the mask; a cookie of 0x1234
// with a mask of 0x00FF would give 0x12CB. The pending request's attempt count and timer are left
// alone.
void RakPeer::AnswerCookie(const uint8_t* cookie, const PeerAddress& sender) {
    const uint16_t answer = static_cast<uint16_t>(ReadU16(cookie) ^ settings.cookieMask);
    uint8_t message[5] = {PACKET_OPEN_REQUEST, 0, 0, 0, 0};
    WriteU16(message + 1, answer);
    wireMixer->AnswerCookie(message);
    SendRawDatagram(message, 5, sender);
}

// ---------------------------------------------------------------------------
// 3. Connection request, acceptance, new connection

bool RakPeer::AcceptsMoreConnections() const {
    // Counts finished connections that the other side opened. Slots still in the handshake and
    // connections we opened do not use up the limit. A limit of 0 refuses everyone.
    int incoming = 0;
    for (int i = 0; i < slotCount; ++i) {
        const RemoteSystem& slot = remoteSystems[i];
        if (slot.isActive && slot.connectMode == kConnected && !slot.weInitiatedConnection) ++incoming;
    }
    return incoming < maximumIncomingConnections;
}

void RakPeer::HandleConnectionRequest(RemoteSystem& slot, const uint8_t* bytes, int length) {
    const bool room = AcceptsMoreConnections();
    // The length is compared first, so memcmp runs only when the message really holds that many
    // password bytes. A 4-byte password needs a length of exactly 5.
    const bool passwordMatches = length == incomingPasswordLength + 1 &&
                                 std::memcmp(bytes + 1, incomingPassword, incomingPasswordLength) == 0;
    if (room && passwordMatches) {
        slot.connectMode = kHandlingConnectionRequest;
        // A secured peer holds back the acceptance; HandleSecureConfirmation sends it once the key
        // exchange succeeds.
        if (secureConnections)
            SendSecureResponse(slot.address, KitMicroseconds());
        else
            SendConnectionAccepted(slot, nullptr);
        return;
    }
    // A full peer answers PACKET_SERVER_FULL even if the password is wrong as well.
    const uint8_t refusal = room ? PACKET_ENTRY_CLOSED : PACKET_SERVER_FULL;
    SendImmediateCopy(&refusal, 1, 0, ReliabilityLayer::kReliable, slot.address, KitMicroseconds());
    slot.connectMode = kDisconnectAsapSilently;
}

// The acceptance is 13 bytes, as clients read it: id, the client's address and
// port as seen here, the index given to the client, and a value for the net game.
void RakPeer::SendConnectionAccepted(RemoteSystem& slot, const uint8_t* key) {
    uint8_t message[13] = {PACKET_CONNECTION_ACCEPTED};
    WriteU32(message + 1, slot.address.binaryAddress);
    WriteU16(message + 5, slot.address.port);
    const int sortedIndex = SortedIndexOf(slot.address);
    WriteU16(message + 7, static_cast<uint16_t>(sortedIndex == -1 ? 0xFFFF : sortedIndex));
    WriteU32(message + 9, acceptanceValue.load());
    SendImmediateCopy(message, 13, 0, ReliabilityLayer::kReliable, slot.address, KitMicroseconds());
    // The client installs its key only after reading the acceptance, so the key is stored and the
    // mode switched after that message has been handed over. The key itself is not part of the
    // message.
    slot.hasConnectionKey = key != nullptr;
    if (key) {
        std::memcpy(slot.connectionKey, key, 16);
        slot.connectMode = kSetEncryptionOnNextDatagram;
    }
}

// Runs on the requesting side, and also for a slot in kHandlingConnectionRequest, which then
// counts as connected but skips the key, ping and static data steps. In any other mode the
// connection is closed with a notice unless allowAddressChange is set.
void RakPeer::HandleConnectionAccepted(RemoteSystem& slot, const uint8_t* message, int64_t nowUs) {
    const int mode = slot.connectMode;
    bool asRequester = mode == kRequestedConnection;
    if (mode != kRequestedConnection && mode != kHandlingConnectionRequest) {
        if (!allowAddressChange) {
            NotifyAndCloseConnection(slot.address, true, 0);
            return;
        }
        asRequester = true;
    }
    slot.addressSeenByPeer = PeerAddress{ReadU32(message + 1), ReadU16(message + 5)};
    slot.connectMode = kConnected;
    // Must precede the sends below, so that they go out under the key the server now expects.
    // Without an agreed key, null leaves the layer unencrypted.
    if (asRequester) slot.reliabilityLayer.SetEncryptionKey(slot.hasConnectionKey ? slot.connectionKey : nullptr);

    // The game's packet outlives the receive buffer, so it gets its own block, freed with the
    // packet because deleteData is true.
    auto* copy = new uint8_t[13];
    std::memcpy(copy, message, 13);
    const int sortedIndex = SortedIndexOf(slot.address);
    PushToGame(new Packet{static_cast<uint16_t>(sortedIndex == -1 ? 0xFFFF : sortedIndex), slot.address, 13, 104,
                          copy, true});

    uint8_t newConnection[7] = {PACKET_NEW_CONNECTION};
    WriteU32(newConnection + 1, slot.address.binaryAddress);
    WriteU16(newConnection + 5, slot.address.port);
    SendImmediateCopy(newConnection, 7, 0, ReliabilityLayer::kReliable, slot.address, nowUs);
    if (asRequester) {
        SendConnectedPing(slot.address, true);
        SendStaticDataTo(slot.address, true);
    }
}

// Completes the accepting side. Setting kConnected makes a repeated message fail the mode test, so
// the game hears of the connection once; a slot for our own address is exempt from that test.
void RakPeer::HandleNewConnection(RemoteSystem& slot, const uint8_t* message, int64_t /*nowUs*/) {
    if (slot.connectMode != kHandlingConnectionRequest && slot.connectMode != kSetEncryptionOnNextDatagram &&
        slot.address != ownAddress)
        return;
    slot.connectMode = kConnected;
    SendConnectedPing(slot.address, true);
    SendStaticDataTo(slot.address, true);
    slot.addressSeenByPeer = PeerAddress{ReadU32(message + 1), ReadU16(message + 5)};
    auto* copy = new uint8_t[7];
    std::memcpy(copy, message, 7);
    // Subtracting the start of the array from the slot's address gives its slot number; the third
    // slot yields 2.
    PushToGame(new Packet{static_cast<uint16_t>(&slot - remoteSystems.get()), slot.address, 7, 56, copy, true});
}

// ---------------------------------------------------------------------------
// 4. Pings and static data

void RakPeer::SendConnectedPing(const PeerAddress& address, bool immediate) {
    if (!immediate) {
        PingConnected(address);
        return;
    }
    const int64_t nowUs = KitMicroseconds();
    uint8_t message[5] = {PACKET_CONNECTED_PING};
    // Milliseconds cut to 32 bits, so the value wraps after about 49.7 days.
    WriteU32(message + 1, static_cast<uint32_t>(nowUs / 1000));
    SendImmediateCopy(message, 5, 0, ReliabilityLayer::kUnreliable, address, nowUs);
}

void RakPeer::SendStaticDataTo(const PeerAddress& address, bool immediate) {
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    BitStream message;
    BitStream_WriteU8(message, PACKET_STATIC_DATA);
    message.WriteBytes(ownStaticData.GetData(), ownStaticData.GetNumberOfBytesUsed());
    // An unassigned address means everyone, so one call can refresh the static data on all
    // connections.
    const bool broadcast = address == UNASSIGNED_ADDRESS;
    if (!immediate) {
        Send(&message, 0, ReliabilityLayer::kReliable, 0, address, broadcast);
        return;
    }
    uint8_t* data = nullptr;
    const int bits = message.CopyToNewArray(&data);
    if (!SendImmediate(data, bits, 0, ReliabilityLayer::kReliable, 0, address, broadcast, true, KitMicroseconds()))
        delete[] data;
}

// ---------------------------------------------------------------------------
// 5. The secured-connection exchange

void RakPeer::HashAddressWithSecret(const PeerAddress& address, const uint32_t secret[5], uint8_t hash[20]) const {
    // The layout is 4 address bytes, 2 port bytes and 20 secret bytes, 26 in all. Including
    // address and port ties the hash to one sender, and both the response and its later check must
    // build it identically.
    uint8_t input[26];
    std::memcpy(input, &address.binaryAddress, 4);
    WriteU16(input + 4, address.port);
    for (int i = 0; i < 5; ++i) WriteU32(input + 6 + i * 4, secret[i]);
    Sha1_Digest(input, sizeof input, hash);
}

// Keeps two generations of the secret. The current one is copied away before it is overwritten, so
// a confirmation answering a response sent just before a renewal still matches.
void RakPeer::RenewHandshakeSecret(uint32_t nowMs) {
    if (static_cast<int32_t>(secretRenewalTime - nowMs) >= 0) return;
    std::memcpy(previousHandshakeSecret, handshakeSecret, sizeof handshakeSecret);
    for (uint32_t& word : handshakeSecret) word = static_cast<uint32_t>(secureRandom());
    secretRenewalTime = nowMs + kHandshakeSecretLifeMs;
}

void RakPeer::SendSecureResponse(const PeerAddress& address, int64_t nowUs) {
    // Renewal comes before hashing; the other way round, the hash would already belong to the
    // previous secret when it is sent.
    RenewHandshakeSecret(static_cast<uint32_t>(nowUs / 1000));
    const RsaPublicKey& key = keyPair.IsSet() ? keyPair.PublicKey() : givenPublicKey;
    // 1 id byte, 20 hash bytes, 4 exponent bytes and 32 modulus bytes make 57.
    uint8_t message[57] = {PACKET_SECURE_RESPONSE};
    HashAddressWithSecret(address, handshakeSecret, message + 1);
    WriteU32(message + 21, key.exponent);
    std::memcpy(message + 25, key.modulus, 32);
    SendImmediateCopy(message, 57, 0, ReliabilityLayer::kUnreliable, address, nowUs);
}

void RakPeer::HandleSecureResponse(RemoteSystem& slot, const uint8_t* message, int64_t nowUs) {
    if (slot.connectMode != kRequestedConnection) return;
    RsaPublicKey offered;
    offered.exponent = ReadU32(message + 21);
    std::memcpy(offered.modulus, message + 25, 32);

    // A configured key is never traded for the one a server offers.
    const RsaPublicKey* expected = nullptr;
    RsaPublicKey configured;
    // The key from settings takes precedence over the one given to this peer. With neither,
    // expected stays null and the comparison is skipped.
    if (settings.hasServerPublicKey) {
        configured.exponent = settings.serverPublicExponent;
        std::memcpy(configured.modulus, settings.serverModulus, 32);
        expected = &configured;
    } else if (secureConnections && hasGivenPublicKey) {
        expected = &givenPublicKey;
    }
    if (expected && !(offered == *expected)) {
        DebugLog("[Error]: RakPeer: the server offered another public key than the configured one; not connecting\n");
        const int sortedIndex = SortedIndexOf(slot.address);
        PushNotice(PACKET_KEY_MISMATCH, slot.address, static_cast<uint16_t>(sortedIndex == -1 ? 0xFFFF : sortedIndex));
        slot.connectMode = kDisconnectAsapSilently;
        return;
    }

    // Five random words, read as a 256-bit number least significant word first.
    uint8_t secret[32] = {};
    // Only 20 of the 32 bytes are filled and the top 12 stay zero, so the number is below 2^160.
    // RSA needs its input smaller than the modulus.
    for (int i = 0; i < 5; ++i) WriteU32(secret + i * 4, static_cast<uint32_t>(secureRandom()));
    uint8_t confirmation[53] = {PACKET_SECURE_CONFIRMATION};
    if (!RsaPublicKey_Encrypt(offered, secret, confirmation + 21)) {
        DebugLog("[Error]: RakPeer: the server's public key is unusable\n");
        return;
    }
    // Both ends derive the key from the first 16 bytes of the secret XOR the first 16 of the hash:
    // 0x5A with 0x0F gives 0x55. HandleSecureConfirmation must use the same formula. The key takes
    // effect only when the acceptance arrives.
    for (int i = 0; i < 16; ++i) slot.connectionKey[i] = static_cast<uint8_t>(secret[i] ^ message[1 + i]);
    slot.hasConnectionKey = true;
    // The hash goes back unchanged, because the server recomputes it to check the confirmation
    // instead of storing it per slot.
    std::memcpy(confirmation + 1, message + 1, 20);
    SendImmediateCopy(confirmation, 53, 0, ReliabilityLayer::kUnreliable, slot.address, nowUs);
}

void RakPeer::HandleSecureConfirmation(RemoteSystem& slot, const uint8_t* message) {
    uint8_t hash[20];
    // Tries the current secret, then the previous one. If neither reproduces the echoed hash, the
    // message is dropped unanswered before any RSA work is done.
    HashAddressWithSecret(slot.address, handshakeSecret, hash);
    if (std::memcmp(hash, message + 1, 20) != 0) {
        HashAddressWithSecret(slot.address, previousHandshakeSecret, hash);
        if (std::memcmp(hash, message + 1, 20) != 0) return;
    }
    uint8_t secret[32];
    if (!keyPair.Decrypt(message + 21, secret)) return;
    uint8_t key[16];
    for (int i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>(secret[i] ^ message[1 + i]);
    SendConnectionAccepted(slot, key);
}
