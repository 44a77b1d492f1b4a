// What the settings editor writes, the product accepts: the settings of a new
// project, saved on OK, pass `check` and compile for every model; names the
// device keeps shorter than typed are warned about by the check and the compile.

#include "core/common/files.hpp"
#include "core/project/actions.hpp"
#include "core/project/documents.hpp"
#include "core/settings/pargen.hpp"
#include "core/shell/capabilities.hpp"
#include "core/shell/profile.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace velmoran::settings {
namespace {

namespace fs = std::filesystem;

// Removing the directory first gives each caller an empty project. This matters because the
// warning test reuses one name for every case, and a file left by an earlier case must not be
// read.
fs::path freshProject(const std::string &name) {
    fs::path dir = fs::path(testing::TempDir()) / ("pargen_reading_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(ParGenReading, EveryModelsNewSettingsSavedByTheEditorPassCheckAndCompile) {
    // Programmable models are tried once with each of three protocols. The others are tried once
    // with an empty protocol, which is never set on the settings.
    for (int type : shell::definedProductTypes()) {
        const bool programmable = shell::capabilitiesOf(type).programmable;
        for (std::string_view protocol :
             programmable
                 ? std::vector<std::string_view>{kProtocolNone, kProtocolProfinetSlave, kProtocolMqttBroker}
                 : std::vector<std::string_view>{""}) {
            SCOPED_TRACE("product type " + std::to_string(type) + " " + std::string(protocol));
            ParGen s(type);
            if (programmable) {
                s.set("Select_Protocol_Name", protocol);
                // The one field a new programmable unit must be given before OK.
                s.set("SandBox_Public_SSH_Key", "ssh-ed25519 AAAA sandbox");
            }
            // validateParGen gives a falsy result when nothing is refused. ASSERT leaves the whole
            // test at the first refusing model, since the file steps would only repeat that
            // failure.
            ASSERT_FALSE(validateParGen(s)) << "the editor's OK accepts its own defaults";
            fs::path dir = freshProject(std::to_string(type));
            writeParGen(s, dir / "ParGen.xml");
            // Equality after the write and read shows that nothing the editor holds is lost or
            // changed by the file.
            EXPECT_EQ(readParGen(dir / "ParGen.xml", type), s) << "read back as it was saved";
            std::vector<project::DocumentFailure> warnings;
            // checkDocuments returns the first failure, if any, and fills the warnings vector. New
            // defaults must give neither.
            auto failed = project::checkDocuments(dir, type, &warnings);
            EXPECT_FALSE(failed) << (failed ? failed->message.literal : "");
            EXPECT_TRUE(warnings.empty());
            // Only models with a device image are compiled. The others stop at the check.
            if (shell::capabilitiesOf(type).hasDeviceImage()) {
                project::CompileOutcome r = project::compileProject(dir, type);
                EXPECT_TRUE(r.ok) << (r.error ? r.error->literal : "");
            }
        }
    }
}

// A type 23 file whose interface text is outside its choices is read as written. The check over
// the shown fields of type 23 puts the element's name in `at`, and gives the name and the stored
// text as message arguments.
TEST(ParGenReading, AChoiceTheEditorCannotShowIsRefusedAndKeptAsWritten) {
    ParGen s =
        parseParGen("<Par_Gen><Ethernet_Interfaces_Configuration>Dual</Ethernet_Interfaces_Configuration>"
                    "</Par_Gen>",
                    23);
    std::string at;
    CheckResult r = validateParGen(s, shownFields(23), at);
    ASSERT_TRUE(r);
    EXPECT_EQ(at, "Ethernet_Interfaces_Configuration");
    EXPECT_EQ(r->args, (std::vector<std::string>{"Ethernet_Interfaces_Configuration", "Dual"}));
    EXPECT_NE(formatParGen(s).find(">Dual<"), std::string::npos) << "a save writes it back unchanged";

    // Unreadable where the device does not take it (the MS/TP fields of a BACnet/IP device): kept, not
    // refused.
    ParGen ip = parseParGen("<Par_Gen><Select_Product_Code>ZR48C09-IP-B2</Select_Product_Code>"
                            "<BACnet_Ser_Baudrate>fast</BACnet_Ser_Baudrate></Par_Gen>",
                            9);
    // Under the IP product code the MS/TP baud rate row is not in force, so "fast" is neither
    // refused nor replaced. Switching to the MS/TP code brings the row into force, and the same
    // stored text is then refused with the element named first.
    EXPECT_FALSE(validateParGen(ip));
    EXPECT_EQ(ip.text("BACnet_Ser_Baudrate"), "fast");
    ip.set("Select_Product_Code", "ZR48C09-MSTP-B2");
    ASSERT_TRUE(validateParGen(ip));
    EXPECT_EQ(validateParGen(ip)->args.front(), "BACnet_Ser_Baudrate");
}

// Each case stores one name and gives the element expected to be warned about. The pairs bound the
// length the device keeps: 16 letters in BACnet_NAME_STA warn while 15 do not, and a 34-character
// PROFINET name warns while a 30-character one does not.
TEST(ParGenReading, NamesTheDeviceKeepsShorterAreWarnedAbout) {
    struct Case {
        int type;
        const char *elements;
        const char *named; ///< empty: no warning
    } cases[] = {
        {9,
         "<Select_Product_Code>ZR48C09-IP-B2</Select_Product_Code><BACnet_NAME_STA>abcdefghijklmnop</"
         "BACnet_NAME_STA>",
         "BACnet_NAME_STA"},
        {9,
         "<Select_Product_Code>ZR48C09-IP-B2</Select_Product_Code><BACnet_NAME_STA>abcdefghijklmno</"
         "BACnet_NAME_STA>",
         ""},
        // The MS/TP name is not used by a BACnet/IP device.
        {9,
         "<Select_Product_Code>ZR48C09-IP-B2</Select_Product_Code>"
         "<BACnet_Ser_NAME_STA>abcdefghijklmnopq</BACnet_Ser_NAME_STA>",
         ""},
        {9,
         "<Select_Product_Code>ZR48C09-MSTP-B2</Select_Product_Code>"
         "<BACnet_Ser_NAME_STA>abcdefghijklmnopq</BACnet_Ser_NAME_STA>",
         "BACnet_Ser_NAME_STA"},
        {23, "<PROFINET_NAME_STA>station-abcdefghijklmnopqrstuvwxyz</PROFINET_NAME_STA>",
         "PROFINET_NAME_STA"},
        {23, "<PROFINET_NAME_STA>station-abcdefghijklmnopqrstuv</PROFINET_NAME_STA>", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.elements);
        fs::path dir = freshProject("warn");
        // The file is written directly rather than through writeParGen, so the stored names reach
        // the check exactly as given.
        files::writeFileAtomic(dir / "ParGen.xml", std::string("<Par_Gen>") + c.elements + "</Par_Gen>");
        std::vector<project::DocumentFailure> warnings;
        // Too-long names are warnings, not failures, so both the check and the compile must still
        // succeed.
        ASSERT_FALSE(project::checkDocuments(dir, c.type, &warnings));
        project::CompileOutcome compiled = project::compileProject(dir, c.type);
        ASSERT_TRUE(compiled.ok) << (compiled.error ? compiled.error->literal : "");
        // An empty `named` string means the case expects no warning from either step.
        if (!*c.named) {
            EXPECT_TRUE(warnings.empty());
            EXPECT_TRUE(compiled.warnings.empty());
            continue;
        }
        // Exactly one warning is expected from each step, and its first argument is the element
        // that holds the long name.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].message.args.front(), c.named);
        ASSERT_EQ(compiled.warnings.size(), 1u) << "the compile shows the editors' warnings too";
        EXPECT_EQ(compiled.warnings[0].message.args.front(), c.named);
    }
}

} // namespace
} // namespace velmoran::settings
