#pragma once
// The M-Bus scan engine: finds and reads the meters of a wired M-Bus line
// through the gateway (primary-address scan or secondary-address wildcard
// search), or sets up the gateway's radio module and collects wireless
// telegrams. One long-lived worker (io::Engine); the window or the command
// line starts a run, polls FInScan()/FResult() and reads the slave lists as
// snapshots. Start, stop, abort and key entry may be called from any one
// thread; callbacks run on the worker thread and must not call back into
// the engine synchronously.

#include "core/io/engine.hpp"
#include "core/io/serial.hpp"
#include "core/mbus/records.hpp"
#include "core/mbus/wireless.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmoran::mbus {

enum TScanType { saPrimaryAddress, saSecondaryAddress };
enum TSelectHardware { shEthernet, shSerial };
enum TMBusType { mtWired, mtWireless };
enum TRadioModule { rmNone = -1, rmTelit = 0, rmRadioCrafts = 1 };

/// Every wait of a scan run. The defaults are the product's; tests and the
/// command line's --pause-ms may shorten them, the window never does.
struct ScanTiming {
    std::chrono::milliseconds pausePrimary{500};   ///< before each request of a primary scan
    std::chrono::milliseconds pauseSecondary{800}; ///< before each request of a secondary search
    int bitTimePercent = 100;                      ///< share of the line's bit time in a time-out
    int lineOverheadMs = 450;                      ///< fixed part of an M-Bus time-out (400 + 50)
    int commandMs = 1000;                          ///< gateway and radio-module commands
    int shortCommandMs = 100;                      ///< a key slot number sent to module type 1
    int configBytesMs = 500;                       ///< the configuration bytes of module type 1
    int remoteMs = 10000;                          ///< added to every wait by the enlarged time-out
};

/// Bits of an M-Bus exchange in the time-out formula.
constexpr int kShortExchangeBits = 330; ///< acknowledge, SND_NKE, selection, reset
constexpr int kReadFrameBits = 3245;    ///< REQ_UD2

/// Milliseconds allowed for an M-Bus answer: bits at the line speed plus the fixed overhead plus addMs.
int mbusTimeoutMs(int bits, int baud, int addMs, const ScanTiming &timing = {});

// Requests of the wired scan (whole frames, checksum and stop byte included).
io::Bytes sndNkeRequest(uint8_t address);
/// REQ_UD2 with C 0x7B on even frame counts and 0x5B on odd, or fixC (0x5B/0x7B) when given.
io::Bytes reqUd2Request(uint8_t address, int framesRead, std::optional<uint8_t> fixC = std::nullopt);
/// Application reset, with the CI-parameter byte when resetByte is 0-255; C 0x53 when fix5x.
io::Bytes appResetRequest(uint8_t address, int resetByte, bool fix5x);
/// Secondary selection of a BCD mask (A most significant, -1 = wildcard digit).
io::Bytes selectionRequest(const std::array<int, 8> &digits, bool fix5x);
/// The gateway's line set-up command: baud rate and parity (0 none, 1 even, 2 odd).
io::Bytes lineSetupCommand(int baud, int parity);

/// The gateway's texts.
namespace gateway {
inline constexpr const char *kEnableAnalyzer = "Trevik_Enable_Analyzer_Mode";
inline constexpr const char *kAnalyzerEnabled = "\n\rAnalyzer_Mode Enabled!\n\r";
inline constexpr const char *kDisableAnalyzer = "Trevik_Disable_Analyzer_Mode";
inline constexpr const char *kAnalyzerDisabled = "\n\rAnalyzer_Mode Disabled!\n\r";
inline constexpr const char *kDone = "\n\rDone!";
inline constexpr const char *kNoSlave = "NO_SLAVE\n\r";
inline constexpr const char *kEnableConfiguration = "Trevik_Enable_Configuration_Mode";
inline constexpr const char *kConfigurationEnabled = "\n\rConfiguration_Mode Enabled!\n\r";
inline constexpr const char *kDisableConfiguration = "Trevik_Disable_Configuration_Mode";
inline constexpr const char *kConfigurationDisabled = "\n\rConfiguration_Mode Disabled!\n\r";
inline constexpr const char *kTypeRadioModule = "Trevik_Type_Radio_Module";
inline constexpr const char *kTelit = "\n\rTELIT\n\r";
inline constexpr const char *kRadioCrafts = "\n\rRADIOCRAFTS\n\r";
inline constexpr const char *kLineSetup = "Trevik_S_M:";
inline constexpr uint16_t kCommandPort = 10000;
} // namespace gateway

/// Radio mode codes of the wireless run.
constexpr int kModeS = 1, kModeT = 5, kModeN1 = 15, kModeN2 = 17, kModeC = 11;
/// Key slots of module type 1.
constexpr int kRadioCraftsSlots = 64;

