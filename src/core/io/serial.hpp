#pragma once
// Serial link to an M-Bus line (Linux, termios): 8 data bits, one stop bit,
// the chosen parity and baud rate, no flow control. A reader thread cuts the
// byte stream into answers.

#include "core/io/transport.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace velmoran::io {

/// Parity of a serial line, numbered as the scan options number it.
enum class Parity { None = 0, Even = 1, Odd = 2 };

/// Length of the M-Bus answer that starts with these bytes, when the start
/// says it: 1 for the acknowledge 0xE5, 5 for a short frame, L + 6 for a long
/// frame once its L field is in. Empty while the start does not tell.
std::optional<std::size_t> expectedAnswerLength(std::span<const uint8_t> start);

/// The silence that ends an answer whose length is not known: 3.5 characters
/// of 11 bits at the baud rate.
std::chrono::microseconds interCharacterGap(int baud);

/// A serial port. An answer is complete when the length its L field gives is
/// reached or when the line has been silent for interCharacterGap(baud),
/// whichever comes first.
class SerialTransport : public Transport {
public:
    SerialTransport(std::string device, int baud, Parity parity);
    ~SerialTransport() override;
    void open(Receiver receiver) override;
    void send(std::span<const uint8_t> bytes, uint16_t port) override;
    void close() override;

private:
    void readLoop();
    std::string m_device;
    int m_baud;
    Parity m_parity;
    int m_fd = -1;
    int m_wake[2] = {-1, -1};
    Receiver m_receiver;
    std::thread m_thread;
};

/// The serial devices of this system (/dev/ttyS*, ttyUSB*, ttyACM*), sorted.
std::vector<std::string> serialPorts();

} // namespace velmoran::io
