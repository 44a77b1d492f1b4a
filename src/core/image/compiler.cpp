#include "core/image/compiler.hpp"

#include "core/common/files.hpp"
#include "core/common/xml.hpp"
#include "core/ftp/ftp_client.hpp"
#include "core/http/client.hpp"
#include "core/http/server.hpp"
#include "core/image/field_documents.hpp"
#include "core/image/manifest.hpp"
#include "core/image/mqtt_documents.hpp"
#include "core/image/network.hpp"
#include "core/shell/capabilities.hpp"

namespace velmoran::image {

namespace fs = std::filesystem;

namespace {

SectionResult writeFailed(const fs::path &file, const std::string &reason) {
    return Message::lit("The device image could not be written: " + files::toUtf8(file) + " (" + reason +
                        ")");
}

SectionResult writeNow(CompileContext &ctx, const std::string &fileName, const std::string &content,
                       files::Readers readers) {
    fs::path file = ctx.bin / fileName;
    try {
        // A link put into bin is replaced: the image never writes outside the project.
        files::writeFileAtomic(file, content, readers, files::Links::Replace);
    } catch (const files::FileError &e) {
        return writeFailed(file, e.reason());
    }
    ctx.written.push_back(file);
    return std::nullopt;
}

SectionResult writeOrHold(CompileContext &ctx, const std::string &fileName, std::string content,
                          files::Readers readers) {
    if (!ctx.deferWrites)
        return writeNow(ctx, fileName, content, readers);
    ctx.pending.push_back({fileName, std::move(content), readers});
    return std::nullopt;
}

SectionResult networkSection(CompileContext &ctx) {
    TNetwork n = readNetwork(ctx.parGen);
    // network.json carries the SIM passwords.
    if (auto r = writeDocument(ctx, "network.json", networkJson(n), files::Readers::OwnerOnly))
        return r;
    return writeDocument(ctx, "vpn.json", vpnJson(n));
}

// Reset and fill the record, checksum, bank 1; then bank 2 when a table section filled it.
SectionResult recordSection(CompileContext &ctx) {
    ctx.record.reset();
    fillRecord(ctx.record, ctx.parGen, ctx.productType);
    for (const RecordCount &c : ctx.recordCounts) {
        if (c.width == 2)
            ctx.record.put16(c.offset, std::uint16_t(c.value));
        else
            ctx.record.put32(c.offset, c.value);
    }
    ctx.record.storeChecksum();
    const auto &bytes = ctx.record.bytes();
    if (auto r = writeBankFile(ctx, "bank1.bin", bytes.data(), bytes.size()))
        return r;
    if (ctx.bank2Built)
        return writeBankFile(ctx, "bank2.bin", ctx.bank2.data(), ctx.bank2.size());
    return std::nullopt;
}

// The fixed text comes first; the reason follows on its own line so the user knows what to mend.
Message sectionFailed(const char *text, const std::string &reason) {
    return Message::lit(std::string(text) + "\n" + reason);
}

SectionResult brokerSection(CompileContext &ctx) {
    fs::path certificates = ctx.projectFolder / shell::kCertificatesFolder;
    json::Value doc;
    try {
        TMQTT_ParGen settings = readBrokerSettings(ctx.parGen, ctx.productType, certificates);
        TMQTT_Broker broker = readBroker(ctx.files.mqttBroker);
        TMQTT_Bridges bridges = readBridges(ctx.files.mqttBridges, certificates);
        doc = brokerJson(settings, broker, bridges);
    } catch (const UnreadableFile &e) {
        return sectionFailed("Error in MQTT Broker JSon", e.what());
    } catch (const files::FileError &e) {
        return sectionFailed("Error in MQTT Broker JSon", files::toUtf8(e.file()) + ": " + e.reason());
    }
    // User and bridge passwords, private keys.
    return writeDocument(ctx, "mqttBroker.json", doc, files::Readers::OwnerOnly);
}

SectionResult clientSection(CompileContext &ctx) {
    json::Value doc;
    try {
        doc = clientJson(readClient(ctx.files.mqttSetTopic, ctx.productType));
    } catch (const UnreadableFile &e) {
        return sectionFailed("Error in MQTT Client JSon", e.what());
    }
    return writeDocument(ctx, "mqttClientConverter.json", doc);
}

/// A damaged editor file stops the compilation with its reason; a missing one reads as empty tables.
Message tableUnreadable(const files::FileError &e) {
    return Message::lit("The device image was not compiled: " + files::toUtf8(e.file()) +
                        " cannot be read (" + e.reason() + ").");
}

/// Runs an editor's reader; its FileError becomes the compile's reason.
template <class Load> SectionResult readEditorFile(Load load) {
    try {
        load();
    } catch (const files::FileError &e) {
        return tableUnreadable(e);
    }
    return std::nullopt;
}

void takeTable(CompileContext &ctx, Bank2Table table) {
    ctx.bank2 = std::move(table.bytes);
    ctx.bank2Built = true;
    ctx.recordCounts = std::move(table.counts);
}

/// A table goes into the image only as its check passes it: the same rows and
/// the same reading of every cell. build runs only after the check.
template <class Build>
SectionResult checkedTable(const fs::path &file, CheckResult refused, Build build, Bank2Table &out) {
    auto notCompiled = [&](const std::string &why) {
        return Message::lit("The device image was not compiled: " + files::toUtf8(file) + " " + why + ".");
    };
    if (refused) {
        Message m = std::move(*refused);
        m.suffix +=
            "\nThe device image was not compiled: the table's check refuses " + files::toUtf8(file) + ".";
        return m;
    }
    try {
        out = build();
    } catch (const UncheckedValue &e) {
        return notCompiled(e.what());
    }
    return std::nullopt;
}

SectionResult modbusTableSection(CompileContext &ctx, modbus::Master master) {
    modbus::AccessTables tables(master);
    if (auto failed = readEditorFile([&] {
            modbus::loadAccessTables(master == modbus::Master::Tcp ? ctx.files.modbusTcpMasterAccess
                                                                   : ctx.files.modbusMasterAccess,
                                     tables);
        }))
        return failed;
    Bank2Table table;
    if (auto failed = checkedTable(
            master == modbus::Master::Tcp ? ctx.files.modbusTcpMasterAccess : ctx.files.modbusMasterAccess,
            modbus::Controllo_dati(tables), [&] { return modbusAccessTable(tables); }, table))
        return failed;
    takeTable(ctx, std::move(table));
    return std::nullopt;
}

SectionResult bacnetTableSection(CompileContext &ctx) {
    bacnet::SlaveTables tables(ctx.parGen.flag("BACnet_Desc_Chars_Limit"));
    if (auto failed = readEditorFile([&] { bacnet::loadSlaveTables(ctx.files.bacnetSlave, tables); }))
        return failed;
    Bank2Table table;
    if (auto failed = checkedTable(
            ctx.files.bacnetSlave, bacnet::Controllo_dati(tables), [&] { return bacnetObjectTable(tables); },
            table))
        return failed;
    takeTable(ctx, std::move(table));
    return std::nullopt;
}

SectionResult mbusTableSection(CompileContext &ctx) {
    mbus::NodeList nodes;
    if (auto failed = readEditorFile([&] { nodes = mbus::readNetwork(ctx.files.mBus); }))
        return failed;
    // The project's check (run before the compile) passes the network as a
    // whole; here at least no number the file did not hold reaches the image.
    Bank2Table table;
    if (auto failed = checkedTable(
            ctx.files.mBus, mbus::checkNumbersRead(nodes), [&] { return mbusNodeTable(nodes); }, table))
        return failed;
    // Bank 2 bounds the table (and so keeps the node count within its 16 bits).
    if (table.bytes.size() > ParameterRecord::kBank2Capacity)
        return Message::lit("The device image was not compiled: the M-Bus network needs " +
                            std::to_string(table.bytes.size()) +
                            " bytes of node and variable entries; the device holds " +
                            std::to_string(ParameterRecord::kBank2Capacity) + ".");
    takeTable(ctx, std::move(table));
    return std::nullopt;
}

fs::path certificatesOf(const CompileContext &ctx) {
    return ctx.projectFolder / shell::kCertificatesFolder;
}

SectionResult httpServerSection(CompileContext &ctx) {
    grid::Grid endpoints = http::serverGrid();
    if (auto failed = readEditorFile([&] { http::loadServer(ctx.files.httpRestServer, endpoints); }))
        return failed;
    // The user's password; the web server's private key.
    if (auto r = writeDocument(ctx, "httpServerConverter.json", httpServerJson(ctx.parGen, endpoints),
                               files::Readers::OwnerOnly))
        return r;
    return writeDocument(ctx, "webserver.json", webServerJson(ctx.parGen, certificatesOf(ctx)),
                         files::Readers::OwnerOnly);
}

SectionResult httpClientSection(CompileContext &ctx) {
    json::Value doc = json::Value::object();
    std::error_code ec;
    if (fs::exists(ctx.files.httpRestClient, ec)) {
        http::HttpRestClient clients;
        if (auto failed = readEditorFile(
                [&] { clients.Load_HTTP_REST_Client_Configuration(ctx.files.httpRestClient); }))
            return failed;
        doc = httpClientJson(ctx.parGen, clients, certificatesOf(ctx));
    }
    // Client keys and their passwords.
    return writeDocument(ctx, "httpClientConverter.json", doc, files::Readers::OwnerOnly);
}

SectionResult ftpClientSection(CompileContext &ctx) {
    ftp::FtpClient servers;
    if (auto failed = readEditorFile([&] { servers.Load_Configuration(ctx.files.ftpClient); }))
        return failed;
    // Server passwords, client keys.
    return writeDocument(ctx, "ftpClientConverter.json",
                         ftpClientJson(ctx.parGen, servers, certificatesOf(ctx)), files::Readers::OwnerOnly);
}

SectionResult sandBoxSection(CompileContext &ctx) {
    return writeDocument(ctx, "SandBox.json", sandBoxJson(ctx.parGen));
}

} // namespace

std::vector<Step> compileSteps(int type, const std::string &protocol) {
    using S = shell::ImageStep;
    static const std::pair<S, Step> kSections[] = {
        {S::Network, {"network", networkSection}},
        {S::Broker, {"broker", brokerSection}},
        {S::Client, {"client", clientSection}},
        {S::Record, {"record", recordSection}},
        {S::ModbusMasterTable,
         {"modbus table", [](CompileContext &c) { return modbusTableSection(c, modbus::Master::Serial); }}},
        {S::ModbusTcpMasterTable,
         {"modbus tcp table", [](CompileContext &c) { return modbusTableSection(c, modbus::Master::Tcp); }}},
        {S::BacnetTable, {"bacnet table", bacnetTableSection}},
        {S::HttpServer, {"http server", httpServerSection}},
        {S::HttpClient, {"http client", httpClientSection}},
        {S::FtpClient, {"ftp client", ftpClientSection}},
        {S::SandBox, {"sandbox", sandBoxSection}},
        {S::MBusTable, {"mbus table", mbusTableSection}},
    };
    std::vector<Step> steps;
    for (S s : shell::imageStepsOf(type, protocol))
        for (const auto &[step, section] : kSections)
            if (step == s)
                steps.push_back(section);
    return steps;
}

SectionResult writeDocument(CompileContext &ctx, const std::string &fileName, const json::Value &doc,
                            files::Readers readers) {
    std::string text;
    try {
        text = doc.dump() + "\r\n";
    } catch (const json::NumberError &e) {
        return Message::lit("Error in " + fileName + ": the member \"" + e.member() +
                            "\" must be a number, but its text is \"" + e.text() + "\".");
    }
    return writeOrHold(ctx, fileName, std::move(text), readers);
}

SectionResult writeBankFile(CompileContext &ctx, const std::string &fileName, const std::uint8_t *data,
                            std::size_t count) {
    return writeOrHold(ctx, fileName, std::string(reinterpret_cast<const char *>(data), count),
                       files::Readers::Everyone);
}

namespace {

CompileContext contextFor(const fs::path &projectFolder, int productType) {
    CompileContext ctx;
    ctx.productType = productType;
    ctx.projectFolder = projectFolder;
    ctx.files = shell::ProjectFiles::in(projectFolder);
    ctx.bin = projectFolder / shell::kBinFolder;
    return ctx;
}

} // namespace

std::vector<std::string> certificatesPassedByName(const fs::path &projectFolder, int productType) {
    CompileContext ctx = contextFor(projectFolder, productType);
    ctx.deferWrites = true; // nothing is written: the documents are built and dropped
    try {
        ctx.parGen = settings::readParGen(ctx.files.parGen, productType);
    } catch (const files::FileError &) {
        return {};
    }
    CertificatesByName byName;
    for (const auto &step : compileSteps(productType, ctx.parGen.protocol())) {
        try {
            (void)step.run(ctx);
        } catch (const files::FileError &) {
            // A file the check reads refuses on its own; the folder is looked at below.
        }
        // Without the folder no name can be told apart from a file in it.
        if (byName.unreadableFolder())
            throw *byName.unreadableFolder();
    }
    return byName.names();
}

CompileResult compileDeviceImage(const fs::path &projectFolder, int productType) {
    CompileResult result;
    CompileContext ctx = contextFor(projectFolder, productType);
    try {
        ctx.parGen = settings::readParGen(ctx.files.parGen, productType);
    } catch (const files::FileError &e) {
        result.error =
            Message::lit("The communication settings could not be read: " + files::toUtf8(e.file()) + " (" +
                         e.reason() + ")");
        return result;
    }
    auto steps = compileSteps(productType, ctx.parGen.protocol());
    if (steps.empty())
        return result;
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(ctx.bin, ec))) {
        // Written through, the image would land wherever the link leads.
        result.error = Message::lit("The device image was not compiled: " + files::toUtf8(ctx.bin) +
                                    " is a symbolic link; the image is written only into a bin folder "
                                    "of the project itself. Remove the link and compile again.");
        return result;
    }
    fs::create_directories(ctx.bin, ec);
    if (ec) {
        // The real reason (say, no permission in the project folder), not the first write's "no such file".
        result.error = Message::lit("The device image could not be written: " + files::toUtf8(ctx.bin) +
                                    " could not be created (" + ec.message() + ")");
        return result;
    }
    // Temporary files of a compile killed part-way are of no use to anyone.
    removeLeftovers(ctx.bin);
    CertificatesByName byName;
    ctx.deferWrites = true;
    auto fail = [&](Message m) {
        result.error = std::move(m);
        result.written = ctx.written;
        return result;
    };
    for (const auto &step : steps) {
        SectionResult failed;
        try {
            failed = step.run(ctx);
        } catch (const files::FileError &e) {
            // E.g. a Certificates folder that cannot be read: no document may go without its keys.
            failed = tableUnreadable(e);
        } catch (const std::out_of_range &e) {
            // A setting the check should have refused: nothing is wrapped to fit.
            failed = Message::lit(std::string("The device image was not compiled: ") + e.what() + ".");
        }
        if (failed)
            return fail(*failed);
    }
    std::vector<ManifestEntry> manifest;
    for (const auto &p : ctx.pending) {
        if (auto failed = writeNow(ctx, p.fileName, p.content, p.readers))
            return fail(*failed);
        manifest.push_back({p.fileName, p.content.size(), sha256Hex(p.content)});
    }
    // Written last: only a compile that put every file in place records them, so
    // the update refuses an image that an interrupted compile left mixed.
    try {
        files::writeFileAtomic(ctx.bin / kManifestFile, manifestText(manifest), files::Readers::Everyone,
                               files::Links::Replace);
    } catch (const files::FileError &e) {
        return fail(*writeFailed(e.file(), e.reason()));
    }
    result.ok = true;
    result.written = std::move(ctx.written);
    result.parGen = std::move(ctx.parGen);
    result.byName = byName.names();
    return result;
}

} // namespace velmoran::image
