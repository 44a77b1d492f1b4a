// The wired scan engine against the loopback gateway: what a scan finds, how
// it reads multi-frame meters, the secondary search with collisions, stop and
// abort, a gateway that does not answer, and the requests on the line.

#include "core/common/files.hpp"
#include "core/io/fake.hpp"
#include "core/mbus/network.hpp"
#include "core/mbus/tree_text.hpp"
#include "gateway_sim.hpp"
#include "support/scan_test_support.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <tuple>
#include <unistd.h>

using namespace velmoran;
using namespace velmoran::mbus;
using namespace scan_test;

namespace {

using Call = std::tuple<int, uint32_t, int, int>;

// Records the wired callbacks as they arrive on the worker thread.
struct Recorder {
    // Guards calls, because the engine invokes the callback on its worker thread while the test
    // reads the calls through get().
    std::mutex mutex;
    std::vector<Call> calls;
    // Optional. It runs after the lock is released, so a hook may call get() or steer the engine
    // without deadlocking on mutex.
    std::function<void(const Call &)> hook;
    UpdateSlaveListFn fn() {
        return [this](int kind, uint32_t value, int found, int scanKind) {
            // The tuple holds the notification kind (1 start, 2 per address or found meter, 3
            // end), the address or identification, a found flag for that one item, and the scan
            // type (1 primary, 2 secondary).
            Call c{kind, value, found, scanKind};
            {
                std::lock_guard lock(mutex);
                calls.push_back(c);
            }
            if (hook)
                hook(c);
        };
    }
    // Returns a copy taken under the lock, so the test compares a stable snapshot while the worker
    // may still append.
    std::vector<Call> get() {
        std::lock_guard lock(mutex);
        return calls;
    }
};

// Record bodies passed to meterFrame. The form ending in 1F makes the meter announce a following
// frame, which drives the multi-frame reads below.
const char *kVolume = "0413 10270000";        // 10 m3
const char *kMoreFollow = "0413 10270000 1F"; // more records in the next frame
const char *kEnergy = "0406 E8030000";        // 1000 Wh

// The defaults cover the whole primary range 0 to 250 on the simulator's port at 9600 baud.
// ScanType is left unset, and the tests that rely on this see scan type 1 in their calls.
WiredScanSettings overGateway(const sim::GatewaySimulator &gw, int first = 0, int last = 250) {
    WiredScanSettings s;
    s.IP_COM = "127.0.0.1";
    s.CommandPort = gw.port();
    s.Baudrate = 9600;
    s.FirstAddress = first;
    s.LastAddress = last;
    return s;
}

/// A whole wildcard search over the simulated gateway, recording the progress calls.
void runSecondarySearch(TMBusScanDecode &engine, Recorder &rec, const sim::GatewaySimulator &gw) {
    // Runs the full range as a wildcard search and waits up to 60 s. Its ASSERTs end only this
    // helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    engine.setCallbacks(rec.fn(), nullptr);
    WiredScanSettings s = overGateway(gw);
    s.ScanType = saSecondaryAddress;
    ASSERT_TRUE(engine.Start_Scan(s));
    ASSERT_TRUE(waitIdle(engine, 60s));
}

// Counts exact byte-for-byte matches among the requests the line model received, in whatever
// position they came.
int countSent(const sim::GatewaySimulator &gw, const std::vector<uint8_t> &request) {
    int n = 0;
    for (const auto &r : const_cast<sim::GatewaySimulator &>(gw).model().received())
        n += r == request;
    return n;
}

} // namespace

