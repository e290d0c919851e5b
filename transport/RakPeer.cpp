// RakPeer: the caller's operations.
//   1. construction, settings and seams
//   2. Start, the network thread body, Disconnect and tear-down
//   3. Connect, Send, Receive and the remote procedure calls
//   4. connection queries, pings, static data, statistics
//   5. bans
//   6. addresses, limits, counters, Huffman layers, handlers, router, link simulation
// The update cycle is in RakPeerUpdate.cpp, the handshake in RakPeerConnection.cpp.

#include "transport/RakPeer.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "src/core/DebugLog.h"
#include "src/skel/apple/Thread.h"
#include "transport/HuffmanStringCodec.h"
#include "transport/HuffmanTree.h"
#include "transport/KitClock.h"
#include "transport/PacketIds.h"
#include "transport/SecureBlockCodec.h"
#include "transport/WireMixer.h"

namespace {

// Covers the three modes in which a slot is still occupied but on its way out. RpcBytes uses it to
// leave out a single target that is closing.
bool IsClosing(int mode) {
    return mode == RakPeer::kDisconnectAsap || mode == RakPeer::kDisconnectAsapSilently ||
           mode == RakPeer::kDisconnectOnNoAck;
}

double RealMilliseconds() { return Timer_GetTimeMs(); }

// Secrets drawn from the generator must follow neither from the time of day nor
// from a default seed shared by every peer.
void SeedFromEntropy(std::mt19937& generator) {
    std::random_device device;
    // Eight separate draws fill the seed sequence, so two peers created at the same moment still
    // start from different states.
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    generator.seed(seed);
}

}  // namespace

// ---------------------------------------------------------------------------
// 1. Construction, settings and seams

RakPeer::RakPeer() {
    // Every path that draws a secret (the client's answer to a secure response
    // included) finds the generator seeded, secure connections on or not.
    SeedFromEntropy(secureRandom);
    // The shared string tables are counted by reference; the two calls here are paired with the
    // two in the destructor, and dropping one side would unbalance the count for other peers.
    HuffmanStringCodec::AddReference();
    SharedStringTable::AddReference();
}

RakPeer::~RakPeer() {
    // A wait of 0 queues no notices to the other side. In a destructor a virtual call stays in
    // this class, so this is RakPeer's own Disconnect even when a derived object is being
    // destroyed.
    Disconnect(0, 0);
    if (networkThread) {
        Thread_Join(networkThread);
        Thread_Free(networkThread);
    }
    for (BufferedCommand& command : bufferedCommands) delete[] command.data;
    HuffmanStringCodec::RemoveReference();
    SharedStringTable::RemoveReference();
}

void RakPeer::SetProtocolSettings(const ProtocolSettings& newSettings) {
    // Ignored while running: Start builds the slots' ciphers from these settings, and a later
    // change would leave them and wireMixer working with different values.
    if (!stopped) return;
    settings = newSettings;
    wireMixer = std::make_unique<WireMixer>(settings);
    hasSettings = true;
}

void RakPeer::SetDatagramSender(DatagramSender* sender) {
    // Start hands the sender to the slots as it creates them, so a sender changed on a running
    // peer would not reach them.
    if (stopped) datagramSender = sender;
}

void RakPeer::SetNetworkThreadEnabled(bool enabled) {
    if (stopped) networkThreadEnabled = enabled;
}

void RakPeer::SetSocketless(bool on) {
    if (stopped) socketless = on;
}

// ---------------------------------------------------------------------------
// 2. Start, the network thread, Disconnect

bool RakPeer::Start(uint16_t maxConnections, uint16_t localPort, int sleepMs, const char* forceHostAddress) {
    // The order of the steps below matters. Socket, slots, counters and own address are ready
    // before stopped turns false, and the thread is created after that, because its loop ends as
    // soon as it sees stopped set.
    if (maxConnections == 0 || !stopped) return false;
    if (!hasSettings) {
        DebugLog("[Error]: RakPeer: no protocol settings; the peer does not start\n");
        return false;
    }
    // Both conditions must be met before Start, through SetDatagramSender and
    // SetNetworkThreadEnabled, since neither setter has an effect on a running peer.
    if (socketless && (!datagramSender || networkThreadEnabled)) {
        DebugLog("[Error]: RakPeer: a peer without a socket needs a datagram sender and no network thread\n");
        return false;
    }
    if (socket == -1 && !socketless) {
        socket = SocketLayer::CreateBoundSocket(localPort, false, forceHostAddress);
        if (socket == -1) return false;
    }
    // Asks the socket which port it really has. With a localPort of 0 the system chooses one, and
    // Connect later needs the true number to recognise an attempt to reach itself.
    const uint16_t boundPort = socketless ? 0 : SocketLayer::GetLocalPort(socket);
    ownAddress.port = boundPort ? boundPort : localPort;

    {
        std::lock_guard<std::recursive_mutex> lock(slotMutex);
        if (!remoteSystems) {
            // More incoming connections than slots could never be held: a limit of 32 with 8 slots
            // becomes 8.
            if (maximumIncomingConnections > maxConnections) maximumIncomingConnections = maxConnections;
            maximumConnections = maxConnections;
            remoteSystems = std::make_unique<RemoteSystem[]>(maxConnections);
            for (uint16_t i = 0; i < maxConnections; ++i) {
                ReliabilityLayer& layer = remoteSystems[i].reliabilityLayer;
                // Link simulation may be set before any slot exists; the peer keeps the values and
                // applies them to each new slot here.
                layer.SetLinkSimulation(simulatedBandwidth, simulatedLatency, simulatedVariance);
                layer.SetDatagramCipher(std::make_unique<SecureBlockCodec>(settings));
                layer.SetDatagramSender(datagramSender);
            }
            slotCount = maxConnections;
            sortedAddresses.clear();
        }
        // The counters are cleared at the start of a run rather than at its end, so the figures of
        // the last run can still be read after Disconnect.
        std::fill(std::begin(outgoingByteCounts), std::end(outgoingByteCounts), 0u);
        bytesSentBeforeCoding = bytesSentAfterCoding = 0;
        bytesReceivedBeforeDecoding = bytesReceivedAfterDecoding = 0;
    }

    threadSleepMs = sleepMs;
    DropBufferedCommands();
    char local[10][16];
    const char* ownText = nullptr;
    // The own address comes from the first source available: the forced address, loopback for a
    // peer without a socket, then the first local address found.
    if (forceHostAddress && forceHostAddress[0])
        ownText = forceHostAddress;
    else if (socketless)
        ownText = "127.0.0.1";
    else if (SocketLayer::GetLocalAddresses(local) > 0)
        ownText = local[0];
    in_addr converted{};
    // Only dotted IPv4 text converts. Anything else, or no text at all, leaves the binary address
    // 0 while the port set above stays.
    ownAddress.binaryAddress = ownText && inet_pton(AF_INET, ownText, &converted) == 1 ? converted.s_addr : 0;
    stopped = false;

    if (networkThreadEnabled) {
        if (networkThread) {
            Thread_Join(networkThread);
            Thread_Free(networkThread);
            networkThread = nullptr;
        }
        // Start returns only after the new thread has set threadRunning. The sleep between two
        // looks is given in microseconds, so 10000 is 10 ms.
        networkThread = Thread_Create(NetworkThreadBody, this, nullptr, "NetworkThread", 2);
        // A failed creation puts the peer back to stopped, so the other operations refuse work as
        // they did before Start.
        if (!networkThread) {
            stopped = true;
            return false;
        }
        while (!threadRunning) Skel_Sleep(10000);
    }

    // Runs over a copy of the list: a handler may add or remove handlers from its callback, which
    // would invalidate an iteration over the list itself.
    for (MessageHandler* handler : std::vector<MessageHandler*>(handlers)) handler->OnStart(this);
    return true;
}

