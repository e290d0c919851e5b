// Datagram framing and encryption, and the key exchange's arithmetic.

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "transport/SecureBlockCodec.h"
#include "transport/SecureKeyExchange.h"

namespace {

const uint8_t kBlockKey[16] = {0x2B, 0x7E, 0x15, 0x16, 0x28, 0xAE, 0xD2, 0xA6,
                          0xAB, 0xF7, 0x15, 0x88, 0x09, 0xCF, 0x4F, 0x3C};
// The codec and ReferenceChecksum must use the same three values, or the stored and computed sums
// differ.
constexpr uint16_t kStart = 0x1252, kMultiplier = 0x76E3, kAddend = 0x16BA;

// Gives 7, 38, 69 and so on. As 31 is odd, the values do not repeat within 256 bytes, so a block
// that is moved or swapped shows up in a comparison.
std::vector<uint8_t> Sample(int n) {
    std::vector<uint8_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 31 + 7);
    return v;
}

// The protocol's chaining undone with plain AES-128 blocks, written apart from the codec.
std::vector<uint8_t> ReferenceUnchain(std::vector<uint8_t> c) {
    // ECB decrypts each block by itself, which leaves the chaining to the loop below. The input
    // must be a non-empty multiple of 16 bytes: with none, the block index k would wrap around.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, kBlockKey, nullptr);
    // With padding on, OpenSSL holds back the last block until the final call, which is not made
    // here. Turning it off makes each 16-byte update return its block at once.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    auto decrypt = [&](const uint8_t* in, uint8_t* out) {
        int n = 0;
        EVP_DecryptUpdate(ctx, out, &n, in, 16);
    };
    const size_t k = c.size() / 16 - 1;
    std::vector<uint8_t> b(c.size());
    decrypt(c.data(), b.data());
    for (size_t j = 1; j <= k; ++j) {
        decrypt(c.data() + j * 16, b.data() + j * 16);
        // Block 0 stands alone, each middle block is combined with the ciphertext block after it,
        // and the last with ciphertext block 0. With three blocks, plain 1 is D(c1) ^ c2 and plain
        // 2 is D(c2) ^ c0, so encryption has to run block 0, block 2, block 1.
        const uint8_t* chain = j == k ? c.data() : c.data() + (j + 1) * 16;
        for (int i = 0; i < 16; ++i) b[j * 16 + i] ^= chain[i];
    }
    EVP_CIPHER_CTX_free(ctx);
    return b;
}

uint32_t ReferenceChecksum(const uint8_t* bytes, size_t n) {
    uint32_t r = kStart, sum = 0;
    for (size_t i = 0; i < n; ++i) {
        // Each byte is masked with the upper half of the 16-bit state before the state moves on,
        // and the masked value is what gets summed. A first byte of 0x07 gives 0x07 ^ 0x12 = 0x15,
        // and the state goes from 0x1252 to 0xE20F.
        const uint32_t c = (bytes[i] ^ (r >> 8)) & 0xFF;
        r = ((r + c) * kMultiplier + kAddend) & 0xFFFF;
        sum += c;
    }
    return sum;
}

class SecureFraming : public testing::Test {
protected:
    void SetUp() override { codec.SetKey(kBlockKey); }
    std::vector<uint8_t> Encrypt(const std::vector<uint8_t>& plain) {
        // Encryption works in place and lengthens the data, so the buffer gets room for the
        // largest growth and is cut to the real length afterwards.
        std::vector<uint8_t> buffer(plain.size() + DatagramCipher::kMaxGrowth);
        // An empty vector may return a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!plain.empty()) std::memcpy(buffer.data(), plain.data(), plain.size());
        int length = 0;
        EXPECT_TRUE(codec.Encrypt(buffer.data(), static_cast<int>(plain.size()), &length));
        buffer.resize(static_cast<size_t>(length));
        return buffer;
    }
    // Made without a padding seed, so tests on this fixture check lengths, layout and round trips
    // and do not compare ciphertext with fixed bytes.
    SecureBlockCodec codec{kStart, kMultiplier, kAddend};
};

TEST_F(SecureFraming, PadsToWholeBlocks) {
    // The frame adds 6 bytes before the padding: 6 + 10 fills one block exactly, while 6 + 11 = 17
    // needs 15 more to reach 32.
    EXPECT_EQ(Encrypt(Sample(10)).size(), 16u);  // p = 0
    EXPECT_EQ(Encrypt(Sample(11)).size(), 32u);  // p = 15
    EXPECT_EQ(SecureBlockCodec::PadCount(10), 0);
    EXPECT_EQ(SecureBlockCodec::PadCount(11), 15);
    EXPECT_EQ(SecureBlockCodec::PadCount(0), 10);
}

