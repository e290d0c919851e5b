/*
 * Turns a datagram into an encrypted frame and back within the caller's buffer. Encrypt shifts the
 * data up, fills in the header and padding, takes the checksum and then chains the blocks; Decrypt
 * undoes the chain before it can read the pad count and compare the checksum. Both refuse to work
 * until SetKey has succeeded, and again after Clear, which only drops the flag. The two ends need
 * the same key and the same checksum constants. Calls share the cipher contexts and the padding
 * generator, so one codec must not be used from two threads at once.
 */
#include "transport/SecureBlockCodec.h"

#include <openssl/evp.h>

#include <cstring>

#include "src/core/DebugLog.h"
#include "transport/ProtocolSettings.h"

// Each mixed byte feeds the next state, so the sum depends on byte order as well as values. With r
// = 0x1234 and a byte of 0x56, c is 0x56 ^ 0x12 = 0x44, and 0x1278 goes into the multiplication.
void RunningChecksum::Add(const uint8_t* bytes, int length) {
    for (int i = 0; i < length; ++i) {
        const uint8_t c = static_cast<uint8_t>(bytes[i] ^ (r >> 8));
        // The product can exceed 32 bits; unsigned arithmetic wraps, where a signed int would
        // overflow.
        r = static_cast<uint16_t>((static_cast<uint32_t>(r + c) * multiplier + addend) & 0xFFFF);
        sum += c;
    }
}

// Single-block AES-128 in both directions through libcrypto's ECB mode, padding
// off: the chaining is done here, block by block.
struct SecureBlockCodec::Cipher {
    EVP_CIPHER_CTX* encrypt = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* decrypt = EVP_CIPHER_CTX_new();
    ~Cipher() {
        EVP_CIPHER_CTX_free(encrypt);
        EVP_CIPHER_CTX_free(decrypt);
    }
    // With padding on, libcrypto would hold back a decrypted block until a final call, and
    // DecryptBlock would not get its 16 bytes at once.
    bool Init(const uint8_t key[16]) {
        return encrypt && decrypt && EVP_EncryptInit_ex(encrypt, EVP_aes_128_ecb(), nullptr, key, nullptr) == 1 &&
               EVP_CIPHER_CTX_set_padding(encrypt, 0) == 1 &&
               EVP_DecryptInit_ex(decrypt, EVP_aes_128_ecb(), nullptr, key, nullptr) == 1 &&
               EVP_CIPHER_CTX_set_padding(decrypt, 0) == 1;
    }
    void EncryptBlock(uint8_t block[16]) {
        int out = 0;
        EVP_EncryptUpdate(encrypt, block, &out, block, 16);
    }
    void DecryptBlock(uint8_t block[16]) {
        int out = 0;
        EVP_DecryptUpdate(decrypt, block, &out, block, 16);
    }
};

SecureBlockCodec::SecureBlockCodec(const ProtocolSettings& settings)
    : SecureBlockCodec(settings.checksumStart, settings.checksumMultiplier, settings.checksumAddend) {}

SecureBlockCodec::SecureBlockCodec(uint16_t start, uint16_t multiplier, uint16_t addend)
    : SecureBlockCodec(start, multiplier, addend, TransportRandom::EntropySeed()) {}

SecureBlockCodec::SecureBlockCodec(uint16_t start, uint16_t multiplier, uint16_t addend, uint64_t paddingSeed)
    : checksumStart(start), checksumMultiplier(multiplier), checksumAddend(addend), random(paddingSeed) {}

SecureBlockCodec::~SecureBlockCodec() = default;

bool SecureBlockCodec::SetKey(const uint8_t key[16]) {
    // The new cipher replaces the old one only once it is fully set up.
    auto fresh = std::make_unique<Cipher>();
    if (!fresh->Init(key)) {
        DebugLog("[Error]: SecureBlockCodec: the cipher could not be set up; encryption stays off\n");
        on = false;
        return false;
    }
    cipher = std::move(fresh);
    on = true;
    return true;
}

void SecureBlockCodec::Clear() { on = false; }

bool SecureBlockCodec::Encrypt(uint8_t* buffer, int length, int* outLength) {
    if (!on || !buffer || length < 0) return false;
    // A length of 20 gets 6 pad bytes, for a total of 32; an empty datagram gets 10 and fills one
    // block.
    const int pad = PadCount(length);
    const int total = length + 6 + pad;
    // The ranges may overlap, and the move must come before the header is written over the old
    // start of the data.
    std::memmove(buffer + 6 + pad, buffer, static_cast<size_t>(length));
    const uint32_t r = random.Next();
    buffer[4] = static_cast<uint8_t>(r);
    // The low four bits carry the pad count, 0 to 15; the high four are random.
    buffer[5] = static_cast<uint8_t>(((r >> 8) << 4) | static_cast<uint32_t>(pad));
    for (int i = 0; i < pad; ++i) buffer[6 + i] = static_cast<uint8_t>(random.Next());

    RunningChecksum checksum(checksumStart, checksumMultiplier, checksumAddend);
    checksum.Add(buffer + 4, total - 4);
    for (int i = 0; i < 4; ++i) buffer[i] = static_cast<uint8_t>(checksum.sum >> (8 * i));

    // C0 = E(B0); Ck = E(Bk ^ C0); Cj = E(Bj ^ Cj+1) for j from k - 1 down to 1.
    const int last = total / 16 - 1;
    cipher->EncryptBlock(buffer);
    // For three blocks the order is 0, 2, 1: block 2 is mixed with encrypted block 0, and block 1
    // with encrypted block 2. A single block skips the loop.
    for (int j = last; j >= 1; --j) {
        const uint8_t* previous = j == last ? buffer : buffer + (j + 1) * 16;
        uint8_t* block = buffer + j * 16;
        for (int i = 0; i < 16; ++i) block[i] ^= previous[i];
        cipher->EncryptBlock(block);
    }
    *outLength = total;
    return true;
}

bool SecureBlockCodec::Decrypt(uint8_t* buffer, int length, int* outLength) {
    if (!on || !buffer || length < 16 || length % 16 != 0) return false;
    const int last = length / 16 - 1;
    // Bj = D(Cj) ^ (C0 for the last block, else Cj+1), each neighbour still encrypted.
    for (int j = 1; j <= last; ++j) {
        uint8_t* block = buffer + j * 16;
        cipher->DecryptBlock(block);
        const uint8_t* neighbour = j == last ? buffer : buffer + (j + 1) * 16;
        for (int i = 0; i < 16; ++i) block[i] ^= neighbour[i];
    }
    cipher->DecryptBlock(buffer);

    const int pad = buffer[5] & 0x0F;
    // One block with a pad count of 15 would give 16 - 15 - 6 = -5.
    const int plain = length - pad - 6;
    if (plain < 0) return false;  // a pad longer than the frame: never written by an encrypter
    RunningChecksum checksum(checksumStart, checksumMultiplier, checksumAddend);
    checksum.Add(buffer + 4, length - 4);
    const uint32_t stored = static_cast<uint32_t>(buffer[0]) | (static_cast<uint32_t>(buffer[1]) << 8) |
                            (static_cast<uint32_t>(buffer[2]) << 16) | (static_cast<uint32_t>(buffer[3]) << 24);
    if (stored != checksum.sum) return false;
    std::memmove(buffer, buffer + 6 + pad, static_cast<size_t>(plain));
    *outLength = plain;
    return true;
}
