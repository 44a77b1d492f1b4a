#pragma once
// Built-in English texts of the language table.

#include <span>

namespace velmoran::shell {

/// One built-in text: its language-table index and its English text (UTF-8).
struct BuiltinText {
    int index;
    const char *text;
};

/// The built-in English texts, strictly ascending by index, all within
/// 0..4299. Indexes that do not appear hold a single blank in the table.
/// Constant data; any thread may call.
std::span<const BuiltinText> builtinEnglishTexts();

} // namespace velmoran::shell
