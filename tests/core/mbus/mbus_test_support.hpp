#pragma once
// Shared helpers of the M-Bus tests: hex bytes, hand-built long frames and the
// shared corpus of real telegrams (skipped with a message when absent).

#include "core/mbus/decoder.hpp"
#include "core/mbus/hex.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace mbus_test {

inline std::vector<uint8_t> hex(std::string_view text) {
    auto bytes = velmoran::mbus::parseHex(text);
    EXPECT_TRUE(bytes.has_value()) << text;
    return bytes.value_or(std::vector<uint8_t>{});
}

/// A long frame around a record payload: C 0x08, A 5, CI 0x72, identification
/// 12345678, manufacturer KAM, version 1, medium 7, access 0x55, status 0.
inline std::vector<uint8_t> longFrame(std::string_view payloadHex) {
    std::vector<uint8_t> body = hex("08 05 72 78563412 2D2C 01 07 55 00 0000");
    const auto payload = hex(payloadHex);
    body.insert(body.end(), payload.begin(), payload.end());
    uint8_t sum = 0;
    for (uint8_t b : body)
        sum = uint8_t(sum + b);
    std::vector<uint8_t> f(body.size() + 6);
    f[0] = f[3] = 0x68;
    f[1] = f[2] = uint8_t(body.size());
    std::copy(body.begin(), body.end(), f.begin() + 4);
    f[body.size() + 4] = sum;
    f[body.size() + 5] = 0x16;
    return f;
}

inline velmoran::mbus::DecodeOptions options(bool wireless = false) {
    velmoran::mbus::DecodeOptions o;
    o.wireless = wireless;
    o.datagiorno = "01/02/24";
    o.tempo = "10:20:30";
    return o;
}

/// The shared corpus folder, or empty when it is not there.
inline std::filesystem::path corpusDir() {
    namespace fs = std::filesystem;
    if (const char *env = std::getenv("VELMORAN_CORPUS"); env && *env)
        return fs::is_directory(env) ? fs::path(env) : fs::path();
    // The tests run from the build tree; the corpus lies beside the repository.
    const fs::path repo = fs::path(VELMORAN_FIXTURES).parent_path().parent_path();
    const fs::path dir = repo / ".." / "shared" / "corpus";
    return fs::is_directory(dir) ? dir : fs::path();
}

} // namespace mbus_test

#define MBUS_REQUIRE_CORPUS(dir)                                                                             \
    const std::filesystem::path dir = mbus_test::corpusDir();                                                \
    if (dir.empty())                                                                                         \
    GTEST_SKIP() << "shared corpus not found (../shared/corpus or VELMORAN_CORPUS); corpus test skipped"
