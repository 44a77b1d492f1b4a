/*
 * Wraps OpenSSL EVP calls for AES-128 CBC decryption, AES-128 CTR and AES-CMAC, and computes the
 * EN 13757 CRC in plain code. Algorithms are fetched once into function-local statics. Each call
 * builds its own context, held by a unique_ptr with the matching free function, so calls share no
 * mutable state.
 */
#include "core/mbus/crypto.hpp"

#include <memory>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace velmoran::mbus::crypto {

namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
struct MacContextFree {
    void operator()(EVP_MAC_CTX *c) const { EVP_MAC_CTX_free(c); }
};

// Fetched once: implicit fetching on every call would cost more than the AES itself.
const EVP_CIPHER *cbcCipher() {
    static EVP_CIPHER *c = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    return c;
}

const EVP_CIPHER *ctrCipher() {
    static EVP_CIPHER *c = EVP_CIPHER_fetch(nullptr, "AES-128-CTR", nullptr);
    return c;
}

bool run(const EVP_CIPHER *c, bool decrypt, const Key &key, const Block &iv, std::span<uint8_t> data) {
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
    // Any failure, including a cipher that could not be fetched, is returned as false. Mode 1
    // encrypts and 0 decrypts, in place.
    if (!c || !ctx || !EVP_CipherInit_ex(ctx.get(), c, nullptr, key.data(), iv.data(), decrypt ? 0 : 1))
        return false;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    int out = 0;
    if (!data.empty() &&
        !EVP_CipherUpdate(ctx.get(), data.data(), &out, data.data(), static_cast<int>(data.size())))
        return false;
    int tail = 0;
    uint8_t rest[32];
    // With padding off, output length equals input length, and the final step writes nothing for
    // whole blocks. The sum check confirms that every input byte came out.
    return EVP_CipherFinal_ex(ctx.get(), rest, &tail) == 1 && out + tail == static_cast<int>(data.size());
}

} // namespace

bool aes128CbcDecrypt(const Key &key, const Block &iv, std::span<uint8_t> data) {
    if (data.size() % 16 != 0)
        return false;
    return run(cbcCipher(), true, key, iv, data);
}

bool aes128Ctr(const Key &key, const Block &iv, std::span<uint8_t> data) {
    return run(ctrCipher(), false, key, iv, data);
}

bool aesCmac(const Key &key, std::span<const uint8_t> message, Block &mac) {
    static EVP_MAC *cmac = EVP_MAC_fetch(nullptr, "CMAC", nullptr);
    if (!cmac)
        return false;
    std::unique_ptr<EVP_MAC_CTX, MacContextFree> ctx(EVP_MAC_CTX_new(cmac));
    char cipherName[] = "AES-128-CBC";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, cipherName, 0),
                                 OSSL_PARAM_construct_end()};
    std::size_t len = 0;
    return ctx && EVP_MAC_init(ctx.get(), key.data(), key.size(), params) &&
           EVP_MAC_update(ctx.get(), message.data(), message.size()) &&
           EVP_MAC_final(ctx.get(), mac.data(), &len, mac.size()) && len == mac.size();
}

// Each byte is shifted in most significant bit first. With no data, the result is the inverted
// start value, 0xFFFF.
uint16_t crc13757(std::span<const uint8_t> data) {
    uint16_t crc = 0;
    for (uint8_t b : data) {
        crc ^= static_cast<uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x3D65 : crc << 1);
    }
    return static_cast<uint16_t>(~crc);
}

} // namespace velmoran::mbus::crypto
