// RakPeer: the network thread's pass and the datagram path.
//   1. UpdateCycle: receive, buffered commands, open requests, the slots
//   2. one slot: keepalive, reliability update, closing, pings, delivered messages
//   3. HandleIncomingDatagram and the unconnected datagrams
//   4. SendImmediate, raw datagrams, the received-message queue
//   5. slot lookup and clock differences

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "src/core/DebugLog.h"
#include "transport/HuffmanTree.h"
#include "transport/KitClock.h"
#include "transport/PacketIds.h"
#include "transport/RakPeer.h"

namespace {

// First byte of the net game's authentication challenge: one of the few ids
// below 20 that reach the game.
constexpr uint8_t kAuthenticationChallenge = 12;

// Copied with memcpy because a field inside a message need not be aligned for a uint32_t. The
// value stays in host byte order, as it is when UpdateSlot's messages are answered with a pong.
// Four bytes must be readable, so the callers test the message length first.
uint32_t ReadU32(const uint8_t* bytes) {
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

// These are the modes in which SendImmediate refuses a message meant for one address. A broadcast
// does not ask this question.
bool IsClosing(int mode) {
    return mode == RakPeer::kDisconnectAsap || mode == RakPeer::kDisconnectAsapSilently ||
           mode == RakPeer::kDisconnectOnNoAck;
}

}  // namespace

// ---------------------------------------------------------------------------
// 1. UpdateCycle

bool RakPeer::UpdateCycle() {
    // The mutex has to be recursive: HandleIncomingDatagram and GetBestClockDifference lock it as
    // well, and a thread that already holds it must be able to enter them.
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    int error = 0;
    int result = 0;
    // Drains the socket before anything else is done, so the slots below are updated with what has
    // already arrived. A result of 1 means another round; a socketless peer skips the loop.
    while (!socketless && (result = SocketLayer::ReceiveFrom(socket, this, &error)) == 1) {
    }
    // Both values must be -1 to end the peer; with another result or error the pass goes on. The
    // flag is set before TearDown, so a later pass with the same result does not tear down twice.
    if (!socketless && result == -1 && error == -1) {
        if (!stopped) {
            stopped = true;
            TearDown();
        }
        return false;
    }
    // Tested after receiving and before the commands, so a stopped peer touches neither its
    // commands nor its slots.
    if (stopped) return false;

    // One time serves the whole pass. In milliseconds it is cut to 32 bits and wraps after about
    // 49.7 days, which is why the slots compare times through signed differences.
    const int64_t nowUs = KitMicroseconds();
    ProcessBufferedCommands(nowUs);
    ProcessOpenRequests(static_cast<uint32_t>(nowUs / 1000));
    for (int i = 0; i < slotCount; ++i)
        if (remoteSystems[i].isActive) UpdateSlot(i, nowUs);
    return true;
}

void RakPeer::ProcessBufferedCommands(int64_t nowUs) {
    // The queue is swapped out so that commandMutex is held for a moment only and not during the
    // sends. A command added while these are being worked off waits for the next pass.
    std::deque<BufferedCommand> commands;
    {
        std::lock_guard<std::mutex> lock(commandMutex);
        commands.swap(bufferedCommands);
    }
    for (BufferedCommand& command : commands) {
        // A close command sends no data; its orderingChannel field is handed on as the last
        // argument of CloseConnectionInternal.
        if (command.close) {
            CloseConnectionInternal(command.address, false, true, command.orderingChannel);
            continue;
        }
        // SendImmediate returns true only when a reliability layer has taken the array. In the
        // other cases, including a message that was sent as a copy, the array still belongs to
        // this loop and is freed here.
        if (!SendImmediate(command.data, command.bitCount, command.priority, command.reliability,
                           command.orderingChannel, command.address, command.broadcast, true, nowUs))
            delete[] command.data;
        // The mode changes after the send, since SendImmediate turns away a slot that is closing.
        // A final message that comes with a disconnect mode would otherwise be lost.
        if (command.connectMode != kNoAction && command.address != UNASSIGNED_ADDRESS) {
            if (RemoteSystem* slot = SlotOf(command.address)) slot->connectMode = command.connectMode;
        }
    }
}

// ---------------------------------------------------------------------------
// 2. One slot

void RakPeer::UpdateSlot(int index, int64_t nowUs) {
    RemoteSystem& slot = remoteSystems[index];
    ReliabilityLayer& layer = slot.reliabilityLayer;
    const uint32_t nowMs = static_cast<uint32_t>(nowUs / 1000);

    // The signed test comes first because lastReliableSend can lie in the future, where the
    // unsigned difference would look huge. The keepalive is left out while a reliable message
    // still awaits its acknowledgement, as that message already tests the link.
    if (slot.connectMode == kConnected && static_cast<int32_t>(nowMs - slot.lastReliableSend) > 0 &&
        nowMs - slot.lastReliableSend > kKeepaliveMs && layer.GetStatistics().messagesAwaitingAcknowledgement == 0) {
        const uint8_t keepalive = PACKET_KEEPALIVE;
        SendImmediateCopy(&keepalive, 1, 3, ReliabilityLayer::kReliable, slot.address, nowUs);
        // SendImmediate has just set this to the current time; the timeout is added on top. Sent
        // at 5000 with a timeout of 10000, it becomes 15000, and the next keepalive waits until
        // kKeepaliveMs after that, unless another reliable send sets the time back first.
        slot.lastReliableSend = nowMs + layer.GetTimeout();
    }

    // Runs before the closing tests, which ask the layer what still waits to go out.
    layer.Update(socket, slot.address, datagramSizeLimit, nowUs, Handlers());

    const int mode = slot.connectMode;
    const bool handshaking = mode == kRequestedConnection || mode == kHandlingConnectionRequest ||
                             mode == kUnverifiedSender || mode == kSetEncryptionOnNextDatagram;
    // The two "asap" modes wait until the layer has nothing left at all, while kDisconnectOnNoAck
    // waits only for the acknowledgements still owed to the other side. A handshake is given
    // kHandshakeTimeoutMs from connectionTime, and the signed test keeps a connectionTime ahead of
    // nowMs from counting as expired.
    if (layer.IsDeadConnection() ||
        ((mode == kDisconnectAsap || mode == kDisconnectAsapSilently) && !layer.IsDataWaiting()) ||
        (mode == kDisconnectOnNoAck && !layer.AreAcksWaiting()) ||
        (handshaking && static_cast<int32_t>(nowMs - slot.connectionTime) > 0 &&
         nowMs - slot.connectionTime > kHandshakeTimeoutMs)) {
        CloseSlotWithNotice(index);
        return;
    }

    // A lowestPing of 0xFFFF means that no pong has been accepted yet, so pings go out even with
    // periodicPing off until the first measurement is in.
    if (mode == kConnected && static_cast<int32_t>(nowMs - slot.nextPingTime) > 0 &&
        (periodicPing || slot.lowestPing == 0xFFFF)) {
        slot.nextPingTime = nowMs + kPingIntervalMs;
        SendConnectedPing(slot.address, true);
    }

    uint8_t* data = nullptr;
    // isActive is tested in each round because a delivered message can close this very slot, after
    // which its layer must not be read any further.
    while (slot.isActive) {
        const int bits = layer.Receive(&data);
        if (bits <= 0) break;
        HandleDeliveredMessage(index, data, bits, nowUs);
    }
}

// The mode at the time of closing decides what the game is told. A silent disconnect and a
// handshake begun by the other side fall to the default and close without a notice.
void RakPeer::CloseSlotWithNotice(int index) {
    RemoteSystem& slot = remoteSystems[index];
    uint8_t notice = 0;
    switch (slot.connectMode) {
        case kRequestedConnection: notice = PACKET_CONNECT_FAILED; break;
        case kConnected: notice = PACKET_CONNECTION_LOST; break;
        case kDisconnectAsap:
        case kDisconnectOnNoAck: notice = PACKET_DISCONNECTED; break;
        default: break;
    }
    // Pushed before the close, while the slot's address is still certain to be the one that the
    // notice is about.
    if (notice) PushNotice(notice, slot.address, static_cast<uint16_t>(index));
    CloseConnectionInternal(slot.address, false, true, 0);
}

// Takes ownership of data (new[]).
void RakPeer::HandleDeliveredMessage(int index, uint8_t* data, int bitCount, int64_t nowUs) {
    RemoteSystem& slot = remoteSystems[index];
    // With an input tree the coded array is replaced by a decoded one, and the coded one is freed
    // at once. If decoding yields no bits, the method returns with nothing left to free.
    if (inputTree) {
        const int codedBytes = (bitCount + 7) / 8;
        BitStream decoded;
        inputTree->DecodeTo(data, bitCount, decoded);
        delete[] data;
        bytesReceivedBeforeDecoding += static_cast<uint32_t>(codedBytes);
        bytesReceivedAfterDecoding += static_cast<uint32_t>(decoded.GetNumberOfBytesUsed());
        if (decoded.GetNumberOfBitsUsed() == 0) return;
        bitCount = decoded.CopyToNewArray(&data);
    }
    // Rounds up to whole bytes, so 9 bits make 2. The bit count is above zero on both paths, which
    // makes reading data[0] valid.
    const int length = (bitCount + 7) / 8;
    const uint8_t c = data[0];
    bool toGame = false;

    if (slot.connectMode == kUnverifiedSender) {
        if (c == PACKET_CONNECTION_REQUEST) {
            HandleConnectionRequest(slot, data, length);
        } else {
            // Anything but a request from an unverified sender: closed and banned.
            const PeerAddress address = slot.address;
            // Address and timeout are read before the close, so the ban does not depend on what
            // closing leaves in the slot.
            const uint32_t timeout = slot.reliabilityLayer.GetTimeout();
            CloseConnectionInternal(address, false, true, 0);
            BanSender(address, timeout, "an unverified sender sent something other than a connection request");
        }
    } else if (c == PACKET_CONNECTION_REQUEST) {
        // A repeated request on a connected slot is ignored and freed below.
        if (slot.connectMode != kConnected) HandleConnectionRequest(slot, data, length);
    } else if (c == PACKET_NEW_CONNECTION && length == 7) {
        // The fixed-size messages are matched by exact length because their handlers read at fixed
        // offsets: HandlePong takes bytes 1 to 4 and 5 to 8, hence 9. One with the wrong length
        // falls through to the last tests and is dropped if its id is below 20.
        HandleNewConnection(slot, data, nowUs);
    } else if (c == PACKET_CONNECTION_ACCEPTED && length == 13) {
        HandleConnectionAccepted(slot, data, nowUs);
    } else if (c == PACKET_CONNECTED_PONG && length == 9) {
        HandlePong(slot, data);
    } else if (c == PACKET_CONNECTED_PING && length == 5) {
        // The pong returns the sender's own four time bytes and adds this side's clock. It is
        // unreliable, as a resent pong would carry an old clock and make the round trip look
        // longer.
        uint8_t pong[9] = {PACKET_CONNECTED_PONG};
        std::memcpy(pong + 1, data + 1, 4);
        const uint32_t now = KitMilliseconds();
        std::memcpy(pong + 5, &now, 4);
        SendImmediateCopy(pong, 9, 0, ReliabilityLayer::kUnreliable, slot.address, nowUs);
    } else if (c == PACKET_STATIC_DATA_REQUEST) {
        SendStaticDataTo(slot.address, true);
    } else if (c == PACKET_SECURE_RESPONSE && length == 57) {
        HandleSecureResponse(slot, data, nowUs);
    } else if (c == PACKET_SECURE_CONFIRMATION && length == 53) {
        HandleSecureConfirmation(slot, data);
    } else if (c == PACKET_KEEPALIVE && length == 1) {
    } else if (c == PACKET_RPC_MAPPING) {
        BitStream stream(data, length, false);
        stream.SkipBits(8);
        uint8_t id = 0;
        if (stream.ReadPackedInt(&id, 8, true)) slot.rpcHandlers.MapAtOwnIndex(id);
    } else if (c == PACKET_DISCONNECTED) {
        // The slot is not closed here. The next UpdateSlot closes it once the acknowledgements
        // have gone out, and CloseSlotWithNotice then tells the game, so this message itself is
        // not passed on.
        slot.connectMode = kDisconnectOnNoAck;
    } else if (c == PACKET_STATIC_DATA) {
        // The new static data replaces the old; a message of the id alone leaves it empty. The
        // game gets the message as well.
        slot.staticData.Reset();
        if (length > 1) slot.staticData.WriteBytes(data + 1, length - 1);
        toGame = true;
    } else if ((c == kAuthenticationChallenge && length >= 3) || c >= 20) {
        toGame = true;
    }

    // Ownership ends here in one of two ways: the array is freed, or the packet carries it into
    // the queue.
    if (!toGame) {
        delete[] data;
        return;
    }
    Packet* packet = new Packet{static_cast<uint16_t>(index), slot.address, static_cast<uint32_t>(length),
                                static_cast<uint32_t>(bitCount), data, true};
    PushToGame(packet);
}

// Turns an answered ping into a round trip and a clock difference, taking the other side to have
// answered halfway. Sent at 1000, answered at 51020 and received at 1040 gives a ping of 40 and a
// difference of 51020 - 1020 = 50000.
void RakPeer::HandlePong(RemoteSystem& slot, const uint8_t* message) {
    const uint32_t sent = ReadU32(message + 1);
    const uint32_t answered = ReadU32(message + 5);
    const uint32_t now = KitMilliseconds();
    // A clock that seems to have run backwards counts as a ping of 0 and not as a huge unsigned
    // value.
    const uint32_t ping = static_cast<int32_t>(now - sent) < 0 ? 0 : now - sent;
    PingAndClockDifference& entry = slot.pingHistory[slot.pingHistoryIndex];
    const uint32_t stored = entry.pingTime;
    // Rejects outliers against the entry about to be overwritten: with 50 stored, 149 is taken and
    // 150 is not. A rejected pong leaves the index where it is, so the next one meets the same
    // entry. A stored 0 accepts whatever comes, since three times zero would shut out every later
    // value.
    if (!(stored == 0 || (ping <= 1199 && ping < 3 * stored))) return;
    entry.pingTime = static_cast<uint16_t>(ping);
    entry.clockDifference = answered - (sent + now) / 2;
    if (slot.lowestPing == 0xFFFF || ping < slot.lowestPing) slot.lowestPing = static_cast<uint16_t>(ping);
    // This is how pongs reach the resend timing: SetPing derives the round trip estimate and the
    // resend delay from the value.
    slot.reliabilityLayer.SetPing(ping);
    slot.pingHistoryIndex = (slot.pingHistoryIndex + 1) % kPingHistory;
}

// ---------------------------------------------------------------------------
// 3. HandleIncomingDatagram

void RakPeer::HandleIncomingDatagram(uint32_t binaryAddress, uint16_t port, uint8_t* bytes, int length) {
    // The id byte is read without a further check below, so an empty datagram has to stop here.
    if (!bytes || length <= 0) return;
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    const PeerAddress sender{binaryAddress, port};
    char text[INET_ADDRSTRLEN] = {};
    in_addr address{};
    // binaryAddress is already in network byte order, as s_addr and inet_ntop expect, so it is not
    // swapped.
    address.s_addr = binaryAddress;
    inet_ntop(AF_INET, &address, text, sizeof text);

    // A banned sender gets a two-byte refusal and goes no further. Handlers are called here
    // because the paths that would otherwise report the datagram are not reached.
    if (IsBanned(text) || IsSenderBanned(sender)) {
        for (MessageHandler* handler : handlers) handler->OnDatagramReceived(bytes, length * 8, sender);
        const uint8_t reply[2] = {PACKET_NETWORK_PROBLEM, 0};
        SendRawDatagram(reply, 2, sender);
        return;
    }

    const uint8_t c = bytes[0];
    const bool tiny = length == 1 || length == 2;
    if (tiny && c == PACKET_NETWORK_PROBLEM) {
        // There is no return after a refusal: the datagram goes on to the slot lookup. Without a
        // slot, HandleUnconnectedDatagram reports it to the handlers, which is why they are not
        // called here.
        HandleRawRefusal(sender, c);
    } else if (tiny && (c == PACKET_SERVER_FULL || c == PACKET_CONNECT_FAILED)) {
        HandleRawRefusal(sender, c);
    } else if (tiny && c == PACKET_OPEN_REPLY) {
        for (MessageHandler* handler : handlers) handler->OnDatagramReceived(bytes, length * 8, sender);
        HandleOpenReply(sender);
        return;
    } else if (length == 3 && c == PACKET_OPEN_REQUEST) {
        for (MessageHandler* handler : handlers) handler->OnDatagramReceived(bytes, length * 8, sender);
        HandleOpenRequest(sender);
        // The request goes on to the reliability layer only if the sender has a slot and the other
        // side began that connection. In the other cases HandleOpenRequest was all there was to
        // do.
        const RemoteSystem* slot = SlotOf(sender);
        if (!slot || slot->weInitiatedConnection) return;
    } else if (length == 3 && c == PACKET_OPEN_COOKIE) {
        for (MessageHandler* handler : handlers) handler->OnDatagramReceived(bytes, length * 8, sender);
        AnswerCookie(bytes + 1, sender);
        return;
    }

    const int index = IndexOfAddress(sender);
    if (index != -1) {
        RemoteSystem& slot = remoteSystems[index];
        // The key is set before HandleDatagram so that this same datagram is already read with it.
        // Encrypted frames are whole 16-byte blocks, so a length that is no multiple of 8 cannot
        // be one and leaves encryption off.
        if (length % 8 == 0 && slot.connectMode == kSetEncryptionOnNextDatagram)
            slot.reliabilityLayer.SetEncryptionKey(slot.connectionKey);
        if (slot.reliabilityLayer.HandleDatagram(bytes, length, sender, Handlers())) return;
        // Late handshake and unconnected datagrams are not reported.
        if ((length <= 3 && (c == PACKET_OPEN_REQUEST || c == PACKET_OPEN_COOKIE)) ||
            (length < 3 && (c == PACKET_OPEN_REPLY || c == PACKET_CONNECT_FAILED)) ||
            ((c == PACKET_UNCONNECTED_PING || c == PACKET_UNCONNECTED_PING_OPEN) && length > 4) ||
            (c != PACKET_UNCONNECTED_PING && c != PACKET_UNCONNECTED_PING_OPEN &&
             ((length > 4 && c == PACKET_PONG) || (length <= 399 && c == PACKET_ADVERTISEMENT))))
            return;
        // What the layer refused and the list above does not excuse is reported to the game as
        // modified. The slot stays open.
        PushNotice(PACKET_MODIFIED, sender, static_cast<uint16_t>(index));
        return;
    }
    HandleUnconnectedDatagram(sender, bytes, length);
}

// Answers pings and hands pongs and advertisements to the game; the rest is dropped once the
// handlers have seen it. The bytes stay the caller's, and the caller has made sure that there is
// at least one.
void RakPeer::HandleUnconnectedDatagram(const PeerAddress& sender, const uint8_t* bytes, int length) {
    for (MessageHandler* handler : handlers) handler->OnDatagramReceived(bytes, length * 8, sender);
    if (length >= 513) {
        BanSender(sender, 10000, "a datagram of 513 bytes or more from an unconnected sender");
        return;
    }
    const uint8_t c = bytes[0];
    if ((c == PACKET_UNCONNECTED_PING_OPEN || c == PACKET_UNCONNECTED_PING) && length == 5) {
        // The "open" ping is left unanswered while no more connections are accepted; the plain one
        // gets its pong regardless.
        if (c == PACKET_UNCONNECTED_PING_OPEN && !AcceptsMoreConnections()) return;
        std::vector<uint8_t> pong{PACKET_PONG};
        pong.insert(pong.end(), bytes + 1, bytes + 5);
        {
            // Held only while the extra data is copied, so the send itself runs without the lock.
            std::lock_guard<std::mutex> lock(pongMutex);
            const uint8_t* extra = unconnectedPongData.GetData();
            pong.insert(pong.end(), extra, extra + unconnectedPongData.GetNumberOfBytesUsed());
        }
        // The cut falls on the end of the extra data, as the id and the four echoed bytes come
        // first.
        if (pong.size() > static_cast<size_t>(SocketLayer::kMaxSendBytes)) pong.resize(SocketLayer::kMaxSendBytes);
        SendRawDatagram(pong.data(), static_cast<int>(pong.size()), sender);
        return;
    }
    if ((c == PACKET_PONG && length >= 5 && length <= 404) || (c == PACKET_ADVERTISEMENT && length >= 2 && length <= 401)) {
        // The packet outlives this call, so it needs an array of its own.
        auto* data = new uint8_t[static_cast<size_t>(length)];
        std::memcpy(data, bytes, static_cast<size_t>(length));
        const int index = IndexOfAddress(sender);
        // 0xFFFF stands for a sender without a slot.
        PushToGame(new Packet{static_cast<uint16_t>(index == -1 ? 0xFFFF : index), sender,
                              static_cast<uint32_t>(length), static_cast<uint32_t>(length) * 8, data, true});
    }
}

// ---------------------------------------------------------------------------
// 4. SendImmediate, raw datagrams, the received-message queue

bool RakPeer::SendImmediate(uint8_t* data, int bitCount, int priority, int reliability, uint8_t orderingChannel,
                            const PeerAddress& address, bool broadcast, bool mayTakeData, int64_t nowUs) {
    // The result tells who owns data afterwards, not whether it was sent: true means that a layer
    // took the array. On false, which includes coded and copied sends, the caller must still free
    // it.
    if (!data || bitCount <= 0) return false;
    std::vector<int> targets;
    if (broadcast) {
        for (int i = 0; i < slotCount; ++i) {
            const RemoteSystem& slot = remoteSystems[i];
            // In a broadcast the address names the one peer to leave out.
            if (slot.isActive && slot.address != address && slot.address != UNASSIGNED_ADDRESS) targets.push_back(i);
        }
    } else if (address != UNASSIGNED_ADDRESS) {
        const int index = IndexOfAddress(address);
        if (index != -1 && !IsClosing(remoteSystems[index].connectMode)) targets.push_back(index);
    }
    if (targets.empty()) return false;

    const int bytes = (bitCount + 7) / 8;
    bool taken = false;
    for (size_t t = 0; t < targets.size(); ++t) {
        RemoteSystem& slot = remoteSystems[targets[t]];
        // Counted once for each target, so a broadcast to three peers adds the message three
        // times. The byte table skips an incomplete last byte but takes at least one: 12 bits add
        // one entry there and 2 bytes to the sum.
        if (countOutgoingBytes) {
            for (int i = 0; i < std::max(bitCount / 8, 1); ++i) ++outgoingByteCounts[data[i]];
            bytesSentBeforeCoding += static_cast<uint32_t>(bytes);
        }
        if (outputTree) {
            // The coded stream dies at the end of this block, so the layer is told to copy it, and
            // data itself is never taken on this path.
            BitStream coded;
            outputTree->Encode(data, bytes, coded);
            bytesSentAfterCoding += static_cast<uint32_t>(coded.GetNumberOfBytesUsed());
            slot.reliabilityLayer.Send(coded.GetData(), coded.GetNumberOfBitsUsed(), priority, reliability,
                                       orderingChannel, true, datagramSizeLimit, nowUs);
        } else {
            // Only the last target may take the array, because the earlier ones would leave
            // nothing to send to the rest. With three targets, two get copies and the third gets
            // the original.
            const bool take = mayTakeData && t + 1 == targets.size();
            const bool sent = slot.reliabilityLayer.Send(data, bitCount, priority, reliability, orderingChannel, !take,
                                                         datagramSizeLimit, nowUs);
            // A Send that fails has not touched the array, so it stays with the caller.
            taken = take && sent;
        }
        // Pushes back the keepalive in UpdateSlot, which is needed only when nothing reliable goes
        // out.
        if (reliability >= ReliabilityLayer::kReliable && reliability <= ReliabilityLayer::kReliableSequenced)
            slot.lastReliableSend = static_cast<uint32_t>(nowUs / 1000);
    }
    return taken;
}

// Lets callers send from the stack: the bytes move to a heap array that a layer may take, and the
// array is freed here if none did.
void RakPeer::SendImmediateCopy(const uint8_t* bytes, int length, int priority, int reliability,
                                const PeerAddress& address, int64_t nowUs) {
    auto* data = new uint8_t[static_cast<size_t>(length)];
    std::memcpy(data, bytes, static_cast<size_t>(length));
    if (!SendImmediate(data, length * 8, priority, reliability, 0, address, false, true, nowUs)) delete[] data;
}

// Goes around the reliability layer, so the datagram has no message number, no encryption and no
// resend. A datagramSender, if set, replaces the plain socket call.
void RakPeer::SendRawDatagram(const uint8_t* bytes, int length, const PeerAddress& address) {
    for (MessageHandler* handler : handlers) handler->OnDatagramSent(bytes, length * 8, address);
    if (datagramSender)
        datagramSender->SendDatagram(socket, bytes, length, address);
    else
        SocketLayer::SendTo(socket, bytes, length, address.binaryAddress, address.port);
}

void RakPeer::PushToGame(Packet* packet) {
    // Callers often hold slotMutex already, so the order is slotMutex first and packetMutex
    // second. Taking them the other way round elsewhere could deadlock.
    std::lock_guard<std::mutex> lock(packetMutex);
    receivedPackets.push_back(packet);
}

void RakPeer::PushNotice(uint8_t id, const PeerAddress& address, uint16_t participantIndex) {
    PushToGame(new Packet{participantIndex, address, 1, 8, new uint8_t[1]{id}, true});
}

// ---------------------------------------------------------------------------
// 5. Slot lookup and clock differences

int RakPeer::IndexOfAddress(const PeerAddress& address) const {
    // The search relies on sortedAddresses being ordered by address. lower_bound gives the first
    // entry that is not smaller, which may be a different address, hence the equality test after
    // it.
    if (address == UNASSIGNED_ADDRESS) return -1;
    auto it = std::lower_bound(sortedAddresses.begin(), sortedAddresses.end(), address,
                               [](const std::pair<PeerAddress, int>& entry, const PeerAddress& a) { return entry.first < a; });
    return it != sortedAddresses.end() && it->first == address ? it->second : -1;
}

// Gives the position in sortedAddresses and not the slot: if the third entry holds slot 7, this
// returns 2 where IndexOfAddress returns 7.
int RakPeer::SortedIndexOf(const PeerAddress& address) const {
    auto it = std::lower_bound(sortedAddresses.begin(), sortedAddresses.end(), address,
                               [](const std::pair<PeerAddress, int>& entry, const PeerAddress& a) { return entry.first < a; });
    return it != sortedAddresses.end() && it->first == address ? static_cast<int>(it - sortedAddresses.begin()) : -1;
}

// The pointer leads into remoteSystems, so it should be used only while slotMutex is held.
RakPeer::RemoteSystem* RakPeer::SlotOf(const PeerAddress& address) {
    const int index = IndexOfAddress(address);
    return index == -1 ? nullptr : &remoteSystems[index];
}

// Picks the difference measured with the lowest ping, because the halfway assumption in HandlePong
// can be wrong by at most half the round trip. The result is the other clock minus this one; 0 is
// also returned for an unknown address or before the first pong.
uint32_t RakPeer::GetBestClockDifference(const PeerAddress& address) {
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    const RemoteSystem* slot = SlotOf(address);
    if (!slot || slot->pingHistory[0].pingTime == 0xFFFF) return 0;
    int best = 0;
    // The history fills from index 0 upwards, so the first 0xFFFF ends the measured entries. On a
    // tie the lower index stays.
    for (int i = 1; i < kPingHistory && slot->pingHistory[i].pingTime != 0xFFFF; ++i)
        if (slot->pingHistory[i].pingTime < slot->pingHistory[best].pingTime) best = i;
    return slot->pingHistory[best].clockDifference;
}
