// Writes the starting corpus of every transport fuzz target into the folder named
// on the command line (one sub-folder per target), so that fuzzing starts from
// inputs that get past the first checks: datagrams built by the transport's own
// reliability layer, handshake and secured-exchange messages in the records the
// targets read, split parts, coded texts and the shipped protocol settings.

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/transport/FuzzDatagrams.h"
#include "transport/BitStream.h"
#include "transport/HuffmanStringCodec.h"
#include "transport/PacketIds.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Set by main before the first Save, which puts each target's sub-folder under it.
std::string gRoot;
// Counts the seeds whose stream was still good after the write; main's exit code rests on it.
int gWritten = 0;

// The callers ignore the result, so a failed seed shows only as a lower count. The mkdir result is
// not checked because the folder already exists from a target's second seed on.
bool Save(const char* target, int index, const Bytes& bytes) {
    const std::string folder = gRoot + "/" + target;
    ::mkdir(folder.c_str(), 0755);
    std::ofstream out(folder + "/seed-" + std::to_string(index), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    gWritten += out.good() ? 1 : 0;
    return out.good();
}

// Least significant byte first whatever the host's order: 1000 becomes E8 03 00 00.
Bytes U32(uint32_t value) { return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)}; }

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The datagrams a reliability layer builds for these messages (kind per message).
std::vector<Bytes> LayerDatagrams(const std::vector<std::pair<int, Bytes>>& messages) {
    // Declared before the layer, so it is destroyed after it and the layer's pointer to it holds
    // for the layer's whole life.
    fuzzing::CapturingSender sink;
    ReliabilityLayer layer;
    layer.SetDatagramSender(&sink);
    int64_t now = 1'000'000'000;
    for (const auto& [kind, message] : messages) {
        Bytes copy = message;
        layer.Send(copy.data(), static_cast<int>(copy.size()) * 8, 1, kind, 0, true, 576, now);
    }
    // Twenty passes one second apart on the microsecond clock give the layer time to send what it
    // has queued. Nothing is handed back to it, so no message is ever acknowledged.
    for (int pass = 0; pass < 20; ++pass) {
        now += 1'000'000;
        layer.Update(0, fuzzing::kSenders[0], 576, now, {});
    }
    return sink.datagrams;
}

Bytes Acceptance() { return Join({{PACKET_CONNECTION_ACCEPTED}, U32(0x0100007F), {0x10, 0x27, 0, 0}, U32(0x12345678)}); }

