/*
 * Tests compileDeviceImage, which reads a project folder's settings and writes the device image
 * into its bin folder, returning ok, an error literal and the written paths in order. The cases
 * cover which documents product type 23 writes, owner-only permissions for files that hold
 * passwords, refusal to write through symbolic links, failed or cut-short writes that leave
 * earlier files in place, and compiles killed by SIGKILL at each rename. verifyImage checks a bin
 * against the manifest the last whole compile recorded, and test::Project supplies the project
 * folder and reads bin files back through bin().
 */
#include "core/common/files.hpp"
#include "core/image/compiler.hpp"
#include "core/image/manifest.hpp"
#include "core/mqtt/bridges.hpp"
#include "core/mqtt/broker.hpp"
#include "core/mqtt/topics.hpp"
#include "core/settings/pargen.hpp"
#include "image_test_support.h"
#include "support/file_size_limit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace velmoran;
using namespace velmoran::image;
namespace fs = std::filesystem;

namespace {

using test::Project;

// Keeps the written files' names in the order the compile reported them, so the tests also check
// the write order.
std::vector<std::string> names(const CompileResult &r) {
    std::vector<std::string> out;
    for (const auto &f : r.written)
        out.push_back(f.filename().string());
    return out;
}

} // namespace

TEST(Compiler, Type23WritesNetworkDocumentsAndBank1) {
    Project p("image");
    p.write("ParGen.xml", "<Par_Gen><Select_Product_Code>ZR48C23</Select_Product_Code><PROFINET_NB_IN>100</"
                          "PROFINET_NB_IN></Par_Gen>");
    // A bank2.bin from another model must survive, since type 23 writes no bank 2.
    files::writeFileAtomic(p.dir / "bin" / "bank2.bin", "from another model");
    CompileResult r = compileDeviceImage(p.dir, 23);
    ASSERT_TRUE(r.ok) << (r.error ? r.error->literal : "");
    EXPECT_EQ(names(r), (std::vector<std::string>{"network.json", "vpn.json", "mqttBroker.json",
                                                  "mqttClientConverter.json", "bank1.bin"}));
    std::string net = p.bin("network.json");
    // Each document ends in CR LF and holds no other newline: its only '\n' is its last character.
    EXPECT_EQ(net.substr(net.size() - 2), "\r\n");
    EXPECT_EQ(net.find('\n'), net.size() - 1) << "compact: one line";
    std::string bank1 = p.bin("bank1.bin");
    ASSERT_EQ(bank1.size(), 2048u);
    // The PROFINET_NB_IN of 100 from ParGen.xml lands in byte 116 of the 2048-byte bank 1.
    EXPECT_EQ(static_cast<unsigned char>(bank1[116]), 100);
    EXPECT_EQ(p.bin("bank2.bin"), "from another model");
}

TEST(Compiler, FilesHoldingPasswordsAreCreatedForTheirOwnerOnly) {
    Project p("owner_only");
    // With umask 022 new files would be group- and world-readable, so the owner-only modes checked
    // below must come from the code itself; the old mask is put back after the loop.
    const mode_t oldMask = ::umask(022);
    const shell::ProjectFiles f = shell::ProjectFiles::in(p.dir);
    const std::vector<fs::path> secrets = {f.parGen,
                                           f.mqttBroker,
                                           f.mqttSetTopic,
                                           f.mqttBridges,
                                           p.dir / "bin/network.json",
                                           p.dir / "bin/mqttBroker.json"};
    const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    // Created owner-only; saved and compiled again over files opened to all, narrowed back.
    for (bool opened : {false, true}) {
        if (opened)
            for (const fs::path &file : secrets)
                fs::permissions(file, ownerOnly | fs::perms::group_read | fs::perms::others_read);
        settings::writeParGen(settings::ParGen(23), f.parGen);
        mqtt::BrokerUsers().Save_Configuration(f.mqttBroker, 23);
        mqtt::Save_Configuration(f.mqttSetTopic, mqtt::TopicTables(23), 23);
        mqtt::BridgeList().Save_Configuration(f.mqttBridges, 23);
        ASSERT_TRUE(compileDeviceImage(p.dir, 23).ok);
        // Masking with perms::all drops set-id and sticky bits, leaving exactly owner read and
        // write to compare.
        for (const fs::path &file : secrets)
            EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, ownerOnly) << file << opened;
    }
    ::umask(oldMask);

    // Documents without secrets stay readable as before.
    for (const char *name : {"vpn.json", "mqttClientConverter.json", "bank1.bin"})
        EXPECT_NE(fs::status(p.dir / "bin" / name).permissions() & fs::perms::others_read, fs::perms::none)
            << name;
}

