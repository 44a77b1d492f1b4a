#pragma once
// ICMP echo before every device operation: one echo client, and the two ping
// checks of the update dialog and the credentials dialog.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velmoran::update {

/// The payload every echo request carries.
inline constexpr std::string_view kPingPayload = "abcdefghijklmnopqrstuvwa";

/// Outcome of one echo request.
struct EchoResult {
    enum class Kind {
        Reply,    ///< an echo reply arrived
        TimedOut, ///< nothing arrived within the receive time-out
        Failed,   ///< the request could not be sent (bad address, no route, no permission)
    };
    Kind kind = Kind::Failed;
    std::size_t dataBytes = 0; ///< payload bytes of the reply
    bool notPermitted = false; ///< Failed because the system allows this program no ICMP socket
    std::string error;         ///< why it failed, for the user
};

/// Sends one echo request and waits for its reply. Implementations block the
/// calling thread for at most the time-out; any thread, one call at a time.
class Pinger {
public:
    virtual ~Pinger() = default;
    virtual EchoResult echo(const std::string &host, std::string_view payload,
                            std::chrono::milliseconds timeout, std::uint16_t sequence) = 0;
};

/// Echo over the system's ICMP sockets: an unprivileged datagram socket where
/// the system allows it (net.ipv4.ping_group_range), else a raw socket (needs
/// CAP_NET_RAW). IPv4 only.
class IcmpPinger : public Pinger {
public:
    /// Opens a socket of the given type (SOCK_DGRAM or SOCK_RAW) for ICMP;
    /// returns the descriptor or -1 with errno set. Tests replace it.
    using SocketOpener = std::function<int(int type)>;
    explicit IcmpPinger(SocketOpener opener = {});
    EchoResult echo(const std::string &host, std::string_view payload, std::chrono::milliseconds timeout,
                    std::uint16_t sequence) override;

private:
    SocketOpener m_open;
    std::uint16_t m_identifier;
};

/// ping_res: 0 no reply event yet, 1 reply with data, 2 reply without data
/// (a time-out counts as a reply event without data).
enum PingStatus { kPingNoReply = 0, kPingReplyWithData = 1, kPingReplyWithoutData = 2 };

/// Result of a ping check.
struct PingCheck {
    int status = kPingNoReply;
    bool notPermitted = false; ///< the check ended because pinging is not permitted
    std::string error;         ///< the failure that ended the check, if one did
    int requests = 0;
    bool reachable() const { return status == kPingReplyWithData; }
};

/// Waits of the ping checks; tests shorten them.
struct PingTiming {
    std::chrono::milliseconds receiveTimeout{400};
    std::chrono::milliseconds total{5000}; ///< update check: give up after this
    int successes = 2;                     ///< update check: replies with data needed
};

/// The update dialog's check: requests until two replies with data were
/// counted or the total time passed; a failed request ends it. Blocks.
PingCheck updatePingCheck(Pinger &pinger, const std::string &host, const PingTiming &timing = {});
/// The credentials dialog's check: one request, sequence number 0. Blocks.
PingCheck credentialsPingCheck(Pinger &pinger, const std::string &host, const PingTiming &timing = {});

/// The message shown when the system lets this program open no ICMP socket.
std::string pingNotPermittedText();

} // namespace velmoran::update
