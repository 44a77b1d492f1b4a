#pragma once
// The communication settings of a project, kept in ParGen.xml: every element
// with its format and defaults, which elements a product type has, the one
// reader and writer of the file, and the checks made before it is written.
//
// The editor is the file's only writer; the image compiler, the update step,
// the exporters and the main window read it through readParGen() so that all
// of them apply the same defaults and reading rules.

#include "core/common/message.hpp"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::settings {

/// How an element's text is spelled in the file.
enum class Format {
    Flag,        ///< "1" set, anything else clear
    Octet,       ///< one byte of a dotted address, as typed
    ChoiceText,  ///< the chosen entry's text
    ChoiceIndex, ///< zero-based position of the chosen entry; "-1" for none
    Number,      ///< decimal text, as typed
    Text,        ///< free text
    FileName,    ///< bare name of a file in the project's Certificates folder
};

/// Groups of elements, in file order; each exists only for some product types.
enum class ElementGroup {
    Interfaces,         ///< product code and the two Ethernet interfaces (all types)
    Broker,             ///< broker family
    HttpRestServer,     ///< server family
    HttpRestClient,     ///< client family
    SandBox,            ///< programmable unit
    Internet,           ///< time server, mobile internet, VPN (all types)
    EthernetConnection, ///< all but 4 and 5; 300 only with "PROFINET Slave"
    ModbusMaster,       ///< 4, 101, 201
    ModbusSlave,        ///< 5, 102, 202
    ModbusTcpMaster,    ///< 6, 103
    ModbusTcpSlave,     ///< 7, 104
    Bacnet,             ///< 9, 106
    Profinet,           ///< 23, 122, 222; 300 only with "PROFINET Slave"
    ProfinetMaster,     ///< 27, 121
    Protocol,           ///< 300
    Broker2,            ///< 300 only with "MQTT Broker"
    Ethernet,           ///< 400
    Meter,              ///< 400
};

/// One element of the file. Constant data.
struct ElementDef {
    std::string_view name;
    Format format;
    ElementGroup group;
    /// Entries of a choice (empty for Select_Product_Code, whose entries
    /// depend on the product type: see choicesOf()).
    std::span<const std::string_view> choices;
    /// Value when the element is missing from an existing file, as stored.
    std::string_view missingDefault;
    /// Value when there is no file at all, where it differs from missingDefault.
    std::optional<std::string_view> noFileDefault;
};

/// Protocols of the programmable unit (type 300).
inline constexpr std::string_view kProtocolNone = "None";
inline constexpr std::string_view kProtocolProfinetSlave = "PROFINET Slave";
inline constexpr std::string_view kProtocolMqttBroker = "MQTT Broker";

inline constexpr std::string_view kSeparateInterfaces = "Separate Ethernet Interfaces";
inline constexpr std::string_view kSingleInterface = "Single Ethernet Interface";

/// Every element of the file, in the order it is written.
std::span<const ElementDef> allElements();
/// Definition of an element; nullptr for a name the file does not know.
const ElementDef *findElement(std::string_view name);
/// Entries of a choice element for a product type.
std::vector<std::string> choicesOf(const ElementDef &def, int productType);

/// True when the group belongs in the file of the product type; protocol
/// (Select_Protocol_Name) only matters for type 300.
bool groupPresent(ElementGroup group, int productType, std::string_view protocol);
/// True when the group belongs to the product type under some protocol.
bool groupPossible(ElementGroup group, int productType);

/// Settings of one project for one product type. Holds the text of every
/// element the type can have (all protocols of type 300 included), already
/// normalised by the reading rules, so that it is exactly what the editor
/// shows and what the next save writes. Value type; any thread.
class ParGen {
public:
    /// Settings of a project that has no ParGen.xml yet.
    explicit ParGen(int productType);

    int productType() const { return m_type; }
    /// The programmable unit: its protocol decides which groups are in force.
    bool programmable() const;