// The parameter length is sent in bits, not bytes: two parameter bytes are announced as 16.
Bytes Rpc(uint8_t id, const Bytes& parameters) {
    BitStream s;
    BitStream_WriteU8(s, PACKET_RPC);
    BitStream_WriteU8(s, id);
    BitStream_WritePackedU32(s, static_cast<uint32_t>(parameters.size() * 8));
    s.WriteBytes(parameters.data(), static_cast<int>(parameters.size()));
    return Bytes(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
}

// Fixed offsets: the id at 0, 20 filler bytes at 1, the exponent at 21 and the modulus at 25, so 1
// + 20 + 4 + 32 = 57. The key is the public half of the pair the fuzz targets share.
Bytes SecureResponse() {
    Bytes m(57, 0);
    m[0] = PACKET_SECURE_RESPONSE;
    for (int i = 0; i < 20; ++i) m[1 + i] = static_cast<uint8_t>(0xA0 + i);
    const RsaPublicKey& key = fuzzing::TestKeyPair().PublicKey();
    std::memcpy(m.data() + 21, &key.exponent, 4);
    std::memcpy(m.data() + 25, key.modulus, 32);
    return m;
}

// Or-ed with a sender index: kWrap | 1 is a bare message from sender 1, which DatagramReader wraps
// and numbers itself. Without it the bytes arrive as a finished datagram.
constexpr int kWrap = fuzzing::kWrapAsMessage;

void ReliabilityDatagramSeeds() {
    // This target's own layout: [length, 255 + 2b][datagram][step].
    auto records = [](const std::vector<Bytes>& datagrams) {
        Bytes input;
        for (Bytes d : datagrams) {
            if (d.size() >= 255) {
                // From 255 on the layout can express only 255 + 2b bytes, so an even size gets one
                // zero byte more: 300 becomes 301, written as 255 and b = 23.
                if ((d.size() - 255) % 2) d.push_back(0);
                input.push_back(255);
                input.push_back(static_cast<uint8_t>((d.size() - 255) / 2));
            } else {
                input.push_back(static_cast<uint8_t>(d.size()));
            }
            input.insert(input.end(), d.begin(), d.end());
            input.push_back(3);
        }
        return input;
    };
    Save("fuzz_reliability_datagram", 0, records(LayerDatagrams({{8, {1, 2, 3}}, {9, {4}}, {9, {5}}, {7, {6}}, {6, {7}}})));
    // 1200 bytes are more than the 576 given to the layer as its size limit, so this message
    // cannot travel in one datagram.
    Save("fuzz_reliability_datagram", 1, records(LayerDatagrams({{9, Bytes(1200, 0x5A)}, {10, {1}}})));
    Save("fuzz_reliability_datagram", 2, records(LayerDatagrams({{6, Bytes(900, 0x33)}, {8, Bytes(300, 1)}})));
}

// The client target has already connected and been fed an open reply, so these records go straight
// on to the acceptance. Sender 0 is the server; senders 2 and 3 are strangers whose datagrams
// arrive unwrapped.
void ClientDatagramSeeds() {
    Bytes input;
    fuzzing::AppendRecord(input, kWrap, Acceptance(), 1);
    fuzzing::AppendRecord(input, kWrap, Join({{PACKET_CONNECTED_PING}, U32(1000)}), 1);
    fuzzing::AppendRecord(input, kWrap, Join({{PACKET_CONNECTED_PONG}, U32(0), U32(500)}), 1);
    fuzzing::AppendRecord(input, kWrap, {PACKET_STATIC_DATA, 's', 'r', 'v'}, 0);
    fuzzing::AppendRecord(input, kWrap, Rpc(1, {0xAB, 0xCD}), 0);
    // A timestamp message carries another whole message after its four time bytes, here a call.
    fuzzing::AppendRecord(input, kWrap, Join({{PACKET_TIMESTAMP}, U32(777), Rpc(8, {1})}), 0);
    fuzzing::AppendRecord(input, kWrap, {PACKET_RPC_MAPPING, 0x12}, 0);
    fuzzing::AppendRecord(input, 2, Join({{PACKET_PONG}, U32(5), {'x'}}), 0);
    fuzzing::AppendRecord(input, 3, {PACKET_ADVERTISEMENT, 'a', 'd'}, 0);
    fuzzing::AppendRecord(input, kWrap, {PACKET_DISCONNECTED}, 20);
    Save("fuzz_client_datagrams", 0, input);

    input.clear();
    // These datagrams already have the layer's own head and numbering, so they go in with sender
    // byte 0, unwrapped.
    for (const Bytes& d : LayerDatagrams({{9, Acceptance()}, {8, Rpc(15, Bytes(40, 2))}, {9, Bytes(700, 9)}}))
        fuzzing::AppendRecord(input, 0, d, 1);
    Save("fuzz_client_datagrams", 1, input);

    input.clear();
    fuzzing::AppendRecord(input, 0, {PACKET_SERVER_FULL}, 0);
    fuzzing::AppendRecord(input, 0, {PACKET_OPEN_COOKIE, 0x11, 0x22}, 0);
    fuzzing::AppendRecord(input, kWrap, SecureResponse(), 1);
    // A step of 250 moves the clock on by 12.5 seconds after the record, the longest jump in these
    // seeds.
    fuzzing::AppendRecord(input, kWrap, {PACKET_ENTRY_CLOSED}, 250);
    Save("fuzz_client_datagrams", 2, input);
}

// The loop value is at once the target's first byte, whose bit 0 sets the password "pw", and the
// seed's number. The request must carry the same two letters in the second seed to match it.
void ConnectionAcceptanceSeeds() {
    for (int password = 0; password < 2; ++password) {
        Bytes input{static_cast<uint8_t>(password)};
        fuzzing::AppendRecord(input, 1, {PACKET_OPEN_REQUEST, 1, 2}, 1);
        fuzzing::AppendRecord(input, kWrap | 1, password ? Bytes{PACKET_CONNECTION_REQUEST, 'p', 'w'} : Bytes{PACKET_CONNECTION_REQUEST}, 1);
        // 0x61, 0x1E is 7777 with the low byte first, the port the target starts its peer on.
        fuzzing::AppendRecord(input, kWrap | 1, Join({{PACKET_NEW_CONNECTION}, U32(0x0100007F), {0x61, 0x1E}}), 1);
        fuzzing::AppendRecord(input, kWrap | 1, Join({{PACKET_CONNECTED_PING}, U32(1000)}), 1);
        fuzzing::AppendRecord(input, kWrap | 1, {PACKET_STATIC_DATA_REQUEST}, 1);
        fuzzing::AppendRecord(input, 0, {PACKET_OPEN_REQUEST, 3, 4}, 0);
        fuzzing::AppendRecord(input, kWrap, {PACKET_STATIC_DATA, 'c'}, 0);  // anything but a request: closed, banned
        fuzzing::AppendRecord(input, 2, Join({{PACKET_UNCONNECTED_PING}, U32(9)}), 0);
        fuzzing::AppendRecord(input, 2, Join({{PACKET_UNCONNECTED_PING_OPEN}, U32(9)}), 0);
        // Longer than the 576 bytes a receiver reads. AppendRecord pads it to 601, since 600 - 255
        // is odd.
        fuzzing::AppendRecord(input, 3, Bytes(600, 0x77), 0);  // bans sender 3
        // Comes from the sender just banned; the clock then moves on by 11 seconds.
        fuzzing::AppendRecord(input, 3, Join({{PACKET_UNCONNECTED_PING}, U32(9)}), 220);
        fuzzing::AppendRecord(input, kWrap | 1, {PACKET_DISCONNECTED}, 40);
        Save("fuzz_connection_acceptance", password, input);
    }
}

// The first two inputs hold what the answering side sends, the third what the asking side sends.
// All records come from sender 0: adding 4 or 8 to the sender byte leaves the low two bits alone
// and gives the reader's flags 1 or 2.
void SecureExchangeSeeds() {
    for (int configured = 0; configured < 2; ++configured) {
        Bytes input{static_cast<uint8_t>(configured ? 2 : 0)};
        fuzzing::AppendRecord(input, kWrap, SecureResponse(), 1);
        fuzzing::AppendRecord(input, kWrap, Acceptance(), 1);
        fuzzing::AppendRecord(input, kWrap, Rpc(3, {1, 2, 3}), 1);
        Save("fuzz_secure_exchange", configured, input);
    }
    Bytes input{1};
    fuzzing::AppendRecord(input, 0, {PACKET_OPEN_REQUEST, 1, 2}, 1);
    fuzzing::AppendRecord(input, kWrap, {PACKET_CONNECTION_REQUEST}, 1);
    fuzzing::AppendRecord(input, 4, Bytes(20, 0x42), 1);  // the confirmation
    fuzzing::AppendRecord(input, kWrap | 8, Join({{PACKET_NEW_CONNECTION}, U32(0x0100007F), {0x61, 0x1E}}), 1);
    fuzzing::AppendRecord(input, kWrap | 8, Join({{PACKET_CONNECTED_PING}, U32(1000)}), 1);
    fuzzing::AppendRecord(input, 0, Bytes(48, 0x13), 1);  // unframed: refused
    Save("fuzz_secure_exchange", 2, input);
}

void SplitSeeds() {
    // [split id][index][count][kind index | step << 3][length][data]
    auto part = [](Bytes& input, int id, int index, int count, int kindIndex, int step, const Bytes& data) {
        // The kind index takes the low 3 bits and the step the upper 5, so a step can be at most
        // 31: kind 2 with step 25 is 202.
        input.insert(input.end(), {uint8_t(id), uint8_t(index), uint8_t(count), uint8_t(kindIndex | step << 3),
                                   uint8_t(data.size())});
        input.insert(input.end(), data.begin(), data.end());
    };
    Bytes input{0};
    // Split 1 arrives as parts 2, 0, 0, 1: out of order and with a duplicate, complete only at the
    // last call. Splits 2, 3 and 4 each get one part of two and stay unfinished.
    part(input, 1, 2, 3, 3, 0, Bytes(40, 3));
    part(input, 1, 0, 3, 3, 0, Bytes(40, 1));
    part(input, 1, 0, 3, 3, 0, Bytes(40, 1));
    part(input, 1, 1, 3, 3, 1, Bytes(40, 2));
    part(input, 2, 0, 2, 0, 0, Bytes(10, 7));
    part(input, 3, 0, 2, 2, 25, Bytes(10, 8));  // a long step: the unreliable one expires
    part(input, 4, 1, 2, 1, 0, Bytes(10, 9));
    Save("fuzz_split_reassembly", 0, input);
    Bytes progress{2};
    // Indexes 0 to 7 of 9: the last part never comes, so the message stays in progress.
    for (int i = 0; i < 8; ++i) part(progress, 5, i, 9, 4, 0, Bytes(30, uint8_t(i)));
    Save("fuzz_split_reassembly", 1, progress);
}

void SecureDatagramSeeds() {
    Bytes input;
    for (const Bytes& d : LayerDatagrams({{8, {1, 2}}, {9, {3}}, {9, Bytes(400, 4)}, {6, {5}}}))
        fuzzing::AppendRecord(input, 0, d, 1);
    // Sender byte 4 is still sender 0, with flag value 1 in the record the reader returns.
    fuzzing::AppendRecord(input, 4, Bytes(32, 0x21), 1);  // fed as it is
    fuzzing::AppendRecord(input, 4, Bytes(24, 0x21), 1);
    Save("fuzz_secure_datagrams", 0, input);
}

// In the first seed, 6 is the number of reads; each byte after it holds the kind in its low 3 bits
// and an argument above. So 0 | 3 << 3 reads 4 bits and 3 | 2 << 3 reads 2 aligned bytes.
void BufferAndTextSeeds() {
    // Reads of each kind over a few bytes.
    Bytes program{6, 0 | 3 << 3, 1 | 2 << 3, 2 | 1 << 3, 3 | 2 << 3, 4 | 9 << 3, 5};
    for (int i = 0; i < 24; ++i) program.push_back(static_cast<uint8_t>(i * 37));
    Save("fuzz_bitstream_reads", 0, program);

    // The shared codec must be held before Instance is used and released only after the last text
    // is coded.
    HuffmanStringCodec::AddReference();
    int index = 0;
    for (const char* text : {"hello, world", "Player_1 joined the server"}) {
        BitStream coded;
        HuffmanStringCodec::Instance()->EncodeString(text, static_cast<int>(std::strlen(text)) + 1, coded, 0);
        // The target picks its output buffer from this byte: 0 gives 1 byte and 1 gives 8, so both
        // texts are longer than the buffer they are decoded into.
        Bytes input{static_cast<uint8_t>(index % 4)};
        input.insert(input.end(), coded.GetData(), coded.GetData() + coded.GetNumberOfBytesUsed());
        Save("fuzz_huffman_decode", index++, input);
    }
    HuffmanStringCodec::RemoveReference();

    // If the file cannot be opened the text stays empty and seed 0 is an empty file.
    std::ifstream file(GAME_SOURCE_DIR "/config/protocol.json", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    const std::string shipped = text.str();
    Save("fuzz_protocol_settings", 0, Bytes(shipped.begin(), shipped.end()));
    const std::string small = "{\"format\": 1, \"scrambler\": {\"substitution\": [0, 1], \"checkMask\": \"0x0F\"}}";
    Save("fuzz_protocol_settings", 1, Bytes(small.begin(), small.end()));
}

}  // namespace

// gRoot has to be set before the seed functions run. They write 19 seeds in all when every save
// works; one written seed is enough for exit code 0.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_transport_seeds <corpus folder>\n");
        return 2;
    }
    gRoot = argv[1];
    ::mkdir(gRoot.c_str(), 0755);
    ReliabilityDatagramSeeds();
    ClientDatagramSeeds();
    ConnectionAcceptanceSeeds();
    SecureExchangeSeeds();
    SplitSeeds();
    SecureDatagramSeeds();
    BufferAndTextSeeds();
    std::printf("fuzz_transport_seeds: %d seeds in %s\n", gWritten, gRoot.c_str());
    return gWritten > 0 ? 0 : 1;
}
