/*
 * Builds the M-Bus frames and gateway commands a scan sends, and runs TMBusScanDecode. It either
 * scans a wired bus by primary address or by a secondary wildcard search, or listens through a
 * wireless gateway's radio module and programs its keys. Each run is a state machine kept in Step
 * and advanced by step(), which takes the current time and returns when it wants to run again.
 * Waits and pauses never block; later calls check them against Start_Send, TimeOut_Calc and
 * m_pauseUntil. Start_Scan or Start_Scan_Wireless opens the link and resets the state under
 * m_stateMutex, and onReceive turns incoming bytes into answers for waitAnswer or queued radio
 * telegrams. Listener calls gather in m_pendingCalls and run after step releases the lock.
 */
#include "core/mbus/scan.hpp"

#include "core/io/udp.hpp"
#include "core/mbus/decoder.hpp"
#include "core/mbus/network.hpp"

#include <algorithm>

namespace velmoran::mbus {

using io::Bytes;
using io::Clock;
using namespace std::chrono_literals;

namespace {

// Sums the bytes from `from` to the end, modulo 256. For example, 0x7B and 0x85 sum to 0x00.
uint8_t checksum(const Bytes &b, std::size_t from) {
    uint8_t sum = 0;
    for (std::size_t i = from; i < b.size(); ++i)
        sum = uint8_t(sum + b[i]);
    return sum;
}

// A long frame 68 L L 68 body CS 16 around body (C field first).
Bytes longFrame(const Bytes &body) {
    // The length byte is written twice and the checksum covers only the body. For example, body 73
    // 05 50 gives 68 03 03 68 73 05 50 C8 16.
    Bytes f{0x68, uint8_t(body.size()), uint8_t(body.size()), 0x68};
    f.insert(f.end(), body.begin(), body.end());
    f.push_back(checksum(body, 0));
    f.push_back(0x16);
    return f;
}

Bytes shortFrame(uint8_t c, uint8_t a) {
    // The checksum of a short frame is C plus A modulo 256. For example, C 0x40 with address 255
    // gives 0x3F.
    return {0x10, c, a, uint8_t(c + a), 0x16};
}

bool equalsText(const Bytes &answer, std::string_view text) {
    return answer.size() == text.size() && std::equal(answer.begin(), answer.end(), text.begin());
}

bool isAck(const Bytes &answer) {
    return answer.size() == 1 && answer[0] == 0xE5;
}

// A long frame with the fixed header and nothing after it: the meter has no data to give.
bool isHeaderOnlyFrame(const Bytes &f) {
    // 21 bytes are four header bytes, a 15-byte body, the checksum and the stop byte. A frame of
    // any other size, or with other markers, is not taken for an empty answer.
    constexpr std::size_t kHeaderOnly = 21;
    if (f.size() != kHeaderOnly || f[0] != 0x68 || f[1] != kHeaderOnly - 6 || f[2] != f[1] || f[3] != 0x68 ||
        f.back() != 0x16)
        return false;
    uint8_t sum = 0;
    // The checksum covers bytes 4 to 18 and must equal byte 19.
    for (std::size_t i = 4; i < kHeaderOnly - 2; ++i)
        sum = uint8_t(sum + f[i]);
    return f[kHeaderOnly - 2] == sum;
}

// For example, ("ATS400=", 3) gives the text "ATS400=3" followed by a carriage return.
Bytes numberText(std::string_view prefix, int value) {
    return io::textBytes(std::string(prefix) + std::to_string(value) + "\r");
}

} // namespace

int mbusTimeoutMs(int bits, int baud, int addMs, const ScanTiming &timing) {
    // A baud rate of zero or less is taken as 2400.
    if (baud <= 0)
        baud = 2400;
    // Integer division truncates before the percentage is applied. For example, 110 bits at 2400
    // baud gives 45 ms, which at 150 percent gives 67, and the overhead and addMs are added after
    // that.
    const long long line = (long long)bits * 1000 / baud * timing.bitTimePercent / 100;
    return int(line) + timing.lineOverheadMs + addMs;
}

Bytes sndNkeRequest(uint8_t address) {
    return shortFrame(0x40, address);
}

Bytes reqUd2Request(uint8_t address, int framesRead, std::optional<uint8_t> fixC) {
    // A fixed C field is always used as given. Otherwise the C field alternates with the frames
    // already read: 0 or 2 frames read send 0x7B, and 1 or 3 send 0x5B.
    return shortFrame(fixC ? *fixC : (framesRead % 2 == 0 ? 0x7B : 0x5B), address);
}

Bytes appResetRequest(uint8_t address, int resetByte, bool fix5x) {
    Bytes body{uint8_t(fix5x ? 0x53 : 0x73), address, 0x50};
    // The reset byte is appended only when it lies in 0 to 255, so a negative value sends the
    // request without it.
    if (resetByte >= 0 && resetByte <= 255)
        body.push_back(uint8_t(resetByte));
    return longFrame(body);
}

Bytes selectionRequest(const std::array<int, 8> &d, bool fix5x) {
    // A digit of -1 becomes the nibble 0xF, and pair packs two digits high-then-low. For example,
    // digits 1 to 8 give 78 56 34 12 in the frame.
    auto digit = [&](int i) { return uint8_t(d[std::size_t(i)] < 0 ? 0xF : d[std::size_t(i)]); };
    auto pair = [&](int hi) { return uint8_t(digit(hi) << 4 | digit(hi + 1)); };
    // Least significant pair first: G H, E F, C D, A B.
    return longFrame({uint8_t(fix5x ? 0x53 : 0x73), 0xFD, 0x52, pair(6), pair(4), pair(2), pair(0), 0xFF,
                      0xFF, 0xFF, 0xFF});
}

Bytes lineSetupCommand(int baud, int parity) {
    Bytes b = io::textBytes(gateway::kLineSetup);
    // The baud rate follows the command text as four bytes, most significant first. The parity
    // index is clamped, so out-of-range values map to none or odd.
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(uint8_t(uint32_t(baud) >> shift));
    b.push_back(',');
    static const uint8_t codes[] = {0, 2, 1}; // none, even, odd as the gateway numbers them
    b.push_back(codes[std::clamp(parity, 0, 2)]);
    return b;
}

std::unique_ptr<io::Transport> defaultTransport(const LinkSpec &link) {
    // A serial link opens the port itself. Any other hardware uses UDP, sending to the peer port
    // from the local port.
    if (link.hardware == shSerial)
        return std::make_unique<io::SerialTransport>(link.address, link.baud, link.parity);
    auto udp = std::make_unique<io::UdpTransport>(link.address, link.localPort);
    udp->setPeerPort(link.peerPort);
    return udp;
}

TMBusScanDecode::TMBusScanDecode(ScanTiming timing, TransportFactory factory)
    : m_timing(timing)
    , m_factory(std::move(factory)) {
    startThread();
}

TMBusScanDecode::~TMBusScanDecode() {
    // The thread is stopped before closeLink releases the link that step and onReceive use.
    stopThread();
    closeLink();
}

void TMBusScanDecode::setCallbacks(UpdateSlaveListFn wired, UpdateWirelessFn wireless) {
    // Taken under the state lock, since notify, refuseKey and decodeTelegrams copy these callbacks
    // inside step while holding that lock.
    std::lock_guard lock(m_stateMutex);
    m_onWired = std::move(wired);
    m_onWireless = std::move(wireless);
}

void TMBusScanDecode::setTiming(const ScanTiming &timing) {
    std::lock_guard lock(m_stateMutex);
    m_timing = timing;
}

std::string TMBusScanDecode::lastError() const {
    std::lock_guard lock(m_stateMutex);
    return m_lastError;
}

std::string TMBusScanDecode::currentMask() const {
    std::lock_guard lock(m_stateMutex);
    std::string mask;
    // For example, digits 1, 2 and six of -1 give "12FFFFFF".
    for (int d : Index_Digits)
        mask += d < 0 ? 'F' : char('0' + d);
    return mask;
}

bool TMBusScanDecode::openLink(const LinkSpec &link, bool wireless) {
    try {
        // Runs with m_stateMutex held by the Start_Scan callers. If the factory or open throws,
        // the error is kept, the link is dropped, and m_inScan stays false.
        m_link = m_factory(link);
        Wireless_Receive_Message = false;
        m_keying = false;
        m_radioModule = rmNone;
        m_link->open([this](std::span<const uint8_t> b) { onReceive(b); });
    } catch (const std::exception &e) {
        m_lastError = e.what();
        m_link.reset();
        return false;
    }
    // Anything that arrived while the link was opening is discarded before the run starts.
    clearAnswers();
    {
        std::lock_guard lock(m_telegramMutex);
        m_telegrams.clear();
    }
    MBusType = wireless ? mtWireless : mtWired;
    Select_Hardware = link.hardware;
    Step = 0;
    m_stepScan = 0;
    m_pauseUntil.reset();
    m_script.clear();
    m_pendingKey.reset();
    m_exchangeSent = false;
    m_endKind = 0;
    Index_Device = -1;
    Index_Digits.fill(-1); // the whole range until the search narrows it
    FStopScan = false;
    FAbortScan = false;
    m_dropped = 0;
    m_lastError.clear();
    // Marks the run as busy. step clears it only after the closing states have released the link.
    m_inScan = true;
    wake();
    return true;
}

bool TMBusScanDecode::Start_Scan(const WiredScanSettings &settings) {
    std::lock_guard lock(m_stateMutex);
    // A second start while a run is busy is refused and leaves the running scan untouched.
    if (m_inScan) {
        m_lastError = "a scan is running";
        return false;
    }
    m_wiredSettings = settings;
    // Cut_After is limited to 1 to 250 frames and both addresses to 0 to 250. For example,
    // Cut_After 0 becomes 1 and LastAddress 300 becomes 250.
    m_wiredSettings.Cut_After = std::clamp(settings.Cut_After, 1, 250);
    m_wiredSettings.FirstAddress = std::clamp(settings.FirstAddress, 0, 250);
    m_wiredSettings.LastAddress = std::clamp(settings.LastAddress, 0, 250);
    // The remote extra time is added to every M-Bus answer timeout of the run; mbusTimeout passes
    // it as addMs.
    m_addTimeout = settings.RemoteTimeout ? m_timing.remoteMs : 0;
    m_wired.update([](auto &list) { list.clear(); });
    static const io::Parity parities[] = {io::Parity::None, io::Parity::Even, io::Parity::Odd};
    LinkSpec link{settings.Select_Hardware, settings.IP_COM,   settings.LocalPort,
                  settings.CommandPort,     settings.Baudrate, parities[std::clamp(settings.Parity, 0, 2)]};
    return openLink(link, false);
}

bool TMBusScanDecode::Start_Scan_Wireless(const WirelessScanSettings &settings) {
    std::lock_guard lock(m_stateMutex);
    if (m_inScan) {
        m_lastError = "a scan is running";
        return false;
    }
    m_wirelessSettings = settings;
    m_addTimeout = settings.RemoteTimeout ? m_timing.remoteMs : 0;
    Index_RadioCrafts_Position_Used = 1;
    m_wireless.update([](auto &list) { list.clear(); });
    // A wireless scan always runs over Ethernet. Without its own local port, it listens on the
    // gateway port.
    LinkSpec link{shEthernet, settings.IP_COM, settings.LocalPort.value_or(settings.Port), settings.Port,
                  0,          io::Parity::None};
    return openLink(link, true);
}

void TMBusScanDecode::Stop_Scan() {
    // The wired scan checks Stop only between addresses and before each selection, so the current
    // meter finishes first. Abort jumps straight to the closing states. The wireless scan treats
    // both alike.
    FStopScan = true;
    wake();
}

void TMBusScanDecode::Abort_Scan() {
    FAbortScan = true;
    wake();
}

void TMBusScanDecode::onReceive(std::span<const uint8_t> bytes) {
    // The size test works on the L field. For example, if the module adds two trailing bytes, a
    // first byte of 0x2C makes a telegram only when exactly 47 bytes arrive.
    const int module = m_radioModule;
    // A whole telegram is the L field plus the module's trailing bytes; datagrams are telegrams only
    // while listening (the set-up's answers may have that shape too). One still on its way when a key
    // interrupts the listening is kept for when it goes on, never taken for an answer.
    const bool telegram = (Wireless_Receive_Message || m_keying) && module != rmNone && !bytes.empty() &&
                          bytes.size() == std::size_t(bytes[0]) + 1 + moduleTrailingBytes(module);
    if (telegram) {
        {
            std::lock_guard lock(m_telegramMutex);
            m_telegrams.emplace_back(bytes.begin(), bytes.end());
        }
        wake();
        return;
    }
    // While listening, any datagram that is not a whole telegram is dropped rather than posted as
    // an answer.
    if (Wireless_Receive_Message)
        return; // while listening only telegrams count
    postAnswer(bytes);
}

void TMBusScanDecode::send(const Bytes &bytes, uint16_t port, int timeoutMs, Clock::time_point now) {
    // Old answers are cleared first so that a late reply to an earlier request is not taken for
    // this one. Start_Send and TimeOut_Calc set the deadline that waitAnswer checks.
    clearAnswers();
    Start_Send = now;
    TimeOut_Calc = timeoutMs;
    try {
        m_link->send(bytes, port);
    } catch (const std::exception &e) {
        // A link that fails while sending ends the run as a gateway that does not answer.
        m_lastError = e.what();
        // The error goes to the closing states, which end the run.
        m_result = 2;
        FAbortScan = true;
    }
}

TMBusScanDecode::Wait TMBusScanDecode::waitAnswer(Clock::time_point now, Bytes &answer,
                                                  Clock::time_point &next) {
    // A queued answer is taken before the deadline is checked, so one that arrived in time is kept
    // even when step runs late.
    if (auto a = takeAnswer()) {
        answer = std::move(*a);
        return Wait::Arrived;
    }
    const auto deadline = Start_Send + std::chrono::milliseconds(TimeOut_Calc);
    if (now > deadline)
        return Wait::TimedOut;
    // Waking one millisecond after the deadline makes now > deadline true on that call, so it
    // reports TimedOut.
    next = deadline + 1ms;
    return Wait::Pending;
}

bool TMBusScanDecode::pausing(Clock::time_point now, std::chrono::milliseconds d, Clock::time_point &next) {
    // The first call fixes the end time. Once it has passed, the end is reset, so the next pause
    // starts fresh. Callers test an empty m_pauseUntil to tell a first entry into a state from a
    // repeat.
    if (!m_pauseUntil)
        m_pauseUntil = now + d;
    if (now < *m_pauseUntil) {
        next = *m_pauseUntil;
        return true;
    }
    m_pauseUntil.reset();
    return false;
}

int TMBusScanDecode::mbusTimeout(int bits) const {
    return mbusTimeoutMs(bits, m_wiredSettings.Baudrate, m_addTimeout, m_timing);
}

void TMBusScanDecode::notify(int kind, uint32_t value, int found, int scanKind) {
    // Without a wired listener, nothing is queued. The call copies the callback and runs only
    // after step has released the state lock.
    if (m_onWired)
        m_pendingCalls.push_back(
            [f = m_onWired, kind, value, found, scanKind] { f(kind, value, found, scanKind); });
}

void TMBusScanDecode::closeLink() {
    if (m_link) {
        m_link->close();
        // The count of dropped data is read before the link is released.
        m_dropped = m_link->dropped();
        m_link.reset();
    }
    Wireless_Receive_Message = false;
    m_keying = false;
}

Clock::time_point TMBusScanDecode::step(Clock::time_point now) {
    std::unique_lock lock(m_stateMutex);
    const auto next = MBusType == mtWired ? stepWired(now) : stepWireless(now);
    m_stepScan = Step;
    auto calls = std::move(m_pendingCalls);
    // A moved-from vector is not guaranteed empty, so it is cleared before later notifies append
    // to it.
    m_pendingCalls.clear();
    // The run has finished when a closing state has released the link during this call.
    const bool finished = !m_link;
    lock.unlock();
    for (auto &call : calls) {
        try {
            // The calls run without the state lock, after the state changes of this step are
            // complete.
            call();
        } catch (...) {
            // A failing listener must not end the scan.
        }
    }
    if (finished)
        m_inScan = false;
    return next;
}

void TMBusScanDecode::nextRequestForAddress() {
    const WiredScanSettings &s = m_wiredSettings;
    // The sequence for each address is application reset (5), then SND_NKE (7), then REQ_UD2 (9).
    // Disabled steps are skipped.
    Step = s.App_Reset ? 5 : s.SND_NKE ? 7 : 9;
}

Clock::time_point TMBusScanDecode::pauseThenSend(Clock::time_point now, std::chrono::milliseconds pause,
                                                 const Bytes &request, int timeoutMs, int nextStep) {
    // Returns the pause's end time until it has passed. Then it sends in the same call and moves
    // to nextStep.
    Clock::time_point next = now;
    if (pausing(now, pause, next))
        return next;
    send(request, m_wiredSettings.CommandPort, timeoutMs, now);
    Step = nextStep;
    return now;
}

TMBusScanDecode::Read TMBusScanDecode::awaitFrame(Clock::time_point now, Clock::time_point &next,
                                                  std::optional<uint8_t> polled) {
    for (;;) {
        Bytes answer;
        switch (waitAnswer(now, answer, next)) {
        case Wait::Pending:
            return Read::Pending;
        case Wait::TimedOut:
            return Read::Silence;
        case Wait::Arrived:
            break;
        }
        // A long frame from another address is a late answer to an earlier request: wait on.
        if (polled && answer.size() > 5 && answer[0] == 0x68 && answer[5] != *polled)
            continue;
        return readSlaveAnswer(answer);
    }
}

TMBusScanDecode::Read TMBusScanDecode::readSlaveAnswer(const Bytes &answer) {
    // A frame with a header and no data counts as no answer, so no slave is listed for it.
    if (isHeaderOnlyFrame(answer))
        return Read::Silence;
    const bool secondary = m_wiredSettings.ScanType == saSecondaryAddress;
    bool known = false;
    const AddResult r = m_wired.update([&](auto &list) {
        // Index_Device below zero marks the first frame of the meter now being read.
        const bool first = Index_Device < 0;
        AddResult added = Add_Wired_Slave(list, Index_Device, answer, DecodeOptions::host());
        // A search may select a meter again through another mask; it is listed once.
        if (first && secondary && added.index >= 0) {
            const std::string &id = list.back().Secondary_Addresss;
            // Only the first frame of a secondary search is checked. A meter already listed is
            // removed again, and Known is returned.
            known = std::any_of(list.begin(), list.end() - 1,
                                [&](const TSlave_MBus &s) { return s.Secondary_Addresss == id; });
            if (known)
                list.pop_back();
        }
        return added;
    });
    if (known)
        return Read::Known;
    if (r.index < 0) {
        // The check's reason is kept for noteReadingCut.
        m_invalidReason = r.check.reason;
        return Read::Invalid;
    }
    Index_Device = r.index;
    ++Num_Frame_Read;
    // Reading stops when the frame's end flag is 1 or Cut_After frames are read. For example, with
    // Cut_After 3 the third frame ends the reading even if more would follow.
    return r.endFlag == 1 || Num_Frame_Read >= m_wiredSettings.Cut_After ? Read::Last : Read::More;
}

// A meter that announced more records and then sent a bad frame or none: what
// was read stays, marked as cut so that nobody takes it for the whole reading.
void TMBusScanDecode::noteReadingCut(Read r) {
    // Nothing is marked when no frame of this meter was kept, or when the reading ended as Last or
    // Known.
    if (Index_Device < 0 || (r != Read::Invalid && r != Read::Silence))
        return;
    const std::string reason = r == Read::Silence ? "no answer" : "bad frame: " + m_invalidReason;
    m_wired.update([&](auto &list) {
        if (std::size_t(Index_Device) < list.size()) {
            list[std::size_t(Index_Device)].Read_Stopped_After = Num_Frame_Read;
            list[std::size_t(Index_Device)].Read_Stop_Reason = reason;
        }
        return 0;
    });
}

Clock::time_point TMBusScanDecode::expectGatewayText(Clock::time_point now, const char *text, int onSuccess,
                                                     int onFailure) {
    Bytes answer;
    Clock::time_point next = now;
    switch (waitAnswer(now, answer, next)) {
    case Wait::Pending:
        return next;
    case Wait::Arrived:
        // Only an exact match counts. A different text and a timeout both fail the run with result
        // 2.
        if (equalsText(answer, text)) {
            Step = onSuccess;
            return now;
        }
        [[fallthrough]];
    case Wait::TimedOut:
        m_result = 2;
        Step = onFailure;
    }
    return now;
}

// The end of a run: up to three attempts to take the gateway out of its mode
// (none over a serial line), then base + 3 closes the link.
Clock::time_point TMBusScanDecode::stepClosing(Clock::time_point now, int base, const char *command,
                                               const char *confirmation, uint16_t port, bool skip) {
    Bytes answer;
    Clock::time_point next = now;
    if (Step == base) {
        Count_Disable_Analyzer = 0;
        // The closing states begin with a fresh attempt count, and any earlier abort request is
        // cleared.
        FAbortScan = false;
        Step = base + 1;
    } else if (Step == base + 1) {
        // Over a serial line, nothing is sent. Otherwise the command is tried up to three times:
        // after three unconfirmed sends, the next visit to base + 1 goes to base + 3.
        if (skip || Count_Disable_Analyzer >= 3) {
            Step = base + 3;
            return now;
        }
        ++Count_Disable_Analyzer;
        send(io::textBytes(command), port, commandTimeout(m_timing.commandMs), now);
        FAbortScan = false; // a failed send asks to abort, but the run is already ending
        Step = base + 2;
    } else {
        const Wait w = waitAnswer(now, answer, next);
        if (w == Wait::Pending)
            return next;
        Step = w == Wait::Arrived && equalsText(answer, confirmation) ? base + 3 : base + 1;
    }
    return now;
}

Clock::time_point TMBusScanDecode::stepWired(Clock::time_point now) {
    const WiredScanSettings &s = m_wiredSettings;
    // A fixed C field value of 0 selects 0x53 for reset and selection with 0x5B for reads. Any
    // other fixed value selects 0x73 with 0x7B. Without a fixed field, 0x73 is used and reads
    // alternate.
    const bool fix5x = s.Fix_C_Field && s.Fix_C_Field_Value == 0;
    const std::optional<uint8_t> fixC =
        s.Fix_C_Field ? std::optional<uint8_t>(s.Fix_C_Field_Value == 0 ? 0x5B : 0x7B) : std::nullopt;
    const bool primary = s.ScanType == saPrimaryAddress;
    Clock::time_point next = now;
    Bytes answer;
    // An abort in any state below 200 drops a pending pause and goes straight to closing.
    if (FAbortScan && Step < 200) {
        m_pauseUntil.reset();
        Step = 200;
    }
    switch (Step) {
    case 0:
        m_result = 1;
        // A serial line has no gateway mode to enter, so the scan starts directly with the primary
        // (2) or secondary (100) search.
        if (Select_Hardware == shSerial) {
            Step = primary ? 2 : 100;
            break;
        }
        // The gateway answers with a confirmation that must match. Its line is set up next, in
        // state 300.
        send(io::textBytes(gateway::kEnableAnalyzer), s.CommandPort, commandTimeout(m_timing.commandMs), now);
        Step = 1;
        break;
    case 1:
        return expectGatewayText(now, gateway::kAnalyzerEnabled, 300, 200);
    case 300:
        send(lineSetupCommand(s.Baudrate, s.Parity), s.CommandPort, commandTimeout(m_timing.commandMs), now);
        Step = 301;
        break;
    case 301:
        return expectGatewayText(now, gateway::kDone, primary ? 2 : 100, 200);
    case 2:
        // On the first entry only, the address is set one below FirstAddress, so state 4's
        // increment starts at FirstAddress, and the start notice is queued once. A broadcast
        // SND_NKE to address 255 then precedes the first address.
        if (!m_pauseUntil) {
            ID_Dev_Primary = s.FirstAddress - 1;
            notify(1, 0, 0, 1);
        }
        return pauseThenSend(now, m_timing.pausePrimary, sndNkeRequest(255), mbusTimeout(kShortExchangeBits),
                             3);
    case 3:
    case 8:
        if (waitAnswer(now, answer, next) == Wait::Pending)
            return next;
        // The content of the answer is ignored. Only its arrival or the timeout moves the scan on.
        Step = Step == 3 ? 4 : 9;
        break;
    case 4:
        // The reading state is reset for each address. Stop is honoured only here, between
        // addresses.
        Num_Frame_Read = 0;
        Index_Device = -1;
        ++ID_Dev_Primary;
        if (ID_Dev_Primary <= s.LastAddress && !FStopScan) {
            nextRequestForAddress();
        } else {
            // End kind 1 is reported in state 203 once the link is closed.
            m_endKind = 1;
            m_result = 1;
            Step = 200;
        }
        break;
    case 5:
        return pauseThenSend(now, m_timing.pausePrimary,
                             appResetRequest(uint8_t(ID_Dev_Primary), s.App_Reset_Byte, fix5x),
                             mbusTimeout(kShortExchangeBits), 6);
    case 6:
        if (waitAnswer(now, answer, next) == Wait::Pending)
            return next;
        Step = s.SND_NKE ? 7 : 9;
        break;
    case 7:
        return pauseThenSend(now, m_timing.pausePrimary, sndNkeRequest(uint8_t(ID_Dev_Primary)),
                             mbusTimeout(kShortExchangeBits), 8);
    case 9:
        return pauseThenSend(now, m_timing.pausePrimary,
                             reqUd2Request(uint8_t(ID_Dev_Primary), Num_Frame_Read, fixC),
                             mbusTimeout(kReadFrameBits), 10);
    case 10: {
        // More frames announced lead to another REQ_UD2 with the frame count, which flips the C
        // field.
        const Read r = awaitFrame(now, next, uint8_t(ID_Dev_Primary));
        if (r == Read::Pending)
            return next;
        if (r == Read::More) {
            Step = 9;
            break;
        }
        // An invalid answer or a silence after good frames still reports the frames read.
        noteReadingCut(r);
        // The found flag is 1 when at least one frame of this address was kept, even if the
        // reading was then cut.
        notify(2, uint32_t(ID_Dev_Primary), Index_Device >= 0 ? 1 : 0, 1);
        Step = 4;
        break;
    }
    case 100:
        Phase_Scan_Sec_Add = 1;
        notify(1, 0, 0, 2);
        Phase_Scan_Sec_Add = 2;
        // The order is SND_NKE to address 253 (101), application reset to 255 (103), SND_NKE to
        // 255 (105), then the search starts in state 107.
        Step = s.SND_NKE ? 101 : s.App_Reset ? 103 : 105;
        break;
    case 101:
        return pauseThenSend(now, m_timing.pauseSecondary, sndNkeRequest(253),
                             mbusTimeout(kShortExchangeBits), 102);
    case 102:
    case 104:
    case 106:
        if (waitAnswer(now, answer, next) == Wait::Pending)
            return next;
        // 102 goes on to the reset or skips it. 104 goes to 105, and 106 goes to 107.
        Step = Step == 102 ? (s.App_Reset ? 103 : 105) : Step + 1;
        break;
    case 103:
        return pauseThenSend(now, m_timing.pauseSecondary, appResetRequest(255, s.App_Reset_Byte, fix5x),
                             mbusTimeout(kShortExchangeBits), 104);
    case 105:
        return pauseThenSend(now, m_timing.pauseSecondary, sndNkeRequest(255),
                             mbusTimeout(kShortExchangeBits), 106);
    case 107:
        // The whole mask is reset to wildcards. State 108 then sends level 0.
        Index_Digits.fill(-1);
        Step = 108;
        break;
    case 124:
        // Reads the meter selected by the last acknowledged mask, at address 253.
        return pauseThenSend(now, m_timing.pauseSecondary, reqUd2Request(253, Num_Frame_Read, fixC),
                             mbusTimeout(kReadFrameBits), 125);
    case 125: {
        const Read r = awaitFrame(now, next, std::nullopt);
        if (r == Read::Pending)
            return next;
        if (r == Read::More) {
            Step = 124;
            break;
        }
        noteReadingCut(r);
        // A meter listed twice, or a read with no kept frame, is not reported.
        if (Index_Device >= 0 && r != Read::Known) {
            const auto list = m_wired.snapshot();
            notify(
                2,
                uint32_t(std::stoul("0" + list[std::size_t(Index_Device)].Secondary_Addresss, nullptr, 16)),
                1, 2);
        }
        // A garbled first answer means more than one slave is still selected: search one level
        // lower. Once the selected meter has answered, a bad frame only ends its reading.
        if (r == Read::Invalid && Index_Device < 0)
            Sec_Add_Next_Step = std::min(Sec_Add_Next_Step + 1, 7);
        // Resumes the search at that level. Its send state moves on to the next digit.
        Step = 108 + 2 * Sec_Add_Next_Step;
        break;
    }
    case 200:
    case 201:
    case 202:
        return stepClosing(now, 200, gateway::kDisableAnalyzer, gateway::kAnalyzerDisabled, s.CommandPort,
                           Select_Hardware == shSerial);
    case 203:
        closeLink();
        if (!s.SaveXMLFile.empty()) {
            try {
                // The scan file is written only after the link is closed. A failure is recorded
                // without changing the result.
                Save_XML_File_DLL(m_wired.snapshot(), s.SaveXMLFile);
            } catch (const std::exception &e) {
                m_lastError = e.what(); // the run itself has ended normally
            }
        }
        // 1 marks the primary scan as finished or stopped, and 2 marks the secondary search as
        // exhausted. An abort leaves 0, and no end notice is sent.
        if (m_endKind)
            notify(3, 0, 0, m_endKind);
        break;
    default:
        if (Step >= 108 && Step <= 123)
            return stepLevel(now, (Step - 108) / 2);
        break;
    }
    return next;
}

// One level of the secondary wildcard search: even states send, odd states wait.
Clock::time_point TMBusScanDecode::stepLevel(Clock::time_point now, int level) {
    const WiredScanSettings &s = m_wiredSettings;
    const bool fix5x = s.Fix_C_Field && s.Fix_C_Field_Value == 0;
    Clock::time_point next = now;
    if (Step % 2 == 0) {
        // The digit advances only on first entry, before the pause. Every deeper digit returns to
        // wildcard.
        if (!m_pauseUntil) {
            if (FStopScan) {
                Step = 200;
                return now;
            }
            int &digit = Index_Digits[std::size_t(level)];
            ++digit;
            for (int i = level + 1; i < 8; ++i)
                Index_Digits[std::size_t(i)] = -1;
            if (digit > 9) {
                // Past 9 at level 0, the search is complete. At a deeper level, it returns to the
                // parent's send state, which advances the parent digit. For example, digits 3 then
                // 10 lead back to 108, and digit 0 becomes 4.
                if (level == 0) {
                    Phase_Scan_Sec_Add = 3;
                    m_endKind = 2;
                    Step = 200;
                } else {
                    Step = 108 + 2 * (level - 1);
                }
                return now;
            }
        }
        if (pausing(now, m_timing.pauseSecondary, next))
            return next;
        send(selectionRequest(Index_Digits, fix5x), s.CommandPort, mbusTimeout(kShortExchangeBits), now);
        Step = 109 + 2 * level;
        return now;
    }
    Bytes answer;
    switch (waitAnswer(now, answer, next)) {
    case Wait::Pending:
        return next;
    case Wait::TimedOut:
        Step = 108 + 2 * level;
        break;
    case Wait::Arrived:
        // A single acknowledgement means exactly one meter is selected. It is read from state 124,
        // and the level is kept to resume the search there.
        if (isAck(answer)) {
            Num_Frame_Read = 0;
            Index_Device = -1;
            Sec_Add_Next_Step = level;
            Step = 124;
        } else if (equalsText(answer, gateway::kNoSlave)) {
            // No slave answered, and a timeout does the same: the next digit at the same level is
            // tried.
            Step = 108 + 2 * level;
        } else {
            // Several slaves answered at once: narrow the mask one digit further (H has no level below).
            Step = 108 + 2 * std::min(level + 1, 7);
        }
        break;
    }
    return now;
}

void TMBusScanDecode::buildModuleSetup() {
    const int mode = m_wirelessSettings.wMBusMode;
    const bool nMode = mode == kModeN1 || mode == kModeN2;
    if (m_radioModule == rmTelit) {
        const std::string ok = "OK\r";
        // A null entry stands for a numbered command. The third entry, at state 104, gives the
        // mode, and the sixth, at state 110, gives the radio channel.
        const char *commands[] = {"+++",        "ATR\r",      nullptr,      "ATS401=0\r", "ATS402=191\r",
                                  nullptr,      "ATS421=0\r", "ATS422=3\r", "ATS430=5\r", "ATS431=5\r",
                                  "ATS440=0\r", "ATS441=0\r", "ATS442=0\r", "ATS452=0\r", "ATS453=0\r",
                                  "ATS454=0\r", "ATO\r"};
        int state = 100;
        for (const char *c : commands) {
            Bytes cmd;
            if (c == nullptr)
                cmd = state == 104 ? numberText("ATS400=", mode)
                                   : numberText("ATS420=", m_wirelessSettings.wMBusRadioChannel);
            else
                cmd = io::textBytes(c);
            const std::string text(cmd.begin(), cmd.end());
            // In N modes, three commands are left out. The state numbers still advance, so the
            // later ones keep their numbers.
            const bool skipped =
                nMode && (text == "ATS421=0\r" || text == "ATS442=0\r" || text == "ATS454=0\r");
            if (!skipped)
                m_script.push_back({cmd, Expect::Text, ok, m_timing.commandMs, state});
            state += 2;
        }
        return;
    }
    // The mode is turned into the module's own code, with 3 for any other mode. It is sent as the
    // second byte of the configuration block below.
    const int m = mode == kModeT ? 1 : mode == kModeC ? 10 : mode == kModeN1 ? 17 : mode == kModeN2 ? 16 : 3;
    auto prompt = [&](Bytes cmd, int state) {
        m_script.push_back({std::move(cmd), Expect::Prompt, "", m_timing.commandMs, state});
    };
    prompt({0x00}, 300);
    // This command must be answered with 257 bytes ending in the prompt '>'.
    m_script.push_back({{'0'}, Expect::Prompt257, "", m_timing.commandMs, 302});
    prompt({'M'}, 304);
    m_script.push_back({{0x03, uint8_t(m), 0x04, 0x00, 0x05, 0x01, 0x12, 0x01, 0x16, 0x17, 0x3A, 0x01, 0x3D,
                         0x02, 0x37, 0x01},
                        Expect::AnswerOrTimeout,
                        "",
                        m_timing.configBytesMs,
                        306});
    prompt({0xFF}, 308);
    // Each of the 63 slots is cleared in turn: 'B', the slot number, then eight zero bytes.
    for (int slot = 1; slot <= 63; ++slot) {
        prompt({'B'}, 310);
        m_script.push_back({{uint8_t(slot)}, Expect::AnswerOrTimeout, "", m_timing.shortCommandMs, 312});
        prompt(Bytes(8, 0x00), 314);
    }
    // 'X' is sent without waiting for an answer and ends the module's set-up.
    m_script.push_back({{'X'}, Expect::Nothing, "", 0, 318});
}

void TMBusScanDecode::buildKeyProgramming(const TSlave_wMBus &slave, const crypto::Key &key) {
    if (m_radioModule == rmTelit) {
        // The manufacturer is sent low byte first. The address follows one byte at a time, least
        // significant first: address 0x12345678 gives ATS463=120 and ATS466=18.
        std::vector<Bytes> cmds{io::textBytes("+++"), numberText("ATS461=", slave.ALA_Manufacturer & 0xFF),
                                numberText("ATS462=", slave.ALA_Manufacturer >> 8)};
        for (int i = 0; i < 4; ++i)
            cmds.push_back(
                numberText("ATS" + std::to_string(463 + i) + "=", (slave.ALA_Address >> (8 * i)) & 0xFF));
        cmds.push_back(numberText("ATS467=", slave.ALA_Version));
        cmds.push_back(numberText("ATS468=", slave.ALA_DeviceType));
        for (int k = 0; k < 16; ++k)
            cmds.push_back(numberText("ATS" + std::to_string(470 + k) + "=", key[std::size_t(k)]));
        cmds.push_back(io::textBytes("ATS460=5\r"));
        int state = 200;
        for (Bytes &c : cmds) {
            m_script.push_back({std::move(c), Expect::Text, "OK\r", m_timing.commandMs, state});
            // States count up from 200 by two and stop at 220, so every later command shows state
            // 220.
            state = std::min(state + 2, 220);
        }
        // Insert_Wireless_Key runs only with an empty script, so exactly the key commands are
        // marked. The closing ATO, added next, is not.
        for (Exchange &ex : m_script)
            ex.carriesKey = true;
        m_script.push_back({io::textBytes("ATO\r"), Expect::Text, "OK\r", m_timing.commandMs, 132});
        return;
    }
    const uint8_t slot = uint8_t(slave.RadioCrafts_Ind_Tab_Decript);
    auto prompt = [&](Bytes cmd, int state) {
        m_script.push_back({std::move(cmd), Expect::Prompt, "", m_timing.commandMs, state});
    };
    auto slotNumber = [&](int state) {
        m_script.push_back({{slot}, Expect::AnswerOrTimeout, "", m_timing.shortCommandMs, state});
    };
    const uint32_t a = slave.ALA_Address;
    prompt({0x00}, 400);
    prompt({'B'}, 402);
    slotNumber(404);
    // The slot's identity block: the address least significant byte first, the manufacturer low
    // byte first, then version and device type.
    prompt({uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16), uint8_t(a >> 24), uint8_t(slave.ALA_Manufacturer),
            uint8_t(slave.ALA_Manufacturer >> 8), slave.ALA_Version, slave.ALA_DeviceType},
           406);
    prompt({'K'}, 408);
    slotNumber(410);
    prompt(Bytes(key.begin(), key.end()), 412);
    prompt({'A'}, 414);
    slotNumber(416);
    prompt({0x00, 0x40}, 418);
    // Every command before 'X' carries the key, so a module that answers wrongly anywhere restores
    // the slave's previous key.
    for (Exchange &ex : m_script)
        ex.carriesKey = true;
    m_script.push_back({{'X'}, Expect::Nothing, "", 0, 318});
}