TEST(Compiler, TheImageIsWrittenOnlyIntoTheProjectsOwnBin) {
    Project p("bin_links");
    // A folder beside the project, with the process id in its name so parallel runs do not share
    // it.
    const fs::path outside = p.dir.parent_path() / ("velmoran_outside_" + std::to_string(::getpid()));
    fs::remove_all(outside);
    fs::create_directories(outside);
    files::writeFileAtomic(outside / "network.json", "precious");
    // A link in bin is replaced by the new file; its target stays as it was.
    fs::create_symlink(outside / "network.json", p.dir / "bin" / "network.json");
    ASSERT_TRUE(compileDeviceImage(p.dir, 23).ok);
    // symlink_status looks at the entry itself, so this shows bin/network.json is now a plain file
    // and not the link.
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(p.dir / "bin" / "network.json")));
    // The file read back is the new JSON document, which begins with '{'.
    EXPECT_EQ(p.bin("network.json").front(), '{');
    EXPECT_EQ(files::readFile(outside / "network.json"), "precious");

    // A bin that is itself a link is refused, nothing written through it.
    fs::remove_all(p.dir / "bin");
    // Now bin itself is a link to the outside folder.
    fs::create_directory_symlink(outside, p.dir / "bin");
    CompileResult r = compileDeviceImage(p.dir, 23);
    EXPECT_FALSE(r.ok);
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->literal.find("symbolic link"), std::string::npos) << r.error->literal;
    EXPECT_TRUE(r.written.empty());
    // The outside folder still holds only its one file: the refused compile created nothing
    // through the link.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
    EXPECT_EQ(files::readFile(outside / "network.json"), "precious");
    fs::remove_all(outside);
}

TEST(Compiler, WithoutParGenTheInitialRecordIsWritten) {
    Project p("image");
    CompileResult r = compileDeviceImage(p.dir, 23);
    ASSERT_TRUE(r.ok);
    // A default ParameterRecord with its checksum stored is what bank1.bin must hold when there is
    // no ParGen.xml.
    ParameterRecord init;
    init.storeChecksum();
    EXPECT_EQ(p.bin("bank1.bin"), std::string(reinterpret_cast<const char *>(init.bytes().data()), 2048));
}

TEST(Compiler, TypesWithoutImageAndUnreadableSettings) {
    Project p("image");
    // Type 1 has no image: the result is not ok yet carries no error and no written file.
    CompileResult none = compileDeviceImage(p.dir, 1);
    EXPECT_FALSE(none.ok);
    EXPECT_FALSE(none.error);
    EXPECT_TRUE(none.written.empty());

    // A cut-off ParGen.xml fails the compile with the file's name, before bank1.bin is written.
    files::writeFileAtomic(p.dir / "ParGen.xml", "<Par_Gen><PROFINET_NB_IN>");
    CompileResult broken = compileDeviceImage(p.dir, 23);
    EXPECT_FALSE(broken.ok);
    ASSERT_TRUE(broken.error);
    EXPECT_NE(broken.error->literal.find("ParGen.xml"), std::string::npos);
    EXPECT_FALSE(fs::exists(p.dir / "bin" / "bank1.bin"));
}

