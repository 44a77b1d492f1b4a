#pragma once
// Shared helpers of the scan engine tests: short timings, hand-built meter
// frames and a wait for the end of a run.

#include "core/mbus/hex.hpp"
#include "core/mbus/scan.hpp"

#include <chrono>
#include <numeric>
#include <string_view>
#include <thread>
#include <vector>

namespace scan_test {

using namespace std::chrono_literals;

/// Waits shortened so that a run over a few addresses takes well under a second; a
/// meter answering within 60 ms is still in time.
inline velmoran::mbus::ScanTiming fastTiming() {
    velmoran::mbus::ScanTiming t;
    t.pausePrimary = 1ms;
    t.pauseSecondary = 1ms;
    t.bitTimePercent = 0;
    t.lineOverheadMs = 150;
    t.commandMs = 300;
    t.shortCommandMs = 30;
    t.configBytesMs = 30;
    return t;
}

/// A long answer frame of a meter: C 0x08, its primary address, CI 0x72, the
/// identification number (BCD digits as written), manufacturer KAM, version 1,
/// medium 7 (water), then the record bytes.
inline std::vector<uint8_t> meterFrame(int primary, uint32_t id, std::string_view recordsHex) {
    std::vector<uint8_t> f{0x68,
                           0,
                           0,
                           0x68,
                           0x08,
                           uint8_t(primary),
                           0x72,
                           uint8_t(id),
                           uint8_t(id >> 8),
                           uint8_t(id >> 16),
                           uint8_t(id >> 24),
                           0x2D,
                           0x2C,
                           0x01,
                           0x07,
                           0x55,
                           0x00,
                           0x00,
                           0x00};
    const auto records = velmoran::mbus::parseHex(recordsHex).value_or(std::vector<uint8_t>{});
    f.insert(f.end(), records.begin(), records.end());
    f[1] = f[2] = uint8_t(f.size() - 4); // L counts from the C field
    f.push_back(std::accumulate(f.begin() + 4, f.end(), uint8_t(0)));
    f.push_back(0x16);
    return f;
}

/// Waits until the run has ended (at most limit); true when it did.
template <class Engine> bool waitIdle(const Engine &engine, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (engine.FInScan()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

/// Waits until pred() holds (at most limit).
template <class Pred> bool waitFor(Pred pred, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

} // namespace scan_test
