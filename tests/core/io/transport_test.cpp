// The links under the engines: UDP (answers only from the gateway, long
// datagrams dropped and counted), the serial line's framing over a
// pseudo-terminal pair, and a whole wired scan over that serial line.

#include "core/io/serial.hpp"
#include "core/io/udp.hpp"
#include "core/mbus/scan.hpp"
#include "gateway_sim.hpp"
#include "support/scan_test_support.hpp"

#include <asio.hpp>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>

using namespace velmoran;
using namespace scan_test;

namespace {

// Messages a transport delivered, collected across threads.
struct Inbox {
    // Guards the messages because a transport calls the receiver from its own thread while the
    // test thread polls get().
    std::mutex mutex;
    std::vector<io::Bytes> messages;
    // The returned callback captures this, so the Inbox must outlive the transport's use of it;
    // each test here closes the transport before its inbox leaves scope.
    io::Receiver receiver() {
        return [this](std::span<const uint8_t> b) {
            std::lock_guard lock(mutex);
            messages.emplace_back(b.begin(), b.end());
        };
    }
    // Returns a copy taken under the lock, so the caller can index it while further messages
    // arrive.
    std::vector<io::Bytes> get() {
        std::lock_guard lock(mutex);
        return messages;
    }
};

// Binding to fromHost with port 0 gives the datagram that source address and an ephemeral port;
// send_to completes synchronously, and the socket and its context close on return.
void sendFrom(const std::string &fromHost, uint16_t toPort, const io::Bytes &bytes) {
    asio::io_context io;
    asio::ip::udp::socket s(io, asio::ip::udp::endpoint(asio::ip::make_address_v4(fromHost), 0));
    s.send_to(asio::buffer(bytes), asio::ip::udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), toPort));
}

// The master side of a pseudo-terminal; the slave side's path is given to the transport.
struct PtyPair {
    int master = -1;
    std::string slavePath;
    // grantpt and unlockpt must both succeed before the slave side can be opened; on any failure
    // slavePath stays empty, which each test checks before using it.
    PtyPair() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            slavePath = ptsname(master);
    }
    ~PtyPair() {
        if (master >= 0)
            close(master);
    }
    // A short write fails the test instead of leaving part of a frame unsent.
    void write(const io::Bytes &b) const {
        ASSERT_EQ(::write(master, b.data(), b.size()), ssize_t(b.size()));
    }
};

} // namespace

TEST(UdpTransport, TakesOnlyTheGatewaysDatagramsThatFitTheBuffer) {
    io::UdpTransport udp("127.0.0.1", 0);
    Inbox inbox;
    udp.open(inbox.receiver());
    // Port 0 let the system choose a free port; localPort reports the one actually bound once open
    // has run.
    const uint16_t port = udp.localPort();
    ASSERT_NE(port, 0);
    sendFrom("127.0.0.2", port, {0x01}); // another host on the loopback network
    // One byte over the buffer size: none of it is delivered, not even a truncated part, as the
    // sizes checked below show.
    sendFrom("127.0.0.1", port, io::Bytes(io::kAnswerBufferSize + 1, 0x02));
    sendFrom("127.0.0.1", port, io::Bytes(io::kAnswerBufferSize, 0x03));
    sendFrom("127.0.0.1", port, {0xE5});
    // All four datagrams were sent before this wait; only the full-size one and 0xE5 are expected
    // to come through.
    ASSERT_TRUE(waitFor([&] { return inbox.get().size() == 2; }, 5s));
    const auto got = inbox.get();
    EXPECT_EQ(got[0].size(), io::kAnswerBufferSize);
    EXPECT_EQ(got[1], io::Bytes{0xE5});
    // Two datagrams were held back, yet the count is 1, so the one from the foreign host is not
    // counted here.
    EXPECT_EQ(udp.dropped(), 1u);
    udp.close();
}

TEST(UdpTransport, TakesOnlyThePeerPortsDatagrams) {
    asio::io_context io;
    const auto loopback = asio::ip::make_address_v4("127.0.0.1");
    asio::ip::udp::socket commandPort(io, asio::ip::udp::endpoint(loopback, 0));
    asio::ip::udp::socket otherPort(io, asio::ip::udp::endpoint(loopback, 0));
    io::UdpTransport udp("127.0.0.1", 0);
    // From here on, even datagrams from the gateway's own address are taken only when they come
    // from this source port.
    udp.setPeerPort(commandPort.local_endpoint().port());
    Inbox inbox;
    udp.open(inbox.receiver());
    const asio::ip::udp::endpoint to(loopback, udp.localPort());
    otherPort.send_to(asio::buffer(io::Bytes{0x01}), to);
    commandPort.send_to(asio::buffer(io::Bytes{0xE5}), to);
    ASSERT_TRUE(waitFor([&] { return !inbox.get().empty(); }, 5s));
    // Datagrams from two sockets may arrive in either order, so this pause after the first
    // delivery gives a wrongly accepted 0x01 time to appear before the exact comparison.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(inbox.get(), std::vector<io::Bytes>{io::Bytes{0xE5}});
    udp.close();
}