void RakPeer::NetworkThreadBody(void* argument) {
    auto* peer = static_cast<RakPeer*>(argument);
    peer->threadRunning = true;
    // The loop ends when Disconnect sets stopped or when a cycle returns false. A threadSleepMs of
    // 5 pauses 5000 microseconds between cycles, while a negative value leaves out the pause.
    while (!peer->stopped) {
        if (!peer->UpdateCycle()) break;
        if (peer->threadSleepMs >= 0) Skel_Sleep(static_cast<uint32_t>(peer->threadSleepMs) * 1000u);
    }
    peer->threadRunning = false;
}

// With a nonzero waitMs the other sides are told first and given up to that time to finish; with 0
// the peer just stops. The method joins the network thread and therefore must not be called from
// it. Commands still queued at the end are discarded.
void RakPeer::Disconnect(uint32_t waitMs, uint8_t orderingChannel) {
    if (waitMs != 0 && !stopped) {
        std::vector<PeerAddress> addresses;
        {
            // The addresses are copied under the lock and the commands queued after it is
            // released, so slotMutex and commandMutex are not held together here.
            std::lock_guard<std::recursive_mutex> lock(slotMutex);
            for (uint16_t i = 0; i < slotCount; ++i) addresses.push_back(remoteSystems[i].address);
        }
        for (const PeerAddress& address : addresses) {
            BufferedCommand command;
            // The notice is a single id byte, hence 8 bits. Each command gets an array of its own,
            // because each is freed separately.
            command.data = new uint8_t[1]{PACKET_DISCONNECTED};
            command.bitCount = 8;
            command.priority = 3;
            command.reliability = ReliabilityLayer::kReliableOrdered;
            command.orderingChannel = orderingChannel;
            command.address = address;
            command.connectMode = kDisconnectAsap;
            QueueCommand(command);
        }
        // Takes the lock anew for each look, which lets the network thread have it in between and
        // actually finish the connections.
        auto anyActive = [this] {
            std::lock_guard<std::recursive_mutex> lock(slotMutex);
            for (uint16_t i = 0; i < slotCount; ++i)
                if (remoteSystems[i].isActive) return true;
            return false;
        };
        if (!networkThreadEnabled) {
            UpdateCycle();  // the notices leave; nobody drives the connections afterwards
        } else {
            // The wait ends early once no slot is active. Time is looked at between sleeps of 15
            // ms, so a wait of 100 ms can run over by about one sleep.
            const double deadline = RealMilliseconds() + waitMs;
            while (anyActive() && RealMilliseconds() < deadline) Skel_Sleep(15000);
        }
    }

    // Handlers are told while the slots still exist. The call is not tied to a running peer, so a
    // handler must also cope with OnDisconnect on one that never started or has already stopped.
    for (MessageHandler* handler : std::vector<MessageHandler*>(handlers)) handler->OnDisconnect(this);
    stopped = true;
    // The join has to come before TearDown, because a cycle still under way may be using the slots
    // and the socket that are released there.
    if (networkThread) {
        Thread_Join(networkThread);
        Thread_Free(networkThread);
        networkThread = nullptr;
    }
    TearDown();
}

void RakPeer::TearDown() {
    {
        // Slots, packets, reply state, commands and requests each have their own lock, and they
        // are cleared one group after the other instead of under all locks at once.
        std::lock_guard<std::recursive_mutex> lock(slotMutex);
        for (uint16_t i = 0; i < slotCount; ++i) {
            remoteSystems[i].isActive = false;
            remoteSystems[i].reliabilityLayer.Reset(false);
        }
        sortedAddresses.clear();
        // The count goes to 0 together with the array. Loops all over this class run up to
        // slotCount without testing the pointer, so a count left behind would make them read freed
        // slots.
        slotCount = 0;
        remoteSystems.reset();
    }
    {
        std::lock_guard<std::mutex> lock(packetMutex);
        // Frees only messages nobody has fetched. Packets that Receive has already returned remain
        // with their caller, who still has to release them.
        for (Packet* packet : receivedPackets) ReleasePacket(packet);
        receivedPackets.clear();
    }
    {
        std::lock_guard<std::mutex> lock(replyMutex);
        replyWaiting = false;
        replyStream = nullptr;
    }
    SocketLayer::CloseSocket(socket);
    socket = -1;
    DropBufferedCommands();
    std::lock_guard<std::mutex> lock(requestMutex);
    requestedConnections.clear();
}

void RakPeer::QueueCommand(BufferedCommand command) {
    // Ownership of command.data passes to the queue with this call; the caller must not free the
    // array or keep using it.
    std::lock_guard<std::mutex> lock(commandMutex);
    bufferedCommands.push_back(command);
}

