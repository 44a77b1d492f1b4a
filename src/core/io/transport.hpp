#pragma once
// The byte links a long-running engine talks through: a UDP socket, a serial
// line or an in-process fake. A transport delivers every received message
// (one datagram, or one serial answer) to the receiver given to open(), on a
// thread of its own; send() may be called from any one thread at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmoran::io {

using Bytes = std::vector<uint8_t>;

/// A link that could not be opened or written; the text names the link and the reason.
class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Called with each received message on the transport's receive thread.
using Receiver = std::function<void(std::span<const uint8_t>)>;

/// One byte link. Owned by the engine that opened it.
class Transport {
public:
    virtual ~Transport() = default;
    /// Opens the link and starts delivering messages to receiver. Throws IoError.
    virtual void open(Receiver receiver) = 0;
    /// Sends bytes; port is the peer's UDP port (ignored by links without ports). Throws IoError.
    virtual void send(std::span<const uint8_t> bytes, uint16_t port) = 0;
    /// Stops the receive thread and closes the link; no receiver call runs after it returns.
    virtual void close() = 0;
    /// Messages refused because they did not fit the receive buffer.
    virtual uint64_t dropped() const { return 0; }
};

/// The receive buffer of a scan answer: longer messages are dropped, never cut.
constexpr std::size_t kAnswerBufferSize = 2051;

/// Bytes of a text command, as sent to a gateway.
inline Bytes textBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

} // namespace velmoran::io