TEST(ScanRequests, FramesAndTimeOuts) {
    const auto hex = [](std::string_view t) { return parseHex(t).value(); };
    // Short frames are 10, C, A, checksum, 16, where the checksum is C + A: 0x40 + 0x05 = 0x45 for
    // SND_NKE and 0x7B + 0x05 = 0x80 for REQ_UD2.
    EXPECT_EQ(sndNkeRequest(5), hex("10 40 05 45 16"));
    EXPECT_EQ(reqUd2Request(5, 0), hex("10 7B 05 80 16"));
    // A second argument of 1 gives C = 0x5B, the value used on alternate frames. A third argument
    // sets the C field outright, so 0x5B also comes out with a second argument of 0.
    EXPECT_EQ(reqUd2Request(5, 1), hex("10 5B 05 60 16"));
    EXPECT_EQ(reqUd2Request(5, 0, 0x5B), hex("10 5B 05 60 16"));
    // Passing -1 sends no data byte: L = 3 and the checksum is 0x73 + 0x07 + 0x50 = 0xCA. With
    // byte 0x10 and the flag set, L = 4, C becomes 0x53, and 0x53 + 0x07 + 0x50 + 0x10 = 0xBA.
    EXPECT_EQ(appResetRequest(7, -1, false), hex("68 03 03 68 73 07 50 CA 16"));
    EXPECT_EQ(appResetRequest(7, 0x10, true), hex("68 04 04 68 53 07 50 10 BA 16"));
    // Before the search narrows it, the mask shown is the whole range.
    EXPECT_EQ(TMBusScanDecode().currentMask(), "FFFFFFFF");
    // Mask 1234567F: least significant pair first, the wildcard digit as F.
    EXPECT_EQ(selectionRequest({1, 2, 3, 4, 5, 6, 7, -1}, false),
              hex("68 0B 0B 68 73 FD 52 7F 56 34 12 FF FF FF FF D9 16"));
    EXPECT_EQ(lineSetupCommand(2400, 1), hex("54 72 65 76 69 6B 5F 53 5F 4D 3A 00 00 09 60 2C 02"));
    // The last byte carries the parity index remapped: argument 1 gives 2 above, 2 gives 1, and 0
    // gives 0.
    EXPECT_EQ(lineSetupCommand(300, 2).back(), 1);
    EXPECT_EQ(lineSetupCommand(300, 0).back(), 0);
    // The result is a term that depends on the bit count and the baud rate, plus a 450 ms margin,
    // plus the third argument added as is, here 10000 ms.
    EXPECT_EQ(mbusTimeoutMs(kShortExchangeBits, 2400, 0), 137 + 450);
    EXPECT_EQ(mbusTimeoutMs(kReadFrameBits, 2400, 10000), 1352 + 450 + 10000);
}

TEST(WiredScan, PrimaryScanFindsExactlyTheAnsweringMeters) {
    sim::GatewayConfig c;
    // Meter 3 is silent and meter 4 sends a broken frame, so of addresses 1 to 5 only 1, 2 and 5
    // may be listed.
    c.meters.push_back(
        {.primary = 1, .secondary = 0x11111111, .frames = {meterFrame(1, 0x11111111, kVolume)}});
    c.meters.push_back({.primary = 2,
                        .secondary = 0x22222222,
                        .frames = {meterFrame(2, 0x22222222, kEnergy)},
                        .delayMs = 40});
    c.meters.push_back({.primary = 3,
                        .secondary = 0x33333333,
                        .frames = {meterFrame(3, 0x33333333, kVolume)},
                        .silent = true});
    c.meters.push_back({.primary = 4,
                        .secondary = 0x44444444,
                        .frames = {meterFrame(4, 0x44444444, kVolume)},
                        .garbled = true});
    c.meters.push_back(
        {.primary = 5,
         .secondary = 0x55555555,
         .frames = {meterFrame(5, 0x55555555, kMoreFollow), meterFrame(5, 0x55555555, kEnergy)}});
    sim::GatewaySimulator gw(c);
    TMBusScanDecode engine(fastTiming());
    Recorder rec;
    engine.setCallbacks(rec.fn(), nullptr);
    ASSERT_TRUE(engine.Start_Scan(overGateway(gw, 0, 6)));
    // Start_Scan refuses while the worker runs instead of starting a second scan.
    EXPECT_FALSE(engine.Start_Scan(overGateway(gw, 0, 6))) << "a second start while running";
    ASSERT_TRUE(waitIdle(engine));

    EXPECT_EQ(engine.FResult(), 1);
    const auto slaves = engine.wiredSlaves();
    ASSERT_EQ(slaves.size(), 3u);
    EXPECT_EQ(slaves[0].Primary_Addresss, 1);
    EXPECT_EQ(slaves[1].Primary_Addresss, 2) << "a meter answering late but in time";
    EXPECT_EQ(slaves[1].List_Var.at(0).Desc_Type_Data, "Energy Wh");
    EXPECT_EQ(slaves[2].Secondary_Addresss, "55555555");
    EXPECT_EQ(slaves[2].List_Var.size(), 2u) << "both frames of the multi-frame meter";
    // There is one start call, then one call for each address 0 to 6, whose third value says
    // whether that address answered, then one end call. The flag is not a running count: {2, 2, 1,
    // 1} follows {2, 1, 1, 1}.
    const std::vector<Call> expected{{1, 0, 0, 1}, {2, 0, 0, 1}, {2, 1, 1, 1}, {2, 2, 1, 1}, {2, 3, 0, 1},
                                     {2, 4, 0, 1}, {2, 5, 1, 1}, {2, 6, 0, 1}, {3, 0, 0, 1}};
    EXPECT_EQ(rec.get(), expected);
    // Analyzer mode on, the line set up at the chosen speed, analyzer mode off.
    EXPECT_EQ(countSent(gw, io::textBytes(gateway::kEnableAnalyzer)), 1);
    EXPECT_EQ(countSent(gw, lineSetupCommand(9600, 1)), 1);
    EXPECT_EQ(countSent(gw, io::textBytes(gateway::kDisableAnalyzer)), 1);
}