void RakPeer::DropBufferedCommands() {
    std::lock_guard<std::mutex> lock(commandMutex);
    // The command does not free its array by itself, so this must happen before the entries are
    // cleared.
    for (BufferedCommand& command : bufferedCommands) delete[] command.data;
    bufferedCommands.clear();
}

// ---------------------------------------------------------------------------
// 3. Connect, Send, Receive, remote procedure calls

bool RakPeer::LookUpHostOrLog(const char* host, const char* who, HostLookup* lookup) {
    *lookup = SocketLayer::LookUpHost(host);
    // The failure text is logged here, with the caller's name in front, so callers only have to
    // give up.
    if (lookup->Found()) return true;
    DebugLog("[Error]: %s: %s\n", who, lookup->error.c_str());
    return false;
}

bool RakPeer::Connect(const char* host, uint16_t port, const char* password, int passwordLength) {
    // Success means that a request has been queued, not that a connection exists. The host lookup
    // is done before any lock is taken, so a slow lookup does not hold up the network thread.
    if (!host || stopped || (socket == -1 && !socketless)) return false;
    HostLookup lookup;
    if (!LookUpHostOrLog(host, "RakPeer", &lookup)) return false;
    if ((std::strcmp(lookup.dotted, "127.0.0.1") == 0 || std::strcmp(lookup.dotted, "0.0.0.0") == 0) &&
        port == ownAddress.port)
        return false;
    const PeerAddress address{lookup.binaryAddress, port};
    if (address != UNASSIGNED_ADDRESS) {
        std::lock_guard<std::recursive_mutex> lock(slotMutex);
        // An address that already has a slot is not asked for a second connection.
        if (IndexOfAddress(address) != -1) return false;
    }
    RequestedConnection request{address, KitMilliseconds(), 0, {}};
    // A password of 300 bytes is cut to 255, the same limit SetIncomingPassword applies, so both
    // sides shorten a long one alike. Null or a length of 0 leaves it empty.
    if (password && passwordLength > 0)
        request.password.assign(password, password + std::min(passwordLength, 255));
    std::lock_guard<std::mutex> lock(requestMutex);
    requestedConnections.push_back(std::move(request));
    return true;
}

bool RakPeer::SendBytes(const char* data, int length, int priority, int reliability, uint8_t orderingChannel,
                        const PeerAddress& address, bool broadcast) {
    // A length of 0 gets past this test but not past Send, which refuses a stream without bits.
    if (!data || length < 0) return false;
    BitStream stream(reinterpret_cast<const uint8_t*>(data), length, false);
    return Send(&stream, priority, reliability, orderingChannel, address, broadcast);
}

bool RakPeer::Send(const BitStream* stream, int priority, int reliability, uint8_t orderingChannel,
                   const PeerAddress& address, bool broadcast) {
    // Sending only copies the data and queues a command; the transfer happens later in an update
    // cycle. True therefore means accepted, not delivered.
    if (!stream || stream->GetNumberOfBitsUsed() <= 0 || stopped) return false;
    {
        std::lock_guard<std::recursive_mutex> lock(slotMutex);
        if (!remoteSystems) return false;
        if (!broadcast) {
            if (address == UNASSIGNED_ADDRESS) return false;
            // A single address without a slot goes to the router, if one is set, and the router's
            // answer becomes the result. The router is called with slotMutex held, so it should
            // return quickly and must not wait for another thread that needs that lock.
            PeerRouter* current = router.load();
            if (current && IndexOfAddress(address) == -1)
                return current->Send(stream->GetData(), stream->GetNumberOfBitsUsed(), priority, reliability,
                                     orderingChannel, address);
        }
    }
    BufferedCommand command;
    // The command gets its own copy of the bits, so the caller may reset or destroy the stream as
    // soon as Send returns.
    stream->CopyToNewArray(&command.data);
    command.bitCount = stream->GetNumberOfBitsUsed();
    command.priority = priority;
    command.reliability = reliability;
    command.orderingChannel = orderingChannel;
    command.address = address;
    command.broadcast = broadcast;
    QueueCommand(command);
    return true;
}

Packet* RakPeer::Receive() {
    // Each round takes one message through a fixed order: time correction, awaited reply, message
    // handlers, registered calls. What none of them takes is returned and then belongs to the
    // caller. A consumed message leads to another round, so null means that the queue is empty or
    // the peer has stopped.
    for (;;) {
        // Tested again in each round, because a handler or a call that ran in the previous one may
        // have disconnected the peer.
        if (stopped) return nullptr;
        for (MessageHandler* handler : std::vector<MessageHandler*>(handlers)) handler->OnUpdate(this);

        Packet* packet = nullptr;
        {
            // The lock covers only the removal from the queue. Handlers and calls run without it,
            // so new messages can be queued meanwhile and a callback may itself use the peer.
            std::lock_guard<std::mutex> lock(packetMutex);
            if (receivedPackets.empty()) return nullptr;
            packet = receivedPackets.front();
            receivedPackets.pop_front();
        }
        // Turns the sender's time into local time before anybody sees the message: a time of 5000
        // with a clock difference of 1200 becomes 3800. The subtraction wraps as the clock does.
        // The bytes are copied with memcpy because the value at offset 1 is not aligned.
        if (packet->length >= 5 && packet->data[0] == PACKET_TIMESTAMP) {
            uint32_t time = 0;
            std::memcpy(&time, packet->data + 1, 4);
            time -= GetBestClockDifference(packet->sender);
            std::memcpy(packet->data + 1, &time, 4);
        }
        // Replies end here and reach neither handlers nor the caller. One that nobody waits for,
        // or that comes from the wrong sender, is discarded. For a broadcast replyAddress is the
        // excluded address, so a reply from anyone else counts, and the first one ends the wait.
        if (packet->length >= 1 && packet->data[0] == PACKET_RPC_REPLY) {
            std::lock_guard<std::mutex> lock(replyMutex);
            if (replyWaiting && replyStream &&
                (replyBroadcast ? packet->sender != replyAddress : packet->sender == replyAddress)) {
                replyStream->WriteBytes(packet->data + 1, static_cast<int>(packet->length - 1));
                replyWaiting = false;
            }
            ReleasePacket(packet);
            continue;
        }
        bool taken = false;
        for (MessageHandler* handler : std::vector<MessageHandler*>(handlers)) {
            // The result also settles ownership. With kFreeMessage the packet is released here,
            // with kPassMessageOn it goes to the next handler, and with any other result the
            // handler has taken the packet and must release it itself.
            const int result = handler->OnReceive(this, packet);
            if (result == MessageHandler::kFreeMessage) ReleasePacket(packet);
            if (result != MessageHandler::kPassMessageOn) {
                taken = true;
                break;
            }
        }
        if (taken) continue;
        // Calls are recognised only after the handlers have passed the message on, so a handler
        // can intercept a call before its function runs.
        if (RpcMessage_IsCall(packet->data, packet->length)) {
            RpcMessage_Dispatch(packet->data, packet->length, rpcHandlers, packet->sender, this);
            ReleasePacket(packet);
            continue;
        }
        return packet;
    }
}

