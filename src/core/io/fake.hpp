#pragma once
// An in-process transport for unit tests: every send is handed to a peer
// function, and whatever the peer answers (now or later, through deliver())
// reaches the receiver on a thread of the fake's own, as a real link would.

#include "core/io/transport.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace velmoran::io {

class FakeTransport : public Transport {
public:
    /// Called on the sender's thread with each message sent; returns the answers to deliver.
    using Peer = std::function<std::vector<Bytes>(std::span<const uint8_t> bytes, uint16_t port)>;

    explicit FakeTransport(Peer peer)
        : m_peer(std::move(peer)) {}
    ~FakeTransport() override { close(); }
    void open(Receiver receiver) override;
    void send(std::span<const uint8_t> bytes, uint16_t port) override;
    void close() override;
    /// Queues a message for the receiver (any thread).
    void deliver(Bytes message);
    /// Everything sent so far, with its port.
    std::vector<std::pair<Bytes, uint16_t>> sent() const;

private:
    Peer m_peer;
    Receiver m_receiver;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_cv;
    std::deque<Bytes> m_queue;
    std::vector<std::pair<Bytes, uint16_t>> m_sent;
    std::jthread m_thread;
};

} // namespace velmoran::io
