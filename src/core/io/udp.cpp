/*
 * Implements the UDP link over Asio. open() parses the host as IPv4, binds a socket to the local
 * port and starts one thread running the io_context. Inside it, receiveNext keeps one asynchronous
 * receive outstanding and re-arms it after each completion. Datagrams from other addresses are
 * discarded, and so are those from other ports when a peer port is set; those longer than
 * maxMessage only increment the dropped counter. send() writes synchronously from the caller's
 * thread to the peer at the given port.
 */
#include "core/io/udp.hpp"

#include <asio.hpp>
#include <thread>

namespace velmoran::io {

namespace {
// The socket accepts up to this much, so that a longer answer is seen whole and dropped.
constexpr std::size_t kSocketBuffer = 8192;
} // namespace

struct UdpTransport::Impl {
    std::string host;
    uint16_t localPort;
    std::size_t maxMessage;
    asio::io_context io;
    asio::ip::udp::socket socket{io};
    asio::ip::address peer;
    uint16_t peerPort = 0;
    asio::ip::udp::endpoint from;
    // The buffer is one byte larger than kSocketBuffer, so a datagram longer than maxMessage still
    // reports a size above it and is counted instead of delivered.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kSocketBuffer + 1);
    Receiver receiver;
    std::thread thread;
    std::atomic<uint64_t> *dropped = nullptr;

    void receiveNext() {
        socket.async_receive_from(
            asio::buffer(buffer), from, [this](const asio::error_code &ec, std::size_t n) {
                // A cancelled receive is not re-armed. Every other completion, with an error or
                // not, starts the next receive.
                if (ec == asio::error::operation_aborted)
                    return;
                if (!ec && from.address() == peer && (peerPort == 0 || from.port() == peerPort)) {
                    if (n > maxMessage)
                        dropped->fetch_add(1);
                    else
                        receiver(std::span<const uint8_t>(buffer.data(), n));
                }
                receiveNext();
            });
    }
};

UdpTransport::UdpTransport(std::string host, uint16_t localPort, std::size_t maxMessage)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->host = std::move(host);
    m_impl->localPort = localPort;
    m_impl->maxMessage = maxMessage;
    // Points at the counter of the owning UdpTransport, which dropped() reads.
    m_impl->dropped = &m_dropped;
}

UdpTransport::~UdpTransport() {
    close();
}

void UdpTransport::open(Receiver receiver) {
    close();
    Impl &d = *m_impl;
    asio::error_code ec;
    d.peer = asio::ip::make_address_v4(d.host, ec);
    if (ec)
        throw IoError("\"" + d.host + "\" is not an IPv4 address");
    d.socket.open(asio::ip::udp::v4(), ec);
    if (!ec)
        d.socket.bind(asio::ip::udp::endpoint(asio::ip::udp::v4(), d.localPort), ec);
    if (ec) {
        d.socket.close();
        throw IoError("UDP port " + std::to_string(d.localPort) + ": " + ec.message());
    }
    d.receiver = std::move(receiver);
    // After close() has stopped the io_context, it must be restarted, or run() would return at
    // once on the reopened transport.
    d.io.restart();
    d.receiveNext();
    d.thread = std::thread([&d] { d.io.run(); });
}

void UdpTransport::send(std::span<const uint8_t> bytes, uint16_t port) {
    asio::error_code ec;
    m_impl->socket.send_to(asio::buffer(bytes.data(), bytes.size()),
                           asio::ip::udp::endpoint(m_impl->peer, port), 0, ec);
    if (ec)
        throw IoError("UDP send to " + m_impl->host + ":" + std::to_string(port) + ": " + ec.message());
}

void UdpTransport::close() {
    Impl &d = *m_impl;
    if (d.thread.joinable()) {
        d.io.stop();
        d.thread.join();
    }
    asio::error_code ec;
    d.socket.close(ec);
}

void UdpTransport::setPeerPort(uint16_t port) {
    m_impl->peerPort = port;
}

uint16_t UdpTransport::localPort() const {
    asio::error_code ec;
    const auto ep = m_impl->socket.local_endpoint(ec);
    // Gives 0 when the socket is not open or not bound.
    return ec ? 0 : ep.port();
}

} // namespace velmoran::io