TEST(Compiler, AFailedWriteFailsTheCompileAndKeepsEarlierFiles) {
    Project p("image");
    files::writeFileAtomic(p.dir / "bin" / "bank1.bin", "previous bank");
    // A directory named vpn.json cannot be replaced by a file; bank1.bin, written after vpn.json
    // in the order above, keeps its previous content.
    fs::create_directories(p.dir / "bin" / "vpn.json"); // cannot be replaced by a file
    CompileResult r = compileDeviceImage(p.dir, 23);
    EXPECT_FALSE(r.ok);
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->literal.find("vpn.json"), std::string::npos);
    EXPECT_EQ(p.bin("bank1.bin"), "previous bank");

    // A write cut short (file-size limit, effective also for root) leaves no truncated file.
    fs::remove_all(p.dir / "bin" / "vpn.json");
    std::string network = p.bin("network.json");
    CompileResult cut;
    {
        // The 64-byte file-size limit holds only inside this block, around this one compile.
        support::FileSizeLimit limit(64);
        cut = compileDeviceImage(p.dir, 23);
    }
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(p.bin("bank1.bin"), "previous bank");
    // network.json keeps the whole text of the earlier compile, and vpn.json, removed above, is
    // not left behind in part.
    EXPECT_EQ(p.bin("network.json"), network);
    EXPECT_FALSE(fs::exists(p.dir / "bin" / "vpn.json"));
}

TEST(Compiler, NumberThatIsNotANumberNamesDocumentAndMember) {
    Project p("image");
    CompileContext ctx;
    ctx.bin = p.dir / "bin";
    json::Value doc = json::Value::object();
    json::Value rule = json::Value::object();
    // A number with empty text cannot be written; writeDocument must name both the document and
    // the member and leave no file.
    rule.add("qos", json::Value::number(""));
    doc.add("rules", json::Value(json::Value::Array{rule}));
    auto err = writeDocument(ctx, "mqttClientConverter.json", doc);
    ASSERT_TRUE(err);
    EXPECT_NE(err->literal.find("mqttClientConverter.json"), std::string::npos);
    EXPECT_NE(err->literal.find("qos"), std::string::npos);
    EXPECT_FALSE(fs::exists(ctx.bin / "mqttClientConverter.json"));
}

namespace {

/// The files of bin with their contents, the manifest and temporary files left out.
std::map<std::string, std::string> imageIn(const fs::path &bin) {
    std::map<std::string, std::string> out;
    for (const auto &e : fs::directory_iterator(bin)) {
        std::string name = e.path().filename().string();
        // The manifest and leftover temporary names are skipped, so comparisons see only the image
        // files.
        if (name != kManifestFile && !isLeftoverName(name))
            out[name] = files::readFile(e.path());
    }
    return out;
}

} // namespace

