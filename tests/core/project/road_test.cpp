// The whole type-23 road with what a new user does: every editor left at its
// defaults, one broker user with one right and one published topic, then the
// device image compiles without error.

#include "core/common/files.hpp"
#include "core/mqtt/broker.hpp"
#include "core/mqtt/topics.hpp"
#include "core/project/actions.hpp"
#include "core/project/documents.hpp"
#include "core/shell/project.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace velmoran::project {
namespace {

namespace fs = std::filesystem;

TEST(Road, NewType23ProjectWithDefaultsCompiles) {
    fs::path root = fs::temp_directory_path() / ("velmoran_road_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    ASSERT_FALSE(shell::createProject(root, "Plant"));
    fs::path project = root / "Plant";
    constexpr int kType = 23;

    for (shell::Document id : shell::documentsOf(kType, "")) {
        const DocumentType *type = documentType(id);
        if (!type)
            continue; // editors of later versions
        auto model = type->defaults(kType);
        if (id == shell::Document::MqttBroker) {
            auto &users = static_cast<TypedModel<mqtt::BrokerUsers> &>(*model).value;
            ASSERT_FALSE(users.AddUser("operator", "secret"));
            users.topicsOf(1) = {{true, "plant/#", "ReadWrite", ""}};
        }
        if (id == shell::Document::MqttSetTopic) {
            // A new row as Insert Row makes it, with what the check asks for typed in.
            auto &tables = static_cast<TypedModel<mqtt::TopicTables> &>(*model).value;
            tables.ACG_Pub.insertRow(1, false);
            tables.ACG_Pub.setCell(1, mqtt::kPubTopic, "plant/temp");
            tables.ACG_Pub.setCell(1, mqtt::kPubDataType, "Int");
            tables.ACG_Pub.setCell(1, mqtt::kPubDimension, "2");
            tables.ACG_Pub.setCell(1, mqtt::kPubPosition, "0");
        }
        auto error = model->validate();
        ASSERT_FALSE(error) << type->fileName << ": "
                            << (error ? error->literal + " #" + std::to_string(error->index) : "");
        model->write(project / std::string(type->fileName));
    }

    CompileOutcome r = compileProject(project, kType);
    EXPECT_TRUE(r.ok) << (r.error ? r.error->literal : "");
    for (const char *f :
         {"network.json", "vpn.json", "mqttBroker.json", "mqttClientConverter.json", "bank1.bin"})
        EXPECT_TRUE(fs::exists(project / "bin" / f)) << f;
    fs::remove_all(root);
}

} // namespace
} // namespace velmoran::project