TEST_F(SecureFraming, TheFrameUnderTheCipherHasTheDocumentedLayout) {
    // Covers a lone block without chaining (0 and 10), frames that need no padding (10 and 26,
    // where 6 + 26 = 32) and larger ones: 548 takes 6 bytes of padding to reach 560.
    for (int n : {0, 10, 11, 26, 100, 548}) {
        const std::vector<uint8_t> plain = Sample(n);
        const std::vector<uint8_t> frame = ReferenceUnchain(Encrypt(plain));
        const int pad = SecureBlockCodec::PadCount(n);
        ASSERT_EQ(frame.size(), static_cast<size_t>(n + 6 + pad));
        // The low four bits of byte 5 hold the pad count. The upper four are not compared here,
        // though the checksum covers them.
        EXPECT_EQ(frame[5] & 0x0F, pad) << n;
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), frame.begin() + 6 + pad)) << n;
        uint32_t stored = 0;
        std::memcpy(&stored, frame.data(), 4);
        // The sum covers everything after its own four bytes, padding included, so it has to be
        // computed once the padding is in place.
        EXPECT_EQ(stored, ReferenceChecksum(frame.data() + 4, frame.size() - 4)) << n;
    }
}

TEST_F(SecureFraming, EveryLengthRoundTrips) {
    for (int n = 0; n <= 576; ++n) {
        const std::vector<uint8_t> plain = Sample(n);
        std::vector<uint8_t> wire = Encrypt(plain);
        int length = -1;
        ASSERT_TRUE(codec.Decrypt(wire.data(), static_cast<int>(wire.size()), &length)) << n;
        ASSERT_EQ(length, n);
        // Decryption also works in place and leaves the datagram at the start of the buffer, with
        // header and padding gone.
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), wire.begin())) << n;
    }
}

TEST_F(SecureFraming, RefusesLengthsThatAreNotWholeBlocksWithoutTouchingThem) {
    // 15 and 24 are not multiples of 16. 0 is one, but holds no block and is refused as well. The
    // extra byte in the buffer keeps the pointer valid for the zero case.
    for (int n : {15, 24, 0}) {
        std::vector<uint8_t> bytes = Sample(n + 1);
        const std::vector<uint8_t> before = bytes;
        int length = -1;
        EXPECT_FALSE(codec.Decrypt(bytes.data(), n, &length)) << n;
        EXPECT_EQ(bytes, before);
    }
}