TEST(WiredScan, LateAnswerIsNotCreditedToTheNextAddress) {
    sim::GatewayConfig c;
    // Later than the read time-out (150 ms): it comes while address 2 is polled.
    c.meters.push_back({.primary = 1,
                        .secondary = 0x11111111,
                        .frames = {meterFrame(1, 0x11111111, kVolume)},
                        .delayMs = 230});
    sim::GatewaySimulator gw(c);
    TMBusScanDecode engine(fastTiming());
    Recorder rec;
    engine.setCallbacks(rec.fn(), nullptr);
    ASSERT_TRUE(engine.Start_Scan(overGateway(gw, 1, 2)));
    ASSERT_TRUE(waitIdle(engine));
    EXPECT_TRUE(engine.wiredSlaves().empty());
    // The late frame must be discarded rather than read as the answer of address 2. So address 2
    // reports not found and no slave is listed.
    const std::vector<Call> expected{{1, 0, 0, 1}, {2, 1, 0, 1}, {2, 2, 0, 1}, {3, 0, 0, 1}};
    EXPECT_EQ(rec.get(), expected);
}

TEST(WiredScan, CutAfterLimitsTheFramesReadFromOneMeter) {
    // Meter 5 offers three frames. With cut 1 only the first REQ_UD2 goes out; with cut 2 one more
    // goes out with the alternate C field. SND_NKE is sent once in both runs.
    for (const int cut : {1, 2}) {
        sim::GatewayConfig c;
        c.meters.push_back(
            {.primary = 5,
             .secondary = 0x55555555,
             .frames = {meterFrame(5, 0x55555555, kMoreFollow), meterFrame(5, 0x55555555, kMoreFollow),
                        meterFrame(5, 0x55555555, kEnergy)}});
        sim::GatewaySimulator gw(c);
        TMBusScanDecode engine(fastTiming());
        WiredScanSettings s = overGateway(gw, 5, 5);
        s.Cut_After = cut;
        s.SND_NKE = true;
        ASSERT_TRUE(engine.Start_Scan(s));
        ASSERT_TRUE(waitIdle(engine));
        const auto slaves = engine.wiredSlaves();
        ASSERT_EQ(slaves.size(), 1u);
        EXPECT_EQ(slaves[0].List_Var.size(), std::size_t(cut)) << "Cut After " << cut;
        EXPECT_EQ(countSent(gw, reqUd2Request(5, 0)), 1);
        EXPECT_EQ(countSent(gw, reqUd2Request(5, 1)), cut - 1) << "the C field alternates between frames";
        EXPECT_EQ(countSent(gw, sndNkeRequest(5)), 1);
    }
}