void RakPeer::ReleasePacket(Packet* packet) {
    // Null is accepted. The data is freed only when deleteData says that the packet owns it; the
    // packet itself is freed either way.
    if (!packet) return;
    if (packet->deleteData) delete[] packet->data;
    delete packet;
}

void RakPeer::RegisterRpc(const int32_t* id, RpcFunction handler) {
    // The id is read through the pointer during the call, and 0 is refused as an id. The last
    // argument of Add is the only difference between this and RegisterMemberRpc.
    if (!id || !handler || *id == 0) return;
    rpcHandlers.Add(*id, handler, false);
}

void RakPeer::RegisterMemberRpc(const int32_t* id, RpcFunction handler) {
    if (!id || !handler || *id == 0) return;
    rpcHandlers.Add(*id, handler, true);
}

void RakPeer::UnregisterRpc(const int32_t* id) {
    if (!id || *id == 0) return;
    rpcHandlers.Remove(*id);
}

bool RakPeer::RpcBytes(const int32_t* id, const uint8_t* data, uint32_t bitCount, int priority, int reliability,
                       uint8_t orderingChannel, const PeerAddress& address, bool broadcast, bool timestamp,
                       NetworkObjectId /*objectId*/, BitStream* reply) {
    // Sends a call to one slot or, as a broadcast, to the active slots other than address. Without
    // a reply stream it returns once the messages are queued. With one it blocks until a reply, a
    // deadline or the loss of the connection.
    if (!id || *id > 255) return false;
    if (bitCount > 0 && !data) return false;
    if (bitCount > static_cast<uint32_t>(INT32_MAX / 2)) return false;  // beyond any stream
    {
        std::lock_guard<std::mutex> lock(replyMutex);
        // There is room for one awaited reply per peer, so a second call that wants a reply is
        // refused while the first still waits.
        if (reply && replyWaiting) return false;
    }

    std::vector<PeerAddress> targets;
    {
        // The targets are collected first and served after the lock is released, which keeps the
        // writing of messages out of the locked part.
        std::lock_guard<std::recursive_mutex> lock(slotMutex);
        for (uint16_t i = 0; i < slotCount; ++i) {
            const RemoteSystem& slot = remoteSystems[i];
            if (!slot.isActive) continue;
            if (broadcast ? slot.address != address
                          : (address != UNASSIGNED_ADDRESS && slot.address == address && !IsClosing(slot.connectMode)))
                targets.push_back(slot.address);
        }
    }
    // The id travels as one byte, which is why ids above 255 are refused at the top.
    const uint8_t callId = static_cast<uint8_t>(*id & 0xFF);
    BitStream message;
    bool viaRouter = false;
    // With no matching slot only a router can carry the call; without one it fails at once.
    if (targets.empty()) {
        if (!router.load()) return false;
        RpcMessage_Write(message, callId, data, bitCount, timestamp, KitMilliseconds());
        if (!Send(&message, priority, reliability, orderingChannel, address, false)) return false;
        viaRouter = true;
    }
    for (const PeerAddress& target : targets) {
        // Writing appends to the stream, so it is emptied before each target; otherwise the second
        // target would receive the message twice in one.
        message.Reset();
        RpcMessage_Write(message, callId, data, bitCount, timestamp, KitMilliseconds());
        Send(&message, priority, reliability, orderingChannel, target, false);
    }
    if (!reply) return true;

    {
        std::lock_guard<std::mutex> lock(replyMutex);
        replyStream = reply;
        replyAddress = address;
        replyBroadcast = broadcast;
        replyWaiting = true;
    }
    const uint32_t start = KitMilliseconds();
    bool hasDeadline = false;
    uint32_t deadline = start;
    // Unreliable messages may be lost, so the wait needs an end. For a known address it is three
    // times the average ping: 80 ms gives 240 ms. An unknown ping of -1 counts as 0 and ends the
    // wait at the first look. Without a specific address 1500 ms apply.
    if (reliability == ReliabilityLayer::kUnreliable) {
        hasDeadline = true;
        if (address == UNASSIGNED_ADDRESS)
            deadline = start + 1500;
        else
            deadline = start + static_cast<uint32_t>(3 * std::max(GetAveragePing(address), 0));
    } else if (reliability == ReliabilityLayer::kUnreliableSequenced) {
        hasDeadline = true;  // already past
    }
    bool result = false;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(replyMutex);
            if (!replyWaiting) {
                result = true;
                break;
            }
        }
        // The signed difference keeps working when the clock wraps. A start at 4294967290 plus 240
        // gives a deadline of 234; at 4294967295 the difference is -235, so the wait goes on. A
        // passed deadline still returns true, so the caller has to look into the stream to learn
        // whether a reply came.
        if (hasDeadline && static_cast<int32_t>(KitMilliseconds() - deadline) >= 0) {
            result = true;
            break;
        }
        // A reliable call has no deadline, and this test ends its wait when the target is gone;
        // the result is then false. A routed call skips it, because its target need not have a
        // slot here.
        if (!viaRouter) {
            bool connected = false;
            std::lock_guard<std::recursive_mutex> lock(slotMutex);
            for (uint16_t i = 0; i < slotCount && !connected; ++i) {
                const RemoteSystem& slot = remoteSystems[i];
                if (!slot.isActive || slot.connectMode != kConnected) continue;
                connected = broadcast ? slot.address != address : slot.address == address;
            }
            if (!connected) break;
        }
        Skel_Sleep(30000);
    }
    // Forgets the stream before returning, since it belongs to the caller and may be gone when a
    // late reply arrives.
    std::lock_guard<std::mutex> lock(replyMutex);
    replyWaiting = false;
    replyStream = nullptr;
    return result;
}

