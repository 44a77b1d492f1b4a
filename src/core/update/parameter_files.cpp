/*
 * Turns an update request and the project's ParGen settings into an UpdatePlan (variant, hardware
 * name, protection code, file paths), then writes two XML files from that one plan. The boot file
 * lists base64-encoded firmware and bank images with their flash parameters. The updater file
 * lists the JSON documents to POST to device endpoints, plus, when needKinetis, the boot file
 * itself. writeUpdateFiles runs planUpdate first, checks and creates the bin folder, writes the
 * boot file only when needKinetis, then the updater file. filesSent and bootFiles repeat the
 * writers' choices and must stay in step with them.
 */
#include "core/update/parameter_files.hpp"

#include "core/common/files.hpp"
#include "core/common/xml.hpp"
#include "core/settings/product_codes.hpp"
#include "core/shell/capabilities.hpp"
#include "core/shell/project.hpp"
#include "core/update/base64.hpp"
#include "core/update/protection_codes.hpp"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace velmoran::update {

namespace fs = std::filesystem;

namespace {

// The models whose bank 2 travels too, and whose configuration step therefore
// must not restart the application before it has arrived.
bool hasSecondBank(int productType) {
    return shell::capabilitiesOf(productType).update.bank2Travels;
}

// Choice 0 gives "-2", choice 1 gives "-5"; any other index gives no suffix.
std::string serialSuffix(long long setting) {
    if (setting == 0)
        return "-2";
    if (setting == 1)
        return "-5";
    return {};
}

// True when the request sends this image file: the compile wrote it (or no list was given).
bool sends(const UpdateRequest &rq, std::string_view name) {
    // Without a list every name is sent; with one, only an exact name match.
    return !rq.imageFiles ||
           std::find(rq.imageFiles->begin(), rq.imageFiles->end(), name) != rq.imageFiles->end();
}

} // namespace

ProductVariant GetProductCode(const fs::path &parGenFile, int productType) {
    // An unreadable file reads as the first variant with the first serial port.
    return GetProductCode(settings::readParGenLenient(parGenFile, productType), productType);
}

ProductVariant GetProductCode(const settings::ParGen &texts, int productType) {
    ProductVariant v;
    // Without a ParGen file the default variant is returned: index 0, no serial suffix, no VPN.
    if (!texts.fromFile())
        return v;
    // The list entry the editor shows (an unreadable code, which check refuses, as written).
    std::string code = texts.text("Select_Product_Code");
    std::vector<std::string> codes = settings::productCodes(productType);
    auto it = std::find(codes.begin(), codes.end(), code);
    // -1 marks a code absent from the list; the VPN flag below is still taken from the raw code.
    v.index = it == codes.end() ? -1 : int(it - codes.begin());
    v.vpn = code.find("-VPN") != std::string::npos;
    auto source = shell::capabilitiesOf(productType).update.serialSource;
    if (source == shell::SerialSuffix::ModbusMaster)
        v.serialSuffix = serialSuffix(texts.choiceIndex("ModbusM_SERIAL"));
    else if (source == shell::SerialSuffix::ModbusSlave)
        v.serialSuffix = serialSuffix(texts.choiceIndex("MODBUS_SLAVE_SERIAL"));
    // Clamping -1 to 0 makes GetModelType return the bare name for an unlisted code.
    v.index = std::max(v.index, 0);
    return v;
}

std::string GetModelType(const std::string &name, int variantIndex) {
    // Indexes 0, negative or above 4 all fall to the bare name.
    switch (variantIndex) {
    case 1:
        return name + "-G43";
    case 2:
        return name + "-G43-E";
    case 3:
        return name + "-G43-VPN";
    case 4:
        return name + "-G43-E-VPN";
    default:
        return name;
    }
}

std::string GetNameModelType_H98(const std::string &name, const settings::ParGen &texts) {
    if (!texts.fromFile())
        return name;
    std::string protocol = texts.protocol();
    // Exact matches only; every other protocol leaves the name unchanged.
    if (protocol == "PROFINET Slave")
        return name + "-PNS";
    if (protocol == "MQTT Broker")
        return name + "-MQB";
    return name;
}

std::string hardwareName(int productType, const ProductVariant &variant, const fs::path &parGenFile) {
    return hardwareName(productType, variant, settings::readParGenLenient(parGenFile, productType));
}

std::string hardwareName(int productType, const ProductVariant &variant, const settings::ParGen &texts) {
    auto profile = shell::profileFor(productType);
    // Without a profile the name starts empty and only suffixes follow.
    std::string name = profile ? profile->hardwareCode : std::string();
    const auto &update = shell::capabilitiesOf(productType).update;
    if (update.serialInName)
        name += variant.serialSuffix;
    if (update.protocolInName)
        name = GetNameModelType_H98(name, texts);
    // Suffixes stack in this order: hardware code "X" with serial "-2" and variant 1 gives
    // "X-2-G43".
    return GetModelType(name, variant.index);
}