// A meter that announces more records and then sends a broken frame keeps
// what was read, marked as cut: in its text and in the node saved from it.
// A meter read to its end, or to the Cut After limit, carries no such mark.
TEST(WiredScan, ReadingCutByABadLaterFrameIsSaid) {
    // garbledFrom = 2 breaks the third frame of meter 3 after two good ones. Meter 4 reads both
    // its frames to the end, and meter 5, with four frames, is stopped by Cut_After = 3.
    sim::GatewayConfig c;
    c.meters.push_back(
        {.primary = 3,
         .secondary = 0x33333333,
         .frames = {meterFrame(3, 0x33333333, kMoreFollow), meterFrame(3, 0x33333333, kMoreFollow),
                    meterFrame(3, 0x33333333, kEnergy)},
         .garbledFrom = 2});
    c.meters.push_back(
        {.primary = 4,
         .secondary = 0x44444444,
         .frames = {meterFrame(4, 0x44444444, kMoreFollow), meterFrame(4, 0x44444444, kEnergy)}});
    const auto more5 = meterFrame(5, 0x55555555, kMoreFollow);
    c.meters.push_back({.primary = 5,
                        .secondary = 0x55555555,
                        .frames = {more5, more5, more5, meterFrame(5, 0x55555555, kEnergy)}});
    sim::GatewaySimulator gw(c);
    TMBusScanDecode engine(fastTiming());
    WiredScanSettings s = overGateway(gw, 3, 5);
    s.Cut_After = 3;
    ASSERT_TRUE(engine.Start_Scan(s));
    ASSERT_TRUE(waitIdle(engine));
    auto slaves = engine.wiredSlaves();
    ASSERT_EQ(slaves.size(), 3u);
    EXPECT_EQ(slaves[0].List_Var.size(), 2u);
    // Read_Stopped_After holds the count of good frames kept, 2 here. The text names the next
    // frame, 3, and why it was rejected.
    EXPECT_EQ(slaves[0].Read_Stopped_After, 2);
    const std::string cut = readingCutText(slaves[0]);
    EXPECT_TRUE(cut.starts_with("Reading stopped after frame 2 (frame 3: bad frame: the checksum ")) << cut;
    EXPECT_TRUE(cut.ends_with(") - records may be missing")) << cut;
    EXPECT_EQ(slaves[1].Read_Stopped_After, 0);
    EXPECT_EQ(readingCutText(slaves[1]), "");
    // Cut After reached is the user's choice, not a fault of the reading.
    EXPECT_EQ(slaves[2].List_Var.size(), 3u);
    EXPECT_EQ(slaves[2].Read_Stopped_After, 0);

    // mkdtemp replaces the XXXXXX in place, so dir then holds the path of the created directory.
    char dir[] = "/tmp/velmoran_cutXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    TSaveConfXML conf;
    conf.File_Name = std::filesystem::path(dir) / "M_Bus.xml";
    ASSERT_TRUE(Save_XML_Conf_Wired(slaves, conf));
    const std::string xml = files::readFile(conf.File_Name);
    EXPECT_NE(xml.find("Read_Incomplete=\"" + cut + "\""), std::string::npos) << xml;
    // find and rfind meeting at one position proves the attribute appears exactly once in the
    // file.
    EXPECT_EQ(xml.find("Read_Incomplete"), xml.rfind("Read_Incomplete")) << "only the cut meter";
    // The network editor reads the node as any other: the mark is no field of it.
    EXPECT_EQ(readNetwork(conf.File_Name).size(), 3u);
    std::filesystem::remove_all(dir);
}

