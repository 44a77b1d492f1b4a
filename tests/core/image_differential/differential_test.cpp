// The device gets what the windows show: for every model with an image,
// generated projects are either refused by `check` (naming the file) or
// compiled, and then the image read back holds, field by field, what the
// editors' models loaded from the same files show.

#include "project_generator.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace velmoran;
using namespace velmoran::differential;

namespace {

/// A class of mismatch that the readers of the project files still have: a
/// project is skipped when each of its mismatches is of an open class. A class
/// names the spelling that causes it (file, element or attribute, kind; "*"
/// and Spelling::Count match any, Spelling::None a project without one) and
/// the image field that then differs ("*": any). Each line carries a
/// reproducer. Empty this list as the readers are mended.
struct OpenFault {
    const char *file;
    const char *field;
    Spelling kind;
    const char *differs; ///< part of the mismatch text, "*" any
    const char *reproducer;
};

constexpr OpenFault kOpenReadingFaults[] = {
    {"*", "*", Spelling::Count, "Settings: Eth_Conn_DHCP_WiFi:",
     "ParGen.xml <Eth_Conn_DHCP_WiFi>1</Eth_Conn_DHCP_WiFi> (type 23): the editor clears the box, the record "
     "sets bit 1 at 1256"},
    {"ParGen.xml", "*", Spelling::Count, "network.json",
     "<Ethernet_Interfaces_Eth0_IP3>+2</...> or 02 (type 4): check passes, network.json gets "
     "\"192.168.+2.8\""},
    {"ParGen.xml", "*", Spelling::Count, "_DNS: image",
     "<Eth_Conn_Enable_DNS>1</...> with <Eth_Conn_Primary_DNS3>88888888888</...> (type 400): check passes, "
     "the "
     "record gets the default octet 8"},
    {"ParGen.xml", "*", Spelling::Count, "check passed, compile failed: Error in mqttBroker.json",
     "<MQTT_Broker_Client_Persistence>010000</...> or \" 10000\" or +10000 (type 5): check passes, the "
     "compile refuses the JSON number"},
    {"ParGen.xml", "*", Spelling::Count, "editor \"unreadable",
     "<PROFINET_NB_OUT>+771</...> (type 23), <MODBUS_SLAVE_IDDEVICE>+6</...> (type 5): check passes a number "
     "the one number rule refuses; the record gets 771"},
    {"ParGen.xml", "*", Spelling::Count, "\", editor \"\"",
     "<ModbusM_BAUDRATE>263</...>, <ModbusM_STOPBITS>-1</...> (type 4), <BACnet_Ser_Baudrate>-3</...> (type "
     "9), "
     "<Meter_Par>65538</...> (type 400): the editor selects nothing, check passes, the record gets a "
     "fallback"},
    {"ParGen.xml", "*", Spelling::Count, "_SERIAL: image",
     "<MODBUS_SLAVE_SERIAL>+0</...> (or empty, 0.0, a long number; type 5): the editor shows RS232, the "
     "record "
     "sets RS485"},
    {"ParGen.xml", "HTTP_REST_Protocol", Spelling::Count, "https_only",
     "<HTTP_REST_Protocol>https</...> or HTTPSHTTPS... (type 122): the editor shows HTTPS, the device gets "
     "\"https_only\": false"},
    {"*", "*", Spelling::Count, "NAME_STA: image",
     "<PROFINET_NAME_STA> of 40 characters (type 300): the record keeps 31, nothing warns"},
    {"*", "*", Spelling::Count, "Eth_Conn_Device_Name: image",
     "<Eth_Conn_Device_Name> of 44 characters (type 7): the record keeps 31, nothing warns"},
    {"BACnet_Slave.xml", "Mnemonic", Spelling::Count, "Mnemonic: image",
     "Mnemonic=\"18446744073709551617\" (20 characters, short names) or with \"\u20AC\" (type 9): the "
     "device keeps 16 characters, the low byte of each"},
    {"BACnet_Slave.xml", "*", Spelling::Count, "editor \"unreadable",
     "Bit=\"2.0\" or Length=\"1111...\" (type 9): check passes, the table gets 0"},
    {"BACnet_Slave.xml", "Length", Spelling::Count, "Length: image",
     "Length=\"4294967297\" (type 9): check passes, the table gets 1 cut to a byte (0 here; 260 gives 4)"},
    {"ModbusM_SetAccess.xml", "*", Spelling::Count, "editor \"unreadable",
     "Bit=\"0x6\" or Bit=\"3333...\" (type 4): check passes, the table gets 0"},
    {"ModbusTCPM_SetAccess.xml", "*", Spelling::Count, "editor \"unreadable",
     "as for ModbusM_SetAccess.xml (type 103)"},
    {"BACnet_Slave.xml", "Bit", Spelling::Count, "Start Bit: image",
     "Bit=\"-2\" or Bit=\"4294967299\" (type 9): check passes, the table gets the low byte (254, 3)"},
    {"M_Bus.xml", "Reset_App_Code", Spelling::Count, "Reset_App_Code: image",
     "Reset_App_Code=\"xxxx...\" (type 400): check passes, the node table gets 255 (no reset code)"},
};

bool covered(const Mutation &m, const std::string &mismatch) {
    auto any = [](const char *s) { return std::string_view(s) == "*"; };
    for (const OpenFault &f : kOpenReadingFaults)
        if ((any(f.file) || m.file == f.file) && (any(f.field) || m.field == f.field) &&
            (f.kind == Spelling::Count || f.kind == m.kind) &&
            (any(f.differs) || mismatch.find(f.differs) != std::string::npos))
            return true;
    return false;
}

bool isOpen(const Mutation &m, const std::vector<std::string> &mismatches) {
    for (const auto &x : mismatches)
        if (!covered(m, x))
            return false;
    return true;
}

constexpr int kProjectsPerModel = 150;

/// VELMORAN_DIFFERENTIAL_PROJECTS=N runs N projects per model instead (longer runs by hand).
int projectsPerModel() {
    const char *n = std::getenv("VELMORAN_DIFFERENTIAL_PROJECTS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : kProjectsPerModel;
}

class Differential : public ::testing::TestWithParam<int> {};

TEST_P(Differential, RefusedByCheckOrReadBackAsTheEditorShows) {
    const int type = GetParam();
    Rng rng(0x37'0000u + unsigned(type));
    // The compile saves every file with a sync: a memory-backed folder keeps the run short.
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path dir =
        base / ("velmoran_differential_" + std::to_string(type) + "_" + std::to_string(::getpid()));
    int refused = 0, compiled = 0, skipped = 0;
    std::vector<std::string> failures;
    const int projects = projectsPerModel();
    for (int i = 0; i < projects; ++i) {
        GeneratedProject p = generate(type, rng, i % 10 >= 3);
        Outcome o = run(p, dir);
        if (o.refused) {
            if (std::getenv("VELMORAN_DIFFERENTIAL_VERBOSE") && p.mutation.kind == Spelling::None)
                std::cout << "refused " << o.refusal << ": " << o.message << "\n";
            ++refused;
            continue;
        }
        if (o.mismatches.empty()) {
            ++compiled;
            continue;
        }
        if (isOpen(p.mutation, o.mismatches)) {
            ++skipped;
            continue;
        }
        std::string what =
            "model " + std::to_string(type) + " project " + std::to_string(i) + ", " +
            spellingName(p.mutation.kind) +
            (p.mutation.file.empty() ? std::string()
                                     : " in " + p.mutation.file + " " + p.mutation.field + " \"" +
                                           p.mutation.before + "\" -> \"" + p.mutation.after + "\"");
        for (std::size_t k = 0; k < o.mismatches.size() && k < 3; ++k)
            what += "\n    " + o.mismatches[k];
        failures.push_back(what);
    }
    fs::remove_all(dir);
    if (std::getenv("VELMORAN_DIFFERENTIAL_VERBOSE"))
        std::cout << "seconds: write " << g_phase[0] << ", check " << g_phase[1] << ", compile " << g_phase[2]
                  << ", read back " << g_phase[3] << ", editors " << g_phase[4] << "\n";
    std::cout << "model " << type << ": " << compiled << " compiled and read back, " << refused
              << " refused by check, " << skipped << " skipped (open reading faults)\n";
    EXPECT_GT(compiled, projects / 10) << "too few projects pass check to prove anything";
    for (std::size_t k = 0; k < failures.size() && k < 15; ++k)
        ADD_FAILURE() << failures[k];
    EXPECT_TRUE(failures.empty()) << failures.size() << " projects differ";
}

INSTANTIATE_TEST_SUITE_P(Models, Differential, ::testing::ValuesIn(kModels),
                         [](const auto &info) { return "Model" + std::to_string(info.param); });

} // namespace