bool GetBacknetType(const fs::path &parGenFile, int productType) {
    return GetBacknetType(settings::readParGenLenient(parGenFile, productType));
}

bool GetBacknetType(const settings::ParGen &texts) {
    // The product code as the check and the image read it.
    return texts.stored("Select_Product_Code") &&
           !settings::isBacnetIpCode(texts.text("Select_Product_Code"));
}

bool bacnetVariant(int productType, const settings::ParGen &texts) {
    return shell::capabilitiesOf(productType).update.bacnetType && GetBacknetType(texts);
}

std::string GetPathToTestExe(const std::optional<std::string> &programData) {
    if (!programData || programData->size() < 2)
        return {};
    // The trailing empty element makes the result end with a separator.
    return files::toUtf8(files::u8path(*programData) / "Trevik" / "SitaraFW" / "");
}

std::string GetPathToTestExe() {
    const char *value = std::getenv("PROGRAMDATA");
    return GetPathToTestExe(value ? std::optional<std::string>(value) : std::nullopt);
}

UpdatePlan planUpdate(const UpdateRequest &request) {
    auto profile = shell::profileFor(request.productType);
    if (!profile)
        throw std::invalid_argument("product type " + std::to_string(request.productType) +
                                    " is not defined");
    UpdatePlan plan;
    plan.request = request;
    // The update program reads the file names from its own folder, so a
    // relative folder would lead it elsewhere.
    for (fs::path *folder :
         {&plan.request.projectFolder, &plan.request.appFolder, &plan.request.mastersFolder}) {
        std::error_code ec;
        // An empty folder stays empty, and one whose absolute form fails stays as given; the
        // others become absolute and normalized.
        if (fs::path a = fs::absolute(*folder, ec); !folder->empty() && !ec)
            *folder = a.lexically_normal();
    }
    plan.profile = *profile;
    // The settings are read once for every decision below.
    settings::ParGen parGen =
        request.parGen ? *request.parGen
                       : settings::readParGenLenient(shell::ProjectFiles::in(request.projectFolder).parGen,
                                                     request.productType);
    const auto &update = shell::capabilitiesOf(request.productType).update;
    // For models without the protocol in their name, needKinetis keeps its default true; with it,
    // only "PROFINET Slave" needs the boot file.
    if (update.protocolInName) {
        plan.protocolName = parGen.protocol();
        plan.needKinetis = plan.protocolName == "PROFINET Slave";
    }
    plan.variant = GetProductCode(parGen, request.productType);
    plan.hardwareName = hardwareName(request.productType, plan.variant, parGen);
    plan.protection = protectionCode(request.productType, request.bacnetType);
    // Otherwise the last three characters of the software code pick the image: a code ending in
    // "123" gives "Sim48123.sim".
    std::string firmware =
        update.programmableFirmware
            ? std::string("Sim48H98-PNS.sim")
            : "Sim48" + profile->softwareCode.substr(profile->softwareCode.size() - 3) + ".sim";
    // Built from the plan's absolute folders, not the request's, so the update program finds them
    // from any working folder.
    plan.firmwareFile = plan.request.mastersFolder / firmware;
    plan.bootFile = plan.request.projectFolder / shell::kBinFolder / kBootFileName;
    plan.updaterFile = plan.request.appFolder / kUpdaterFileName;
    return plan;
}

namespace {

// The per-image fields of one boot Operation; every other field addOperation writes is the same
// for all images.
struct BootOperation {
    std::string fileData;
    const char *startAddress;
    const char *bankType;
    const char *writeCss;
    const char *goToAppAfter;
};

void addOperation(pugi::xml_node operations, const UpdatePlan &plan, const BootOperation &op) {
    pugi::xml_node o = operations.append_child("Operation");
    xml::addText(o, "Ope_Protection_Enabled", plan.protection);
    xml::addText(o, "Ope_GoToBoot_Before", "0");
    xml::addText(o, "Ope_GoToApp_Before", "0");
    xml::addText(o, "Ope_IP_Address", "");
    xml::addText(o, "Ope_Port", "2008");
    xml::addText(o, "Ope_Port_Sec", "2007");
    xml::addText(o, "Ope_Erase_Memory", "0");
    xml::addText(o, "Ope_FileData", op.fileData);
    xml::addText(o, "Ope_Start_Address", op.startAddress);
    xml::addText(o, "Ope_Memory_Type", "0");
    xml::addText(o, "Ope_Bank_Type", op.bankType);
    // The only field taken from the request rather than the image.
    xml::addText(o, "Ope_Read_Back", plan.request.readBack ? "1" : "0");
    xml::addText(o, "Ope_Write_CSS", op.writeCss);
    xml::addText(o, "Ope_Address_CSS", "0x07A00");
    xml::addText(o, "Ope_Command_CSS", "0x02");
    xml::addText(o, "Ope_Write_Internal_Data", "0");
    xml::addText(o, "Ope_WID_Address", "0x07810");
    xml::addText(o, "Ope_WID_Command", "0x02");
    xml::addText(o, "Ope_WID_Data", "0x00, 0x00, 0x00, 0x01");
    xml::addText(o, "Ope_GoToApp_After", op.goToAppAfter);
}

} // namespace

