/*
 * Builds the text the user sees: the body's placeholders are filled from args, then the optional
 * table prefix, literal prefix and suffix are joined around it.
 */
#include "core/common/message.hpp"

namespace velmoran {

std::string Message::render(const std::function<std::string(int)> &textOf) const {
    std::string body = index >= 0 ? textOf(index) : literal;
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        // Placeholders past the last argument stay as written; for example "%d of %d" with one
        // argument "3" gives "3 of %d".
        if (body[i] == '%' && i + 1 < body.size() && (body[i + 1] == 'd' || body[i + 1] == 's') &&
            next < args.size()) {
            out += args[next++];
            ++i;
        } else {
            out += body[i];
        }
    }
    std::string head = prefixIndex >= 0 ? textOf(prefixIndex) : std::string();
    return head + prefix + out + suffix;
}

} // namespace velmoran