// The checksum is a byte sum, so now and then a damaged frame passes it: the
// padding is seeded, so that each frame (and each verdict) is the same every run.
TEST(SecureFramingDamage, AnyFlippedBitIsRejectedOrChangesTheDatagram) {
    const std::vector<uint8_t> plain = Sample(40);
    for (uint64_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        SecureBlockCodec seeded(kStart, kMultiplier, kAddend, seed);
        ASSERT_TRUE(seeded.SetKey(kBlockKey));
        std::vector<uint8_t> wire(plain.size() + DatagramCipher::kMaxGrowth);
        std::copy(plain.begin(), plain.end(), wire.begin());
        int wireLength = 0;
        ASSERT_TRUE(seeded.Encrypt(wire.data(), static_cast<int>(plain.size()), &wireLength));
        wire.resize(static_cast<size_t>(wireLength));
        int rejected = 0;
        for (size_t bit = 0; bit < wire.size() * 8; ++bit) {
            std::vector<uint8_t> damaged = wire;
            damaged[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
            int length = 0;
            if (!seeded.Decrypt(damaged.data(), static_cast<int>(damaged.size()), &length)) {
                ++rejected;
                continue;
            }
            // A damaged frame may pass the checksum, but then its length or its bytes must differ
            // from the original.
            EXPECT_FALSE(length == 40 && std::equal(plain.begin(), plain.end(), damaged.begin())) << bit;
        }
        // 40 bytes become 6 + 2 + 40 = 48 on the wire, or 384 bits. More than 381 flips must be
        // rejected, so at most two per seed may get through.
        EXPECT_GT(rejected, static_cast<int>(wire.size() * 8) - 3);
    }
}

TEST(SecureFramingDamage, TheSamePaddingSeedEncryptsTheSameBytes) {
    // Builds a new codec on each call, so the padding sequence starts again from the seed. 40
    // bytes need 2 bytes of padding, so the seed has something to change.
    auto encrypt = [](uint64_t seed) {
        SecureBlockCodec seeded(kStart, kMultiplier, kAddend, seed);
        seeded.SetKey(kBlockKey);
        std::vector<uint8_t> buffer(40 + DatagramCipher::kMaxGrowth);
        const std::vector<uint8_t> plain = Sample(40);
        std::copy(plain.begin(), plain.end(), buffer.begin());
        int length = 0;
        seeded.Encrypt(buffer.data(), 40, &length);
        buffer.resize(static_cast<size_t>(length));
        return buffer;
    };
    EXPECT_EQ(encrypt(7), encrypt(7));
    EXPECT_NE(encrypt(7), encrypt(8));
}

TEST_F(SecureFraming, AnotherKeyOrAClearedCodecDoesNotDecrypt) {
    std::vector<uint8_t> wire = Encrypt(Sample(30));
    SecureBlockCodec other(kStart, kMultiplier, kAddend);
    uint8_t otherKey[16] = {};
    other.SetKey(otherKey);
    // Decryption may overwrite its buffer, so the wrong key is tried on a copy and the cleared
    // codec still gets the original bytes.
    std::vector<uint8_t> copy = wire;
    int length = 0;
    EXPECT_FALSE(other.Decrypt(copy.data(), static_cast<int>(copy.size()), &length));
    codec.Clear();
    EXPECT_FALSE(codec.IsOn());
    EXPECT_FALSE(codec.Decrypt(wire.data(), static_cast<int>(wire.size()), &length));
}

// The test key pair shipped with the test server (its modulus is in config/protocol.json).
const uint8_t kP[16] = {0x51, 0xB6, 0x8F, 0x0E, 0x3D, 0x8E, 0xAD, 0x15, 0x16, 0xD2, 0x50, 0xF6, 0xBD, 0x2E, 0x74, 0xC1};
const uint8_t kQ[16] = {0xDB, 0x1D, 0x5D, 0xF6, 0x12, 0xFF, 0x6E, 0xAC, 0x2A, 0x67, 0xA5, 0x3E, 0xA4, 0xC4, 0xBE, 0xE0};

TEST(SecureKeyExchange, AKeyPairFromPrimesEncryptsAndDecryptsASecret) {
    RsaKeyPair pair;
    ASSERT_TRUE(pair.FromPrimes(kP, kQ));
    EXPECT_EQ(pair.PublicKey().exponent, 65537u);
    // The numbers are stored low byte first: the lowest bytes of the primes give 0x51 * 0xDB =
    // 0x454B, so the modulus starts with 0x4B.
    EXPECT_EQ(pair.PublicKey().modulus[0], 0x4B);
    EXPECT_EQ(pair.PublicKey().modulus[31], 0xA9);
    uint8_t secret[32] = {};
    // Fills 20 of the 32 bytes. The upper 12 stay zero, which keeps the number below the modulus,
    // as RSA needs to give the same value back.
    for (int i = 0; i < 20; ++i) secret[i] = static_cast<uint8_t>(i * 13 + 1);
    uint8_t cipher[32], back[32];
    ASSERT_TRUE(RsaPublicKey_Encrypt(pair.PublicKey(), secret, cipher));
    EXPECT_NE(std::memcmp(cipher, secret, 32), 0);
    ASSERT_TRUE(pair.Decrypt(cipher, back));
    EXPECT_EQ(std::memcmp(back, secret, 32), 0);
}

TEST(SecureKeyExchange, GeneratedKeysWorkAndBadInputsAreRefused) {
    RsaKeyPair pair;
    ASSERT_TRUE(pair.Generate());
    EXPECT_EQ(pair.PublicKey().modulus[31] & 0x80, 0x80);  // two 128-bit primes with their top bits set
    uint8_t secret[32] = {7, 7, 7}, cipher[32], back[32];
    ASSERT_TRUE(RsaPublicKey_Encrypt(pair.PublicKey(), secret, cipher));
    ASSERT_TRUE(pair.Decrypt(cipher, back));
    EXPECT_EQ(std::memcmp(back, secret, 32), 0);

    RsaPublicKey zero;
    zero.exponent = 65537;
    EXPECT_FALSE(RsaPublicKey_Encrypt(zero, secret, cipher));
    RsaKeyPair same;
    // Two equal primes do not make a valid pair, and the refusal must leave the object unset.
    EXPECT_FALSE(same.FromPrimes(kP, kP));
    EXPECT_FALSE(same.IsSet());
}

TEST(SecureKeyExchange, Sha1MatchesThePublishedVector) {
    uint8_t digest[20];
    Sha1_Digest(reinterpret_cast<const uint8_t*>("abc"), 3, digest);
    const uint8_t expected[20] = {0xA9, 0x99, 0x3E, 0x36, 0x47, 0x06, 0x81, 0x6A, 0xBA, 0x3E,
                                  0x25, 0x71, 0x78, 0x50, 0xC2, 0x6C, 0x9C, 0xD0, 0xD8, 0x9D};
    EXPECT_EQ(std::memcmp(digest, expected, 20), 0);
}

}  // namespace
