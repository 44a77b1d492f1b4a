/*
 * Opens a Linux serial device in raw 8-bit mode at a fixed baud rate and parity, writes requests
 * to it, and runs a reader thread that splits the incoming bytes into M-Bus answers. An answer
 * ends when the length announced by its first bytes is reached, when kAnswerBufferSize bytes have
 * arrived, or when the line stays silent for the inter-character gap. A pipe wakes the reader so
 * close() can join it before the descriptors are closed.
 */
#include "core/io/serial.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace velmoran::io {

// Only the first one or two bytes are read. 0x68 followed by L = 0x3C gives 60 + 6 = 66. 0x68
// alone, an unknown first byte or an empty start gives no length, so the reader keeps collecting.
std::optional<std::size_t> expectedAnswerLength(std::span<const uint8_t> start) {
    if (start.empty())
        return std::nullopt;
    switch (start[0]) {
    case 0xE5:
        return 1;
    case 0x10:
        return 5;
    case 0x68:
        if (start.size() >= 2)
            return std::size_t(start[1]) + 6;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Example: 9600 baud gives 38,500,000 / 9600 = 4010 µs. 115200 baud gives 334 µs, which is raised
// to the 1000 µs floor. A rate of zero or below is treated as 2400 baud.
std::chrono::microseconds interCharacterGap(int baud) {
    if (baud <= 0)
        baud = 2400;
    // 11 bits per character (start, 8 data, parity, stop) times 3.5 characters.
    return std::chrono::microseconds(std::max<long long>(1000, 38'500'000LL / baud));
}

namespace {

speed_t speedOf(int baud) {
    switch (baud) {
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return 0;
    }
}

std::string errnoText() {
    return std::strerror(errno);
}

} // namespace

SerialTransport::SerialTransport(std::string device, int baud, Parity parity)
    : m_device(std::move(device))
    , m_baud(baud)
    , m_parity(parity) {}

SerialTransport::~SerialTransport() {
    close();
}

void SerialTransport::open(Receiver receiver) {
    close();
    const speed_t speed = speedOf(m_baud);
    if (speed == 0)
        throw IoError(m_device + ": unsupported baud rate " + std::to_string(m_baud));
    // Opened non-blocking, so read() and write() return EAGAIN instead of waiting; the reader
    // waits in poll(), where the wake pipe can interrupt it.
    m_fd = ::open(m_device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        throw IoError(m_device + ": " + errnoText());
    termios t{};
    if (tcgetattr(m_fd, &t) != 0) {
        const std::string why = errnoText();
        ::close(m_fd);
        m_fd = -1;
        throw IoError(m_device + ": not a serial port (" + why + ")");
    }
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    if (m_parity != Parity::None)
        t.c_cflag |= PARENB;
    if (m_parity == Parity::Odd)
        t.c_cflag |= PARODD;
    // With VMIN and VTIME both 0, read() returns at once with whatever is buffered, which leaves
    // all timing to poll().
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    if (tcsetattr(m_fd, TCSANOW, &t) != 0 || pipe2(m_wake, O_CLOEXEC) != 0) {
        const std::string why = errnoText();
        close();
        throw IoError(m_device + ": " + why);
    }
    tcflush(m_fd, TCIOFLUSH);
    m_receiver = std::move(receiver);
    m_thread = std::thread([this] { readLoop(); });
}

void SerialTransport::readLoop() {
    // Rounds the gap up to whole milliseconds for poll(): 2400 baud gives 16041 µs, so 17 ms.
    const int gapMs = int((interCharacterGap(m_baud).count() + 999) / 1000);
    Bytes answer;
    for (;;) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // Wait without limit for the first byte, then only for the gap.
        const int r = ::poll(fds, 2, answer.empty() ? -1 : gapMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 || (fds[1].revents & POLLIN))
            return;
        // A timeout can happen only once bytes are collected, since an empty answer waits without
        // limit. The bytes so far go out as one answer.
        if (r == 0) {
            m_receiver(answer);
            answer.clear();
            continue;
        }
        if (fds[0].revents & (POLLERR | POLLNVAL))
            return;
        uint8_t chunk[512];
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // The other end went away (a closed pseudo-terminal): wait for close().
            pollfd wake{m_wake[0], POLLIN, 0};
            ::poll(&wake, 1, -1);
            return;
        }
        // The length is checked after every byte, so two answers that arrive in one read() are cut
        // apart.
        for (ssize_t i = 0; i < n; ++i) {
            answer.push_back(chunk[i]);
            const auto expected = expectedAnswerLength(answer);
            if ((expected && answer.size() >= *expected) || answer.size() >= kAnswerBufferSize) {
                m_receiver(answer);
                answer.clear();
            }
        }
    }
}

void SerialTransport::send(std::span<const uint8_t> bytes, uint16_t) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // When the output buffer is full, the loop waits up to 100 ms for room and then
            // retries. Any other error throws.
            if (errno == EAGAIN || errno == EINTR) {
                pollfd out{m_fd, POLLOUT, 0};
                ::poll(&out, 1, 100);
                continue;
            }
            throw IoError(m_device + ": " + errnoText());
        }
        done += std::size_t(n);
    }
}

void SerialTransport::close() {
    // One byte on the wake pipe makes the reader's poll() return and the thread exit. The thread
    // is joined before the descriptors it polls are closed.
    if (m_thread.joinable()) {
        const uint8_t b = 1;
        [[maybe_unused]] auto w = ::write(m_wake[1], &b, 1);
        m_thread.join();
    }
    for (int *fd : {&m_fd, &m_wake[0], &m_wake[1]})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

std::vector<std::string> serialPorts() {
    namespace fs = std::filesystem;
    std::vector<std::string> ports;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator("/dev", ec)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("ttyS") || name.starts_with("ttyUSB") || name.starts_with("ttyACM"))
            ports.push_back(e.path().string());
    }
    std::sort(ports.begin(), ports.end());
    return ports;
}

} // namespace velmoran::io
