/*
 * Tests the ICMP echo checks run before an update: IcmpPinger against the loopback address, its
 * fallback from a datagram socket to a raw one, and the status that updatePingCheck and
 * credentialsPingCheck derive from a run of echo results. The outcome tests replace the real
 * pinger with ScriptedPinger, which records each host, sequence and payload it is asked for and
 * plays back a queue of results, so the check logic runs without a network. quick() shortens the
 * timings so that loops ending on time-outs finish fast. The two tests that open real sockets skip
 * themselves when the system refuses permission.
 */
#include "core/update/ping.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace velmoran::update;
using namespace std::chrono_literals;

namespace {

// Answers from a script; once it runs out the last answer repeats.
class ScriptedPinger : public Pinger {
public:
    // Played back front first; echo reads front() without checking, so every test fills the script
    // before the first request.
    std::deque<EchoResult> script;
    // Arguments of each call, in call order, for the assertions.
    std::vector<std::string> hosts;
    std::vector<std::uint16_t> sequences;
    std::vector<std::string> payloads;
    EchoResult echo(const std::string &host, std::string_view payload, std::chrono::milliseconds,
                    std::uint16_t sequence) override {
        hosts.push_back(host);
        sequences.push_back(sequence);
        payloads.emplace_back(payload);
        EchoResult r = script.front();
        // The last entry is never removed, so a one-entry script gives the same answer forever;
        // for example, {timedOut()} times out on every request.
        if (script.size() > 1)
            script.pop_front();
        return r;
    }
};

// A reply carrying the given number of data bytes; 24 is the length of the payload checked at the
// end of UpdateCheckOutcomes.
EchoResult reply(std::size_t bytes) {
    return {EchoResult::Kind::Reply, bytes, false, {}};
}
EchoResult timedOut() {
    return {EchoResult::Kind::TimedOut, 0, false, {}};
}

// ScriptedPinger answers at once, so with these timings it is the 30 ms total that ends a run of
// time-outs.
PingTiming quick() {
    PingTiming t;
    t.receiveTimeout = 50ms;
    t.total = 30ms;
    return t;
}

} // namespace

// Needs permission to open an ICMP socket; without it notPermitted is set and the test is skipped
// rather than failed.
TEST(Ping, LoopbackAnswersWithData) {
    IcmpPinger pinger;
    EchoResult r = pinger.echo("127.0.0.1", kPingPayload, 1000ms, 7);
    if (r.notPermitted)
        GTEST_SKIP() << r.error;
    ASSERT_EQ(r.kind, EchoResult::Kind::Reply) << r.error;
    EXPECT_EQ(r.dataBytes, kPingPayload.size());

    // With the default timing the update check stops after two replies with data, so requests is 2
    // on a working loopback.
    PingCheck update = updatePingCheck(pinger, "127.0.0.1");
    EXPECT_TRUE(update.reachable());
    EXPECT_EQ(update.requests, 2) << "two replies with data end the check";
    EXPECT_TRUE(credentialsPingCheck(pinger, "127.0.0.1").reachable());
}

TEST(Ping, RawSocketWhenDatagramSocketsAreRefused) {
    // The factory receives the socket type; refusing SOCK_DGRAM with EACCES makes IcmpPinger try
    // another type, which is passed straight to ::socket.
    IcmpPinger pinger([](int type) {
        if (type == SOCK_DGRAM) {
            errno = EACCES;
            return -1;
        }
        return ::socket(AF_INET, type, IPPROTO_ICMP);
    });
    EchoResult r = pinger.echo("127.0.0.1", kPingPayload, 1000ms, 1);
    if (r.notPermitted)
        GTEST_SKIP() << "raw sockets are not permitted here";
    EXPECT_EQ(r.kind, EchoResult::Kind::Reply) << r.error;
    EXPECT_EQ(r.dataBytes, kPingPayload.size());
}

