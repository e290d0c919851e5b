#pragma once
// The arithmetic of the secured-connection key exchange: textbook RSA with a
// 256-bit modulus and SHA-1, as the wire fixes them. Weak by design of the
// protocol (no padding, a small modulus): it hides traffic from casual eyes and
// no more. Numbers are 32 bytes, least significant byte first, as on the wire.

#include <cstddef>
#include <cstdint>
#include <memory>

struct RsaPublicKey {
    uint32_t exponent = 0;
    uint8_t modulus[32] = {};

    bool operator==(const RsaPublicKey&) const = default;
};

// c = m^e mod n. False for a modulus of 0 or a result that cannot be formed.
bool RsaPublicKey_Encrypt(const RsaPublicKey& key, const uint8_t plain[32], uint8_t cipher[32]);

class RsaKeyPair {
public:
    RsaKeyPair();
    ~RsaKeyPair();
    RsaKeyPair(const RsaKeyPair&) = delete;
    RsaKeyPair& operator=(const RsaKeyPair&) = delete;

    // From two 16-byte primes (least significant byte first). The exponent is
    // 65537, or the next of 17, 257, 3, 5 prime to (p - 1)(q - 1). False (and no
    // key) for values that give no key pair.
    bool FromPrimes(const uint8_t p[16], const uint8_t q[16]);
    // Two random 128-bit primes, top bit set, each passing 5 rounds of a
    // probabilistic primality test.
    bool Generate();
    bool IsSet() const;
    const RsaPublicKey& PublicKey() const { return publicKey; }
    // m = c^d mod n.
    bool Decrypt(const uint8_t cipher[32], uint8_t plain[32]) const;

private:
    struct Private;
    std::unique_ptr<Private> secret;
    RsaPublicKey publicKey;
};

void Sha1_Digest(const uint8_t* bytes, size_t length, uint8_t digest[20]);
