// The wireless run against the loopback gateway: set-up of both radio module
// types up to listening, telegrams decoded as they arrive, key programming
// and the key-slot limit of module type 1.

#include "gateway_sim.hpp"
#include "support/scan_test_support.hpp"

#include <gtest/gtest.h>
#include <mutex>

using namespace velmoran;
using namespace velmoran::mbus;
using namespace scan_test;

namespace {

// The sixteen bytes 0x00 to 0x0F, the key encryptedTelegram was made with and the key the tests
// program into the module.
const crypto::Key kKey{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                       0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};

// A plain telegram (volume 0.01 m3) of meter KAM address, version 1, water.
io::Bytes plainTelegram(uint32_t address) {
    io::Bytes t =
        parseHex("1B 44 2D2C 78563412 01 07 7A 2A 00 0000 04 13 0A000000 02 65 C800 2F2F2F").value();
    // Writes the address into bytes 4 to 7, least significant byte first, over the 78 56 34 12 of
    // the template. So 0x10000003 becomes 03 00 00 10.
    for (int i = 0; i < 4; ++i)
        t[std::size_t(4 + i)] = uint8_t(address >> (8 * i));
    return t;
}

// A mode 5 telegram of KAM 12345678 encrypted with kKey.
io::Bytes encryptedTelegram() {
    return parseHex("1E442D2C7856341201077A2A001005CEF139A8AB9B2D3F80C6920E6C54E94E").value();
}

WirelessScanSettings overGateway(const sim::GatewaySimulator &gw, int mode = kModeT) {
    WirelessScanSettings s;
    s.IP_COM = "127.0.0.1";
    s.Port = gw.port();
    s.LocalPort = 0; // the gateway runs on this machine and holds its own port
    s.wMBusMode = mode;
    // The channel is sent as given, as the ATS420=2 check below shows.
    s.wMBusRadioChannel = 2;
    return s;
}

bool listening(const TMBusScanDecode &engine) {
    // Module type 0 listens at step 134 and type 1 at step 320, as the test below asserts.
    return engine.Step_Scan() == 134 || engine.Step_Scan() == 320;
}

// Looks a slave up by its address, so no order of the list is assumed. It returns -1 when the
// address is absent, which the callers' ASSERT_GE turns into a failure.
int findSlave(const std::vector<TSlave_wMBus> &slaves, uint32_t address) {
    for (std::size_t i = 0; i < slaves.size(); ++i)
        if (slaves[i].ALA_Address == address)
            return int(i);
    return -1;
}

} // namespace