/// Options of a wired scan run.
struct WiredScanSettings {
    TScanType ScanType = saPrimaryAddress;
    TSelectHardware Select_Hardware = shEthernet;
    std::string IP_COM; ///< the gateway's IPv4 address, or the serial device path
    int Baudrate = 2400;
    int Parity = 1; ///< 0 none, 1 even, 2 odd
    bool App_Reset = false;
    int App_Reset_Byte = -1; ///< -1: reset without a CI-parameter byte
    bool SND_NKE = false;
    int Cut_After = 3; ///< most frames read from one slave
    bool Fix_C_Field = false;
    int Fix_C_Field_Value = 0; ///< 0: 0x5X, 1: 0x7X
    bool RemoteTimeout = false;
    uint16_t CommandPort = gateway::kCommandPort;
    uint16_t LocalPort = 0;                  ///< 0: the system chooses
    int FirstAddress = 0, LastAddress = 250; ///< primary addresses scanned
    /// When set, the wired result is written there at the end of the run (SCAN_M-Bus_Wired).
    std::filesystem::path SaveXMLFile;
};

/// Options of a wireless listening run (Ethernet only).
struct WirelessScanSettings {
    std::string IP_COM;
    uint16_t Port = 0; ///< the gateway's port for the radio module
    int wMBusMode = kModeS;
    int wMBusRadioChannel = 0;
    bool RemoteTimeout = false;
    bool FromDLL = false;              ///< the wireless callback gets the index only
    std::optional<uint16_t> LocalPort; ///< default: Port
};

/// Opens the link of a run; replaceable so that tests can put a fake in.
struct LinkSpec {
    TSelectHardware hardware = shEthernet;
    std::string address;
    uint16_t localPort = 0;
    uint16_t peerPort = 0; ///< UDP: answers are taken from this port of the gateway only (0: any)
    int baud = 2400;
    io::Parity parity = io::Parity::Even;
};
using TransportFactory = std::function<std::unique_ptr<io::Transport>(const LinkSpec &)>;
std::unique_ptr<io::Transport> defaultTransport(const LinkSpec &link);

/// Wired progress: kind 1 start, 2 one address done, 3 end; value the primary
/// address or the secondary address as a number; found 1/0; scan kind 1
/// primary, 2 secondary.
using UpdateSlaveListFn = std::function<void(int kind, uint32_t value, int found, int scanKind)>;
/// A wireless slave changed: its index and a copy (empty when started FromDLL).
using UpdateWirelessFn = std::function<void(int index, std::optional<TSlave_wMBus> slave)>;

class TMBusScanDecode : public io::Engine {
public:
    explicit TMBusScanDecode(ScanTiming timing = {}, TransportFactory factory = defaultTransport);
    ~TMBusScanDecode() override;

    /// Set while no run is going; callbacks run on the worker thread.
    void setCallbacks(UpdateSlaveListFn wired, UpdateWirelessFn wireless);
    void setTiming(const ScanTiming &timing);

    /// Starts a wired run; false while a run is going or when the link cannot be opened (lastError()).
    bool Start_Scan(const WiredScanSettings &settings);
    /// Starts a wireless run; false while a run is going or when the link cannot be opened.
    bool Start_Scan_Wireless(const WirelessScanSettings &settings);
    /// Finish gracefully (a primary scan ends after the current address).
    void Stop_Scan();
    /// Finish now.
    void Abort_Scan();
    /// Programs a key for the wireless slave at index. Only while listening;
    /// false otherwise, for an unknown slave, or when module type 1 has no free slot.
    /// When the module answers the key with an error, the slave gets its former key
    /// back and Key_Refused (reported through the wireless callback), and listening
    /// goes on; a module that stops answering ends the run with result 2.
    bool Insert_Wireless_Key(int index, const crypto::Key &key);

    bool FInScan() const { return m_inScan.load(); }
    int FResult() const { return m_result.load(); }
    int Step_Scan() const { return m_stepScan.load(); }
    int RadioModule() const { return m_radioModule.load(); }
    /// The secondary search's current mask, eight characters with F for a wildcard digit.
    std::string currentMask() const;
    /// The reason the last start failed.
    std::string lastError() const;
    /// Answers dropped by the link because they were longer than the receive buffer (last run).
    uint64_t droppedAnswers() const { return m_dropped.load(); }

    /// Snapshots of the result lists.
    std::vector<TSlave_MBus> wiredSlaves() const { return m_wired.snapshot(); }
    std::vector<TSlave_wMBus> wirelessSlaves() const { return m_wireless.snapshot(); }

protected:
    io::Clock::time_point step(io::Clock::time_point now) override;
    bool active() const override { return m_inScan.load(); }

private:
    enum class Wait { Pending, Arrived, TimedOut };
    enum class Expect { Text, Prompt, Prompt257, AnswerOrTimeout, Nothing };
    struct Exchange {
        io::Bytes command;
        Expect expect = Expect::Text;
        std::string text;
        int timeoutMs = 0;
        int state = 0;
        bool carriesKey = false; ///< an error answer here is the module refusing the key
    };
    /// The key being programmed and what the slave held before, for when the module refuses it.
    struct PendingKey {
        int index = -1;
        bool enable = false;
        crypto::Key key{};
    };

