#pragma once
// The program-wide language table: 4300 texts, built-in English first, then
// replaced by index from the chosen language file.

#include <string>
#include <vector>

namespace velmoran::shell {

/// Indexed texts of the user interface. Owned by the main window (one per
/// run); user-interface thread only.
class LanguageTable {
public:
    static constexpr int kSize = 4300;

    /// Starts with the built-in English texts.
    LanguageTable();

    /// Refills every entry from the built-in English texts.
    void resetToBuiltin();
    /// Text at index; a single blank outside 0..4299.
    const std::string &text(int index) const;
    /// Replaces the entry (ignored outside 0..4299).
    void set(int index, std::string text);

    /// The built-in English text at index (a blank where none is built in).
    static const std::string &builtin(int index);

private:
    std::vector<std::string> m_texts;
};

} // namespace velmoran::shell
