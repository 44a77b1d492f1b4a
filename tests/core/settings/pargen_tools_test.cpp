/*
 * Tests three settings helpers: the panel lists of the general and field tabs for each product
 * type and option set, the certificate picker that copies a chosen file into the project's
 * Certificates folder, and the sandbox key generator's lookup and run. Panel tests compare caption
 * strings built from each slot's number, panel name and visibility. The TempFolder fixture gives
 * each test its own scratch root with "project" and "elsewhere" folders. It also gives a
 * ScriptedPrompts that plays back queued paths and answers and records every prompt shown, and a
 * lookup that turns a language index into "text <index>" so a test can tell which text a prompt
 * showed. Key tests replace ssh-keygen with small shell scripts written on the fly.
 */
#include "core/settings/certificates.hpp"
#include "core/settings/pargen_panels.hpp"
#include "core/settings/sandbox_keys.hpp"
#include "support/scripted_prompts.h"

#include "core/common/files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace velmoran::settings {
namespace {

namespace fs = std::filesystem;

// Caption is "number:name", with "(hidden)" appended for an invisible slot; slot 5 with the GSM
// panel hidden gives "5:CP_GSM_GPRS(hidden)".
std::string caption(const PanelSlot &s) {
    return std::to_string(s.number) + ":" + std::string(panelName(s.panel)) + (s.visible ? "" : "(hidden)");
}

// Keeps the slot order, so a comparison against a list checks order and numbering as well as
// content.
std::vector<std::string> captions(const std::vector<PanelSlot> &slots) {
    std::vector<std::string> v;
    for (const auto &s : slots)
        v.push_back(caption(s));
    return v;
}

using V = std::vector<std::string>;

// The options come from parsing a product code; the plain code keeps slots 5 and 6 listed but
// hidden, and the longer code makes both visible.
TEST(PargenPanels, GeneralTabPerFamilyAndOptions) {
    EXPECT_EQ(captions(generalPanels(23, productOptions("ZR48C23-B2"))),
              (V{"1:CP_Select_Product_Code", "2:CP_Ethernet_Interfaces", "3:CP_MQTT_Broker", "4:CP_NTP",
                 "5:CP_GSM_GPRS(hidden)", "6:CP_VPN(hidden)"}));
    EXPECT_EQ(captions(generalPanels(23, productOptions("ZR48C23-G43-E-VPN-B2"))),
              (V{"1:CP_Select_Product_Code", "2:CP_Ethernet_Interfaces", "3:CP_MQTT_Broker", "4:CP_NTP",
                 "5:CP_GSM_GPRS", "6:CP_VPN"}));
    // VPN keeps its number 6 when the mobile-internet panel above it is hidden.
    auto vpnOnly = generalPanels(105, {false, false, true});
    // Type 105 puts CP_HTTP_REST in slot 3 where type 23 has the broker; the options here are
    // passed directly as a three-flag list.
    EXPECT_EQ(captions(vpnOnly), (V{"1:CP_Select_Product_Code", "2:CP_Ethernet_Interfaces", "3:CP_HTTP_REST",
                                    "4:CP_NTP", "5:CP_GSM_GPRS(hidden)", "6:CP_VPN"}));
    // captionText is the language index of the slot's heading, checked by its number.
    EXPECT_EQ(vpnOnly[2].captionText, 825);
    // Slot 3 depends only on the type here: 222 gives the REST client panel and 300 the sandbox
    // panel, with no options set.
    EXPECT_EQ(generalPanels(222, {})[2].panel, Panel::HTTP_REST_Client);
    EXPECT_EQ(generalPanels(300, {})[2].panel, Panel::SandBox);
    // Type 400 has no third service panel, so only five slots exist and NTP moves up to number 3;
    // the first option flag alone shows GSM and leaves VPN hidden.
    EXPECT_EQ(captions(generalPanels(400, {true, false, false})),
              (V{"1:CP_Select_Product_Code", "2:CP_Ethernet_Interfaces", "3:CP_NTP", "4:CP_GSM_GPRS",
                 "5:CP_VPN(hidden)"}));
}

// The second argument is the selected protocol name, which only type 300 uses: "None" leaves just
// the protocol selector, and other names append that protocol's panels after it.
TEST(PargenPanels, FieldTabPerTypeAndProtocol) {
    EXPECT_EQ(captions(fieldPanels(23, "")), (V{"1:CP_Ethernet_Connection", "2:CP_PROFINET"}));
    EXPECT_EQ(captions(fieldPanels(4, "")), (V{"1:CP_Modbus_Master"}));
    EXPECT_EQ(captions(fieldPanels(5, "")), (V{"1:CP_Modbus_Slave"}));
    EXPECT_EQ(captions(fieldPanels(106, "")), (V{"1:CP_Ethernet_Connection", "2:CP_BACnet_Slave"}));
    EXPECT_EQ(captions(fieldPanels(121, "")), (V{"1:CP_Ethernet_Connection", "2:CP_PROFINET_Master"}));
    EXPECT_EQ(captions(fieldPanels(400, "")), (V{"1:CP_Ethernet_Connection", "2:CP_Ethernet", "3:CP_MBus"}));
    EXPECT_EQ(captions(fieldPanels(300, "None")), (V{"1:CP_Select_Protocol"}));
    EXPECT_EQ(captions(fieldPanels(300, "PROFINET Slave")),
              (V{"1:CP_Select_Protocol", "2:CP_Ethernet_Connection", "3:CP_PROFINET"}));
    EXPECT_EQ(captions(fieldPanels(300, "MQTT Broker")), (V{"1:CP_Select_Protocol", "2:CP_MQTT_Broker2"}));
    // Types 0 and 100 have no field panels at all, so the list is empty rather than holding a
    // selector.
    EXPECT_TRUE(fieldPanels(0, "").empty());
    EXPECT_TRUE(fieldPanels(100, "").empty());
    // The second broker's slot carries its own heading index, distinct from the general tab's
    // broker slot.
    EXPECT_EQ(fieldPanels(300, "MQTT Broker")[1].captionText, 877);
}

// The result is true only when the first option flag is set and at least one of the two bools is
// true; with that flag clear, both bools true still give false.
TEST(PargenPanels, SimForcesSingleInterfaceOnlyWithMobileInternet) {
    EXPECT_TRUE(simForcesSingleInterface({true, false, false}, true, false));
    EXPECT_TRUE(simForcesSingleInterface({true, true, false}, false, true));
    EXPECT_FALSE(simForcesSingleInterface({true, true, false}, false, false));
    EXPECT_FALSE(simForcesSingleInterface({false, false, false}, true, true));
}

class TempFolder : public testing::Test {
protected:
    // The folder is named after the running test and wiped first, so a rerun or an earlier failure
    // never leaves files behind for the next run.
    void SetUp() override {
        root = fs::path(testing::TempDir()) /
               (std::string("pargen_tools_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "project");
        fs::create_directories(root / "elsewhere");
    }
    // Parent folders are made first; the stream is a temporary, so it is flushed and closed at the
    // end of the statement, before any following line reads the file.
    void write(const fs::path &p, const std::string &text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // Turns an index into "text <index>", so records can be matched against the index a prompt
    // asked for.
    std::string textOf(int i) { return "text " + std::to_string(i); }
    fs::path root;
    ScriptedPrompts prompts;
    // Captures this, so it is only valid while the fixture object lives, which covers the whole
    // test body.
    std::function<std::string(int)> texts = [this](int i) { return textOf(i); };
};

using PickCertificate = TempFolder;

// A file outside the project is copied under Certificates, created on demand, and only the bare
// file name is returned; the single record is the file dialog.
TEST_F(PickCertificate, CopiesIntoTheProjectAndCreatesTheFolder) {
    write(root / "elsewhere/broker.pem", "new");
    prompts.paths.push_back((root / "elsewhere/broker.pem").string());
    EXPECT_EQ(pickCertificate(prompts, texts, root / "project"), "broker.pem");
    EXPECT_EQ(files::readFile(root / "project/Certificates/broker.pem"), "new");
    EXPECT_EQ(prompts.records.size(), 1u) << "only the file dialog";
}

// Picking a file that already sits in Certificates asks no overwrite question and leaves its
// content as it was.
TEST_F(PickCertificate, AlreadyInTheFolderCopiesAndAsksNothing) {
    write(root / "project/Certificates/ca.pem", "kept");
    prompts.paths.push_back((root / "project/Certificates/ca.pem").string());
    EXPECT_EQ(pickCertificate(prompts, texts, root / "project"), "ca.pem");
    EXPECT_EQ(prompts.records.size(), 1u);
    EXPECT_EQ(files::readFile(root / "project/Certificates/ca.pem"), "kept");
}

// Each case resets both files and the records because the fixture's prompts object is shared
// across loop iterations.
TEST_F(PickCertificate, SameNameAsksBeforeOverwriting) {
    struct Case {
        Prompts::Answer answer;
        std::optional<std::string> result;
        const char *content;
    };
    for (const Case &c : {Case{Prompts::Answer::Yes, "key.pem", "new"}, Case{Prompts::Answer::No, {}, "old"},
                          Case{Prompts::Answer::Cancel, {}, "old"}}) {
        write(root / "project/Certificates/key.pem", "old");
        write(root / "elsewhere/key.pem", "new");
        prompts.records.clear();
        prompts.paths.push_back((root / "elsewhere/key.pem").string());
        prompts.answers.push_back(c.answer);
        // Yes copies and returns the name; No and Cancel both return nothing and keep the old
        // content.
        EXPECT_EQ(pickCertificate(prompts, texts, root / "project"), c.result);
        EXPECT_EQ(files::readFile(root / "project/Certificates/key.pem"), c.content);
        ASSERT_EQ(prompts.records.size(), 2u);
        // Record 0 is the file dialog; record 1 is the overwrite question, shown with language
        // text 1858.
        EXPECT_EQ(prompts.records[1].text, "text 1858");
    }
}

// A null path means the dialog was cancelled; a path to a file that does not exist is treated the
// same way, yet the Certificates folder is still created.
TEST_F(PickCertificate, CancelledOrVanishedLeavesTheBox) {
    prompts.paths.push_back(std::nullopt);
    EXPECT_EQ(pickCertificate(prompts, texts, root / "project"), std::nullopt);
    prompts.paths.push_back((root / "elsewhere/gone.pem").string());
    EXPECT_EQ(pickCertificate(prompts, texts, root / "project"), std::nullopt);
    EXPECT_TRUE(fs::is_directory(root / "project/Certificates"));
}

// A refused name produces a second record of kind "message" whose text contains the name, and
// nothing is written into the project.
TEST_F(PickCertificate, NameThatIsNoPlainFileNameIsRefusedWithAReason) {
    // A backslash is a separator where the device image is used.
    write(root / "elsewhere/ca\\root.pem", "x");
    prompts.paths.push_back((root / "elsewhere/ca\\root.pem").string());
    EXPECT_EQ(pickCertificate(prompts, texts, root / "project"), std::nullopt);
    ASSERT_EQ(prompts.records.size(), 2u);
    EXPECT_EQ(prompts.records[1].kind, "message");
    EXPECT_NE(prompts.lastText().find("ca\\root.pem"), std::string::npos);
    EXPECT_FALSE(fs::exists(root / "project/Certificates/ca\\root.pem"));

    // Dots inside a name are an ordinary name.
    write(root / "elsewhere/ca..pem", "y");
    // Two dots inside a name pass, so the check is not a plain search for "..".
    prompts.paths.push_back((root / "elsewhere/ca..pem").string());
    EXPECT_EQ(pickCertificate(prompts, texts, root / "project"), "ca..pem");
    EXPECT_EQ(files::readFile(root / "project/Certificates/ca..pem"), "y");
}

// Yes is queued for the overwrite question that the existing entry raises; the copy then fails on
// the folder and the last record is a message holding "Could not copy".
TEST_F(PickCertificate, FailedCopyIsReportedAndLeavesTheBox) {
    write(root / "elsewhere/c.pem", "x");
    // A folder where the copy should go makes the copy fail.
    fs::create_directories(root / "project/Certificates/c.pem");
    prompts.paths.push_back((root / "elsewhere/c.pem").string());
    prompts.answers.push_back(Prompts::Answer::Yes);
    EXPECT_EQ(pickCertificate(prompts, texts, root / "project"), std::nullopt);
    ASSERT_FALSE(prompts.records.empty());
    EXPECT_EQ(prompts.records.back().kind, "message");
    EXPECT_NE(prompts.lastText().find("Could not copy"), std::string::npos);
}

using SandboxKeys = TempFolder;

/// A stand-in generator: writes "<key>.pub" holding its arguments, one per
/// line, so the test sees exactly what it was given.
fs::path fakeGenerator(const fs::path &folder, const char *body) {
    // Named ssh-keygen so that a lookup by that file name finds it; mode 0755 makes the script
    // executable.
    fs::create_directories(folder);
    fs::path p = folder / "ssh-keygen";
    std::ofstream(p) << "#!/bin/sh\n" << body;
    ::chmod(p.c_str(), 0755);
    return p;
}

// The script remembers the argument after -f as the output path, appends each argument in brackets
// to the file named by TMPARGS, then copies that list to "<out>.pub" and writes "private" to
// "<out>"; the public key read back is therefore the argument list.
constexpr const char *kWritesArgs = "while [ $# -gt 0 ]; do [ \"$1\" = -f ] && out=\"$2\"; echo \"[$1]\" >> "
                                    "\"$TMPARGS\"; shift; done\n"
                                    "cp \"$TMPARGS\" \"$out.pub\"; echo private > \"$out\"\n";

TEST_F(SandboxKeys, GeneratorFoundInTheKeysFolderFirst) {
    fs::path own = fakeGenerator(root / "SSH_Keygen", "exit 0\n");
    // The keys folder wins over PATH; otherwise PATH entries are tried in order, skipping a folder
    // that does not exist, and no match gives an empty path.
    EXPECT_EQ(findKeyGenerator(root / "SSH_Keygen", "/usr/bin:/bin"), own);
    fs::path other = fakeGenerator(root / "bin", "exit 0\n");
    EXPECT_EQ(findKeyGenerator(root / "empty", (root / "none").string() + ":" + (root / "bin").string()),
              other);
    EXPECT_EQ(findKeyGenerator(root / "empty", (root / "none").string()), fs::path());
}

// Blanks, quotes and $(x) would be split or expanded if a shell built the command line; the exact
// bracketed list shows each argument arrived intact, with the empty passphrase arriving as "[]".
TEST_F(SandboxKeys, RunsTheGeneratorWithAnArgumentVector) {
    fs::path gen = fakeGenerator(root / "SSH_Keygen", kWritesArgs);
    // A folder name with blanks and quotes reaches the generator as one argument.
    fs::path out = root / "my \"keys\" $(x)";
    fs::create_directories(out);
    ::setenv("TMPARGS", (root / "args.txt").c_str(), 1);
    prompts.paths.push_back(out.string());
    auto key = generateSandboxKeys(prompts, texts, "", gen);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(*key, "[-t]\n[ed25519]\n[-C]\n[sandbox]\n[-f]\n[" + (out / "id_rsa").string() +
                        "]\n[-N]\n[]\n[-b]\n[256]\n");
    // The one record is the folder dialog, shown with an empty text.
    EXPECT_TRUE(prompts.texts() == (V{""})) << "only the folder dialog";
}

TEST_F(SandboxKeys, AsksBeforeReplacingKeys) {
    // With the argument order above, -t ed25519 -C sandbox -f <path>, the sixth argument is the -f
    // value, so the script writes "<path>.pub".
    fs::path gen = fakeGenerator(root / "SSH_Keygen", "echo \"ssh-ed25519 NEW sandbox\" > \"$6.pub\"\n");
    fs::path out = root / "keys";
    write(out / "id_rsa.pub", "old");

    // Key shown: 901 refused.
    prompts.answers = {Prompts::Answer::No};
    // A non-empty current key raises question 901 before any folder dialog; refusing it returns
    // nothing, and no path needs to be queued.
    EXPECT_EQ(generateSandboxKeys(prompts, texts, "ssh-ed25519 OLD", gen), std::nullopt);
    EXPECT_EQ(prompts.lastText(), "text 901");

    // Keys in the folder: 902 refused keeps them.
    prompts.records.clear();
    prompts.answers = {Prompts::Answer::Yes, Prompts::Answer::No};
    prompts.paths = {out.string()};
    // After 901 is accepted and the folder is picked, an existing id_rsa.pub raises 902; refusing
    // it leaves the old file.
    EXPECT_EQ(generateSandboxKeys(prompts, texts, "ssh-ed25519 OLD", gen), std::nullopt);
    EXPECT_EQ(prompts.lastText(), "text 902");
    EXPECT_EQ(files::readFile(out / "id_rsa.pub"), "old");

    // Both accepted: replaced.
    prompts.answers = {Prompts::Answer::Yes, Prompts::Answer::Yes};
    prompts.paths = {out.string()};
    // The returned key is the new .pub content, including the newline that echo adds.
    EXPECT_EQ(generateSandboxKeys(prompts, texts, "ssh-ed25519 OLD", gen), "ssh-ed25519 NEW sandbox\n");
}

TEST_F(SandboxKeys, NoGeneratorOrNoKeyLeavesTheBoxSilently) {
    prompts.paths = {(root / "elsewhere").string()};
    // An empty generator path returns nothing without asking for anything beyond the folder.
    EXPECT_EQ(generateSandboxKeys(prompts, texts, "", fs::path()), std::nullopt);
    fs::path failing = fakeGenerator(root / "SSH_Keygen", "exit 1\n");
    prompts.paths = {(root / "elsewhere").string()};
    // A generator that exits with 1 returns nothing, with run limits passed explicitly.
    EXPECT_EQ(generateSandboxKeys(prompts, texts, "", failing,
                                  {std::chrono::milliseconds(2000), 2, std::chrono::milliseconds(1)}),
              std::nullopt);
    fs::path hanging = fakeGenerator(root / "hang", "sleep 30\n");
    prompts.paths = {(root / "elsewhere").string()};
    auto start = std::chrono::steady_clock::now();
    // The script sleeps 30 s against a 200 ms limit; the elapsed-time check below shows the call
    // returns long before the script would finish.
    EXPECT_EQ(generateSandboxKeys(prompts, texts, "", hanging,
                                  {std::chrono::milliseconds(200), 2, std::chrono::milliseconds(1)}),
              std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Only folder dialogs were recorded, so none of these failures showed a message.
    for (const auto &r : prompts.records)
        EXPECT_EQ(r.kind, "folder");
}

} // namespace
} // namespace velmoran::settings