TEST(WiredScan, SecondarySearchSeparatesMetersSharingLeadingDigits) {
    sim::GatewayConfig c;
    // These meters set only a secondary address. The first three share the leading digits 123, so
    // the search must narrow down to separate them.
    for (uint32_t id : {0x12345678u, 0x12345679u, 0x12399999u, 0x87654321u})
        c.meters.push_back({.secondary = id, .frames = {meterFrame(0, id, kVolume)}});
    // Two meters with one identification number collide down to the last digit.
    c.meters.push_back({.secondary = 0x55555555, .frames = {meterFrame(0, 0x55555555, kVolume)}});
    // Two meters with one ID collide under each mask that matches them, so neither may be listed.
    c.meters.push_back({.secondary = 0x55555555, .frames = {meterFrame(0, 0x55555555, kEnergy)}});
    sim::GatewaySimulator gw(c);
    TMBusScanDecode engine(fastTiming());
    Recorder rec;
    ASSERT_NO_FATAL_FAILURE(runSecondarySearch(engine, rec, gw));

    EXPECT_EQ(engine.FResult(), 1);
    std::vector<std::string> found;
    for (const auto &slave : engine.wiredSlaves())
        found.push_back(slave.Secondary_Addresss);
    // The IDs come out in the order shown, ascending, and 55555555 is absent.
    EXPECT_EQ(found, (std::vector<std::string>{"12345678", "12345679", "12399999", "87654321"}));
    const auto calls = rec.get();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front(), Call(1, 0, 0, 2));
    EXPECT_EQ(calls[1], Call(2, 0x12345678, 1, 2));
    EXPECT_EQ(calls.back(), Call(3, 0, 0, 2));
    // At level H the collision on 55555555 moves on to 55555556 instead of descending.
    const auto received = gw.model().received();
    const auto collide = selectionRequest({5, 5, 5, 5, 5, 5, 5, 5}, false);
    const auto it = std::find(received.begin(), received.end(), collide);
    ASSERT_NE(it, received.end());
    ASSERT_NE(it + 1, received.end());
    // The request right after the full-ID selection of 55555555 is the next ID at the same level,
    // which shows the search does not go past the last digit.
    EXPECT_EQ(*(it + 1), selectionRequest({5, 5, 5, 5, 5, 5, 5, 6}, false));
}

TEST(WiredScan, SecondarySearchListsEachMeterOnce) {
    sim::GatewayConfig c;
    // The second frame of this meter arrives broken after a good first one.
    c.meters.push_back(
        {.secondary = 0x12345678,
         .frames = {meterFrame(0, 0x12345678, kMoreFollow), meterFrame(0, 0x12345678, kEnergy)},
         .garbledFrom = 1});
    // This one answers with the fixed header only: no records, as good as no answer.
    c.meters.push_back({.secondary = 0x87654321, .frames = {meterFrame(0, 0x87654321, "")}});
    sim::GatewaySimulator gw(c);
    TMBusScanDecode engine(fastTiming());
    Recorder rec;
    ASSERT_NO_FATAL_FAILURE(runSecondarySearch(engine, rec, gw));

    const auto slaves = engine.wiredSlaves();
    ASSERT_EQ(slaves.size(), 1u);
    EXPECT_EQ(slaves[0].Secondary_Addresss, "12345678");
    EXPECT_EQ(slaves[0].List_Var.size(), 1u) << "the good first frame is kept";
    EXPECT_EQ(slaves[0].Read_Stopped_After, 1) << "and said to be only part of the reading";
    const auto calls = rec.get();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Call(2, 0x12345678, 1, 2)), 1);
    // Neither meter sends the search further down once it was selected alone.
    EXPECT_EQ(countSent(gw, selectionRequest({1, 2, 3, 4, 5, 6, 7, 8}, false)), 0);
    EXPECT_EQ(countSent(gw, selectionRequest({8, 7, 6, 5, 4, 3, 2, 1}, false)), 0);
}

