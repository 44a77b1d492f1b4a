#pragma once
// The one shape of long-running work: a worker on its own std::jthread that
// runs a state machine step by step. A step never blocks; it says when it
// wants to run again, and the worker sleeps until then or until something
// arrives (an answer from a transport, a stop or abort from the window).
// Results leave the worker as values: callbacks carry copies, and shared
// lists are read through snapshots taken under their lock.

#include "core/io/transport.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace velmoran::io {

using Clock = std::chrono::steady_clock;

/// A value shared between the worker and the window: one writer at a time
/// under the lock, readers take copies.
template <class T> class Shared {
public:
    T snapshot() const {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    /// Runs f(value) under the lock and returns what f returns.
    template <class F> auto update(F &&f) {
        std::lock_guard lock(m_mutex);
        return f(m_value);
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};

/// Base of an engine. Derived classes implement step() and active(), and call
/// stopThread() first in their destructor so that no step runs on a half-destroyed object.
class Engine {
public:
    Engine() = default;
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;
    virtual ~Engine();

    /// Gates the worker: while disabled it parks even with work to do (the
    /// window enables it while it is shown).
    void setRunEnabled(bool on);

protected:
    /// Starts the worker thread (once, from the constructor of the derived class).
    void startThread();
    /// Stops and joins the worker thread.
    void stopThread();
    /// Runs one step of the state machine at now; returns when to run again at the latest.
    virtual Clock::time_point step(Clock::time_point now) = 0;
    /// True while there is work to step through.
    virtual bool active() const = 0;
    /// Makes the worker step again at once (any thread).
    void wake();

    /// Answers from the transport, oldest first; any thread may post.
    void postAnswer(std::span<const uint8_t> bytes);
    std::optional<Bytes> takeAnswer();
    void clearAnswers();

private:
    void loop(std::stop_token stop);

    std::mutex m_mutex;
    std::condition_variable_any m_cv;
    bool m_woken = false;
    bool m_runEnabled = true;
    std::deque<Bytes> m_answers;
    std::jthread m_thread;
};

} // namespace velmoran::io
