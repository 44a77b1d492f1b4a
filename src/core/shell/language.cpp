/*
 * Keeps the interface texts of one run: a shared built-in table, built once from the English list,
 * seeds each LanguageTable and is copied back on reset, and lookups outside 0..kSize-1 yield a
 * single blank.
 */
#include "core/shell/language.hpp"

#include "core/shell/language_texts.hpp"

namespace velmoran::shell {

namespace {
const std::vector<std::string> &builtinTable() {
    // Built on the first call only; indexes absent from the English list keep a single blank, and
    // list entries outside the range are skipped.
    static const std::vector<std::string> table = [] {
        std::vector<std::string> t(LanguageTable::kSize, " ");
        for (const auto &e : builtinEnglishTexts())
            if (e.index >= 0 && e.index < LanguageTable::kSize)
                t[e.index] = e.text;
        return t;
    }();
    return table;
}
const std::string kBlank = " ";
} // namespace

LanguageTable::LanguageTable() {
    resetToBuiltin();
}

void LanguageTable::resetToBuiltin() {
    m_texts = builtinTable();
}

const std::string &LanguageTable::text(int index) const {
    if (index < 0 || index >= kSize)
        return kBlank;
    return m_texts[index];
}

void LanguageTable::set(int index, std::string text) {
    if (index >= 0 && index < kSize)
        m_texts[index] = std::move(text);
}

const std::string &LanguageTable::builtin(int index) {
    if (index < 0 || index >= kSize)
        return kBlank;
    return builtinTable()[index];
}

} // namespace velmoran::shell