TEST(WiredScan, SecondarySearchListsAMeterSelectedThroughTwoMasksOnce) {
    sim::GatewayConfig c;
    // One meter the line selects under two addresses; its frames carry one ID either way.
    c.meters.push_back({.secondary = 0x12345678, .frames = {meterFrame(0, 0x12345678, kVolume)}});
    c.meters.push_back({.secondary = 0x55555555, .frames = {meterFrame(0, 0x12345678, kEnergy)}});
    c.meters.push_back({.secondary = 0x87654321, .frames = {meterFrame(0, 0x87654321, kVolume)}});
    sim::GatewaySimulator gw(c);
    TMBusScanDecode engine(fastTiming());
    Recorder rec;
    ASSERT_NO_FATAL_FAILURE(runSecondarySearch(engine, rec, gw));

    // The second mask did select it, and read its frame.
    ASSERT_EQ(countSent(gw, selectionRequest({5, -1, -1, -1, -1, -1, -1, -1}, false)), 1);
    EXPECT_EQ(engine.FResult(), 1);
    const auto slaves = engine.wiredSlaves();
    std::vector<std::string> found;
    for (const auto &slave : slaves)
        found.push_back(slave.Secondary_Addresss);
    // The repeated ID is dropped, and the list keeps the order in which the IDs were first found.
    EXPECT_EQ(found, (std::vector<std::string>{"12345678", "87654321"}));
    ASSERT_FALSE(slaves.empty());
    EXPECT_EQ(slaves[0].List_Var.size(), 1u) << "the variables of the first selection stay";
    const auto calls = rec.get();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Call(2, 0x12345678, 1, 2)), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Call(2, 0x87654321, 1, 2)), 1);
}

TEST(WiredScan, StopEndsAfterTheCurrentAddressAbortEndsAtOnce) {
    for (const bool abort : {false, true}) {
        sim::GatewayConfig c;
        c.meters.push_back({.primary = 0, .secondary = 1, .frames = {meterFrame(0, 1, kVolume)}});
        sim::GatewaySimulator gw(c);
        TMBusScanDecode engine(fastTiming());
        Recorder rec;
        // The hook runs on the worker thread at the first per-address call, so Stop_Scan or
        // Abort_Scan arrives while address 0 is being handled.
        rec.hook = [&](const Call &call) {
            if (std::get<0>(call) == 2)
                abort ? engine.Abort_Scan() : engine.Stop_Scan();
        };
        engine.setCallbacks(rec.fn(), nullptr);
        ASSERT_TRUE(engine.Start_Scan(overGateway(gw)));
        ASSERT_TRUE(waitIdle(engine));
        const auto calls = rec.get();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[1], Call(2, 0, 1, 1));
        // A stop still ends with the end call and an abort does not. Both switch analyzer mode off
        // once.
        EXPECT_LE(calls.size(), 4u) << "the scan did not go on over the line";
        EXPECT_EQ(std::get<0>(calls.back()) == 3, !abort) << (abort ? "abort" : "stop");
        EXPECT_EQ(countSent(gw, io::textBytes(gateway::kDisableAnalyzer)), 1);
    }
}

TEST(WiredScan, SilentGatewayEndsWithResultTwo) {
    sim::GatewayConfig c;
    // The gateway answers no command, so the scan ends before any start call reaches the recorder.
    c.answersCommands = false;
    sim::GatewaySimulator gw(c);
    TMBusScanDecode engine(fastTiming());
    Recorder rec;
    engine.setCallbacks(rec.fn(), nullptr);
    ASSERT_TRUE(engine.Start_Scan(overGateway(gw)));
    ASSERT_TRUE(waitIdle(engine));
    EXPECT_EQ(engine.FResult(), 2);
    EXPECT_TRUE(rec.get().empty());
    // Three attempts to switch analyzer mode off before giving up.
    EXPECT_EQ(countSent(gw, io::textBytes(gateway::kDisableAnalyzer)), 3);
}

