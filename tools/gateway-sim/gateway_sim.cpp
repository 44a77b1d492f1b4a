/*
 * Implements the simulated gateway as a GatewayModel without sockets plus a UDP front end. Each
 * datagram reaches GatewayModel::handle under one mutex, which records it and answers the fixed
 * gateway command strings itself. When a radio module is configured, bytes that are not an M-Bus
 * frame, or any bytes arriving mid-dialogue, go to handleModule; the rest go to handleLine, which
 * plays the wired meters. Line state is a frame index per meter and the meter chosen by the last
 * secondary selection. GatewaySimulator's Impl runs an asio io_context on its own thread and sends
 * each answer back to the sender after its delay.
 */
#include "gateway_sim.hpp"

#include "core/common/files.hpp"
#include "core/mbus/hex.hpp"
#include "core/mbus/scan.hpp"

#include <algorithm>
#include <asio.hpp>
#include <thread>

namespace velmoran::sim {

namespace gw = velmoran::mbus::gateway;

namespace {

Bytes text(std::string_view t) {
    return Bytes(t.begin(), t.end());
}

bool is(std::span<const uint8_t> r, std::string_view t) {
    return r.size() == t.size() && std::equal(r.begin(), r.end(), t.begin());
}

bool startsWith(std::span<const uint8_t> r, std::string_view t) {
    return r.size() >= t.size() && std::equal(t.begin(), t.end(), r.begin());
}

// Whether the identification number matches a selection mask (0xF nibbles are wildcards).
bool matches(uint32_t id, uint32_t mask) {
    // Compares nibble by nibble; mask 0x1234FFFF matches id 0x12340001 because only the four high
    // nibbles are compared.
    for (int shift = 0; shift < 32; shift += 4) {
        const uint32_t m = (mask >> shift) & 0xF;
        if (m != 0xF && m != ((id >> shift) & 0xF))
            return false;
    }
    return true;
}

// A short frame is exactly 5 bytes starting 0x10; a long frame has 0x68 at positions 0 and 3 and a
// total size of L + 6, e.g. L = 3 gives the minimum of 9 bytes. Checksums are not checked.
bool isMbusFrame(std::span<const uint8_t> r) {
    if (r.size() == 5)
        return r[0] == 0x10 && r[4] == 0x16;
    return r.size() >= 9 && r[0] == 0x68 && r[3] == 0x68 && r.size() == r[1] + 6u && r.back() == 0x16;
}

} // namespace

// One frame index per meter, all 0, so frameOf and handleLine may index it by meter number.
GatewayModel::GatewayModel(GatewayConfig config)
    : m_config(std::move(config))
    , m_frameIndex(m_config.meters.size(), 0) {}

std::vector<Bytes> GatewayModel::received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::map<int, Bytes> GatewayModel::keys() const {
    std::lock_guard lock(m_mutex);
    return m_keys;
}

Bytes GatewayModel::keyAddress() const {
    std::lock_guard lock(m_mutex);
    return m_keyAddress;
}

bool GatewayModel::listening() const {
    std::lock_guard lock(m_mutex);
    return m_listening;
}

std::vector<Answer> GatewayModel::handle(std::span<const uint8_t> r) {
    std::lock_guard lock(m_mutex);
    // Recorded before the answersCommands check, so even a silent gateway keeps everything it was
    // sent.
    m_received.emplace_back(r.begin(), r.end());
    if (!m_config.answersCommands)
        return {};
    std::vector<Answer> out;
    if (is(r, gw::kEnableAnalyzer))
        out.push_back({text(gw::kAnalyzerEnabled)});
    else if (is(r, gw::kDisableAnalyzer))
        out.push_back({text(gw::kAnalyzerDisabled)});
    else if (startsWith(r, gw::kLineSetup) && r.size() == 17)
        out.push_back({text(gw::kDone)});
    else if (is(r, gw::kEnableConfiguration))
        out.push_back({text(gw::kConfigurationEnabled)});
    else if (is(r, gw::kDisableConfiguration)) {
        m_listening = false;
        out.push_back({text(gw::kConfigurationDisabled)});
    } else if (is(r, gw::kTypeRadioModule)) {
        if (m_config.radioModule == 0)
            out.push_back({text(gw::kTelit)});
        else if (m_config.radioModule == 1)
            out.push_back({text(gw::kRadioCrafts)});
    } else if (m_config.radioModule >= 0 && (m_expect != Expect::Command || !isMbusFrame(r))) {
        out = handleModule(r);
    } else {
        out = handleLine(r);
    }
    // The oversize datagram of 0xE5 bytes goes in front of the first non-empty answer only, once
    // in the model's life, with no delay.
    if (!out.empty() && m_config.oversizeFirst && !m_oversizeSent) {
        m_oversizeSent = true;
        out.insert(out.begin(), Answer{Bytes(m_config.oversizeFirst, 0xE5)});
    }
    return out;
}

Answer GatewayModel::frameOf(int meter) {
    Meter &m = m_config.meters[std::size_t(meter)];
    // A meter without frames answers every request with one 0xE5 acknowledge.
    if (m.frames.empty())
        return {{0xE5}, m.delayMs};
    int &i = m_frameIndex[std::size_t(meter)];
    // The index is clamped, so the last frame repeats: with two frames the third request (i = 2)
    // gets frames[1].
    Bytes f = m.frames[std::size_t(std::min<int>(i, int(m.frames.size()) - 1))];
    // The index is tested before it grows, so garbledFrom = 1 breaks the second frame and all
    // after it.
    const bool broken = m.garbled || (m.garbledFrom >= 0 && i >= m.garbledFrom);
    ++i;
    if (broken && f.size() > 2)
        f[f.size() - 2] ^= 0x5A;
    return {f, m.delayMs};
}

std::vector<Answer> GatewayModel::handleLine(std::span<const uint8_t> r) {
    std::vector<int> present;
    // First non-silent meter at that primary address; a primary of -1 never matches a byte
    // address.
    auto meterAt = [&](int address) {
        for (std::size_t i = 0; i < m_config.meters.size(); ++i)
            if (!m_config.meters[i].silent && m_config.meters[i].primary == address)
                return int(i);
        return -1;
    };
    // Short frame: SND_NKE or REQ_UD2.
    if (r.size() == 5 && r[0] == 0x10) {
        const uint8_t c = r[1], a = r[2];
        // SND_NKE: address 255 restarts every meter's frames and gets no answer; 253 resets the
        // selected meter and ends the selection; other addresses go by primary.
        if (c == 0x40) {
            if (a == 255) {
                std::fill(m_frameIndex.begin(), m_frameIndex.end(), 0);
                return {};
            }
            const int m = a == 253 ? m_selected : meterAt(a);
            if (a == 253)
                m_selected = -1;
            if (m < 0)
                return {};
            m_frameIndex[std::size_t(m)] = 0;
            return {{{0xE5}, m_config.meters[std::size_t(m)].delayMs}};
        }
        // Masking bit 0x20 accepts both 0x5B and 0x7B, REQ_UD2 with either frame count bit.
        if ((c & 0xDF) == 0x5B) {
            // m_selected is -2 after a selection that more than one meter matched.
            if (a == 253 && m_selected == -2)
                return {{{0x68, 0x3A, 0x68, 0x16, 0xE5}}}; // two meters talking at once
            const int m = a == 253 ? m_selected : meterAt(a);
            if (m < 0)
                return {};
            return {frameOf(m)};
        }
        return {};
    }
    // Long frame with CI 0x50 (application reset) or 0x52 (selection).
    if (r.size() >= 9 && r[0] == 0x68 && r[6] == 0x50) {
        // The meter is found by the address byte r[5] and only acknowledges.
        const int m = meterAt(r[5]);
        return m < 0 ? std::vector<Answer>{}
                     : std::vector<Answer>{{{0xE5}, m_config.meters[std::size_t(m)].delayMs}};
    }
    if (r.size() == 17 && r[0] == 0x68 && r[5] == 0xFD && r[6] == 0x52) {
        // The mask is stored least significant byte first, like the identification number in a
        // meter frame; the bytes after it are not compared.
        const uint32_t mask =
            uint32_t(r[7]) | uint32_t(r[8]) << 8 | uint32_t(r[9]) << 16 | uint32_t(r[10]) << 24;
        std::vector<int> hits;
        for (std::size_t i = 0; i < m_config.meters.size(); ++i)
            if (!m_config.meters[i].silent && matches(m_config.meters[i].secondary, mask))
                hits.push_back(int(i));
        if (hits.empty()) {
            // A selection nobody answers also ends the previous one.
            m_selected = -1;
            if (m_config.noSlaveText)
                return {{text(gw::kNoSlave)}};
            return {};
        }
        if (hits.size() > 1) {
            m_selected = -2;
            return {{{0xE5, 0xE5, 0x1F}}}; // acknowledges on top of each other
        }
        m_selected = hits[0];
        // Selecting restarts the meter's frames, so the next REQ_UD2 to 253 gets its first frame.
        m_frameIndex[std::size_t(hits[0])] = 0;
        return {{{0xE5}, m_config.meters[std::size_t(hits[0])].delayMs}};
    }
    return {};
}

std::vector<Answer> GatewayModel::startListening() {
    m_listening = true;
    std::vector<Answer> out;
    int delay = 10;
    // Module type 0 appends 0x00 and then the RSSI byte, type 1 only the RSSI; delays 10, 12, 14
    // ms... keep the telegrams in order after the acknowledge.
    for (Bytes t : m_config.telegrams) {
        if (m_config.radioModule == 0)
            t.push_back(0x00);
        t.push_back(m_config.rssi);
        out.push_back({std::move(t), delay});
        delay += 2;
    }
    return out;
}

std::vector<Answer> GatewayModel::handleModule(std::span<const uint8_t> r) {
    const Answer prompt{{'>'}};
    if (m_config.radioModule == 0) {
        const std::string s(r.begin(), r.end());
        if (s == "+++") {
            m_listening = false;
            return {{text("OK\r")}};
        }
        if (s == "ATO\r") {
            auto out = startListening();
            out.insert(out.begin(), Answer{text("OK\r")});
            return out;
        }
        // "ATS470=171\r" stores 171 in register 470. Writing register 460 commits the key: 16
        // bytes from registers 470-485 and the address from 461-468, where registers never written
        // read as 0.
        if (s.starts_with("ATS") && s.back() == '\r' && s.find('=') != std::string::npos) {
            const int reg = std::stoi(s.substr(3));
            const int value = std::stoi(s.substr(s.find('=') + 1));
            if (reg == 460 && m_config.refusesKeys)
                return {{text("ERROR\r")}};
            m_registers[reg] = value;
            if (reg == 460) {
                Bytes key;
                for (int k = 0; k < 16; ++k)
                    key.push_back(uint8_t(m_registers[470 + k]));
                m_keys[0] = key;
                m_keyAddress.clear();
                for (int k = 461; k <= 468; ++k)
                    m_keyAddress.push_back(uint8_t(m_registers[k]));
            }
            return {{text("OK\r")}};
        }
        // Any other AT line is acknowledged without effect.
        if (s.starts_with("AT") && s.back() == '\r')
            return {{text("OK\r")}};
        return {};
    }
    // Type 1 runs a binary dialogue: 'B', 'K' or 'A' is followed by a slot byte and then the
    // address, key or data bytes, each step answered with '>'. Example: 'K', then 3, then 16 bytes
    // stores m_keys[3].
    switch (m_expect) {
    case Expect::SlotB:
    case Expect::SlotK:
    case Expect::SlotA:
        m_slot = r[0];
        m_expect = m_expect == Expect::SlotB   ? Expect::AddressB
                   : m_expect == Expect::SlotK ? Expect::KeyK
                                               : Expect::BytesA;
        return {prompt};
    case Expect::AddressB:
        // An all-zero address leaves the previous key address in place.
        if (std::any_of(r.begin(), r.end(), [](uint8_t b) { return b != 0; }))
            m_keyAddress.assign(r.begin(), r.end());
        m_expect = Expect::Command;
        return {prompt};
    case Expect::KeyK:
        m_expect = Expect::Command;
        // The dialogue returns to command state even when the key is refused, and nothing is
        // stored.
        if (m_config.refusesKeys)
            return {{text("ERROR\r")}};
        m_keys[m_slot] = Bytes(r.begin(), r.end());
        return {prompt};
    case Expect::BytesA:
        m_expect = Expect::Command;
        return {prompt};
    case Expect::Command:
        break;
    }
    if (r.size() == 1) {
        switch (r[0]) {
        case '0': {
            // 256 bytes plus the '>' make the 257-byte answer; only the first byte is
            // configurable.
            Bytes table(256, 0x00);
            table[0] = m_config.tableFirstByte;
            table.push_back('>');
            return {{table}};
        }
        case 'B':
            m_expect = Expect::SlotB;
            return {prompt};
        case 'K':
            m_expect = Expect::SlotK;
            return {prompt};
        case 'A':
            m_expect = Expect::SlotA;
            return {prompt};
        case 'X':
            return startListening();
        default:
            // Any other single byte ends listening.
            m_listening = false;
            return {prompt};
        }
    }
    // Longer bytes in command state only get the prompt.
    return {prompt};
}

struct GatewaySimulator::Impl {
    asio::io_context io;
    asio::ip::udp::socket socket{io};
    asio::ip::udp::endpoint from;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(8192);
    std::thread thread;
    GatewayModel *model = nullptr;

