/*
 * Runs a derived engine's state machine on a std::jthread. loop reads the run flag under the
 * mutex, calls step() only while enabled and active(), otherwise plans to wake after kIdlePoll. It
 * then sleeps until that time, a stop request or m_woken, which setRunEnabled, wake and postAnswer
 * set. Answers queue under the same mutex.
 */
#include "core/io/engine.hpp"

namespace velmoran::io {

namespace {
// How long an idle worker sleeps when nothing wakes it.
constexpr auto kIdlePoll = std::chrono::milliseconds(10);
} // namespace

Engine::~Engine() {
    stopThread();
}

void Engine::startThread() {
    m_thread = std::jthread([this](std::stop_token stop) { loop(stop); });
}

// Request then join, so no step runs after this returns.
void Engine::stopThread() {
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

void Engine::setRunEnabled(bool on) {
    std::lock_guard lock(m_mutex);
    m_runEnabled = on;
    m_woken = true;
    m_cv.notify_all();
}

void Engine::wake() {
    std::lock_guard lock(m_mutex);
    m_woken = true;
    m_cv.notify_all();
}

void Engine::postAnswer(std::span<const uint8_t> bytes) {
    std::lock_guard lock(m_mutex);
    m_answers.emplace_back(bytes.begin(), bytes.end());
    m_woken = true;
    m_cv.notify_all();
}

std::optional<Bytes> Engine::takeAnswer() {
    std::lock_guard lock(m_mutex);
    if (m_answers.empty())
        return std::nullopt;
    Bytes b = std::move(m_answers.front());
    m_answers.pop_front();
    return b;
}

void Engine::clearAnswers() {
    std::lock_guard lock(m_mutex);
    m_answers.clear();
}

void Engine::loop(std::stop_token stop) {
    while (!stop.stop_requested()) {
        bool run;
        {
            std::lock_guard lock(m_mutex);
            run = m_runEnabled;
        }
        const auto now = Clock::now();
        // step() runs without the mutex, so it may call takeAnswer or wake itself.
        const auto next = run && active() ? step(now) : now + kIdlePoll;
        std::unique_lock lock(m_mutex);
        m_cv.wait_until(lock, stop, next, [this] { return m_woken; });
        // Clearing after the wait folds several wakes into one extra step.
        m_woken = false;
    }
}

} // namespace velmoran::io
