#pragma once
// Result of a check that the user sees: a language-table text (or a literal
// text where no table text exists) with its arguments. Checks return it
// instead of throwing; the first failure stops a check.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmoran {

/// One user-facing message. Value type; any thread.
struct Message {
    enum class Icon { Information, Warning, Error };

    int index = -1;                ///< language-table index, -1 for a literal
    std::string literal;           ///< the text when index < 0
    std::vector<std::string> args; ///< replace "%d" / "%s" in order
    int prefixIndex = -1;          ///< language-table text joined first ("Error row "), -1 for none
    std::string prefix;            ///< joined before the text, after prefixIndex's ("3")
    std::string suffix;            ///< joined after the text
    Icon icon = Icon::Error;

    static Message text(int index, std::vector<std::string> args = {}) {
        Message m;
        m.index = index;
        m.args = std::move(args);
        return m;
    }
    static Message lit(std::string s) {
        Message m;
        m.literal = std::move(s);
        return m;
    }

    /// The message as the user sees it, with texts looked up by textOf.
    std::string render(const std::function<std::string(int)> &textOf) const;

    bool operator==(const Message &) const = default;
};

/// nullopt means "no error".
using CheckResult = std::optional<Message>;

} // namespace velmoran