TEST(SerialTransport, AnswerEndsAtItsLengthOrAfterTheGap) {
    // 0xE5 is a one-byte answer and 0x10 starts a five-byte short frame. A long frame starting
    // with 0x68 needs its L field first and then totals L + 6 bytes, so {0x68, 0x03} gives 9. Text
    // with no known start byte has no length.
    EXPECT_EQ(io::expectedAnswerLength(io::Bytes{0xE5}), 1u);
    EXPECT_EQ(io::expectedAnswerLength(io::Bytes{0x10}), 5u);
    EXPECT_EQ(io::expectedAnswerLength(io::Bytes{0x68}), std::nullopt);
    EXPECT_EQ(io::expectedAnswerLength(io::Bytes{0x68, 0x03}), 9u);
    EXPECT_EQ(io::expectedAnswerLength(io::Bytes{'N', 'O'}), std::nullopt);
    // Both expected values are 3.5 times eleven bit times, truncated to whole microseconds: 3.5 ×
    // 11 / 38400 s is 1002.6 µs, and at 2400 baud it is 16041.7 µs.
    EXPECT_EQ(io::interCharacterGap(2400), std::chrono::microseconds(16041));
    EXPECT_EQ(io::interCharacterGap(38400), std::chrono::microseconds(1002));

    PtyPair pty;
    ASSERT_FALSE(pty.slavePath.empty());
    io::SerialTransport serial(pty.slavePath, 38400, io::Parity::Even);
    Inbox inbox;
    serial.open(inbox.receiver());
    // Two answers back to back: the L field separates them without a pause.
    const io::Bytes reset{0x68, 0x03, 0x03, 0x68, 0x73, 0x07, 0x50, 0xCA, 0x16};
    // Both frames go out in a single write. L = 3 ends the first answer after 3 + 6 = 9 bytes, and
    // the checksum is 0x73 + 0x07 + 0x50 = 0xCA, so 0xE5 comes out as its own message.
    io::Bytes both = reset;
    both.push_back(0xE5);
    pty.write(both);
    // A text without a length ends with the line's silence.
    pty.write({'N', 'O', '_', 'S', 'L', 'A', 'V', 'E'});
    // The third message, the eight-byte text, can only be complete once no further byte has come
    // within the gap.
    ASSERT_TRUE(waitFor([&] { return inbox.get().size() == 3; }, 5s));
    const auto got = inbox.get();
    EXPECT_EQ(got[0], reset);
    EXPECT_EQ(got[1], io::Bytes{0xE5});
    EXPECT_EQ(got[2], (io::Bytes{'N', 'O', '_', 'S', 'L', 'A', 'V', 'E'}));
    // What the transport writes reaches the other end unchanged.
    serial.send(io::Bytes{0x10, 0x40, 0x05, 0x45, 0x16}, 0);
    uint8_t buf[16];
    pollfd p{pty.master, POLLIN, 0};
    // Waits up to 2 s for the short frame to reach the master side. One read must then return all
    // five bytes, with checksum 0x40 + 0x05 = 0x45.
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    EXPECT_EQ(read(pty.master, buf, sizeof buf), 5);
    serial.close();
}

TEST(SerialTransport, RefusesWhatIsNoSerialPort) {
    io::SerialTransport notThere("/nonexistent/ttyX", 2400, io::Parity::Even);
    EXPECT_THROW(notThere.open([](std::span<const uint8_t>) {}), io::IoError);
    // /dev/null exists and opens, yet it is still refused; it is not a terminal.
    io::SerialTransport file("/dev/null", 2400, io::Parity::Even);
    EXPECT_THROW(file.open([](std::span<const uint8_t>) {}), io::IoError);
    io::SerialTransport speed("/dev/null", 1234, io::Parity::Even);
    EXPECT_THROW(speed.open([](std::span<const uint8_t>) {}), io::IoError);
}

TEST(SerialTransport, PrimaryScanOverTheSerialLine) {
    PtyPair pty;
    ASSERT_FALSE(pty.slavePath.empty());
    sim::GatewayConfig c;
    c.meters.push_back(
        {.primary = 2, .secondary = 0x22222222, .frames = {meterFrame(2, 0x22222222, "0413 10270000")}});
    sim::GatewayModel line(c);
    // The M-Bus line on the master side: requests in, the model's answers out.
    std::jthread meters([&](std::stop_token stop) {
        io::Bytes request;
        // The 20 ms poll timeout makes the loop see a stop request at least that often. The
        // jthread destructor requests stop and joins, and because meters is declared after pty and
        // line, it ends before either of them is destroyed.
        while (!stop.stop_requested()) {
            pollfd p{pty.master, POLLIN, 0};
            if (poll(&p, 1, 20) != 1)
                continue;
            uint8_t b;
            if (read(pty.master, &b, 1) != 1)
                continue;
            request.push_back(b);
            // Requests are framed by the same length rule as answers. Only a complete frame is
            // handed to the model, every answer it returns is written back, and then the buffer
            // starts again.
            const auto n = io::expectedAnswerLength(request);
            if (n && request.size() >= *n) {
                for (const auto &a : line.handle(request))
                    pty.write(a.bytes);
                request.clear();
            }
        }
    });
    mbus::TMBusScanDecode engine(fastTiming());
    mbus::WiredScanSettings s;
    s.Select_Hardware = mbus::shSerial;
    s.IP_COM = pty.slavePath;
    s.Baudrate = 38400;
    // Addresses 1 to 3 are polled, but only the meter at primary address 2 answers, so exactly one
    // slave is expected.
    s.FirstAddress = 1;
    s.LastAddress = 3;
    ASSERT_TRUE(engine.Start_Scan(s));
    ASSERT_TRUE(waitIdle(engine));
    EXPECT_EQ(engine.FResult(), 1);
    const auto slaves = engine.wiredSlaves();
    ASSERT_EQ(slaves.size(), 1u);
    EXPECT_EQ(slaves[0].Primary_Addresss, 2);
    // No gateway commands go over a serial line.
    for (const auto &r : line.received())
        EXPECT_TRUE(r[0] == 0x10 || r[0] == 0x68);
}