TEST(Ping, NoSocketPermittedEndsTheCheckWithAClearMessage) {
    // Every socket type is refused with EPERM, so nothing can be sent.
    IcmpPinger pinger([](int) {
        errno = EPERM;
        return -1;
    });
    PingCheck c = updatePingCheck(pinger, "127.0.0.1", quick());
    EXPECT_TRUE(c.notPermitted);
    EXPECT_EQ(c.status, kPingNoReply);
    // A permission failure ends the check after the first request instead of retrying until the
    // total time runs out.
    EXPECT_EQ(c.requests, 1);
    EXPECT_EQ(c.error, pingNotPermittedText());
    EXPECT_NE(c.error.find("CAP_NET_RAW"), std::string::npos);
}

TEST(Ping, MalformedAddressesGiveNoReplyEvent) {
    IcmpPinger pinger;
    // An empty host, too few parts, a part over 255, an empty part and a host name are all
    // rejected with an error; none of them counts as a permission failure.
    for (const char *host : {"", "127.0.0", "127.0.0.256", "127..0.1", "localhost"}) {
        PingCheck c = updatePingCheck(pinger, host, quick());
        EXPECT_EQ(c.status, kPingNoReply) << host;
        EXPECT_FALSE(c.error.empty()) << host;
        EXPECT_FALSE(c.notPermitted) << host;
    }
}

TEST(Ping, UpdateCheckOutcomes) {
    // A time-out or an empty reply gives kPingReplyWithoutData, not kPingNoReply; only a failure
    // as the first result gives kPingNoReply, and once a reply with data has been seen a later
    // failure does not lower the status.
    struct Case {
        const char *name;
        std::deque<EchoResult> script;
        int status;
        bool reachable;
    } cases[] = {
        {"no reply until the time passes", {timedOut()}, kPingReplyWithoutData, false},
        {"replies without data", {reply(0)}, kPingReplyWithoutData, false},
        {"second success after a time-out", {reply(24), timedOut(), reply(24)}, kPingReplyWithData, true},
        {"failure after a success keeps the status", {reply(24), EchoResult{}}, kPingReplyWithData, true},
        {"failure first", {EchoResult{}}, kPingNoReply, false},
    };
    // Each case gets a fresh pinger, so neither the script nor the recorded calls carry over
    // between cases.
    for (auto &c : cases) {
        ScriptedPinger pinger;
        pinger.script = c.script;
        PingCheck r = updatePingCheck(pinger, "127.0.0.9", quick());
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.reachable(), c.reachable) << c.name;
        // The first request carries the 24-character payload, whatever the script answers.
        EXPECT_EQ(pinger.payloads.front(), "abcdefghijklmnopqrstuvwa");
    }
}

TEST(Ping, UpdateCheckStopsAtTwoSuccessesOrTheTotalTime) {
    // Data on every request ends the check at exactly two requests.
    ScriptedPinger fast;
    fast.script = {reply(24)};
    EXPECT_EQ(updatePingCheck(fast, "127.0.0.9", quick()).requests, 2);

    // Time-outs are retried: more than one request and a quick finish show that the loop is
    // bounded by the total time, not by a count.
    ScriptedPinger silent;
    silent.script = {timedOut()};
    auto start = std::chrono::steady_clock::now();
    PingCheck r = updatePingCheck(silent, "127.0.0.9", quick());
    EXPECT_GT(r.requests, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

// The credentials check asks once, with sequence 0, and after a time-out reports no data rather
// than no reply.
TEST(Ping, CredentialsCheckSendsOneRequestWithSequenceZero) {
    ScriptedPinger pinger;
    pinger.script = {timedOut()};
    PingCheck r = credentialsPingCheck(pinger, "127.0.0.9", quick());
    EXPECT_FALSE(r.reachable());
    EXPECT_EQ(r.status, kPingReplyWithoutData);
    EXPECT_EQ(pinger.sequences, (std::vector<std::uint16_t>{0}));
    EXPECT_EQ(pinger.hosts, (std::vector<std::string>{"127.0.0.9"}));
}