    bool openLink(const LinkSpec &link, bool wireless);
    void onReceive(std::span<const uint8_t> bytes);
    void send(const io::Bytes &bytes, uint16_t port, int timeoutMs, io::Clock::time_point now);
    Wait waitAnswer(io::Clock::time_point now, io::Bytes &answer, io::Clock::time_point &next);
    bool pausing(io::Clock::time_point now, std::chrono::milliseconds d, io::Clock::time_point &next);
    int commandTimeout(int base) const { return base + m_addTimeout; }
    int mbusTimeout(int bits) const;
    void notify(int kind, uint32_t value, int found, int scanKind);
    void closeLink();

    io::Clock::time_point stepWired(io::Clock::time_point now);
    io::Clock::time_point stepWireless(io::Clock::time_point now);
    io::Clock::time_point stepLevel(io::Clock::time_point now, int level);
    io::Clock::time_point stepExchange(io::Clock::time_point now);
    io::Clock::time_point expectGatewayText(io::Clock::time_point now, const char *text, int onSuccess,
                                            int onFailure);
    io::Clock::time_point stepClosing(io::Clock::time_point now, int base, const char *command,
                                      const char *confirmation, uint16_t port, bool skip);
    /// What one REQ_UD2 brought: more frames to read, the last one, a bad answer, nothing, or the
    /// first frame of a meter the search has already listed.
    enum class Read { Pending, More, Last, Invalid, Silence, Known };
    Read readSlaveAnswer(const io::Bytes &answer);
    void noteReadingCut(Read r);
    io::Clock::time_point pauseThenSend(io::Clock::time_point now, std::chrono::milliseconds pause,
                                        const io::Bytes &request, int timeoutMs, int nextStep);
    /// Waits for a meter's frame; with polled, long frames from other addresses are passed over.
    Read awaitFrame(io::Clock::time_point now, io::Clock::time_point &next, std::optional<uint8_t> polled);
    void nextRequestForAddress();
    void buildModuleSetup();
    void buildKeyProgramming(const TSlave_wMBus &slave, const crypto::Key &key);
    void refuseKey();
    void startListening();
    void decodeTelegrams();

    ScanTiming m_timing;
    TransportFactory m_factory;
    UpdateSlaveListFn m_onWired;
    UpdateWirelessFn m_onWireless;

    // Run state: touched by the worker while stepping and by the starting
    // thread while no run is going, always under m_stateMutex.
    mutable std::mutex m_stateMutex;
    std::unique_ptr<io::Transport> m_link;
    std::string m_lastError;
    std::string m_invalidReason; ///< frame check of the last refused answer
    WiredScanSettings m_wiredSettings;
    WirelessScanSettings m_wirelessSettings;
    TMBusType MBusType = mtWired;
    TSelectHardware Select_Hardware = shEthernet;
    int m_addTimeout = 0;
    int Step = 0;
    io::Clock::time_point Start_Send{};
    int TimeOut_Calc = 0;
    std::optional<io::Clock::time_point> m_pauseUntil;
    int ID_Dev_Primary = -1;
    int Num_Frame_Read = 0;
    int Index_Device = -1;
    std::array<int, 8> Index_Digits{-1, -1, -1, -1, -1, -1, -1, -1}; ///< -1: the digit is open (F)
    int Sec_Add_Next_Step = 0;                                       ///< level 0 (A) to 7 (H) to resume at
    int Phase_Scan_Sec_Add = 0;
    int Count_Disable_Analyzer = 0;
    int m_endKind = 0;
    std::deque<Exchange> m_script;
    bool m_exchangeSent = false;
    int m_listenState = 0;
    int Index_RadioCrafts_Position_Used = 1;
    std::optional<PendingKey> m_pendingKey;
    std::vector<std::function<void()>> m_pendingCalls;

    std::atomic<bool> m_inScan{false};
    std::atomic<bool> FStopScan{false};
    std::atomic<bool> FAbortScan{false};
    std::atomic<int> m_result{-1};
    std::atomic<int> m_stepScan{0};
    std::atomic<int> m_radioModule{rmNone};
    std::atomic<bool> Wireless_Receive_Message{false};
    std::atomic<bool> m_keying{false}; ///< a key is being programmed between two spells of listening
    std::atomic<uint64_t> m_dropped{0};

    // Telegrams handed from the listener thread to the worker, which alone decodes into the list.
    std::mutex m_telegramMutex;
    std::deque<io::Bytes> m_telegrams;

    io::Shared<std::vector<TSlave_MBus>> m_wired;
    io::Shared<std::vector<TSlave_wMBus>> m_wireless;
};

} // namespace velmoran::mbus