void TMBusScanDecode::refuseKey() {
    // Copied before the reset, since the update below still needs the index and the previous key.
    const PendingKey pending = *m_pendingKey;
    m_pendingKey.reset();
    std::optional<TSlave_wMBus> copy;
    m_wireless.update([&](auto &list) {
        if (pending.index < 0 || std::size_t(pending.index) >= list.size())
            return;
        // The module keeps what it held before, so the slave shows that again.
        TSlave_wMBus &s = list[std::size_t(pending.index)];
        s.Enable_Key = pending.enable;
        s.Key = pending.key;
        s.Key_Refused = true;
        copy = s;
    });
    if (copy && m_onWireless)
        m_pendingCalls.push_back(
            [f = m_onWireless, index = pending.index,
             c = m_wirelessSettings.FromDLL ? std::optional<TSlave_wMBus>() : copy] { f(index, c); });
}

void TMBusScanDecode::startListening() {
    m_pendingKey.reset();
    // Each module listens in its own state: 134 for the Telit, 320 otherwise.
    Step = m_radioModule == rmTelit ? 134 : 320;
    Wireless_Receive_Message = true;
    m_keying = false;
}

bool TMBusScanDecode::Insert_Wireless_Key(int index, const crypto::Key &key) {
    std::lock_guard lock(m_stateMutex);
    // A key is taken only while a wireless scan is listening and no other script is running.
    if (!m_inScan || MBusType != mtWireless || !(Step == 134 || Step == 320) || !m_script.empty())
        return false;
    const int module = m_radioModule;
    std::optional<TSlave_wMBus> slave = m_wireless.update([&](auto &list) -> std::optional<TSlave_wMBus> {
        if (index < 0 || std::size_t(index) >= list.size())
            return std::nullopt;
        TSlave_wMBus &s = list[std::size_t(index)];
        // A RadioCrafts module gives a slave a table slot once, counting from 1. No key is taken
        // once kRadioCraftsSlots are used.
        if (module == rmRadioCrafts && s.RadioCrafts_Ind_Tab_Decript < 0) {
            if (Index_RadioCrafts_Position_Used > kRadioCraftsSlots)
                return std::nullopt;
            s.RadioCrafts_Ind_Tab_Decript = Index_RadioCrafts_Position_Used++;
        }
        // The slave's previous key is saved so that refuseKey can restore it if the module refuses
        // the new one.
        m_pendingKey = PendingKey{index, s.Enable_Key, s.Key};
        s.Key_Refused = false;
        s.Enable_Key = true;
        s.Key = key;
        return s;
    });
    if (!slave)
        return false;
    // m_keying keeps whole telegrams queued while listening is paused for the programming.
    m_keying = true;
    Wireless_Receive_Message = false;
    buildKeyProgramming(*slave, key);
    Step = m_script.front().state;
    // m_stepScan is set here because step has not yet run for the new state.
    m_stepScan = Step;
    wake();
    return true;
}

