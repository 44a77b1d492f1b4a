/*
 * Test fixture and helper for the BACnet tests. ProjectDir gives each test its own empty "Plant"
 * folder in the temp directory, named after the test suite and test, and removes it after the
 * test. write puts files there, golden compares output with fixture files or rewrites them, and
 * render turns a check result into the text the user would see.
 */
#pragma once
// A fresh project folder per test and the check results as the user sees them.

#include "core/common/files.hpp"
#include "core/common/message.hpp"
#include "core/shell/language.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace velmoran::bacnet::test {

class ProjectDir : public ::testing::Test {
protected:
    void SetUp() override {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Example: suite Ede, test FileMatchesTheGoldenFile gives
        // <temp>/velmoran_bacnet_Ede_FileMatchesTheGoldenFile/Plant; the folder name Plant is the
        // project name the EDE header shows.
        dir = std::filesystem::temp_directory_path() /
              ("velmoran_bacnet_" + std::string(info->test_suite_name()) + "_" + info->name()) / "Plant";
        // Clears anything an earlier aborted run left behind, so each test starts with an empty
        // folder.
        std::filesystem::remove_all(dir.parent_path());
        std::filesystem::create_directories(dir);
    }
    // Removes the per-test parent folder, not only Plant.
    void TearDown() override { std::filesystem::remove_all(dir.parent_path()); }
    void write(const std::string &name, const std::string &text) const {
        files::writeFileAtomic(dir / name, text);
    }
    /// The golden file's text; VELMORAN_WRITE_GOLDEN=1 makes actual the new golden file.
    static std::string golden(const std::string &name, const std::string &actual) {
        auto file = std::filesystem::path(VELMORAN_FIXTURES) / "bacnet" / name;
        // Any value counts, even "0": getenv only tells whether the variable is set. The file is
        // then written before it is read back, so the comparison passes.
        if (std::getenv("VELMORAN_WRITE_GOLDEN"))
            files::writeFileAtomic(file, actual);
        return files::readFile(file);
    }
    std::filesystem::path dir;
};

inline std::string render(const CheckResult &r) {
    // One language table, built on the first call and shared by all tests.
    static const shell::LanguageTable lang;
    // An empty CheckResult means the check passed.
    return r ? r->render([](int i) { return lang.text(i); }) : std::string("passes");
}

} // namespace velmoran::bacnet::test