void Compile_XML_Parameter_New_Boot(const UpdatePlan &plan) {
    const UpdateRequest &rq = plan.request;
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Ethernet_Update");
    xml::addText(root, "Version", "1000");
    xml::addText(root, "Title",
                 std::string(shell::kMakerDomain) + " - " + plan.profile.hardwareCode + " Ethernet Update");
    xml::addText(root, "IP_Address_Dev", rq.deviceAddress);
    xml::addText(root, "Application_Port", "10000");
    xml::addText(root, "Boot_Port", "2008");
    xml::addText(root, "Boot_Port_Sec", "2007");
    xml::addText(root, "Address_Protection", "0x07800");
    xml::addText(root.append_child("Protections"), "Protection", plan.protection);
    pugi::xml_node ops = root.append_child("Operations");
    fs::path bin = rq.projectFolder / shell::kBinFolder;
    // Firmware goes first for options 0 and 1; it restarts the application afterwards only when it
    // is sent alone. Any other option index writes no operations.
    if (rq.optionIndex == kOptionFirmwareAndConfiguration || rq.optionIndex == kOptionFirmware)
        addOperation(ops, plan,
                     {base64OfFile(plan.firmwareFile), "0x8000", "1", "1",
                      rq.optionIndex == kOptionFirmware ? "1" : "0"});
    if (rq.optionIndex == kOptionFirmwareAndConfiguration || rq.optionIndex == kOptionConfiguration) {
        // Only the last image sent restarts the application: with firmware and both banks, the
        // flags run "0", "0", "1".
        bool second = hasSecondBank(rq.productType) && sends(rq, "bank2.bin");
        if (sends(rq, "bank1.bin"))
            addOperation(ops, plan,
                         {base64OfFile(bin / "bank1.bin"), "0x07000", "2", "0", second ? "0" : "1"});
        if (second)
            addOperation(ops, plan, {base64OfFile(bin / "bank2.bin"), "0x80000", "2", "0", "1"});
    }
    xml::saveAtomic(doc, plan.bootFile, true, files::Readers::Everyone, files::Links::Replace);
}

namespace {

struct SitaraOperation {
    std::string endPoint;
    fs::path file;
    const char *description;
    const char *contentType;
};

/// The documents the updater file sends, in the update program's order.
std::vector<SitaraOperation> sitaraOperations(const UpdatePlan &plan) {
    const UpdateRequest &rq = plan.request;
    fs::path bin = rq.projectFolder / shell::kBinFolder;
    std::vector<SitaraOperation> ops;
    auto add = [&](const char *endPoint, const char *file, const char *description, const char *contentType) {
        if (sends(rq, file))
            ops.push_back(
                {std::string("/api/configuration/") + endPoint, bin / file, description, contentType});
    };
    const char *json = "application/json";
    switch (plan.profile.family) {
    case shell::Family::Broker:
        // This broker document is the only one written without a ContentType element.
        add("mqttBroker", "mqttBroker.json", "MQTT Broker", nullptr);
        add("mqttClientConverter", "mqttClientConverter.json", "MQTT Client", json);
        break;
    case shell::Family::Server:
        add("httpServerConverter", "httpServerConverter.json", "HTTP Server", json);
        add("webserver", "webserver.json", "webserver", json);
        break;
    case shell::Family::Client:
        add("httpClientConverter", "httpClientConverter.json", "HTTP Client", json);
        break;
    case shell::Family::Programmable:
        add("sandbox", "SandBox.json", "SandBox", json);
        if (plan.protocolName == "MQTT Broker")
            add("mqttBroker", "mqttBroker.json", "MQTT Broker", json);
        break;
    case shell::Family::Ftp:
        add("ftpClientConverter", "ftpClientConverter.json", "FTP Client", json);
        break;
    }
    if (plan.variant.vpn)
        add("vpn", "vpn.json", "VPN", json);
    add("network", "network.json", "Network", json);
    return ops;
}

/// The firmware and bank files the boot file carries.
std::vector<fs::path> bootFiles(const UpdatePlan &plan) {
    const UpdateRequest &rq = plan.request;
    fs::path bin = rq.projectFolder / shell::kBinFolder;
    std::vector<fs::path> out;
    if (rq.optionIndex == kOptionFirmwareAndConfiguration || rq.optionIndex == kOptionFirmware)
        out.push_back(plan.firmwareFile);
    if (rq.optionIndex == kOptionFirmwareAndConfiguration || rq.optionIndex == kOptionConfiguration) {
        if (sends(rq, "bank1.bin"))
            out.push_back(bin / "bank1.bin");
        if (hasSecondBank(rq.productType) && sends(rq, "bank2.bin"))
            out.push_back(bin / "bank2.bin");
    }
    return out;
}

void addSitaraOperation(pugi::xml_node parent, const std::string &endPoint, const fs::path &file,
                        const std::string &endPointStatus, const std::string &description,
                        const char *contentType) {
    pugi::xml_node o = parent.append_child("Operation");
    xml::addText(o, "EndPoint", endPoint);
    xml::addText(o, "FileName", files::toUtf8(file));
    xml::addText(o, "EndPointStatus", endPointStatus);
    xml::addText(o, "Description", description);
    // A null content type omits the element rather than writing it empty.
    if (contentType)
        xml::addText(o, "ContentType", contentType);
}

} // namespace