bool RakPeer::Rpc(const int32_t* id, const BitStream* parameters, int priority, int reliability,
                  uint8_t orderingChannel, const PeerAddress& address, bool broadcast, bool timestamp,
                  NetworkObjectId objectId, BitStream* reply) {
    // Null parameters make a call without arguments: no data and 0 bits, which RpcBytes accepts.
    const uint8_t* data = parameters ? parameters->GetData() : nullptr;
    const uint32_t bits = parameters ? static_cast<uint32_t>(parameters->GetNumberOfBitsUsed()) : 0;
    return RpcBytes(id, data, bits, priority, reliability, orderingChannel, address, broadcast, timestamp, objectId,
                    reply);
}

RpcHandlerTable* RakPeer::GetRpcHandlerTable(const PeerAddress& address) {
    // UNASSIGNED_ADDRESS selects the table of this peer's own functions, another address the table
    // kept in that slot. A slot's table is destroyed with the slots in TearDown, so the pointer
    // must not be kept beyond a disconnect.
    if (address == UNASSIGNED_ADDRESS) return &rpcHandlers;
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    RemoteSystem* slot = SlotOf(address);
    return slot ? &slot->rpcHandlers : nullptr;
}

// ---------------------------------------------------------------------------
// 4. Connection queries, pings, static data, statistics

bool RakPeer::HasSlots() {
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    // Slots exist from Start until TearDown, so this does not say that anybody is connected.
    return slotCount > 0;
}

PeerAddress RakPeer::FirstSlotAddress() {
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    // Gives the address stored in slot 0 whether or not the slot is active; a peer with a single
    // slot finds its only partner this way.
    return slotCount > 0 ? remoteSystems[0].address : UNASSIGNED_ADDRESS;
}

void RakPeer::CloseConnection(const PeerAddress& address, bool sendNotice, uint8_t orderingChannel) {
    CloseConnectionInternal(address, sendNotice, false, orderingChannel);
}

