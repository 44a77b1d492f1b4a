// Every registered project document keeps the house rules: a missing file
// loads as the defaults, a write reads back to the same bytes, a damaged file
// is kept as ".damaged", and a failed save leaves the old file as it was.

#include "core/common/files.hpp"
#include "core/project/documents.hpp"
#include "core/shell/profile.hpp"
#include "core/shell/project.hpp"
#include "support/file_size_limit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace velmoran::project {
namespace {

namespace fs = std::filesystem;

class Documents : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("velmoran_docs_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    static constexpr int kType = 23;
};

TEST_F(Documents, RegistryNamesTheProjectFiles) {
    ASSERT_FALSE(documentTypes().empty());
    auto files = shell::ProjectFiles::in(dir);
    EXPECT_EQ(files.parGen, dir / "ParGen.xml");
    EXPECT_EQ(files.mBus, dir / "M_Bus.xml");
    for (const auto &type : documentTypes()) {
        EXPECT_EQ(type.fileName, fileNameOf(type.id));
        EXPECT_EQ(documentType(type.id), &type);
        // Every registered document belongs to some model's project.
        auto types = shell::definedProductTypes();
        EXPECT_TRUE(std::any_of(types.begin(), types.end(), [&](int t) { return presentFor(type.id, t); }))
            << type.fileName;
    }
    EXPECT_FALSE(presentFor(shell::Document::MqttSetTopic, 300, "MQTT Broker"));
    EXPECT_TRUE(presentFor(shell::Document::MqttBridges, 300, "MQTT Broker"));
}

TEST_F(Documents, HouseRulesHoldForEveryDocument) {
    for (const auto &type : documentTypes()) {
        SCOPED_TRACE(std::string(type.fileName));
        fs::path file = dir / std::string(type.fileName);
        fs::path other = dir / "defaults.xml";

        // Missing file: the defaults, which are what a new editor shows.
        auto missing = type.load(file, kType);
        type.defaults(kType)->write(other);
        missing->write(file);
        EXPECT_EQ(files::readFile(file), files::readFile(other));

        // Round trip: what is written reads back to the same bytes.
        std::string first = files::readFile(file);
        type.load(file, kType)->write(file);
        EXPECT_EQ(files::readFile(file), first);

        // A failed save leaves the old file byte-identical.
        {
            support::FileSizeLimit limit(16);
            files::DamagedFileGuard guard;
            EXPECT_THROW(save(*type.defaults(kType), file, guard), files::FileError);
        }
        EXPECT_EQ(files::readFile(file), first);

        // A damaged file: reported beside the defaults, kept as ".damaged" on save.
        files::writeFileAtomic(file, "<Root><unclosed>");
        Loaded l = loadOrDefaults(type, file, kType);
        ASSERT_TRUE(l.damaged.has_value());
        files::DamagedFileGuard guard;
        guard.markDamaged(file);
        save(*l.model, file, guard);
        EXPECT_EQ(files::readFile(files::DamagedFileGuard::damagedCopyOf(file)), "<Root><unclosed>");
        EXPECT_EQ(files::readFile(file), first);
    }
}

} // namespace
} // namespace velmoran::project