TEST(WirelessScan, BothModuleTypesListenDecodeAndProgramKeys) {
    for (const int module : {0, 1}) {
        SCOPED_TRACE("module type " + std::to_string(module));
        sim::GatewayConfig c;
        c.radioModule = module;
        c.telegrams = {plainTelegram(0x11111111), encryptedTelegram()};
        sim::GatewaySimulator gw(c);
        TMBusScanDecode engine(fastTiming());
        std::mutex m;
        std::vector<int> reported;
        // The callback runs on the engine's thread, so reported is guarded by m, and each report
        // is expected to carry a slave.
        engine.setCallbacks(nullptr, [&](int index, std::optional<TSlave_wMBus> slave) {
            EXPECT_TRUE(slave.has_value());
            std::lock_guard lock(m);
            reported.push_back(index);
        });
        ASSERT_TRUE(engine.Start_Scan_Wireless(overGateway(gw)));
        ASSERT_TRUE(waitFor([&] { return engine.wirelessSlaves().size() == 2; }));
        EXPECT_TRUE(listening(engine));
        EXPECT_EQ(engine.Step_Scan(), module == 0 ? 134 : 320);
        EXPECT_EQ(engine.RadioModule(), module);
        auto slaves = engine.wirelessSlaves();
        const int plain = findSlave(slaves, 0x11111111), secret = findSlave(slaves, 0x12345678);
        ASSERT_GE(plain, 0);
        ASSERT_GE(secret, 0);
        EXPECT_FALSE(slaves[std::size_t(plain)].Cripted);
        EXPECT_FALSE(slaves[std::size_t(plain)].List_Var.empty());
        EXPECT_TRUE(slaves[std::size_t(secret)].Cripted);

        // Only indices 0 and 1 exist, so index 7 is refused at once.
        EXPECT_FALSE(engine.Insert_Wireless_Key(7, kKey)) << "no such slave";
        ASSERT_TRUE(engine.Insert_Wireless_Key(secret, kKey));
        // After programming the module listens again, and the meter's next telegram is read.
        ASSERT_TRUE(waitFor([&] {
            const auto s = engine.wirelessSlaves();
            return listening(engine) && !s[std::size_t(secret)].Cripted;
        }));
        const auto keys = gw.model().keys();
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys.begin()->first, module == 0 ? 0 : 1) << "module type 1 uses slot 1 first";
        EXPECT_EQ(keys.begin()->second, io::Bytes(kKey.begin(), kKey.end()));
        // The same eight bytes in both cases, with the two-byte and four-byte groups in swapped
        // order between the module types.
        const io::Bytes address = module == 0 ? io::Bytes{0x2D, 0x2C, 0x78, 0x56, 0x34, 0x12, 0x01, 0x07}
                                              : io::Bytes{0x78, 0x56, 0x34, 0x12, 0x2D, 0x2C, 0x01, 0x07};
        EXPECT_EQ(gw.model().keyAddress(), address);
        // The callback of the decrypted telegram follows the list's update.
        EXPECT_TRUE(waitFor([&] {
            std::lock_guard lock(m);
            // The two telegrams plus the one decrypted after programming give at least three
            // reports.
            return reported.size() >= 3u;
        }));

        engine.Stop_Scan();
        ASSERT_TRUE(waitIdle(engine));
        EXPECT_EQ(engine.FResult(), 1);
        const auto received = gw.model().received();
        // Stopping ends with the configuration switch-off as the last request the gateway
        // receives.
        EXPECT_EQ(received.back(), io::textBytes(gateway::kDisableConfiguration));
        if (module == 0) {
            // Mode T gets every register; the channel index is sent as given.
            EXPECT_NE(std::find(received.begin(), received.end(), io::textBytes("ATS400=5\r")),
                      received.end());
            EXPECT_NE(std::find(received.begin(), received.end(), io::textBytes("ATS420=2\r")),
                      received.end());
            EXPECT_NE(std::find(received.begin(), received.end(), io::textBytes("ATS421=0\r")),
                      received.end());
        }
    }
}

TEST(WirelessScan, AKeyTheModuleRefusesIsReportedAndListeningGoesOn) {
    for (const int module : {0, 1}) {
        SCOPED_TRACE("module type " + std::to_string(module));
        sim::GatewayConfig c;
        c.radioModule = module;
        // refusesKeys makes the simulated module reject programming. Insert_Wireless_Key still
        // returns true, because the refusal comes later, through the callback and Key_Refused.
        c.refusesKeys = true;
        c.telegrams = {encryptedTelegram()};
        sim::GatewaySimulator gw(c);
        TMBusScanDecode engine(fastTiming());
        std::mutex m;
        std::vector<TSlave_wMBus> reported;
        engine.setCallbacks(nullptr, [&](int, std::optional<TSlave_wMBus> slave) {
            std::lock_guard lock(m);
            reported.push_back(*slave);
        });
        ASSERT_TRUE(engine.Start_Scan_Wireless(overGateway(gw)));
        ASSERT_TRUE(waitFor([&] { return engine.wirelessSlaves().size() == 1 && listening(engine); }));
        ASSERT_TRUE(engine.Insert_Wireless_Key(0, kKey));
        ASSERT_TRUE(waitFor([&] {
            std::lock_guard lock(m);
            return !reported.empty() && reported.back().Key_Refused;
        }));
        // The module holds no key, so neither does the slave; the run listens on.
        ASSERT_TRUE(waitFor([&] { return listening(engine); }));
        EXPECT_TRUE(engine.FInScan());
        const TSlave_wMBus slave = engine.wirelessSlaves()[0];
        EXPECT_TRUE(slave.Key_Refused);
        EXPECT_FALSE(slave.Enable_Key);
        EXPECT_TRUE(gw.model().keys().empty());
        // Telegrams heard after the refusal stay encrypted and keep the refusal on record.
        ASSERT_TRUE(waitFor([&] {
            std::lock_guard lock(m);
            return reported.size() >= 3u;
        }));
        EXPECT_TRUE(engine.wirelessSlaves()[0].Cripted);
        EXPECT_TRUE(engine.wirelessSlaves()[0].Key_Refused);

        engine.Stop_Scan();
        ASSERT_TRUE(waitIdle(engine));
        EXPECT_EQ(engine.FResult(), 1) << "a refused key is no silent gateway";
    }
}