    void receiveNext() {
        socket.async_receive_from(
            asio::buffer(buffer), from, [this](const asio::error_code &ec, std::size_t n) {
                if (ec == asio::error::operation_aborted)
                    return;
                if (!ec) {
                    // Copied because the next receive overwrites from, while delayed replies still
                    // need this sender.
                    const auto peer = from;
                    for (Answer &a : model->handle(std::span<const uint8_t>(buffer.data(), n)))
                        reply(peer, std::make_shared<Bytes>(std::move(a.bytes)), a.delayMs);
                }
                // The receive is armed again after every datagram or error except cancellation, so
                // one receive is always pending and io.run keeps running.
                receiveNext();
            });
    }

    void reply(asio::ip::udp::endpoint peer, std::shared_ptr<Bytes> bytes, int delayMs) {
        if (delayMs <= 0) {
            asio::error_code ec;
            // Errors are ignored, so an unreachable sender does not stop the simulator.
            socket.send_to(asio::buffer(*bytes), peer, 0, ec);
            return;
        }
        auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(delayMs));
        // The handler holds the timer, so the timer lives until it fires; it then sends with delay
        // 0.
        timer->async_wait([this, timer, peer, bytes](const asio::error_code &ec) {
            if (!ec)
                reply(peer, bytes, 0);
        });
    }
};

