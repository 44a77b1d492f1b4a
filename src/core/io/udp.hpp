#pragma once
// UDP link to a gateway: one socket that sends to the gateway's ports and
// receives its answers on a listener thread of its own.

#include "core/io/transport.hpp"

#include <atomic>
#include <memory>
#include <string>

namespace velmoran::io {

/// A UDP socket bound to a local port (0: the system chooses) that talks to
/// one host. Datagrams from other hosts, or from other ports than the peer
/// port when one is set, are ignored; datagrams longer than maxMessage are
/// dropped and counted.
class UdpTransport : public Transport {
public:
    UdpTransport(std::string host, uint16_t localPort, std::size_t maxMessage = kAnswerBufferSize);
    ~UdpTransport() override;
    void open(Receiver receiver) override;
    void send(std::span<const uint8_t> bytes, uint16_t port) override;
    void close() override;
    uint64_t dropped() const override { return m_dropped.load(); }
    /// The bound local port (after open).
    uint16_t localPort() const;
    /// Takes datagrams only from this port of the host (0: any port); set before open.
    void setPeerPort(uint16_t port);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::atomic<uint64_t> m_dropped{0};
};

} // namespace velmoran::io