void TMBusScanDecode::decodeTelegrams() {
    std::deque<Bytes> telegrams;
    {
        std::lock_guard lock(m_telegramMutex);
        // The queue is swapped out under its own lock, so onReceive can keep queuing while these
        // telegrams are decoded.
        telegrams.swap(m_telegrams);
    }
    const int module = m_radioModule;
    for (const Bytes &t : telegrams) {
        std::optional<TSlave_wMBus> copy;
        const int index = m_wireless.update([&](auto &list) {
            const int i = Decode_Wireless_Frame(list, t, module, DecodeOptions::host(true));
            // With FromDLL set, only the index is reported, with no copy of the slave.
            if (i >= 0 && !m_wirelessSettings.FromDLL)
                copy = list[std::size_t(i)];
            return i;
        });
        if (index >= 0 && m_onWireless)
            m_pendingCalls.push_back([f = m_onWireless, index, copy] { f(index, copy); });
    }
}

Clock::time_point TMBusScanDecode::stepExchange(Clock::time_point now) {
    Exchange &ex = m_script.front();
    const uint16_t port = m_wirelessSettings.Port;
    // Each exchange takes two passes. The first sends, showing ex.state, and the second waits,
    // showing ex.state + 1.
    if (!m_exchangeSent) {
        Step = ex.state;
        send(ex.command, port, commandTimeout(ex.timeoutMs), now);
        m_exchangeSent = true;
        // An exchange that expects nothing is finished as soon as it is sent, without waiting.
        if (ex.expect == Expect::Nothing) {
            m_script.pop_front();
            m_exchangeSent = false;
            if (m_script.empty())
                startListening();
        }
        return now;
    }
    Step = ex.state + 1;
    Bytes answer;
    Clock::time_point next = now;
    const Wait w = waitAnswer(now, answer, next);
    if (w == Wait::Pending)
        return next;
    const bool arrived = w == Wait::Arrived;
    bool ok = false;
    switch (ex.expect) {
    case Expect::Text:
        ok = arrived && equalsText(answer, ex.text);
        break;
    case Expect::Prompt:
        ok = arrived && answer.size() == 1 && answer[0] == '>';
        break;
    case Expect::Prompt257:
        ok = arrived && answer.size() == 257 && answer.back() == '>';
        break;
    // These expectations accept any answer and a timeout alike.
    case Expect::AnswerOrTimeout:
    case Expect::Nothing:
        ok = true;
        break;
    }
    m_exchangeSent = false;
    if (!ok && arrived && ex.carriesKey && m_pendingKey) {
        // The module answered but took no key: leave its command mode and listen on.
        refuseKey();
        // The last exchange, ATO or 'X', is kept so that the module leaves its command mode before
        // listening resumes.
        while (m_script.size() > 1)
            m_script.pop_front();
        return now;
    }
    // Any other failure ends the run with result 2 through the closing states.
    if (!ok) {
        m_script.clear();
        m_result = 2;
        Step = 500;
        return now;
    }
    m_script.pop_front();
    if (m_script.empty())
        startListening();
    return now;
}

