/*
 * Tests the generation of device update files and the helpers behind it: base64 encoding,
 * product-code parsing from ParGen.xml, per-firmware protection codes and path helpers.
 * writeUpdateFiles takes an UpdateRequest, built by requestFor from an UpdateFolders fixture. It
 * writes Ethernet_Update.xml into the project's bin folder and Ethernet_Update_Sitara.xml into the
 * app folder, and returns an UpdatePlan describing its choices. The product code and protocol read
 * from ParGen.xml select the hardware name, the firmware image and the operations listed in each
 * file. The option index selects which Ethernet_Update.xml operations are written.
 */
#include "core/shell/profile.hpp"
#include "core/update/base64.hpp"
#include "core/update/parameter_files.hpp"
#include "core/update/protection_codes.hpp"
#include "update_test_support.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace velmoran;
using namespace velmoran::update;
namespace fs = std::filesystem;
using test::childTexts;

namespace {

// Fills the fields writeUpdateFiles reads in these tests, and the option index defaults to 0.
UpdateRequest requestFor(const test::UpdateFolders &f, int productType, int option = 0) {
    UpdateRequest r;
    r.productType = productType;
    r.appFolder = f.app;
    r.mastersFolder = f.masters;
    r.projectFolder = f.project;
    r.deviceAddress = "10.0.0.7";
    r.optionIndex = option;
    r.firmwareFolder = "/pd/Trevik/SitaraFW/";
    return r;
}

// Uses EXPECT rather than ASSERT, so a missing file returns an empty document and the later
// lookups fail with empty strings instead of aborting the test.
pugi::xml_document load(const fs::path &file) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(file.c_str())) << file;
    return doc;
}

} // namespace

// Covers each padding case: 1 byte gives two =, 2 bytes give one, 3 bytes none. The last input
// contains a zero byte, so the encoder must not stop at NUL.
TEST(Base64, PaddingAndBinaryBytes) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\x00\xfe", 3), "/wD+"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(base64(c.in), c.out) << c.in;
}

TEST(Base64, FilesOfZeroToThreeBytesAndMissingFile) {
    test::UpdateFolders f("b64");
    const char *expected[] = {"", "YQ==", "YWI=", "YWJj"};
    // Files of 0 to 3 bytes cut from abc. A missing file encodes to an empty string, the same as
    // an empty file.
    for (int n = 0; n <= 3; ++n) {
        fs::path file = f.root / ("f" + std::to_string(n));
        files::writeFileAtomic(file, std::string("abc").substr(0, n));
        EXPECT_EQ(base64OfFile(file), expected[n]) << n << " bytes";
    }
    EXPECT_EQ(base64OfFile(f.root / "missing.bin"), "");
}

