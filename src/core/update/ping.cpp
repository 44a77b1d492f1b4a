/*
 * Sends one ICMP echo request to a dotted IPv4 address and waits for the matching reply, then
 * builds the two ping checks on it. IcmpPinger::echo opens a datagram ICMP socket, falling back to
 * a raw one, writes an echo header with its per-instance identifier and the caller's sequence
 * number, and polls until a matching reply arrives or the time-out ends. apply folds each
 * EchoResult into a PingCheck, which updatePingCheck repeats and credentialsPingCheck calls once.
 */
#include "core/update/ping.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <vector>

namespace velmoran::update {

namespace {

using Clock = std::chrono::steady_clock;

// Owns one socket descriptor and closes it when the scope ends, so every return path of echo
// releases it; copying is deleted so it is closed only once, and a negative value is never closed.
class Fd {
public:
    explicit Fd(int fd)
        : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Ones'-complement sum over big-endian 16-bit words, a lone last byte taken as a high byte padded
// with zero; carries above bit 15 are folded back in before the bitwise inverse. Example: words
// summing to 0x1FFFE fold to 0xFFFF, which returns 0x0000.
std::uint16_t checksum(const std::uint8_t *data, std::size_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += std::uint32_t(data[i]) << 8 | data[i + 1];
    if (size % 2)
        sum += std::uint32_t(data[size - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return std::uint16_t(~sum);
}

bool permissionDenied(int err) {
    return err == EACCES || err == EPERM;
}

EchoResult failed(std::string why, bool notPermitted = false) {
    EchoResult r;
    r.kind = EchoResult::Kind::Failed;
    r.error = std::move(why);
    r.notPermitted = notPermitted;
    return r;
}

// Mixes the process id with a per-process counter in the high byte, so pingers made in the same
// process get different identifiers. Example: pid 0x1234 and counter 1 give 0x1334.
std::uint16_t nextIdentifier() {
    static std::atomic<std::uint16_t> counter{0};
    return std::uint16_t(::getpid() ^ (counter++ << 8));
}

} // namespace

std::string pingNotPermittedText() {
    return "The device cannot be pinged: this system allows the configurator neither an ICMP datagram socket "
           "(see net.ipv4.ping_group_range) nor a raw socket (capability CAP_NET_RAW). Ask the administrator "
           "to allow one of them.";
}

IcmpPinger::IcmpPinger(SocketOpener opener)
    : m_open(opener ? std::move(opener) : [](int type) { return ::socket(AF_INET, type, IPPROTO_ICMP); })
    , m_identifier(nextIdentifier()) {}

EchoResult IcmpPinger::echo(const std::string &host, std::string_view payload,
                            std::chrono::milliseconds timeout, std::uint16_t sequence) {
    // Device addresses are dotted IPv4 only: no name lookup, no legacy short forms.
    sockaddr_in target{};
    target.sin_family = AF_INET;
    if (::inet_pton(AF_INET, host.c_str(), &target.sin_addr) != 1)
        return failed("\"" + host + "\" is not an IPv4 address.");

    bool raw = false;
    // The raw socket is tried only if the datagram one cannot be opened, and the errno of that
    // second attempt decides whether the failure is reported as not permitted.
    int fd = m_open(SOCK_DGRAM);
    if (fd < 0) {
        raw = true;
        fd = m_open(SOCK_RAW);
        if (fd < 0)
            return permissionDenied(errno) ? failed(pingNotPermittedText(), true)
                                           : failed(std::string("No ICMP socket: ") + std::strerror(errno));
    }
    Fd socket(fd);

    // The kernel puts its own identifier into datagram echoes and hands us
    // only their replies; a raw socket sees every ICMP packet, so ours must be
    // told apart by identifier, sequence number and sender.
    std::vector<std::uint8_t> packet(8 + payload.size());
    // Code and checksum bytes stay zero from the vector's initialisation, which the checksum
    // needs: it is computed over the whole packet with its own field zero, then written into bytes
    // 2 and 3.
    packet[0] = ICMP_ECHO;
    packet[4] = std::uint8_t(m_identifier >> 8);
    packet[5] = std::uint8_t(m_identifier);
    packet[6] = std::uint8_t(sequence >> 8);
    packet[7] = std::uint8_t(sequence);
    std::copy(payload.begin(), payload.end(), packet.begin() + 8);
    std::uint16_t sum = checksum(packet.data(), packet.size());
    packet[2] = std::uint8_t(sum >> 8);
    packet[3] = std::uint8_t(sum);
    if (::sendto(socket.get(), packet.data(), packet.size(), 0, reinterpret_cast<sockaddr *>(&target),
                 sizeof target) < 0)
        return failed("The echo request to " + host + " could not be sent: " + std::strerror(errno));

    const auto deadline = Clock::now() + timeout;
    std::uint8_t buffer[2048];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return {EchoResult::Kind::TimedOut, 0, false, {}};
        pollfd p{socket.get(), POLLIN, 0};
        int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return failed(std::string("Waiting for the echo reply failed: ") + std::strerror(errno));
        if (ready == 0)
            return {EchoResult::Kind::TimedOut, 0, false, {}};
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        ssize_t n = ::recvfrom(socket.get(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from),
                               &fromSize);
        if (n < 0)
            continue;
        const std::uint8_t *icmp = buffer;
        std::size_t size = std::size_t(n);
        if (raw) {
            if (size < 20)
                continue;
            // The low four bits of the first IP byte give the header length in 32-bit words, so
            // 0x45 means 20 bytes; replies from any other address are dropped.
            std::size_t header = std::size_t(buffer[0] & 0x0f) * 4;
            if (header < 20 || size < header || from.sin_addr.s_addr != target.sin_addr.s_addr)
                continue;
            icmp += header;
            size -= header;
        }
        if (size < 8 || icmp[0] != ICMP_ECHOREPLY || icmp[1] != 0)
            continue;
        std::uint16_t id = std::uint16_t(icmp[4] << 8 | icmp[5]);
        std::uint16_t seq = std::uint16_t(icmp[6] << 8 | icmp[7]);
        if (seq != sequence || (raw && id != m_identifier))
            continue;
        // dataBytes counts what follows the 8-byte ICMP header, so a reply that echoes nothing
        // back becomes a reply without data in apply.
        return {EchoResult::Kind::Reply, size - 8, false, {}};
    }
}

namespace {

// Applies one echo's outcome to the status; false when the check must end.
bool apply(const EchoResult &r, PingCheck &check) {
    ++check.requests;
    if (r.kind == EchoResult::Kind::Failed) {
        check.error = r.error;
        check.notPermitted = r.notPermitted;
        return false;
    }
    check.status =
        (r.kind == EchoResult::Kind::Reply && r.dataBytes > 0) ? kPingReplyWithData : kPingReplyWithoutData;
    return true;
}

} // namespace

PingCheck updatePingCheck(Pinger &pinger, const std::string &host, const PingTiming &timing) {
    PingCheck check;
    const auto start = Clock::now();
    int successes = 0;
    std::uint16_t sequence = 0;
    // The do-while sends at least one request even with a zero total, and time is checked only
    // after each echo, so a run can end up to one receive time-out past the total. With the
    // defaults, two replies with data in a row end it after two requests.
    do {
        if (!apply(pinger.echo(host, kPingPayload, timing.receiveTimeout, sequence++), check))
            break;
        // The status keeps the latest outcome, so a reply with data counts on every pass it stays.
        if (check.status == kPingReplyWithData)
            ++successes;
    } while (successes < timing.successes && Clock::now() - start <= timing.total);
    return check;
}

PingCheck credentialsPingCheck(Pinger &pinger, const std::string &host, const PingTiming &timing) {
    PingCheck check;
    // The result of apply is not needed because nothing follows the single request; requests
    // always ends at 1.
    apply(pinger.echo(host, kPingPayload, timing.receiveTimeout, 0), check);
    return check;
}

} // namespace velmoran::update