// A compile killed at any of its renames leaves the old or the new image, or
// one the update refuses as mixed; its leftovers go with the next compile.
TEST(Compiler, AKilledCompileNeverLeavesAMixedImageThatPassesForWhole) {
    Project p("killed");
    // Rewrites ParGen.xml with the given PROFINET_NB_IN, which changes bank1.bin between the two
    // images.
    auto settings = [&](const char *in) {
        p.write("ParGen.xml", std::string("<Par_Gen><Select_Product_Code>ZR48C23</Select_Product_Code>"
                                          "<PROFINET_NB_IN>") +
                                  in + "</PROFINET_NB_IN></Par_Gen>");
    };
    settings("100");
    ASSERT_TRUE(compileDeviceImage(p.dir, 23).ok);
    const auto before = imageIn(p.dir / "bin");
    const std::vector<std::string> sent = {"network.json", "vpn.json", "mqttBroker.json",
                                           "mqttClientConverter.json", "bank1.bin"};
    EXPECT_EQ(verifyImage(p.dir / "bin", sent), std::nullopt);
    // A copy of the first whole image, restored before each attempt so every killed compile starts
    // from the same old bin.
    const fs::path saved = p.dir.parent_path() / (p.dir.filename().string() + "_old_bin");
    fs::remove_all(saved);
    fs::copy(p.dir / "bin", saved, fs::copy_options::recursive);

    settings("101"); // bank1.bin changes
    std::map<std::string, std::string> after;
    int kills = 0;
    // renameAt is the number of the rename the child dies before, counting from 0; the loop ends
    // with the first run that gets past every rename.
    for (int renameAt = 0;; ++renameAt) {
        fs::remove_all(p.dir / "bin");
        fs::copy(saved, p.dir / "bin", fs::copy_options::recursive);
        pid_t pid = ::fork();
        // In the child, the beforeRename hook counts renames and raises SIGKILL at number
        // renameAt; count and at are static because the hook captures nothing.
        if (pid == 0) {
            static int count = 0;
            static int at = 0;
            at = renameAt;
            files::testing::beforeRename = [](const fs::path &) {
                if (count++ == at)
                    ::raise(SIGKILL);
            };
            ::_exit(compileDeviceImage(p.dir, 23).ok ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A normal exit means no kill came: this run is the full new compile.
        if (WIFEXITED(status)) {
            // Every rename passed: the new image, recorded as whole.
            ASSERT_EQ(WEXITSTATUS(status), 0);
            after = imageIn(p.dir / "bin");
            EXPECT_EQ(verifyImage(p.dir / "bin", sent), std::nullopt);
            break;
        }
        ASSERT_TRUE(WIFSIGNALED(status));
        ++kills;
        auto wrong = verifyImage(p.dir / "bin", sent);
        // When verifyImage finds nothing wrong, the bin must be exactly the old image; when it
        // finds a fault after a kill at renames 1 to 4, some new files sit beside the old manifest
        // and must be reported as not from the last whole compile.
        if (!wrong) {
            EXPECT_EQ(imageIn(p.dir / "bin"), before) << "killed at rename " << renameAt;
        } else if (renameAt > 0 && renameAt < int(sent.size())) {
            EXPECT_NE(wrong->find("not the file the last whole compile wrote"), std::string::npos) << *wrong;
        }
    }
    // Five files and the manifest give six kills, at renames 0 to 5; the seventh run passes.
    EXPECT_EQ(kills, int(sent.size()) + 1) << "a kill at every file's rename and at the manifest's";
    EXPECT_NE(after, before);

    // What a killed write leaves behind goes with the next compile.
    files::writeFileAtomic(p.dir / "bin" / "network.json.tmp123456", "half");
    ASSERT_TRUE(compileDeviceImage(p.dir, 23).ok);
    EXPECT_FALSE(fs::exists(p.dir / "bin" / "network.json.tmp123456"));
    // A file changed by hand, or one the compile did not write, is not sent.
    files::writeFileAtomic(p.dir / "bin" / "vpn.json", "{}\r\n");
    // vpn.json changed by hand and bank2.bin, which type 23 does not write, must both be named.
    auto wrong = verifyImage(p.dir / "bin", {"vpn.json", "bank2.bin"});
    ASSERT_TRUE(wrong);
    EXPECT_NE(wrong->find("vpn.json"), std::string::npos) << *wrong;
    EXPECT_NE(wrong->find("bank2.bin: not part of the last whole compile"), std::string::npos) << *wrong;
    // Without the manifest there is no record of a whole image, even for an empty list of files to
    // send.
    fs::remove(p.dir / "bin" / kManifestFile);
    EXPECT_NE(verifyImage(p.dir / "bin", {}).value_or("").find("no record of a whole device image"),
              std::string::npos);
    fs::remove_all(saved);
}

TEST(Compiler, ABinThatCannotBeCreatedSaysWhy) {
    Project p("bin_reason");
    fs::remove_all(p.dir / "bin");
    // A plain file named bin stands where the folder must be created.
    p.write("bin", "a file where the folder belongs");
    CompileResult r = compileDeviceImage(p.dir, 23);
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.error->literal.find("bin could not be created"), std::string::npos) << r.error->literal;
    fs::remove(p.dir / "bin");
    if (::geteuid() != 0) { // permissions do not stop root
        // The project folder is made read and execute only, so bin cannot be created and the
        // system's reason appears in parentheses; full rights come back before the asserts so the
        // folder can still be removed.
        fs::permissions(p.dir, fs::perms::owner_read | fs::perms::owner_exec);
        r = compileDeviceImage(p.dir, 23);
        fs::permissions(p.dir, fs::perms::owner_all);
        ASSERT_FALSE(r.ok);
        EXPECT_NE(r.error->literal.find("bin could not be created (Permission denied)"), std::string::npos)
            << r.error->literal;
    }
}
