// velmoran-cli mbus-scan / wmbus-listen: a wired scan or a wireless listening
// run through the gateway, with progress on standard error, the slaves found
// as decode-mbus / decode-wmbus print them, and optionally the result saved
// into a project's M_Bus.xml through the scan window's writers.

#include "cli/cli.hpp"
#include "cli/mbus_json.hpp"
#include "core/common/text.hpp"
#include "core/mbus/hex.hpp"
#include "core/mbus/network.hpp"
#include "core/mbus/scan.hpp"
#include "core/mbus/scan_options.hpp"
#include "core/project/documents.hpp"
#include "core/shell/capabilities.hpp"
#include "core/shell/language.hpp"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace velmoran::cli {

namespace {

using namespace velmoran::mbus;
namespace fs = std::filesystem;

// Positions in this list also become Index_Baud when saving. For example, 2400 is saved as index 3
// and 9600 as index 5.
const std::vector<int> kBaudRates{300, 600, 1200, 2400, 4800, 9600, 19200, 38400};

// Eight hexadecimal digits, as the scan window prints a secondary address.
std::string hex8(uint32_t v) {
    // Holds eight digits plus the terminator. %08X zero-pads, so 0x1A2B prints as 00001A2B.
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08X", unsigned(v));
    return buf;
}

// A whole number in [lo, hi], or nullopt.
std::optional<int> number(const std::string &v, int lo, int hi) {
    if (!text::isInteger(v))
        return std::nullopt;
    // The default lo - 1 makes a failed conversion land outside [lo, hi], so it gives nullopt.
    // Parsing as 64 bits lets a huge value such as 99999999999 be rejected instead of wrapping
    // into range.
    const long long n = text::toInt64Def(v, lo - 1LL);
    if (n < lo || n > hi)
        return std::nullopt;
    return int(n);
}

// --save PROJECT [--append]: the project's M_Bus.xml through the scan window's writers.
struct SaveTarget {
    // Set only when --save was given. saveIfAsked does nothing while it is empty.
    std::optional<fs::path> project;
    bool append = false;
};

TSaveConfXML saveConf(const SaveTarget &t) {
    TSaveConfXML conf;
    conf.Append = t.append;
    // The project folder joined with the file name of the M-Bus document.
    conf.File_Name = *t.project / std::string(project::fileNameOf(shell::Document::MBus));
    return conf;
}

// Saves when asked; returns the exit code.
template <class Write> int saveIfAsked(const Context &ctx, const SaveTarget &target, bool any, Write write) {
    // Without --save nothing happens. With --save but no slave, a note goes to standard error and
    // the exit is still successful.
    if (!target.project)
        return kOk;
    if (!any) {
        std::cerr << "nothing saved: no slave found\n";
        return kOk;
    }
    const TSaveConfXML conf = saveConf(target);
    // The command's callback adds its own settings and calls the matching writer. The file name is
    // printed afterwards from this function's own conf.
    write(conf);
    std::cerr << "saved " << conf.File_Name.string() << (target.append ? " (appended)" : "") << "\n";
    (void)ctx;
    return kOk;
}

// The options both commands share; false when name is none of them.
bool commonOption(const std::string &name, const std::string &value, SaveTarget &save, std::string &error) {
    // The folder problem is only recorded in error, not returned. The callers check error after
    // the option loop, so a bad value or an unknown option later in the list is reported before
    // it.
    if (name == "save") {
        if (!fs::is_directory(value))
            error = "--save needs an existing project folder";
        save.project = value;
        return true;
    }
    if (name == "append") {
        save.append = true;
        return true;
    }
    return false;
}

// The shell's status of a program ended by Ctrl-C.
constexpr int kInterrupted = 130;

// Shared between the signal handler and the polling loops. The static_assert requires it to be
// lock-free, which is what makes it usable from inside a handler.
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The first signal only raises the flag and the loops then abort the run. A second one, while the
// flag is still set, ends the process at once with 130 through _Exit, which runs no destructors.
extern "C" void onInterrupt(int) {
    if (g_interrupted)
        std::_Exit(kInterrupted); // a second Ctrl-C does not wait for the gateway
    g_interrupted = true;
}

// While a run is going, Ctrl-C and SIGTERM end it as Abort does, so that the
// gateway is taken out of its analyzer or configuration mode before the exit.
class InterruptGuard {
public:
    // Clears the flag first, so an interrupt from an earlier run in the same process does not end
    // this one. The previous handlers are kept for the destructor.
    InterruptGuard() {
        g_interrupted = false;
        m_int = std::signal(SIGINT, onInterrupt);
        m_term = std::signal(SIGTERM, onInterrupt);
    }
    ~InterruptGuard() {
        // Puts back the handlers that were there before. If installing failed with SIG_ERR, the
        // default action is restored instead.
        std::signal(SIGINT, m_int == SIG_ERR ? SIG_DFL : m_int);
        std::signal(SIGTERM, m_term == SIG_ERR ? SIG_DFL : m_term);
    }
    InterruptGuard(const InterruptGuard &) = delete;
    InterruptGuard &operator=(const InterruptGuard &) = delete;
    static bool interrupted() { return g_interrupted; }

private:
    void (*m_int)(int);
    void (*m_term)(int);
};

// Aborts the run once after an interrupt; true when one came.
bool abortOnInterrupt(TMBusScanDecode &engine, bool &aborted) {
    // Abort_Scan is called at most once per run. The caller owns aborted, and the run still ends
    // through the engine, so FInScan turns false later.
    if (InterruptGuard::interrupted() && !aborted) {
        engine.Abort_Scan();
        aborted = true;
    }
    return aborted;
}

int interruptedExit() {
    std::cerr << "interrupted: the run was aborted and the gateway left its mode\n";
    return kInterrupted;
}

// Polls every 20 ms until the engine leaves its run, checking for an interrupt each round. With
// showMask, the current mask is printed at most once a second and only when it has changed. The
// return value is the engine's FResult.
int waitForEnd(TMBusScanDecode &engine, bool showMask) {
    std::string lastMask;
    auto lastShown = std::chrono::steady_clock::now();
    bool aborted = false;
    while (engine.FInScan()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        abortOnInterrupt(engine, aborted);
        if (showMask && std::chrono::steady_clock::now() - lastShown > std::chrono::seconds(1)) {
            lastShown = std::chrono::steady_clock::now();
            const std::string mask = engine.currentMask();
            if (mask != lastMask)
                std::cerr << "mask " << mask << "\n";
            lastMask = mask;
        }
    }
    return engine.FResult();
}

// {"slaves": [...]} in list order, or the text lines of each slave and a count.
template <class Slave, class ToJson, class Print>
void printSlaves(const Context &ctx, const std::vector<Slave> &slaves, const char *countText, ToJson toJson,
                 Print print) {
    // In JSON the output is one object with the slaves array. In text each slave is printed, then
    // a count line such as "3 slave(s) found".
    if (ctx.json) {
        json::Value list = json::Value::array();
        for (const auto &slave : slaves)
            list.push(toJson(slave));
        printJson(json::Value(json::Value::Object{{"slaves", std::move(list)}}));
        return;
    }
    for (const auto &slave : slaves)
        print(slave);
    std::cout << slaves.size() << countText << "\n";
}

} // namespace