TEST(WirelessScan, ModesN1AndN2SkipThreeRegistersOfModuleTypeZero) {
    sim::GatewayConfig c;
    c.radioModule = 0;
    sim::GatewaySimulator gw(c);
    TMBusScanDecode engine(fastTiming());
    ASSERT_TRUE(engine.Start_Scan_Wireless(overGateway(gw, kModeN1)));
    ASSERT_TRUE(waitFor([&] { return listening(engine); }));
    engine.Abort_Scan();
    ASSERT_TRUE(waitIdle(engine));
    const auto received = gw.model().received();
    // In mode N1 these three registers are left out on module type 0, and ATS400 is set to 15
    // instead of the 5 of mode T.
    for (const char *skipped : {"ATS421=0\r", "ATS442=0\r", "ATS454=0\r"})
        EXPECT_EQ(std::find(received.begin(), received.end(), io::textBytes(skipped)), received.end())
            << skipped;
    EXPECT_NE(std::find(received.begin(), received.end(), io::textBytes("ATS400=15\r")), received.end());
}

TEST(WirelessScan, SetUpAnswerShapedLikeATelegramIsAnAnswer) {
    sim::GatewayConfig c;
    c.radioModule = 1;
    c.tableFirstByte = 0xFF; // 255 + L field + RSSI byte = the answer's 257 bytes
    sim::GatewaySimulator gw(c);
    TMBusScanDecode engine(fastTiming());
    ASSERT_TRUE(engine.Start_Scan_Wireless(overGateway(gw)));
    ASSERT_TRUE(waitFor([&] { return listening(engine) || !engine.FInScan(); }));
    // The 257-byte set-up answer must be taken as the answer, not as a telegram, so the run
    // reaches listening with no slave listed.
    EXPECT_TRUE(listening(engine));
    EXPECT_TRUE(engine.wirelessSlaves().empty());
    engine.Abort_Scan();
    ASSERT_TRUE(waitIdle(engine));
    EXPECT_EQ(engine.FResult(), 1);
}

TEST(WirelessScan, ModuleTypeOneRefusesThe65thKey) {
    sim::GatewayConfig c;
    c.radioModule = 1;
    // 65 plain meters with consecutive addresses from 0x10000000 give one slave more than the 64
    // key slots of module type 1.
    for (uint32_t i = 0; i < 65; ++i)
        c.telegrams.push_back(plainTelegram(0x10000000 + i));
    sim::GatewaySimulator gw(c);
    TMBusScanDecode engine(fastTiming());
    ASSERT_TRUE(engine.Start_Scan_Wireless(overGateway(gw)));
    ASSERT_TRUE(waitFor([&] { return engine.wirelessSlaves().size() == 65; }));
    for (int i = 0; i < 64; ++i) {
        // Each insertion first waits for listening again, since keys are refused when the engine
        // is not listening, as the no-module test shows.
        ASSERT_TRUE(waitFor([&] { return listening(engine); })) << "before key " << i + 1;
        ASSERT_TRUE(engine.Insert_Wireless_Key(i, kKey)) << "key " << i + 1;
    }
    ASSERT_TRUE(waitFor([&] { return listening(engine); }));
    // The 65th slave would need a new slot and is refused at once. Re-keying slave 3 reuses its
    // slot, so the module still holds 64 keys.
    EXPECT_FALSE(engine.Insert_Wireless_Key(64, kKey));
    EXPECT_TRUE(engine.Insert_Wireless_Key(3, kKey)) << "a slave keeps its slot for a new key";
    ASSERT_TRUE(waitFor([&] { return listening(engine); }));
    EXPECT_EQ(gw.model().keys().size(), 64u);
    engine.Abort_Scan();
    ASSERT_TRUE(waitIdle(engine));
}

TEST(WirelessScan, GatewayWithoutRadioModuleEndsWithResultTwo) {
    sim::GatewayConfig c; // no module: the type question stays unanswered
    sim::GatewaySimulator gw(c);
    TMBusScanDecode engine(fastTiming());
    ASSERT_TRUE(engine.Start_Scan_Wireless(overGateway(gw)));
    // Without a module the run does not reach listening, and it ends with result 2, as a silent
    // wired gateway does.
    EXPECT_FALSE(engine.Insert_Wireless_Key(0, kKey)) << "not listening";
    ASSERT_TRUE(waitIdle(engine));
    EXPECT_EQ(engine.FResult(), 2);
}
