#pragma once
// Pieces the HTTP/REST and FTP file tests share: a damaged file's refusal
// with its reason, and a written file without its fresh rules (the golden
// files leave those out).

#include "core/common/files.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace velmoran::http::test {

/// load() must throw files::FileError whose text names reason.
template <class Load> void expectDamaged(Load load, const std::string &reason, const std::string &input) {
    try {
        load();
        ADD_FAILURE() << "read without complaint: " << input;
    } catch (const files::FileError &e) {
        EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
}

/// The text with every copy of blank removed, and how many there were.
inline std::pair<std::string, int> without(std::string text, const std::string &blank) {
    int n = 0;
    for (std::size_t at; (at = text.find(blank)) != std::string::npos; ++n)
        text.erase(at, blank.size());
    return {text, n};
}

} // namespace velmoran::http::test