bool RakPeer::GetConnectionList(PeerAddress* addresses, uint16_t* count) {
    if (!count) return false;
    if (stopped) {
        *count = 0;
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    uint16_t total = 0;
    for (uint16_t i = 0; i < slotCount; ++i) {
        const RemoteSystem& slot = remoteSystems[i];
        if (!slot.isActive || slot.connectMode != kConnected) continue;
        // On entry count is the room in the array, on return the number of connections, which can
        // be larger. With room for 2 and 3 connections, two addresses are written and count
        // becomes 3. A null array only counts.
        if (addresses && total < *count) addresses[total] = slot.address;
        ++total;
    }
    *count = total;
    return true;
}

int RakPeer::GetIndexOfAddress(const PeerAddress& address) {
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    if (address == UNASSIGNED_ADDRESS) return -1;
    // An active slot is enough here, while GetAddressOfIndex also demands kConnected. During a
    // handshake an address can thus have an index whose reverse lookup gives UNASSIGNED_ADDRESS.
    for (uint16_t i = 0; i < slotCount; ++i)
        if (remoteSystems[i].isActive && remoteSystems[i].address == address) return i;
    return -1;
}

PeerAddress RakPeer::GetAddressOfIndex(int index) {
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    if (index < 0 || index >= slotCount) return UNASSIGNED_ADDRESS;
    const RemoteSystem& slot = remoteSystems[index];
    return slot.isActive && slot.connectMode == kConnected ? slot.address : UNASSIGNED_ADDRESS;
}

// The caller must hold slotMutex for as long as it uses the result. An active slot wins; otherwise
// the first inactive slot with this address is returned, so the figures of a closed connection
// remain readable until its slot is used again.
RakPeer::RemoteSystem* RakPeer::FindForStatistics(const PeerAddress& address) {
    if (address == UNASSIGNED_ADDRESS || !remoteSystems) return nullptr;
    RemoteSystem* inactive = nullptr;
    for (uint16_t i = 0; i < slotCount; ++i) {
        RemoteSystem& slot = remoteSystems[i];
        if (slot.address != address) continue;
        if (slot.isActive) return &slot;
        if (!inactive) inactive = &slot;
    }
    return inactive;
}

void RakPeer::PingConnected(const PeerAddress& address) {
    if (stopped) return;
    // The message is the id byte followed by the local clock in 4 bytes, in the byte order of this
    // machine. It is sent unreliably, so a lost ping is not repeated with an outdated time.
    uint8_t message[5] = {PACKET_CONNECTED_PING};
    const uint32_t now = KitMilliseconds();
    std::memcpy(message + 1, &now, 4);
    BitStream stream(message, 5, false);
    Send(&stream, 0, ReliabilityLayer::kUnreliable, 0, address, false);
}

void RakPeer::PingHost(const char* host, uint16_t port, bool onlyIfAccepting) {
    if (!host || stopped || (socket == -1 && !socketless)) return;
    HostLookup lookup;
    if (!LookUpHostOrLog(host, "RakPeer", &lookup)) return;
    // Goes out as a bare datagram, outside any connection, so the host needs no slot. The id
    // chosen here tells the other side whether to answer in any case or only while it accepts
    // connections.
    uint8_t message[5] = {onlyIfAccepting ? PACKET_UNCONNECTED_PING_OPEN : PACKET_UNCONNECTED_PING};
    const uint32_t now = KitMilliseconds();
    std::memcpy(message + 1, &now, 4);
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    SendRawDatagram(message, 5, PeerAddress{lookup.binaryAddress, port});
}

int RakPeer::GetAveragePing(const PeerAddress& address) {
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    const RemoteSystem* slot = FindForStatistics(address);
    // The history fills from entry 0 and 0xFFFF marks an entry without a measurement. Testing the
    // first entry here also rules out a division by 0 below. Entries of 40 and 60 followed by
    // 0xFFFF give 50; the division drops any fraction.
    if (!slot || slot->pingHistory[0].pingTime == 0xFFFF) return -1;
    int sum = 0, count = 0;
    for (; count < kPingHistory && slot->pingHistory[count].pingTime != 0xFFFF; ++count)
        sum += slot->pingHistory[count].pingTime;
    return sum / count;
}

int RakPeer::GetLastPing(const PeerAddress& address) {
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    const RemoteSystem* slot = FindForStatistics(address);
    if (!slot) return -1;
    // pingHistoryIndex is the place of the next entry, so the latest one lies just before it. At
    // index 0 the ring has wrapped and the latest entry is the last of the array.
    const int last = slot->pingHistoryIndex == 0 ? kPingHistory - 1 : slot->pingHistoryIndex - 1;
    return slot->pingHistory[last].pingTime;
}

int RakPeer::GetLowestPing(const PeerAddress& address) {
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    const RemoteSystem* slot = FindForStatistics(address);
    return slot ? slot->lowestPing : -1;
}

void RakPeer::SetPeriodicPing(bool on) { periodicPing = on; }

BitStream* RakPeer::GetStaticData(const PeerAddress& address) {
    // The own address selects this peer's data. The result points at the stored stream itself, not
    // at a copy, so changes made through it stay, and a slot's stream vanishes with the slots.
    if (address == ownAddress) return &ownStaticData;
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    RemoteSystem* slot = FindForStatistics(address);
    return slot ? &slot->staticData : nullptr;
}

void RakPeer::SetStaticData(const PeerAddress& address, const char* data, int length) {
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    BitStream* target = nullptr;
    if (address == ownAddress) {
        target = &ownStaticData;
    } else {
        RemoteSystem* slot = SlotOf(address);
        if (!slot) return;
        target = &slot->staticData;
    }
    // Replaces the old content as a whole; null data or a length of 0 just clears it. Nothing is
    // sent from here: that takes SendStaticData.
    target->Reset();
    if (data && length > 0) target->WriteBytes(reinterpret_cast<const uint8_t*>(data), length);
}

void RakPeer::SendStaticData(const PeerAddress& address) { SendStaticDataTo(address, false); }

void RakPeer::SetUnconnectedPongData(const char* data, int length) {
    // The answer to unconnected pings has its own lock, so setting it does not wait for work on
    // the slots.
    std::lock_guard<std::mutex> lock(pongMutex);
    unconnectedPongData.Reset();
    if (data && length > 0) unconnectedPongData.WriteBytes(reinterpret_cast<const uint8_t*>(data), length);
}

PeerAddress RakPeer::GetOwnAddress() const { return ownAddress; }

PeerAddress RakPeer::GetAddressSeenBy(const PeerAddress& address) {
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    const RemoteSystem* lastInactive = nullptr;
    for (uint16_t i = 0; i < slotCount; ++i) {
        const RemoteSystem& slot = remoteSystems[i];
        // UNASSIGNED_ADDRESS accepts the first active slot. For a specific address an active slot
        // is preferred, and an inactive one with the same address serves only after the whole
        // search has found none.
        if (slot.isActive && (address == UNASSIGNED_ADDRESS || slot.address == address))
            return slot.addressSeenByPeer;
        if (!slot.isActive && slot.address == address) lastInactive = &slot;
    }
    return lastInactive ? lastInactive->addressSeenByPeer : UNASSIGNED_ADDRESS;
}

void RakPeer::SetTimeout(uint32_t milliseconds, const PeerAddress& address) {
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    // Affects only a slot that already exists for the address; otherwise the call does nothing.
    if (RemoteSystem* slot = SlotOf(address)) slot->reliabilityLayer.SetTimeout(milliseconds);
}

const ReliabilityStatistics* RakPeer::GetStatistics(const PeerAddress& address) {
    if (stopped) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    if (address == UNASSIGNED_ADDRESS) {
        for (uint16_t i = 0; i < slotCount; ++i)
            if (remoteSystems[i].isActive) statisticsCopy = remoteSystems[i].reliabilityLayer.GetStatistics();
        return &statisticsCopy;
    }
    RemoteSystem* slot = FindForStatistics(address);
    if (!slot) return nullptr;
    // The figures are copied so that they can be read without the lock while the connection goes
    // on. There is one such copy per peer, and the next call overwrites it, so keep a copy of your
    // own to compare two connections.
    statisticsCopy = slot->reliabilityLayer.GetStatistics();
    return &statisticsCopy;
}

// ---------------------------------------------------------------------------
// 5. Bans

void RakPeer::BanAddress(const char* text, uint32_t milliseconds) {
    // At most 15 characters, the length of the longest dotted IPv4 address, fit the entry together
    // with the terminating zero.
    if (!text || !text[0] || std::strlen(text) > 15) return;
    // An expiry of 0 stands for a ban without end. Because expiry is judged by a signed
    // difference, a limited ban must stay below 2147483648 ms, or it would count as over at once.
    const uint32_t expiry = milliseconds == 0 ? 0 : KitMilliseconds() + milliseconds;
    std::lock_guard<std::mutex> lock(banMutex);
    for (Ban& ban : bans) {
        // Banning the same text again changes the expiry of the existing entry, so one
        // UnbanAddress is enough to lift it.
        if (std::strcmp(ban.text, text) == 0) {
            ban.expiry = expiry;
            return;
        }
    }
    Ban ban{};
    std::strcpy(ban.text, text);
    ban.expiry = expiry;
    bans.push_back(ban);
}

void RakPeer::UnbanAddress(const char* text) {
    if (!text || !text[0] || std::strlen(text) > 15) return;
    std::lock_guard<std::mutex> lock(banMutex);
    for (size_t i = 0; i < bans.size(); ++i) {
        if (std::strcmp(bans[i].text, text) == 0) {
            // The last entry fills the gap, since the order of bans has no meaning. The text must
            // equal the banned text exactly: a pattern such as 10.0.* is lifted only by that same
            // pattern.
            bans[i] = bans.back();
            bans.pop_back();
            return;
        }
    }
}

void RakPeer::ClearBans() {
    std::lock_guard<std::mutex> lock(banMutex);
    bans.clear();
    senderBans.clear();
}

void RakPeer::BanSender(const PeerAddress& sender, uint32_t milliseconds, const char* reason) {
    const uint32_t now = KitMilliseconds();
    {
        std::lock_guard<std::mutex> lock(banMutex);
        for (SenderBan& ban : senderBans) {
            if (ban.sender != sender) continue;
            // A ban still in force is prolonged without a new message, so a sender who keeps
            // offending does not fill the log. An expired entry that has not been removed yet is
            // renewed and logged like a new ban.
            const bool lasting = static_cast<int32_t>(ban.expiry - now) >= 0;
            ban.expiry = now + milliseconds;
            if (lasting) return;  // logged when it began
            break;
        }
        if (std::none_of(senderBans.begin(), senderBans.end(), [&](const SenderBan& b) { return b.sender == sender; }))
            senderBans.push_back({sender, now + milliseconds});
    }
    DebugLog("[Warning]: RakPeer: %s:%u banned for %u ms: %s\n", AddressToText(sender.binaryAddress), sender.port,
             milliseconds, reason);
}

bool RakPeer::IsSenderBanned(const PeerAddress& sender) {
    const uint32_t now = KitMilliseconds();
    std::lock_guard<std::mutex> lock(banMutex);
    for (size_t i = 0; i < senderBans.size();) {
        // Expired entries are removed during the search. The index does not advance after a
        // removal, because another entry has just moved into this place.
        if (static_cast<int32_t>(senderBans[i].expiry - now) < 0) {
            senderBans[i] = senderBans.back();  // expired: the last entry is examined next
            senderBans.pop_back();
            continue;
        }
        if (senderBans[i].sender == sender) return true;
        ++i;
    }
    return false;
}

bool RakPeer::IsBanned(const char* text) {
    if (!text || !text[0] || std::strlen(text) > 15) return false;
    const uint32_t now = KitMilliseconds();
    std::lock_guard<std::mutex> lock(banMutex);
    for (size_t i = 0; i < bans.size();) {
        const Ban& ban = bans[i];
        if (ban.expiry != 0 && static_cast<int32_t>(ban.expiry - now) < 0) {
            bans[i] = bans.back();  // the last entry is examined next
            bans.pop_back();
            continue;
        }
        for (size_t j = 0;; ++j) {
            if (ban.text[j] == text[j]) {
                if (text[j] == 0) return true;
                continue;
            }
            if (ban.text[j] == '*' && text[j] != 0) return true;
            break;
        }
        ++i;
    }
    return false;
}

// ---------------------------------------------------------------------------
// 6. Addresses, limits, counters, Huffman layers, handlers, router, link simulation

void RakPeer::EnableSecureConnections(const uint32_t* publicExponent, const uint8_t* modulus, const uint8_t* primeP,
                                      const uint8_t* primeQ) {
    // Works only on a stopped peer. The key comes from the first source given: the other side's
    // public key, then a pair of primes, and otherwise a newly generated pair. The modulus must
    // hold 32 bytes.
    if (!stopped) return;
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    SeedFromEntropy(secureRandom);
    // The old secret has to be saved before the loop below overwrites it.
    std::memcpy(previousHandshakeSecret, handshakeSecret, sizeof handshakeSecret);
    for (uint32_t& word : handshakeSecret) word = static_cast<uint32_t>(secureRandom());
    secretRenewalTime = KitMilliseconds() + kHandshakeSecretLifeMs;
    secureConnections = true;
    // Cleared first, so that a public key from an earlier call does not outlive a call that gives
    // primes or nothing.
    hasGivenPublicKey = false;
    if (publicExponent && modulus) {
        givenPublicKey.exponent = *publicExponent;
        std::memcpy(givenPublicKey.modulus, modulus, 32);
        hasGivenPublicKey = true;
    } else if (primeP && primeQ) {
        if (!keyPair.FromPrimes(primeP, primeQ)) DebugLog("[Error]: RakPeer: the primes give no key pair\n");
    } else if (!keyPair.Generate()) {
        DebugLog("[Error]: RakPeer: no key pair could be generated\n");
    }
}

void RakPeer::DisableSecureConnections() {
    if (!stopped) return;
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    secureConnections = false;
}

void RakPeer::SetIncomingLimit(uint16_t limit) { maximumIncomingConnections = limit; }

uint16_t RakPeer::GetIncomingLimit() const { return maximumIncomingConnections; }

void RakPeer::SetIncomingPassword(const char* bytes, int length) {
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    // Null or a length of 0 or less removes the password. Longer input is cut to 255 bytes, the
    // most the one-byte length can express.
    if (!bytes || length <= 0) {
        incomingPasswordLength = 0;
        return;
    }
    incomingPasswordLength = static_cast<uint8_t>(std::min(length, 255));
    std::memcpy(incomingPassword, bytes, incomingPasswordLength);
}

void RakPeer::GetIncomingPassword(char* buffer, int* length) {
    if (!length) return;
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    // A null buffer only asks for the length. Otherwise length holds the room on entry and the
    // bytes copied on return: a password of 4 bytes with room for 2 yields its first 2. No
    // terminating zero is added.
    if (!buffer) {
        *length = incomingPasswordLength;
        return;
    }
    if (*length > incomingPasswordLength) *length = incomingPasswordLength;
    if (*length > 0) std::memcpy(buffer, incomingPassword, static_cast<size_t>(*length));
}

bool RakPeer::IsActive() const { return !stopped; }

uint16_t RakPeer::GetConnectionCapacity() const { return slotCount; }

bool RakPeer::SetDatagramSizeLimit(int bytes) {
    if (!stopped) return false;
    // Values outside the range are adjusted, not refused: 1400 becomes 576 and the call still
    // returns true. False means only that the peer is running.
    datagramSizeLimit = std::clamp(bytes, 512, 576);
    return true;
}

int RakPeer::GetDatagramSizeLimit() const { return datagramSizeLimit; }

int RakPeer::GetLocalAddressCount() {
    char addresses[10][16];
    return SocketLayer::GetLocalAddresses(addresses);
}

const char* RakPeer::GetLocalAddressText(unsigned index) {
    // The text lives in a buffer of the calling thread and lasts until that thread calls again.
    // Clearing it first makes an index beyond the addresses found yield an empty text, and an
    // index above 9 is read as 9.
    thread_local char addresses[10][16];
    std::memset(addresses, 0, sizeof addresses);
    SocketLayer::GetLocalAddresses(addresses);
    return addresses[std::min(index, 9u)];
}

const char* RakPeer::AddressToText(uint32_t binaryAddress) {
    // One buffer per thread: a second call overwrites the first result, so two addresses in one
    // log line need a copy of one. The address is expected in network byte order.
    thread_local char text[INET_ADDRSTRLEN];
    in_addr address{};
    address.s_addr = binaryAddress;
    if (!inet_ntop(AF_INET, &address, text, sizeof text)) text[0] = 0;
    return text;
}

void RakPeer::TextToAddress(const char* dottedAddress, uint16_t port, PeerAddress* out) {
    if (!dottedAddress || !out) return;
    // Only numeric addresses are converted, and no host name is looked up. For text it cannot
    // read, inet_addr gives INADDR_NONE.
    out->binaryAddress = inet_addr(dottedAddress);
    out->port = port;
}

void RakPeer::SetAllowAddressChange(bool allow) { allowAddressChange = allow; }

void RakPeer::SendAdvertisement(const char* host, uint16_t port, const char* data, int length) {
    if (!host || stopped || (socket == -1 && !socketless)) return;
    HostLookup lookup;
    if (!LookUpHostOrLog(host, "RakPeer", &lookup)) return;
    std::vector<uint8_t> message{PACKET_ADVERTISEMENT};
    // Without data a single zero byte follows the id, so the datagram is never shorter than 2
    // bytes.
    if (data && length >= 1)
        message.insert(message.end(), data, data + length);
    else
        message.push_back(0);
    // An advertisement too large for one datagram is dropped without a message, since outside a
    // connection nothing here would split it.
    if (message.size() > static_cast<size_t>(SocketLayer::kMaxSendBytes)) return;
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    SendRawDatagram(message.data(), static_cast<int>(message.size()), PeerAddress{lookup.binaryAddress, port});
}

void RakPeer::SetSplitProgressInterval(int interval) {
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    splitProgressInterval = interval;
    for (uint16_t i = 0; i < slotCount; ++i)
        remoteSystems[i].reliabilityLayer.SetSplitProgressInterval(static_cast<uint32_t>(interval));
}

void RakPeer::SetUnreliableTimeout(int milliseconds) {
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    unreliableTimeoutMs = milliseconds;
    for (uint16_t i = 0; i < slotCount; ++i)
        remoteSystems[i].reliabilityLayer.SetUnreliableTimeout(static_cast<uint32_t>(milliseconds));
}

void RakPeer::SetCountOutgoingBytes(bool on) {
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    countOutgoingBytes = on;
}

bool RakPeer::GetOutgoingByteCounts(uint32_t counts[256]) {
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    // The counts are available only after the peer has stopped and while counting is still
    // switched on. They last until the next Start clears them.
    if (!stopped || !countOutgoingBytes || !counts) return false;
    std::memcpy(counts, outgoingByteCounts, sizeof outgoingByteCounts);
    return true;
}

void RakPeer::BuildHuffmanLayer(const uint32_t frequencies[256], bool input) {
    // The trees may be exchanged only while stopped, so that no message is coded with one tree and
    // the next with another in the middle of a connection. The table needs one frequency for each
    // of the 256 byte values.
    if (!stopped || !frequencies) return;
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    (input ? inputTree : outputTree) = std::make_unique<HuffmanTree>(frequencies);
}

void RakPeer::DeleteHuffmanLayer(bool input) {
    if (!stopped) return;
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    (input ? inputTree : outputTree).reset();
}

float RakPeer::GetCompressionRatio() {
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    // Bytes after coding divided by bytes before it: 600 out of 1000 gives 0.6, so below 1 the
    // coding saves space. Without traffic the result is 0 instead of a division by 0.
    return bytesSentBeforeCoding ? static_cast<float>(bytesSentAfterCoding) / static_cast<float>(bytesSentBeforeCoding)
                                 : 0.0f;
}

float RakPeer::GetDecompressionRatio() {
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    // Here the decoded size is on top, so 600 bytes received that decode to 1000 give about 1.67,
    // and larger means better compression.
    return bytesReceivedBeforeDecoding
               ? static_cast<float>(bytesReceivedAfterDecoding) / static_cast<float>(bytesReceivedBeforeDecoding)
               : 0.0f;
}

void RakPeer::AddMessageHandler(MessageHandler* handler) {
    if (!handler) return;
    {
        std::lock_guard<std::recursive_mutex> lock(slotMutex);
        // A handler is registered once, however often it is added. The peer stores only the
        // pointer: the handler must live until it is removed or the peer is gone, because even the
        // destructor calls it.
        if (std::find(handlers.begin(), handlers.end(), handler) != handlers.end()) return;
        handlers.push_back(handler);
    }
    // Called after the lock is released, so the handler may take its time or call the peer without
    // holding up the network thread.
    handler->OnAttach(this);
}

void RakPeer::RemoveMessageHandler(MessageHandler* handler) {
    {
        std::lock_guard<std::recursive_mutex> lock(slotMutex);
        auto it = std::find(handlers.begin(), handlers.end(), handler);
        if (it == handlers.end()) return;
        *it = handlers.back();
        // The last handler moves into the gap, which changes the order: removing A from A, B, C
        // leaves C, B. Since Receive stops at the first handler that takes a message, handlers
        // should not rely on their order after a removal.
        handlers.pop_back();
    }
    handler->OnDetach(this);
}

void RakPeer::SetRouter(PeerRouter* newRouter) { router = newRouter; }

void RakPeer::RemoveRouter(PeerRouter* oldRouter) {
    PeerRouter* expected = oldRouter;
    // Clears the router only if it is still the one given, so an old router that signs off late
    // does not remove its successor.
    router.compare_exchange_strong(expected, nullptr);
}

void RakPeer::SetLinkSimulation(uint16_t latencyMs, uint16_t varianceMs, double bandwidth) {
    std::lock_guard<std::recursive_mutex> lock(slotMutex);
    // Kept for slots that a later Start creates, and applied at once to those that exist. Mind the
    // order of arguments: the layer takes the bandwidth first, this method takes it last.
    simulatedLatency = latencyMs;
    simulatedVariance = varianceMs;
    simulatedBandwidth = bandwidth;
    for (uint16_t i = 0; i < slotCount; ++i)
        remoteSystems[i].reliabilityLayer.SetLinkSimulation(bandwidth, latencyMs, varianceMs);
}

bool RakPeer::IsLinkSimulationOn() const { return simulatedBandwidth > 0 || simulatedLatency != 0 || simulatedVariance != 0; }