Clock::time_point TMBusScanDecode::stepWireless(Clock::time_point now) {
    const uint16_t port = m_wirelessSettings.Port;
    Clock::time_point next = now;
    Bytes answer;
    // In the wireless scan, stop and abort alike cancel the script and any listening, and close.
    if ((FStopScan || FAbortScan) && Step < 500) {
        m_script.clear();
        m_exchangeSent = false;
        Wireless_Receive_Message = false;
        m_keying = false;
        Step = 500;
    }
    // While a script runs, its exchanges replace the Step switch entirely.
    if (!m_script.empty())
        return stepExchange(now);
    switch (Step) {
    case 0:
        m_result = 1;
        send(io::textBytes(gateway::kEnableConfiguration), port, commandTimeout(m_timing.commandMs), now);
        Step = 1;
        break;
    case 1:
        return expectGatewayText(now, gateway::kConfigurationEnabled, 2, 500);
    case 2:
        send(io::textBytes(gateway::kTypeRadioModule), port, commandTimeout(m_timing.commandMs), now);
        Step = 3;
        break;
    case 3:
        switch (waitAnswer(now, answer, next)) {
        case Wait::Pending:
            return next;
        case Wait::Arrived:
            if (equalsText(answer, gateway::kTelit) || equalsText(answer, gateway::kRadioCrafts)) {
                // The module type is chosen by an exact answer text. Its set-up script then starts
                // with its first state.
                m_radioModule = equalsText(answer, gateway::kTelit) ? rmTelit : rmRadioCrafts;
                buildModuleSetup();
                Step = m_script.front().state;
                break;
            }
            [[fallthrough]];
        case Wait::TimedOut:
            m_result = 2;
            Step = 500;
        }
        break;
    case 134:
    case 320:
        decodeTelegrams();
        // Polls every 100 ms at most, so stop requests are checked even when no telegram comes.
        return now + 100ms; // telegrams wake the worker as they arrive
    case 500:
        // The stop flag is cleared so that it does not carry over into the next run.
        FStopScan = false;
        Wireless_Receive_Message = false;
        [[fallthrough]];
    case 501:
    case 502:
        return stepClosing(now, 500, gateway::kDisableConfiguration, gateway::kConfigurationDisabled, port,
                           false);
    case 503:
        closeLink();
        break;
    default:
        break;
    }
    return next;
}

} // namespace velmoran::mbus
