#pragma once
// One reading of every value. A project file's text is turned into a typed
// value here, once, and every consumer (editor cell, check, compile, exports,
// CSV, image read-back) takes that value instead of the text.
//
// The number rule, decided once for the whole product:
//   - decimal digits with an optional leading minus;
//   - blanks around the text are trimmed only where the declaration says the
//     editor trims (Blanks::Trim), otherwise a blank makes it unreadable;
//   - '+', decimals ("5.0"), exponents, hex ("0x0F", "$0F") and values past
//     64 bits are unreadable;
//   - leading zeros read as decimal ("010" is 10), except in IPv4 octets,
//     where they are refused because other programs read them as octal.
// Choices are matched by the declaration's rule (exact, trimmed, or trimmed
// with letter case ignored) and are stored as the entry, never as the text.
//
// Pure functions and value types; any thread.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmoran::field {

/// Where a value came from.
enum class State {
    Missing,    ///< not in the file: the declared default
    Read,       ///< read and meets its declaration
    Unreadable, ///< in the file but not a value of its kind: the text is kept for the check and a save
};

/// Whether blanks around a text are dropped before it is read.
enum class Blanks { Keep, Trim };

/// How a text names an entry of a choice.
enum class Match {
    Exact,      ///< byte for byte
    Trimmed,    ///< blanks around the text dropped
    IgnoreCase, ///< trimmed, ASCII letter case ignored
};

/// A typed value with its state; `text` is the text as the file holds it
/// (empty when missing). Value type.
template <class T> struct Value {
    State state = State::Missing;
    T value{};
    std::string text;

    bool readable() const { return state != State::Unreadable; }
    bool missing() const { return state == State::Missing; }
};

/// The number rule above. nullopt: unreadable.
std::optional<long long> parseInteger(std::string_view text, Blanks blanks = Blanks::Trim);
/// The number rule and a range [min, max]; outside it is unreadable.
std::optional<long long> parseInteger(std::string_view text, long long min, long long max,
                                      Blanks blanks = Blanks::Trim);

/// One octet of a dotted IPv4 address: 0..255, decimal, no sign, no leading
/// zero (a lone "0" is fine), no blanks. nullopt: unreadable.
std::optional<int> parseOctet(std::string_view text);

/// Position of the entry the text names under the rule; nullopt for none.
std::optional<std::size_t> matchChoice(std::span<const std::string_view> entries, std::string_view text,
                                       Match match);

/// The entry of a constant list of records, each with a std::string_view
/// `name`, that the text names under the rule; nullptr for none.
template <class Entry>
const Entry *matchEntry(std::span<const Entry> entries, std::string_view text, Match match) {
    for (const Entry &e : entries)
        if (matchChoice(std::span<const std::string_view>(&e.name, 1), text, match))
            return &e;
    return nullptr;
}

/// Reads an integer field: missing (nullopt text) gives def, a text the rule
/// or range refuses is Unreadable with its text kept.
Value<long long> readInteger(std::optional<std::string_view> text, long long min, long long max,
                             long long def, Blanks blanks = Blanks::Trim);
/// Reads a choice field as the index of its entry.
Value<std::size_t> readChoice(std::optional<std::string_view> text, std::span<const std::string_view> entries,
                              Match match, std::size_t def);

} // namespace velmoran::field