void Compile_XML_Ethernet_Update_Sitara(const UpdatePlan &plan) {
    const UpdateRequest &rq = plan.request;
    const shell::Profile &p = plan.profile;
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Ethernet_Update_Sitara");
    xml::addText(root, "Version", "1000");
    xml::addText(root, "Title",
                 std::string(shell::kMakerDomain) + " - " + p.softwareCode + " Ethernet Update");
    xml::addText(root, "IP_Address_Dev", rq.deviceAddress);
    xml::addText(root, "PathFirmwareSitara", rq.firmwareFolder);
    xml::addText(root, "SoftwareName", p.softwareCode);
    xml::addText(root, "SoftwareVersion", p.softwareVersion);
    xml::addText(root, "HardwareName", plan.hardwareName);
    // The boot file is handed to the microcontroller endpoint with its progress endpoint, so it
    // must already exist; writeUpdateFiles writes it first.
    if (plan.needKinetis)
        addSitaraOperation(root.append_child("OperationsKinetis"), "/api/microcontrollers/0/updateFile",
                           plan.bootFile, "/api/microcontrollers/0/updateFileProgress", "", nullptr);
    // Written even when no document is sent, leaving an empty element.
    pugi::xml_node ops = root.append_child("OperationsSitara");
    for (const SitaraOperation &o : sitaraOperations(plan))
        addSitaraOperation(ops, o.endPoint, o.file, "", o.description, o.contentType);
    xml::saveAtomic(doc, plan.updaterFile, true);
}

std::vector<fs::path> filesSent(const UpdatePlan &plan) {
    std::vector<fs::path> out;
    // The boot file's images count only when needKinetis, matching writeUpdateFiles, which writes
    // the boot file only then.
    if (plan.needKinetis)
        out = bootFiles(plan);
    for (const SitaraOperation &o : sitaraOperations(plan))
        out.push_back(o.file);
    return out;
}

UpdatePlan writeUpdateFiles(const UpdateRequest &request) {
    UpdatePlan plan = planUpdate(request);
    std::error_code ec;
    fs::path bin = plan.bootFile.parent_path();
    // Through a link the boot file would land, and the update program read its files, outside the project.
    if (fs::is_symlink(fs::symlink_status(bin, ec)))
        throw files::FileError(bin,
                               "it is a symbolic link; the update files are taken only from a bin folder "
                               "of the project itself");
    // An existing folder is no error; any failure throws before either file is written.
    fs::create_directories(bin, ec);
    if (ec)
        throw files::FileError(bin, "the folder could not be created (" + ec.message() + ")");
    if (plan.needKinetis)
        Compile_XML_Parameter_New_Boot(plan);
    Compile_XML_Ethernet_Update_Sitara(plan);
    return plan;
}

fs::path updateProgramPath(const fs::path &appFolder) {
    fs::path exe = appFolder / "Ethernet_Update_Https.exe";
    fs::path plain = appFolder / "Ethernet_Update_Https";
    std::error_code ec;
    // The ".exe" path is returned whenever it exists, and also when neither name exists.
    if (!fs::exists(exe, ec) && fs::exists(plain, ec))
        return plain;
    return exe;
}

} // namespace velmoran::update
