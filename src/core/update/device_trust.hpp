#pragma once
// What the configurator trusts about devices, kept in files of the
// application folder: the pinned certificate fingerprint of every device it
// has talked to, and the factory login of the devices' web interface.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace velmoran::update {

/// Pinned certificate fingerprints by device ("host:port"), in
/// Device_Certificates.xml. User-interface thread.
class CertificatePins {
public:
    static constexpr const char *kFileName = "Device_Certificates.xml";
    enum class State {
        Unknown, ///< first contact: ask the user to trust it
        Matches,
        Changed, ///< another certificate than the pinned one: refuse unless the user accepts it
    };

    /// Reads the file; a missing file pins nothing. A file that cannot be read
    /// or parsed pins nothing either: loadError() says why, and the next pin
    /// keeps the damaged file as "<name>.damaged".
    explicit CertificatePins(std::filesystem::path file);

    std::optional<std::string> pinned(const std::string &device) const;
    State check(const std::string &device, const std::string &fingerprint) const;
    /// Pins (or re-pins) a device and saves the file atomically. Throws files::FileError.
    void pin(const std::string &device, const std::string &fingerprint);
    const std::string &loadError() const { return m_loadError; }

private:
    std::filesystem::path m_file;
    std::map<std::string, std::string> m_pins;
    std::string m_loadError;
    bool m_damaged = false;
};

/// The question asked on first contact with a device.
std::string firstContactQuestion(const std::string &device, const std::string &fingerprint);
/// The warning asked when a device's certificate has changed.
std::string changedCertificateQuestion(const std::string &device, const std::string &pinned,
                                       const std::string &fingerprint);

/// The devices' factory web login, which the credentials dialog starts with.
/// Read from Device_Login.xml in the application folder (elements user and
/// password under the root); missing file or element: "admin" / "tevlo".
struct FactoryLogin {
    static constexpr const char *kFileName = "Device_Login.xml";
    std::string user = "admin";
    std::string password = "tevlo";
    static FactoryLogin read(const std::filesystem::path &file);
};

} // namespace velmoran::update