TEST(WiredScan, OversizeDatagramIsDroppedAndCounted) {
    sim::GatewayConfig c;
    c.meters.push_back({.primary = 1, .secondary = 1, .frames = {meterFrame(1, 1, kVolume)}});
    // The simulator's first datagram is 3000 bytes. The engine drops it, counts it in
    // droppedAnswers, and still reads the meter's answer that follows.
    c.oversizeFirst = 3000;
    sim::GatewaySimulator gw(c);
    TMBusScanDecode engine(fastTiming());
    // A result path given to the engine receives the scan export at the end of the run.
    const auto file =
        std::filesystem::temp_directory_path() / ("scan_result_" + std::to_string(::getpid()) + ".xml");
    WiredScanSettings s = overGateway(gw, 1, 1);
    s.SaveXMLFile = file;
    ASSERT_TRUE(engine.Start_Scan(s));
    ASSERT_TRUE(waitIdle(engine));
    EXPECT_EQ(engine.FResult(), 1) << "the answer after the long datagram was still taken";
    EXPECT_EQ(engine.wiredSlaves().size(), 1u);
    EXPECT_EQ(engine.droppedAnswers(), 1u);
    std::ifstream in(file);
    // The export file is read whole. Its tag and the primary address attribute show that it holds
    // this run's meter.
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(xml.find("<SCAN_M-Bus_Wired"), std::string::npos);
    EXPECT_NE(xml.find("Primary_Address=\"1\""), std::string::npos);
    std::filesystem::remove(file);
}

TEST(WiredScan, LinkThatCannotOpenRefusesTheStart) {
    TMBusScanDecode engine(fastTiming());
    WiredScanSettings s;
    // The address cannot be parsed, so Start_Scan fails before a worker starts: FInScan stays
    // false and lastError keeps the reason.
    s.IP_COM = "not-an-address";
    EXPECT_FALSE(engine.Start_Scan(s));
    EXPECT_NE(engine.lastError().find("not an IPv4 address"), std::string::npos);
    EXPECT_FALSE(engine.FInScan());
}

TEST(WiredScan, RequestOrderForOneAddressOverTheInProcessLink) {
    // The line model answers in-process; the fake link records what was sent.
    sim::GatewayConfig c;
    c.meters.push_back({.primary = 9, .secondary = 9, .frames = {meterFrame(9, 9, kVolume)}});
    auto model = std::make_shared<sim::GatewayModel>(c);
    io::FakeTransport *fake = nullptr;
    // The factory ignores the link spec and gives the engine a fake link. The link passes each
    // request to the shared model and returns the answer bytes; fake keeps a raw pointer to check
    // the factory was used.
    TransportFactory factory = [&](const LinkSpec &) {
        auto t = std::make_unique<io::FakeTransport>([model](std::span<const uint8_t> b, uint16_t) {
            std::vector<io::Bytes> out;
            for (auto &a : model->handle(b))
                out.push_back(std::move(a.bytes));
            return out;
        });
        fake = t.get();
        return t;
    };
    TMBusScanDecode engine(fastTiming(), factory);
    WiredScanSettings s;
    s.IP_COM = "127.0.0.1";
    s.FirstAddress = s.LastAddress = 9;
    s.App_Reset = true;
    s.App_Reset_Byte = 0x10;
    s.SND_NKE = true;
    s.Fix_C_Field = true;
    s.Fix_C_Field_Value = 0;
    // Baudrate is left unset, and the expected line setup shows the default 2400. Parity 0 goes
    // out as 0.
    s.Parity = 0;
    ASSERT_TRUE(engine.Start_Scan(s));
    ASSERT_TRUE(waitIdle(engine));
    const auto received = model->received();
    // Order on the line: analyzer on, line setup, SND_NKE to 255, the application reset with its
    // byte, SND_NKE to the meter, REQ_UD2 with C = 0x5B for fixed value 0, then analyzer off.
    const std::vector<io::Bytes> expected{
        io::textBytes(gateway::kEnableAnalyzer), lineSetupCommand(2400, 0), sndNkeRequest(255),
        appResetRequest(9, 0x10, true),          sndNkeRequest(9),          reqUd2Request(9, 0, 0x5B),
        io::textBytes(gateway::kDisableAnalyzer)};
    EXPECT_EQ(received, expected);
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(engine.wiredSlaves().size(), 1u);
}