GatewaySimulator::GatewaySimulator(GatewayConfig config, uint16_t port, const std::string &host)
    : m_model(std::move(config))
    , m_impl(std::make_unique<Impl>()) {
    // Set before the first receive, so no handler ever sees a null model.
    m_impl->model = &m_model;
    m_impl->socket.open(asio::ip::udp::v4());
    m_impl->socket.bind(asio::ip::udp::endpoint(asio::ip::make_address_v4(host), port));
    m_impl->receiveNext();
    m_impl->thread = std::thread([this] { m_impl->io.run(); });
}

GatewaySimulator::~GatewaySimulator() {
    // Stopping drops pending timers, so answers still waiting for their delay are not sent.
    m_impl->io.stop();
    m_impl->thread.join();
}

uint16_t GatewaySimulator::port() const {
    return m_impl->socket.local_endpoint().port();
}

std::vector<Bytes> splitFrames(std::span<const uint8_t> bytes) {
    std::vector<Bytes> frames;
    std::size_t i = 0;
    // Stops at the first byte that is not 0x68; each frame takes L + 6 bytes, cut short at the end
    // of the input.
    while (i + 2 <= bytes.size() && bytes[i] == 0x68) {
        const std::size_t n = std::min<std::size_t>(bytes[i + 1] + 6u, bytes.size() - i);
        frames.emplace_back(bytes.begin() + std::ptrdiff_t(i), bytes.begin() + std::ptrdiff_t(i + n));
        i += n;
    }
    return frames;
}

std::vector<Meter> metersFromFolder(const std::filesystem::path &dir) {
    std::vector<std::filesystem::path> paths;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".hex")
            paths.push_back(e.path());
    // Sorted, so the order of the meters does not depend on the directory listing.
    std::sort(paths.begin(), paths.end());
    std::vector<Meter> meters;
    for (const auto &p : paths) {
        const auto bytes = mbus::parseHex(files::readFile(p));
        if (!bytes)
            continue;
        Meter m;
        m.frames = splitFrames(*bytes);
        // Files that fail to parse, or whose first frame is shorter than 13 bytes, are skipped.
        if (m.frames.empty() || m.frames[0].size() < 13)
            continue;
        const Bytes &f = m.frames[0];
        m.primary = f[5];
        // Identification number from bytes 7 to 10, least significant first, as meterFrame in the
        // scan test helpers writes it.
        m.secondary = uint32_t(f[7]) | uint32_t(f[8]) << 8 | uint32_t(f[9]) << 16 | uint32_t(f[10]) << 24;
        meters.push_back(std::move(m));
    }
    return meters;
}

} // namespace velmoran::sim