    /// Stored text of an element (for a choice index the index as text).
    /// An element the product type does not have reads as its missing-element
    /// default. Throws std::invalid_argument for a name the file does not know.
    const std::string &text(std::string_view name) const;
    /// Exactly "1".
    bool flag(std::string_view name) const;
    /// The text as a decimal integer; -1 when it is not one (failing every range).
    int number(std::string_view name) const;
    /// Position of the chosen entry in its list; -1 when nothing is chosen.
    int choiceIndex(std::string_view name) const;
    /// Text of the chosen entry; empty when nothing is chosen.
    std::string choiceText(std::string_view name) const;
    /// The four octets of an address ("PROFINET_IP" reads PROFINET_IP1..4),
    /// each -1 when not a number.
    std::array<int, 4> address(std::string_view prefix) const;

    /// Sets an element as if its text had been read from the file: flags
    /// become "1"/"0", an unknown choice text selects the first entry, a
    /// choice index that is not a number takes the element's default and
    /// one outside the list becomes "-1". Throws std::invalid_argument for a
    /// name the file does not know or the product type does not have.
    void set(std::string_view name, std::string_view value);
    void setFlag(std::string_view name, bool on);
    /// Chooses entry index of a choice element (-1 for none).
    void setChoice(std::string_view name, int index);

    /// Select_Protocol_Name for type 300, empty for every other type.
    std::string protocol() const;
    /// True with "Separate Ethernet Interfaces".
    bool separateInterfaces() const;
    /// True when the element belongs in the file under the current protocol.
    bool present(std::string_view name) const;
    /// Elements this settings' file holds, in file order.
    std::vector<const ElementDef *> elements() const;
    /// True when the element's text was read from the file, false when it
    /// holds a default (no file, element missing, or group not in force).
    /// Lets readers with fallbacks of their own tell the two apart.
    bool stored(std::string_view name) const { return m_stored.contains(name); }

    /// Where the texts came from does not make two settings differ.
    bool operator==(const ParGen &o) const { return m_type == o.m_type && m_values == o.m_values; }

private:
    friend struct ParGenReader;
    const ElementDef &own(std::string_view name) const;
    int m_type;
    std::map<std::string, std::string, std::less<>> m_values;
    std::set<std::string, std::less<>> m_stored;
};

/// Reads ParGen.xml for a product type. A file that does not exist gives the
/// no-file defaults; a missing element its missing-element default; elements
/// the type (or the stored protocol of type 300) does not have are ignored.
/// Throws files::FileError when the file cannot be read and xml::ParseError
/// when it is not well-formed.
ParGen readParGen(const std::filesystem::path &file, int productType);
/// The same from text in memory (name only used in errors).
ParGen parseParGen(std::string_view xml, int productType, const std::filesystem::path &nameForErrors = {});

/// The file's text: root Par_Gen, the SW_VERSION comment, then the elements of
/// the product type in file order.
std::string formatParGen(const ParGen &settings);
/// Writes the file atomically; throws files::FileError on failure.
void writeParGen(const ParGen &settings, const std::filesystem::path &file);

/// Fields the editor may hide; hidden fields are not checked.
struct ShownFields {
    bool profinetTunnelingPort = false;
    bool profinetDiagnostic = false;
};
/// What the editor shows for a product type (today both PROFINET fields are hidden everywhere).
ShownFields shownFields(int productType);

/// The checks made before the file is written, in order; the first failure
/// is returned with its language-table text and arguments.
CheckResult validateParGen(const ParGen &settings, const ShownFields &shown);
/// The same, also naming the element at fault (an address by its box, "..._IP2"), so
/// that the editor can show it.
CheckResult validateParGen(const ParGen &settings, const ShownFields &shown, std::string &faultElement);
inline CheckResult validateParGen(const ParGen &settings) {
    return validateParGen(settings, shownFields(settings.productType()));
}

} // namespace velmoran::settings