int cmdMbusScan(Context &ctx) {
    // Everything comes from options. A positional argument is a usage error.
    if (!ctx.args.empty())
        return usage("mbus-scan takes no file; use --gateway HOST or --serial DEVICE");
    WiredScanSettings s;
    ScanTiming timing;
    SaveTarget save;
    std::string gatewayHost, serialDevice, error;
    bool addressesGiven = false;
    // Options are handled in the order they arrive. A repeated option overwrites the earlier
    // value.
    for (const auto &[name, value] : ctx.options) {
        if (commonOption(name, value, save, error)) {
        } else if (name == "gateway") {
            gatewayHost = value;
        } else if (name == "serial") {
            serialDevice = value;
        } else if (name == "command-port" || name == "local-port") {
            // --local-port accepts 0, while --command-port must be 1 to 65535.
            const auto port = number(value, name == "local-port" ? 0 : 1, 65535);
            if (!port)
                return usage("--" + name + " is a port number");
            (name == "command-port" ? s.CommandPort : s.LocalPort) = uint16_t(*port);
        } else if (name == "by") {
            if (value != "primary" && value != "secondary")
                return usage("--by is primary or secondary");
            s.ScanType = value == "primary" ? saPrimaryAddress : saSecondaryAddress;
        } else if (name == "baud") {
            const auto b = number(value, 300, 38400);
            if (!b || std::find(kBaudRates.begin(), kBaudRates.end(), *b) == kBaudRates.end())
                return usage("--baud is one of 300, 600, 1200, 2400, 4800, 9600, 19200, 38400");
            s.Baudrate = *b;
        } else if (name == "parity") {
            // The position in names is stored: none is 0, even is 1 and odd is 2. The same number
            // is later saved as Index_Par.
            static const char *names[] = {"none", "even", "odd"};
            const auto it = std::find(std::begin(names), std::end(names), value);
            if (it == std::end(names))
                return usage("--parity is none, even or odd");
            s.Parity = int(it - std::begin(names));
        } else if (name == "addresses") {
            // "5-20" gives 5 and 20. "7" gives 7 for both ends. "1-2-3" has three parts and is
            // rejected, as is "20-5" because A > B.
            const auto parts = text::split(value, '-');
            const auto a = number(parts[0], 0, 250);
            const auto b = parts.size() == 2   ? number(parts[1], 0, 250)
                           : parts.size() == 1 ? a
                                               : std::nullopt;
            if (!a || !b || *a > *b)
                return usage("--addresses is A-B with 0 <= A <= B <= 250");
            s.FirstAddress = *a;
            s.LastAddress = *b;
            addressesGiven = true;
        } else if (name == "cut-after") {
            const auto n = number(value, 1, 250);
            if (!n)
                return usage("--cut-after is 1 to 250 frames");
            s.Cut_After = *n;
        } else if (name == "snd-nke") {
            s.SND_NKE = true;
        } else if (name == "reset") {
            // A bare --reset stores -1 as the byte. A value must be 0 to 255. Both forms switch
            // App_Reset on.
            const auto b = value.empty() ? std::optional<int>(-1) : number(value, 0, 255);
            if (!b)
                return usage(shell::LanguageTable::builtin(3643));
            s.App_Reset = true;
            s.App_Reset_Byte = *b;
        } else if (name == "fix-c") {
            if (value != "5x" && value != "7x")
                return usage("--fix-c is 5x or 7x");
            s.Fix_C_Field = true;
            // 5x is stored as 0 and 7x as 1.
            s.Fix_C_Field_Value = value == "5x" ? 0 : 1;
        } else if (name == "remote") {
            s.RemoteTimeout = true;
        } else if (name == "pause-ms") {
            const auto ms = number(value, 0, 800);
            if (!ms)
                return usage("--pause-ms is 0 to 800");
            // Only ever shorter than the product's pauses.
            timing.pausePrimary = std::min(timing.pausePrimary, std::chrono::milliseconds(*ms));
            timing.pauseSecondary = std::min(timing.pauseSecondary, std::chrono::milliseconds(*ms));
        } else {
            return usage("unknown option --" + name + " for mbus-scan");
        }
    }
    if (!error.empty())
        return usage(error);
    // Exactly one of --gateway and --serial is required; giving both or neither is rejected.
    if (gatewayHost.empty() == serialDevice.empty())
        return usage("mbus-scan needs --gateway HOST or --serial DEVICE");
    // Checked after the loop, so the order of --by and --addresses does not matter.
    if (addressesGiven && s.ScanType == saSecondaryAddress)
        return usage("--addresses limits a primary scan");
    s.Select_Hardware = serialDevice.empty() ? shEthernet : shSerial;
    s.IP_COM = serialDevice.empty() ? gatewayHost : serialDevice;

    TMBusScanDecode engine(timing);
    // Used only in the progress lines. For example, --addresses 5-20 gives a total of 16, and
    // address 5 prints as "1 of 16".
    const int total = s.LastAddress - s.FirstAddress + 1;
    // The first callback writes progress to standard error. For a per-address event of this scan
    // kind it prints the address, its position and whether it was found; other events of that kind
    // print the value as an eight-digit ID. The other handled combinations print fixed builtin
    // texts. The second callback is null.
    engine.setCallbacks(
        [&](int kind, uint32_t value, int found, int scanKind) {
            if (kind == 1 && scanKind == 2)
                std::cerr << shell::LanguageTable::builtin(3627) << "\n";
            else if (kind == 2 && scanKind == 1)
                std::cerr << "address " << value << " (" << (int(value) - s.FirstAddress + 1) << " of "
                          << total << "): " << (found ? "found" : "[NOT FOUND]") << "\n";
            else if (kind == 2)
                std::cerr << "ID = " << hex8(value) << "\n";
            else if (kind == 3 && scanKind == 2)
                std::cerr << shell::LanguageTable::builtin(3628) << "\n";
        },
        nullptr);
    // Installed before Start_Scan so that an interrupt during the run aborts it. The destructor
    // restores the handlers on every return path below.
    InterruptGuard guard;
    if (!engine.Start_Scan(s))
        return dataError(ctx, engine.lastError());
    const int result = waitForEnd(engine, s.ScanType == saSecondaryAddress);
    // Checked before the result, so an interrupted run exits with 130 whatever FResult says.
    if (InterruptGuard::interrupted())
        return interruptedExit();
    // Result 2 becomes a data error made of a builtin text plus the detail for this host or device
    // and port. Any other result goes on to the listing.
    if (result == 2)
        return dataError(ctx,
                         shell::LanguageTable::builtin(3629) +
                             analyzerNotFoundDetail(s.IP_COM, s.Select_Hardware == shSerial, s.CommandPort));

    const auto slaves = engine.wiredSlaves();
    printSlaves(
        ctx, slaves, " slave(s) found", [](const TSlave_MBus &x) { return wiredSlaveJson(x); },
        [](const TSlave_MBus &x) { printWiredSlave(x); });
    return saveIfAsked(ctx, save, !slaves.empty(), [&](TSaveConfXML conf) {
        // conf arrives by value, so these settings go into this copy only. Node_ID_Type is 1 for a
        // secondary scan and 0 for a primary scan.
        conf.Node_ID_Type = s.ScanType == saSecondaryAddress ? 1 : 0;
        conf.SND_NKE = s.SND_NKE;
        conf.Reset_App = s.App_Reset;
        conf.Cut_After = s.Cut_After;
        // The position of the baud rate in kBaudRates. For example, 9600 gives 5.
        conf.Index_Baud =
            int(std::find(kBaudRates.begin(), kBaudRates.end(), s.Baudrate) - kBaudRates.begin());
        conf.Index_Par = s.Parity;
        Save_XML_Conf_Wired(slaves, conf);
    });
}

