/*
 * Does RSA with a modulus of at most 256 bits and computes SHA-1 digests through libcrypto.
 * Numbers cross the interface as little-endian arrays of fixed size and are BIGNUMs only inside.
 * Generate draws primes and hands them to FromPrimes, which derives both halves of the key;
 * Encrypt and Decrypt then run the same modular exponentiation with the public or the private
 * exponent. The plain number must be below the modulus, or decryption returns only its remainder.
 */
#include "transport/SecureKeyExchange.h"

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <cstring>

namespace {

struct BnContext {
    BN_CTX* context = BN_CTX_new();
    ~BnContext() { BN_CTX_free(context); }
};

struct Bn {
    BIGNUM* n = BN_new();
    Bn() = default;
    Bn(const uint8_t* littleEndian, int length) { BN_lebin2bn(littleEndian, length, n); }
    // Wipes the number before freeing it, since primes and private exponents pass through this
    // type.
    ~Bn() { BN_clear_free(n); }
    Bn(const Bn&) = delete;
    Bn& operator=(const Bn&) = delete;
};

bool ModExp(const uint8_t in[32], const BIGNUM* exponent, const BIGNUM* modulus, uint8_t out[32]) {
    if (BN_is_zero(modulus) || BN_num_bytes(modulus) > 32) return false;
    BnContext ctx;
    Bn base(in, 32);
    Bn result;
    if (!ctx.context || !base.n || !result.n) return false;
    if (BN_mod_exp(result.n, base.n, exponent, modulus, ctx.context) != 1) return false;
    // Pads a short result with zero bytes at the high end, so that all 32 bytes of out are
    // written.
    return BN_bn2lebinpad(result.n, out, 32) == 32;
}

}  // namespace

bool RsaPublicKey_Encrypt(const RsaPublicKey& key, const uint8_t plain[32], uint8_t cipher[32]) {
    Bn modulus(key.modulus, 32);
    Bn exponent;
    if (!modulus.n || !exponent.n || BN_set_word(exponent.n, key.exponent) != 1) return false;
    return ModExp(plain, exponent.n, modulus.n, cipher);
}

struct RsaKeyPair::Private {
    Bn modulus;
    Bn privateExponent;
};

RsaKeyPair::RsaKeyPair() = default;
RsaKeyPair::~RsaKeyPair() = default;

bool RsaKeyPair::IsSet() const { return secret != nullptr; }

bool RsaKeyPair::FromPrimes(const uint8_t pBytes[16], const uint8_t qBytes[16]) {
    // The old key goes first, so a failure leaves the pair unset instead of half replaced.
    secret.reset();
    publicKey = RsaPublicKey{};
    BnContext ctx;
    Bn p(pBytes, 16), q(qBytes, 16);
    Bn pMinus1, qMinus1, phi, e, gcd;
    auto fresh = std::make_unique<Private>();
    if (!ctx.context || BN_is_zero(p.n) || BN_is_zero(q.n) || BN_cmp(p.n, q.n) == 0) return false;
    if (BN_mul(fresh->modulus.n, p.n, q.n, ctx.context) != 1 || BN_num_bytes(fresh->modulus.n) > 32) return false;
    if (!BN_sub(pMinus1.n, p.n, BN_value_one()) || !BN_sub(qMinus1.n, q.n, BN_value_one()) ||
        BN_mul(phi.n, pMinus1.n, qMinus1.n, ctx.context) != 1 || BN_is_zero(phi.n))
        return false;
    static const uint32_t kExponents[] = {65537, 17, 257, 3, 5};
    // The exponent must share no factor with phi, or it has no inverse. For p = 7 and q = 11, phi
    // is 60; 65537 is accepted and the private exponent is 53, as 65537 * 53 leaves 1 modulo 60.
    for (uint32_t candidate : kExponents) {
        if (BN_set_word(e.n, candidate) != 1 || BN_gcd(gcd.n, e.n, phi.n, ctx.context) != 1 || !BN_is_one(gcd.n))
            continue;
        if (!BN_mod_inverse(fresh->privateExponent.n, e.n, phi.n, ctx.context)) continue;
        publicKey.exponent = candidate;
        if (BN_bn2lebinpad(fresh->modulus.n, publicKey.modulus, 32) != 32) return false;
        secret = std::move(fresh);
        return true;
    }
    return false;
}

bool RsaKeyPair::Generate() {
    for (int attempt = 0; attempt < 16; ++attempt) {
        Bn p, q;
        if (BN_generate_prime_ex(p.n, 128, 0, nullptr, nullptr, nullptr) != 1 ||
            BN_generate_prime_ex(q.n, 128, 0, nullptr, nullptr, nullptr) != 1)
            return false;
        uint8_t pBytes[16], qBytes[16];
        if (BN_bn2lebinpad(p.n, pBytes, 16) != 16 || BN_bn2lebinpad(q.n, qBytes, 16) != 16) return false;
        // Equal primes, or a phi that rules out every candidate exponent, cost one attempt and a
        // new pair is drawn; a libcrypto failure above ends the search at once.
        if (FromPrimes(pBytes, qBytes)) return true;
    }
    return false;
}

bool RsaKeyPair::Decrypt(const uint8_t cipher[32], uint8_t plain[32]) const {
    if (!secret) return false;
    return ModExp(cipher, secret->privateExponent.n, secret->modulus.n, plain);
}

void Sha1_Digest(const uint8_t* bytes, size_t length, uint8_t digest[20]) {
    unsigned int size = 0;
    EVP_Digest(bytes, length, digest, &size, EVP_sha1(), nullptr);
}
