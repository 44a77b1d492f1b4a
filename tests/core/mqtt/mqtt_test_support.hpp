#pragma once
// Pieces the MQTT editor tests share: a fresh folder per test holding the
// editor's file, and the check results as the user sees them.

#include "core/common/message.hpp"
#include "core/shell/language.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace velmoran::mqtt::test {

/// A folder of its own for the running test, removed afterwards; file() is
/// the editor's file in it unless another name is given.
class TempDir {
public:
    explicit TempDir(std::string fileName)
        : m_fileName(std::move(fileName)) {
        const auto *unit = ::testing::UnitTest::GetInstance();
        path = std::filesystem::temp_directory_path() /
               ("mqtt_test_" + std::to_string(unit->random_seed()) + "_" +
                unit->current_test_info()->test_suite_name() + "_" + unit->current_test_info()->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path file(const std::string &name = {}) const {
        return path / (name.empty() ? m_fileName : name);
    }
    std::filesystem::path write(const std::string &xml, const std::string &name = {}) const {
        std::ofstream(file(name), std::ios::binary) << xml;
        return file(name);
    }
    std::filesystem::path path;

private:
    std::string m_fileName;
};

/// The language-table index of a check's error; nullopt when it passed.
inline std::optional<int> errorIndex(const CheckResult &r) {
    return r ? std::optional<int>(r->index) : std::nullopt;
}

/// A message as the editor shows it with the built-in texts.
inline std::string render(const Message &m) {
    static const shell::LanguageTable lang;
    return m.render([](int i) { return lang.text(i); });
}

} // namespace velmoran::mqtt::test
