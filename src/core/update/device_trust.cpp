/*
 * Keeps certificate fingerprints per device address in memory, loaded once from an XML file and
 * rewritten whole on each pin, and builds the two questions shown when a device is unknown or its
 * certificate differs. check compares a seen fingerprint with the pin and picks the question. pin
 * is then called once the user accepts. FactoryLogin reads the default web login the same lenient
 * way, falling back to its built-in values.
 */
#include "core/update/device_trust.hpp"

#include "core/common/damaged.hpp"
#include "core/common/xml.hpp"

namespace velmoran::update {

namespace fs = std::filesystem;

CertificatePins::CertificatePins(fs::path file)
    : m_file(std::move(file)) {
    std::error_code ec;
    // A failed existence check reads like a missing file: nothing is pinned and no load error is
    // reported.
    if (!fs::exists(m_file, ec))
        return;
    try {
        pugi::xml_document doc = xml::loadFile(m_file);
        for (pugi::xml_node d : xml::root(doc).children("Device")) {
            std::string device = xml::attr(d, "address"), fingerprint = xml::attr(d, "sha256");
            // Entries lacking either attribute are skipped; a repeated address keeps its last
            // fingerprint.
            if (!device.empty() && !fingerprint.empty())
                m_pins[device] = fingerprint;
        }
    } catch (const files::FileError &e) {
        m_loadError = files::toUtf8(m_file) + " could not be read (" + e.reason() +
                      "); every device is treated as unknown until it is trusted again.";
        // Set only here, so only the first later pin sets the unreadable file aside before
        // overwriting it.
        m_damaged = true;
    }
}

std::optional<std::string> CertificatePins::pinned(const std::string &device) const {
    auto it = m_pins.find(device);
    if (it == m_pins.end())
        return std::nullopt;
    return it->second;
}

CertificatePins::State CertificatePins::check(const std::string &device,
                                              const std::string &fingerprint) const {
    auto p = pinned(device);
    if (!p)
        return State::Unknown;
    // An exact string comparison: the same fingerprint written in another case or format counts as
    // Changed.
    return *p == fingerprint ? State::Matches : State::Changed;
}

void CertificatePins::pin(const std::string &device, const std::string &fingerprint) {
    if (m_damaged) {
        files::DamagedFileGuard guard;
        guard.markDamaged(m_file);
        guard.beforeSave();
        m_damaged = false;
    }
    // The new set is built on a copy and stored only after saveAtomic returns, so a throwing save
    // leaves the pins in memory unchanged.
    auto pins = m_pins;
    pins[device] = fingerprint;
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Device_Certificates");
    for (const auto &[d, f] : pins) {
        pugi::xml_node n = root.append_child("Device");
        n.append_attribute("address") = d.c_str();
        n.append_attribute("sha256") = f.c_str();
    }
    xml::saveAtomic(doc, m_file, true);
    m_pins = std::move(pins);
}

std::string firstContactQuestion(const std::string &device, const std::string &fingerprint) {
    return "This is the first connection to the device " + device +
           ". Check that the SHA-256 fingerprint of its certificate is the one the device shows:\n\n" +
           fingerprint + "\n\nTrust this certificate for this device from now on?";
}

std::string changedCertificateQuestion(const std::string &device, const std::string &pinned,
                                       const std::string &fingerprint) {
    return "WARNING: the certificate of the device " + device +
           " has changed since the last connection. Another device may be answering at this address.\n\n"
           "Trusted fingerprint:\n" +
           pinned + "\n\nFingerprint now:\n" + fingerprint +
           "\n\nAccept the new certificate only if the device's certificate was renewed on purpose. Accept "
           "it?";
}

FactoryLogin FactoryLogin::read(const fs::path &file) {
    FactoryLogin login;
    std::error_code ec;
    if (!fs::exists(file, ec))
        return login;
    try {
        pugi::xml_document doc = xml::loadFile(file);
        pugi::xml_node root = xml::root(doc);
        // Each element missing from the file keeps the built-in default passed as fallback.
        login.user = xml::childText(root, "user", login.user);
        login.password = xml::childText(root, "password", login.password);
    } catch (const files::FileError &) {
        // The built-in factory values remain usable; the dialog's fields can be corrected by hand.
    }
    return login;
}

} // namespace velmoran::update