int cmdWmbusListen(Context &ctx) {
    if (!ctx.args.empty())
        return usage("wmbus-listen takes no file");
    WirelessScanSettings s;
    SaveTarget save;
    std::string error;
    int seconds = 10;
    // Each --key adds one pair, so several meters can get keys in one run.
    std::vector<std::pair<uint32_t, crypto::Key>> keys;
    bool portGiven = false, modeGiven = false, channelGiven = false;
    for (const auto &[name, value] : ctx.options) {
        if (commonOption(name, value, save, error)) {
        } else if (name == "gateway") {
            s.IP_COM = value;
        } else if (name == "port" || name == "local-port") {
            // --port must be 1 to 65535 and --local-port 0 to 65535. Only --port counts toward the
            // required options.
            const auto port = number(value, name == "port" ? 1 : 0, 65535);
            if (!port)
                return usage("--" + name + " is a port number");
            if (name == "port")
                s.Port = uint16_t(*port);
            else
                s.LocalPort = uint16_t(*port);
            portGiven |= name == "port";
        } else if (name == "mode") {
            // The match is exact and case-sensitive, so "s" is rejected.
            static const std::pair<const char *, int> modes[] = {
                {"S", kModeS}, {"T", kModeT}, {"N1", kModeN1}, {"N2", kModeN2}, {"C", kModeC}};
            const auto it = std::find_if(std::begin(modes), std::end(modes),
                                         [&](const auto &m) { return value == m.first; });
            if (it == std::end(modes))
                return usage("--mode is S, T, N1, N2 or C");
            s.wMBusMode = it->second;
            modeGiven = true;
        } else if (name == "channel") {
            const auto c = number(value, 0, 8);
            if (!c)
                return usage("--channel is the radio channel index 0 to 8");
            s.wMBusRadioChannel = *c;
            channelGiven = true;
        } else if (name == "seconds") {
            const auto n = number(value, 1, 86400);
            if (!n)
                return usage("--seconds is 1 to 86400");
            seconds = *n;
        } else if (name == "key") {
            const auto eq = value.find('=');
            // The value must be exactly 41 characters: 8 hex digits, '=', then 32 hex digits. If
            // '=' is at any other place, both parses are skipped and the key is rejected.
            const auto address = eq == 8 ? mbus::parseHex(value.substr(0, 8)) : std::nullopt;
            const auto key = eq == 8 ? mbus::parseHex(value.substr(9)) : std::nullopt;
            if (!address || !key || key->size() != 16 || value.size() != 8 + 1 + 32)
                return usage("--key is ADDRESS=KEY: 8 hex digits of the meter's address, 32 of the key");
            crypto::Key k{};
            std::copy(key->begin(), key->end(), k.begin());
            const auto &a = *address;
            // The four address bytes are combined with the first as the most significant, to
            // compare with ALA_Address.
            keys.emplace_back(uint32_t(a[0]) << 24 | uint32_t(a[1]) << 16 | uint32_t(a[2]) << 8 | a[3], k);
        } else {
            return usage("unknown option --" + name + " for wmbus-listen");
        }
    }
    if (!error.empty())
        return usage(error);
    // All four connection options are required. --local-port and --seconds are optional.
    if (s.IP_COM.empty() || !portGiven || !modeGiven || !channelGiven)
        return usage("wmbus-listen needs --gateway HOST --port N --mode M --channel I");
    // Radio meters saved into a product without wireless M-Bus would read back as wired meters.
    if (save.project && !shell::capabilitiesOf(ctx.productType).wirelessMBus)
        return usage("--save: product type " + std::to_string(ctx.productType) +
                     " has no wireless M-Bus; its M_Bus.xml holds wired meters only");

    TMBusScanDecode engine;
    InterruptGuard guard;
    if (!engine.Start_Scan_Wireless(s))
        return dataError(ctx, engine.lastError());
    // The run counts as listening when the engine's step is one of these two values. Keys are
    // sent, and their answers detected, only in that state.
    const auto listening = [&] { return engine.Step_Scan() == 134 || engine.Step_Scan() == 320; };
    bool aborted = false;
    // Waiting until the meter is heard. Sent once Insert_Wireless_Key accepted the key. Answered
    // when listening resumed after it was sent. NoSlot when the engine would not take it.
    enum class KeyState { Waiting, Sent, Answered, NoSlot };
    std::vector<KeyState> keyState(keys.size(), KeyState::Waiting);
    // Waits, polling every 10 ms, until the engine is listening, the run has ended, or an
    // interrupt aborted it.
    while (engine.FInScan() && !listening() && !abortOnInterrupt(engine, aborted))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // If start-up never reached listening, or was interrupted, the listening phase is skipped and
    // waitForEnd just collects the end of the run.
    if (engine.FInScan() && !aborted) {
        std::cerr << "listening for " << seconds << " s\n";
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::seconds(seconds);
        // A progress line every 5 s and whenever another meter is heard.
        std::size_t heard = 0;
        auto nextLine = start + std::chrono::seconds(5);
        while (engine.FInScan() && std::chrono::steady_clock::now() < end &&
               !abortOnInterrupt(engine, aborted)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const auto slaves = engine.wirelessSlaves();
            const auto now = std::chrono::steady_clock::now();
            // For example, with --seconds 12 and no new meters, lines appear at about 5 s and 10
            // s. Each new meter prints a line at once and restarts the 5 s timer.
            if (slaves.size() != heard || now >= nextLine) {
                using std::chrono::duration_cast;
                using std::chrono::seconds;
                heard = slaves.size();
                nextLine = now + seconds(5);
                std::cerr << mbus::listeningText(int(heard), duration_cast<seconds>(now - start),
                                                 std::chrono::ceil<seconds>(end - now))
                          << "\n";
            }
            // A key leaves Waiting only once, so it is sent at most once per run. It is matched
            // against the meters heard so far on every pass.
            for (std::size_t k = 0; k < keys.size(); ++k) {
                // Back to listening after a key: the module has answered it (taken or refused).
                if (keyState[k] == KeyState::Sent && listening())
                    keyState[k] = KeyState::Answered;
                if (keyState[k] != KeyState::Waiting || !listening())
                    continue;
                // The index of the matching meter in wirelessSlaves is what Insert_Wireless_Key
                // receives.
                for (std::size_t i = 0; i < slaves.size(); ++i)
                    if (slaves[i].ALA_Address == keys[k].first) {
                        // Not taken while listening: the radio module has no free key slot.
                        const bool sent = engine.Insert_Wireless_Key(int(i), keys[k].second);
                        keyState[k] = sent ? KeyState::Sent : KeyState::NoSlot;
                        if (sent)
                            std::cerr << "sending key for " << hex8(keys[k].first) << "\n";
                        break;
                    }
            }
        }
        // A key being programmed when the time is up gets its answer first (a few short exchanges).
        const auto inFlight = std::find(keyState.begin(), keyState.end(), KeyState::Sent);
        const auto answerBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (inFlight != keyState.end() && engine.FInScan() && !listening() &&
               std::chrono::steady_clock::now() < answerBy && !abortOnInterrupt(engine, aborted))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (inFlight != keyState.end() && listening())
            *inFlight = KeyState::Answered;
        // Stop_Scan only asks the engine to stop. waitForEnd below polls until it has.
        engine.Stop_Scan();
    }
    const int result = waitForEnd(engine, false);
    if (InterruptGuard::interrupted())
        return interruptedExit();
    const auto slaves = engine.wirelessSlaves();
    // Whatever ended the run, each key given gets its outcome.
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::string id = hex8(keys[k].first);
        const auto slave = std::find_if(slaves.begin(), slaves.end(), [&](const TSlave_wMBus &x) {
            return x.ALA_Address == keys[k].first;
        });
        if (keyState[k] == KeyState::NoSlot)
            std::cerr << "key for " << id << " not programmed: the radio module has no free key slot\n";
        else if (keyState[k] == KeyState::Waiting)
            std::cerr << "key for " << id << " not programmed: the meter was never heard\n";
        else if (slave != slaves.end() && slave->Key_Refused)
            std::cerr << "key for " << id << " not programmed: refused by the radio module\n";
        else if (keyState[k] == KeyState::Answered)
            std::cerr << "key programmed for " << id << "\n";
        else if (result == 2)
            std::cerr << "key for " << id << " not confirmed: the gateway stopped answering\n";
        else
            std::cerr << "key for " << id
                      << " not confirmed: the run ended before the radio module answered\n";
    }
    // Checked after the key report, so the key outcomes are printed even when the gateway stopped
    // answering.
    if (result == 2)
        return dataError(ctx, shell::LanguageTable::builtin(3629) +
                                  analyzerNotFoundDetail(s.IP_COM, false, s.Port));

    printSlaves(
        ctx, slaves, " wireless slave(s)", [](const TSlave_wMBus &x) { return wirelessSlaveJson(x); },
        [](const TSlave_wMBus &x) { printWirelessSlave(x); });
    return saveIfAsked(ctx, save, !slaves.empty(),
                       [&](const TSaveConfXML &conf) { Save_XML_Conf_Wireless(slaves, conf); });
}

} // namespace velmoran::cli
