/*
 * Runs an in-process loopback transport for tests. send() logs each message with its port, asks
 * the peer function for answers and queues them through deliver(). A jthread started by open()
 * pops the queue and calls the receiver. One mutex guards the queue and the sent log, and the
 * condition variable wakes the thread on each delivery or stop request.
 */
#include "core/io/fake.hpp"

namespace velmoran::io {

void FakeTransport::open(Receiver receiver) {
    // Stops any reader thread from an earlier open() before the receiver it calls is replaced.
    close();
    m_receiver = std::move(receiver);
    m_thread = std::jthread([this](std::stop_token stop) {
        std::unique_lock lock(m_mutex);
        while (!stop.stop_requested()) {
            m_cv.wait(lock, stop, [this] { return !m_queue.empty(); });
            while (!m_queue.empty() && !stop.stop_requested()) {
                Bytes message = std::move(m_queue.front());
                m_queue.pop_front();
                // The lock is released while the receiver runs, so a receiver that calls send() or
                // deliver() does not block on this non-recursive mutex.
                lock.unlock();
                m_receiver(message);
                lock.lock();
            }
        }
    });
}

void FakeTransport::send(std::span<const uint8_t> bytes, uint16_t port) {
    {
        std::lock_guard lock(m_mutex);
        m_sent.emplace_back(Bytes(bytes.begin(), bytes.end()), port);
    }
    for (Bytes &answer : m_peer ? m_peer(bytes, port) : std::vector<Bytes>{})
        deliver(std::move(answer));
}

void FakeTransport::deliver(Bytes message) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(message));
    m_cv.notify_all();
}

void FakeTransport::close() {
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
    std::lock_guard lock(m_mutex);
    m_queue.clear();
}

std::vector<std::pair<Bytes, uint16_t>> FakeTransport::sent() const {
    std::lock_guard lock(m_mutex);
    return m_sent;
}

} // namespace velmoran::io
