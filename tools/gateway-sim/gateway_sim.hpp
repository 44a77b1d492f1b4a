#pragma once
// A gateway on loopback for tests and demonstrations: it answers the
// gateway's analyzer and configuration commands, plays an M-Bus line of
// configurable meters behind it, and plays a radio module of type 0 or 1
// that acknowledges its set-up and then sends wireless telegrams.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace velmoran::sim {

using Bytes = std::vector<uint8_t>;

/// One meter of the simulated line.
struct Meter {
    int primary = -1;          ///< primary address, -1: reachable by secondary address only
    uint32_t secondary = 0;    ///< identification number, eight BCD digits (0x12345678)
    std::vector<Bytes> frames; ///< answers to successive REQ_UD2 (the last one repeats)
    bool silent = false;       ///< never answers
    int delayMs = 0;           ///< answers this late
    bool garbled = false;      ///< its frames arrive with a broken checksum
    int garbledFrom = -1;      ///< frames from this index on arrive with a broken checksum
};

struct GatewayConfig {
    std::vector<Meter> meters;
    bool answersCommands = true;  ///< false: a gateway that never answers
    bool noSlaveText = true;      ///< a selection nobody answers gets "NO_SLAVE\n\r"
    int radioModule = -1;         ///< -1 none, 0 or 1
    std::vector<Bytes> telegrams; ///< sent each time listening starts (without the module's trailing bytes)
    uint8_t rssi = 0x44;
    uint8_t tableFirstByte = 0x00; ///< first byte of module type 1's 257-byte answer (0xFF: telegram-shaped)
    std::size_t oversizeFirst = 0; ///< a datagram of this length goes out before the first answer
    bool refusesKeys = false;      ///< the radio module answers a key with an error and keeps none
};

/// An answer of the model and how late it leaves.
struct Answer {
    Bytes bytes;
    int delayMs = 0;
};

/// The gateway's behaviour without any socket: bytes in, answers out. Thread-safe.
class GatewayModel {
public:
    explicit GatewayModel(GatewayConfig config);
    std::vector<Answer> handle(std::span<const uint8_t> request);
    /// Everything received so far.
    std::vector<Bytes> received() const;
    /// Keys programmed into the radio module: slot (type 1) or 0 (type 0) → 16 key bytes.
    std::map<int, Bytes> keys() const;
    /// The meter address programmed with the last key (type 0: ATS461-468; type 1: the 8 address bytes).
    Bytes keyAddress() const;
    bool listening() const;

private:
    std::vector<Answer> handleLine(std::span<const uint8_t> r);
    std::vector<Answer> handleModule(std::span<const uint8_t> r);
    std::vector<Answer> startListening();
    Answer frameOf(int meter);

    GatewayConfig m_config;
    mutable std::mutex m_mutex;
    std::vector<Bytes> m_received;
    std::vector<int> m_frameIndex;
    int m_selected = -1; ///< -1 none, -2 several
    bool m_listening = false;
    bool m_oversizeSent = false;
    enum class Expect { Command, SlotB, AddressB, SlotK, KeyK, SlotA, BytesA } m_expect = Expect::Command;
    int m_slot = 0;
    std::map<int, Bytes> m_keys;
    std::map<int, int> m_registers; ///< type 0 ATS registers
    Bytes m_keyAddress;
};

/// The model served on a UDP port (127.0.0.1 by default, port 0: the system chooses).
class GatewaySimulator {
public:
    explicit GatewaySimulator(GatewayConfig config, uint16_t port = 0, const std::string &host = "127.0.0.1");
    ~GatewaySimulator();
    uint16_t port() const;
    GatewayModel &model() { return m_model; }

private:
    struct Impl;
    GatewayModel m_model;
    std::unique_ptr<Impl> m_impl;
};

/// Meters from the telegram files of a folder (*.hex, one meter per file;
/// a file may hold several long frames one after the other). The addresses
/// are taken from the first frame.
std::vector<Meter> metersFromFolder(const std::filesystem::path &dir);
/// Splits hex bytes into consecutive long frames by their L fields.
std::vector<Bytes> splitFrames(std::span<const uint8_t> bytes);

} // namespace velmoran::sim