TEST(UpdateFiles, Type23FirmwareAndConfigurationWithReadBack) {
    test::UpdateFolders f("t23");
    f.parGen("<Select_Product_Code>ZR48C23-B2</Select_Product_Code>");
    files::writeFileAtomic(f.masters / "Sim48C23.sim", "fw");
    files::writeFileAtomic(f.project / "bin" / "bank1.bin", "b1");
    // The firmware image is taken from the masters folder and bank1.bin from the project's bin
    // folder; they become the two operations, in that order.
    UpdatePlan plan = writeUpdateFiles(requestFor(f, 23));

    pugi::xml_document boot = load(f.project / "bin" / "Ethernet_Update.xml");
    pugi::xml_node root = boot.child("Ethernet_Update");
    EXPECT_EQ(std::string(root.child_value("Title")), "www.trevik.example - ZR48C23 Ethernet Update");
    EXPECT_EQ(std::string(root.child_value("IP_Address_Dev")), "10.0.0.7");
    EXPECT_EQ(std::string(root.child("Protections").child_value("Protection")), protectionCode(23, false));
    pugi::xml_node ops = root.child("Operations");
    EXPECT_EQ(childTexts(ops, "Ope_FileData"), (std::vector<std::string>{base64("fw"), base64("b1")}));
    // The first operation writes the firmware at 0x8000, writes CSS and stays in the loader. The
    // second writes the bank data at 0x07000 and is the only one that goes to the application
    // afterwards.
    EXPECT_EQ(childTexts(ops, "Ope_Start_Address"), (std::vector<std::string>{"0x8000", "0x07000"}));
    EXPECT_EQ(childTexts(ops, "Ope_Bank_Type"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(childTexts(ops, "Ope_Write_CSS"), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(childTexts(ops, "Ope_Read_Back"), (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(childTexts(ops, "Ope_GoToApp_After"), (std::vector<std::string>{"0", "1"}));
    // Each operation has 20 child elements in a fixed order, with FileData at index 7.
    std::vector<std::string> order;
    for (pugi::xml_node c : ops.first_child().children())
        order.push_back(c.name());
    ASSERT_EQ(order.size(), 20u);
    EXPECT_EQ(order.front(), "Ope_Protection_Enabled");
    EXPECT_EQ(order[7], "Ope_FileData");
    EXPECT_EQ(order.back(), "Ope_GoToApp_After");

    pugi::xml_document sitara = load(f.app / "Ethernet_Update_Sitara.xml");
    pugi::xml_node s = sitara.child("Ethernet_Update_Sitara");
    // This title uses the software code, while the Ethernet_Update.xml title uses the hardware
    // code.
    EXPECT_EQ(std::string(s.child_value("Title")), "www.trevik.example - QM48C23 Ethernet Update");
    EXPECT_EQ(std::string(s.child_value("PathFirmwareSitara")), "/pd/Trevik/SitaraFW/");
    EXPECT_EQ(std::string(s.child_value("SoftwareName")), "QM48C23");
    EXPECT_EQ(std::string(s.child_value("SoftwareVersion")), "1.000");
    EXPECT_EQ(std::string(s.child_value("HardwareName")), "ZR48C23");
    // The Kinetis operation points at the file just written into bin and has no ContentType
    // element.
    pugi::xml_node kinetis = s.child("OperationsKinetis").child("Operation");
    EXPECT_EQ(std::string(kinetis.child_value("FileName")), files::toUtf8(plan.bootFile));
    EXPECT_EQ(std::string(kinetis.child_value("EndPointStatus")),
              "/api/microcontrollers/0/updateFileProgress");
    EXPECT_FALSE(kinetis.child("ContentType"));
    pugi::xml_node sitaraOps = s.child("OperationsSitara");
    EXPECT_EQ(
        childTexts(sitaraOps, "EndPoint"),
        (std::vector<std::string>{"/api/configuration/mqttBroker", "/api/configuration/mqttClientConverter",
                                  "/api/configuration/network"}));
    // The first entry is empty because mqttBroker has no ContentType element, as the next check
    // confirms.
    EXPECT_EQ(childTexts(sitaraOps, "ContentType"),
              (std::vector<std::string>{"", "application/json", "application/json"}));
    EXPECT_FALSE(sitaraOps.first_child().child("ContentType")) << "mqttBroker carries no ContentType";
    EXPECT_EQ(std::string(sitaraOps.last_child().child_value("FileName")),
              files::toUtf8(f.project / "bin" / "network.json"));
}

TEST(UpdateFiles, OptionIndexesChooseTheOperations) {
    // Option 0 writes both operations, option 1 only the firmware, which then goes to the
    // application itself, and option 2 only the bank data. With readBack false, option 2's
    // operation reads back 0.
    struct Case {
        int option;
        bool readBack;
        std::vector<std::string> starts, goToApp, readBacks;
    } cases[] = {
        {0, true, {"0x8000", "0x07000"}, {"0", "1"}, {"1", "1"}},
        {1, true, {"0x8000"}, {"1"}, {"1"}},
        {2, false, {"0x07000"}, {"1"}, {"0"}},
    };
    test::UpdateFolders f("options");
    // Every case rewrites the same files in one folder, so each check reads the output of the run
    // just made.
    for (const auto &c : cases) {
        UpdateRequest r = requestFor(f, 23, c.option);
        r.readBack = c.readBack;
        writeUpdateFiles(r);
        pugi::xml_document boot = load(f.project / "bin" / "Ethernet_Update.xml");
        pugi::xml_node ops = boot.child("Ethernet_Update").child("Operations");
        EXPECT_EQ(childTexts(ops, "Ope_Start_Address"), c.starts) << "option " << c.option;
        EXPECT_EQ(childTexts(ops, "Ope_GoToApp_After"), c.goToApp) << "option " << c.option;
        EXPECT_EQ(childTexts(ops, "Ope_Read_Back"), c.readBacks) << "option " << c.option;
    }
}

TEST(UpdateFiles, VpnCodeAddsTheVpnOperationBeforeNetwork) {
    test::UpdateFolders f("vpn");
    // A VPN segment in the product code adds a VPN step just before Network. The hardware name
    // drops only the trailing -B2.
    f.parGen("<Select_Product_Code>ZR48C23-G43-VPN-B2</Select_Product_Code>");
    UpdatePlan plan = writeUpdateFiles(requestFor(f, 23));
    EXPECT_EQ(plan.hardwareName, "ZR48C23-G43-VPN");
    pugi::xml_document sitara = load(f.app / "Ethernet_Update_Sitara.xml");
    auto ends = childTexts(sitara.child("Ethernet_Update_Sitara").child("OperationsSitara"), "Description");
    EXPECT_EQ(ends, (std::vector<std::string>{"MQTT Broker", "MQTT Client", "VPN", "Network"}));
}

TEST(UpdateFiles, ProgrammableUnitWithoutProfinetSlaveSkipsTheBootLoader) {
    test::UpdateFolders f("h98");
    // With protocol None the programmable unit needs no Ethernet_Update.xml: none is written, and
    // the Sitara file has no Kinetis section, only sandbox and network.
    f.parGen("<Select_Product_Code>ZR48H98-G43-B2</Select_Product_Code>"
             "<Select_Protocol_Name>None</Select_Protocol_Name>");
    UpdatePlan plan = writeUpdateFiles(requestFor(f, 300));
    EXPECT_FALSE(plan.needKinetis);
    EXPECT_FALSE(fs::exists(f.project / "bin" / "Ethernet_Update.xml"));
    pugi::xml_document sitara = load(f.app / "Ethernet_Update_Sitara.xml");
    pugi::xml_node s = sitara.child("Ethernet_Update_Sitara");
    EXPECT_EQ(std::string(s.child_value("HardwareName")), "ZR48H98-G43");
    EXPECT_FALSE(s.child("OperationsKinetis"));
    EXPECT_EQ(childTexts(s.child("OperationsSitara"), "EndPoint"),
              (std::vector<std::string>{"/api/configuration/sandbox", "/api/configuration/network"}));

    // PROFINET Slave appends -PNS to the hardware name and selects the matching firmware image,
    // and Ethernet_Update.xml is written again.
    f.parGen("<Select_Product_Code>ZR48H98-B2</Select_Product_Code>"
             "<Select_Protocol_Name>PROFINET Slave</Select_Protocol_Name>");
    plan = writeUpdateFiles(requestFor(f, 300));
    EXPECT_EQ(plan.hardwareName, "ZR48H98-PNS");
    EXPECT_EQ(plan.firmwareFile.filename(), "Sim48H98-PNS.sim");
    EXPECT_TRUE(fs::exists(f.project / "bin" / "Ethernet_Update.xml"));

    // Without a product code element, MQTT Broker still yields the -MQB name. All three Sitara
    // operations carry a JSON content type here, unlike the mqttBroker step for type 23.
    f.parGen("<Select_Protocol_Name>MQTT Broker</Select_Protocol_Name>");
    plan = writeUpdateFiles(requestFor(f, 300));
    EXPECT_EQ(plan.hardwareName, "ZR48H98-MQB");
    sitara = load(f.app / "Ethernet_Update_Sitara.xml");
    EXPECT_EQ(childTexts(sitara.child("Ethernet_Update_Sitara").child("OperationsSitara"), "ContentType"),
              (std::vector<std::string>{"application/json", "application/json", "application/json"}));
}

TEST(UpdateFiles, SerialModbusMasterWithSecondBank) {
    test::UpdateFolders f("t4");
    f.parGen("<Select_Product_Code>ZR48C04-G43-E-B2</Select_Product_Code><ModbusM_SERIAL>1</ModbusM_SERIAL>");
    files::writeFileAtomic(f.project / "bin" / "bank2.bin", "bank two");
    UpdatePlan plan = writeUpdateFiles(requestFor(f, 4));
    EXPECT_EQ(plan.variant.index, 2);
    EXPECT_EQ(plan.hardwareName, "ZR48C04-5-G43-E");
    pugi::xml_document boot = load(f.project / "bin" / "Ethernet_Update.xml");
    pugi::xml_node ops = boot.child("Ethernet_Update").child("Operations");
    EXPECT_EQ(childTexts(ops, "Ope_Start_Address"),
              (std::vector<std::string>{"0x8000", "0x07000", "0x80000"}));
    EXPECT_EQ(childTexts(ops, "Ope_GoToApp_After"), (std::vector<std::string>{"0", "0", "1"}));
    EXPECT_EQ(childTexts(ops, "Ope_FileData")[2], base64("bank two"));
}

TEST(UpdateFiles, ProductCodeReadingRules) {
    test::UpdateFolders f("code");
    fs::path parGen = f.project / "ParGen.xml";
    // A missing file gives an empty suffix, unlike a file without the serial element, which gives
    // -2.
    EXPECT_EQ(GetProductCode(parGen, 4).serialSuffix, "") << "no file: defaults";
    // A serial value of 1, even with spaces around it, gives -5, and an absent element gives -2.
    // Any other value, such as 7 or x, gives no suffix. A VPN segment sets vpn even when the rest
    // of the code is unknown, and the index then stays 0.
    struct Case {
        int type;
        std::string children;
        int index;
        std::string suffix;
        bool vpn;
    } cases[] = {
        {4, "", 0, "-2", false},
        // An unreadable serial line (the check refuses it) names no line rather than a guessed one.
        {4, "<ModbusM_SERIAL>x</ModbusM_SERIAL>", 0, "", false},
        {4, "<ModbusM_SERIAL>7</ModbusM_SERIAL>", 0, "", false},
        {4, "<ModbusM_SERIAL> 1 </ModbusM_SERIAL>", 0, "-5", false},
        {5, "<MODBUS_SLAVE_SERIAL>1</MODBUS_SLAVE_SERIAL>", 0, "-5", false},
        {23, "<Select_Product_Code>ZR48C23-G43-E-VPN-B2</Select_Product_Code>", 4, "", true},
        {23, "<Select_Product_Code>unknown-VPN</Select_Product_Code>", 0, "", true},
    };
    for (const auto &c : cases) {
        f.parGen(c.children);
        ProductVariant v = GetProductCode(parGen, c.type);
        EXPECT_EQ(v.index, c.index) << c.children;
        EXPECT_EQ(v.serialSuffix, c.suffix) << c.children;
        EXPECT_EQ(v.vpn, c.vpn) << c.children;
    }
    // Unparsable XML behaves like a file without the serial element: index 0 and suffix -2.
    files::writeFileAtomic(parGen, "<Par_Gen><broken>");
    ProductVariant broken = GetProductCode(parGen, 4);
    EXPECT_EQ(broken.index, 0);
    EXPECT_EQ(broken.serialSuffix, "-2");
}

TEST(UpdateFiles, BacnetVariantFromTheProductCode) {
    test::UpdateFolders f("bacnet");
    fs::path parGen = f.project / "ParGen.xml";
    // MSTP is recognised as a segment of the product code in any letter case and after trimming.
    // IP, a missing element, or no content yet written all give false.
    EXPECT_FALSE(GetBacknetType(parGen, 9));
    f.parGen("<Select_Product_Code>ZR48C09-IP-B2</Select_Product_Code>");
    EXPECT_FALSE(GetBacknetType(parGen, 9));
    f.parGen("<Select_Product_Code>ZR48C09-MSTP-G43-B2</Select_Product_Code>");
    EXPECT_TRUE(GetBacknetType(parGen, 9));
    f.parGen("");
    EXPECT_FALSE(GetBacknetType(parGen, 9)) << "element missing";
    // The variant the settings editor shows, the check validates and the image holds, in any letter case.
    f.parGen("<Select_Product_Code>zr48c09-ip-b2</Select_Product_Code>");
    EXPECT_FALSE(GetBacknetType(parGen, 9));
    f.parGen("<Select_Product_Code> Zr48C09-MsTp-B2</Select_Product_Code>");
    EXPECT_TRUE(GetBacknetType(parGen, 9));
}

TEST(UpdateFiles, ProtectionCodesAreDistinctPerFirmware) {
    // Each code is 0x followed by exactly three upper-case hex digits.
    std::regex form("0x[0-9A-F]{3}");
    std::set<std::string> seen;
    for (int t : shell::definedProductTypes()) {
        std::string ip = protectionCode(t, false), mstp = protectionCode(t, true);
        EXPECT_TRUE(std::regex_match(ip, form)) << t << " " << ip;
        EXPECT_TRUE(seen.insert(ip).second) << t << " shares " << ip;
        // Only these six types get a separate MS/TP code, which must also be unique. For every
        // other type the flag changes nothing.
        bool bacnet = t == 8 || t == 9 || t == 105 || t == 106 || t == 205 || t == 206;
        if (bacnet) {
            EXPECT_TRUE(std::regex_match(mstp, form)) << t;
            EXPECT_TRUE(seen.insert(mstp).second) << t << " shares " << mstp;
        } else {
            EXPECT_EQ(mstp, ip) << t;
        }
    }
    // A type outside the defined list has no code.
    EXPECT_EQ(protectionCode(99, false), "");
}

TEST(UpdateFiles, FirmwareFolderAndProgramPath) {
    // An empty option and the value C both give an empty path. Otherwise the two fixed folder
    // names are appended with a trailing separator.
    EXPECT_EQ(GetPathToTestExe(std::nullopt), "");
    EXPECT_EQ(GetPathToTestExe(std::string("C")), "");
    fs::path expected = fs::path("/srv/pd") / "Trevik" / "SitaraFW" / "";
    EXPECT_EQ(GetPathToTestExe(std::string("/srv/pd")), expected.string());

    test::UpdateFolders f("program");
    // With neither file present the .exe name is returned. A file without an extension is chosen
    // while it is the only one, and once the .exe also exists the .exe wins.
    EXPECT_EQ(updateProgramPath(f.app).filename(), "Ethernet_Update_Https.exe");
    files::writeFileAtomic(f.app / "Ethernet_Update_Https", "#!/bin/sh\n");
    EXPECT_EQ(updateProgramPath(f.app).filename(), "Ethernet_Update_Https");
    files::writeFileAtomic(f.app / "Ethernet_Update_Https.exe", "");
    EXPECT_EQ(updateProgramPath(f.app).filename(), "Ethernet_Update_Https.exe");
}
