#pragma once
// The communication settings of a project, kept in ParGen.xml: every element
// with its format and defaults, which elements a product type has, the one
// reader and writer of the file, and the checks made before it is written.
//
// The editor is the file's only writer; the image compiler, the update step,
// the exporters and the main window read it through readParGen() so that all
// of them apply the same defaults and reading rules.

#include "core/common/field.hpp"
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

/// The kind of an element: how its text is spelled in the file and read.
/// Every kind but Flag, Text and FileName can be unreadable (field::State).
enum class Format {
    Flag,        ///< "1" set, anything else clear
    Octet,       ///< one byte of a dotted address: field::parseOctet
    ChoiceText,  ///< the chosen entry's text, matched by the element's Match rule
    ChoiceIndex, ///< zero-based position of the chosen entry, by the number rule
    Number,      ///< an integer by the number rule; its range is declared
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
    /// How a choice text names its entry (letter case and blanks around it do not matter).
    field::Match match = field::Match::IgnoreCase;
    /// Number: the values the device takes; the check refuses others with the element's message.
    long long min = 0;
    long long max = 0;
    /// Text: the characters the device keeps (0: all); a longer text is warned about.
    std::size_t deviceChars = 0;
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

/// Settings of one project for one product type. Holds every element the type
/// can have (all protocols of type 300 included) in one of three states:
/// missing (its declared default), read (the typed value, kept as its
/// canonical text: a choice as its entry, a number in decimal), or unreadable
/// (the text as written, which the check refuses and a save writes back
/// unchanged). Every reader of the file (editor, check, compile, update
/// files, exports, main window) takes the values from here. Value type; any thread.
class ParGen {
public:
    /// Settings of a project that has no ParGen.xml yet.
    explicit ParGen(int productType);

    int productType() const { return m_type; }
    /// The programmable unit: its protocol decides which groups are in force.
    bool programmable() const;

    /// Canonical text of an element (a choice text as its entry, a choice
    /// index or number in decimal), or the text as written when unreadable.
    /// An element the product type does not have reads as its missing-element
    /// default. Throws std::invalid_argument for a name the file does not know.
    const std::string &text(std::string_view name) const;
    /// Missing, read or unreadable.
    field::State state(std::string_view name) const;
    bool readable(std::string_view name) const { return state(name) != field::State::Unreadable; }
    /// Exactly "1".
    bool flag(std::string_view name) const;
    /// The integer of a number, octet or choice index; -1 when unreadable (failing every range).
    long long number(std::string_view name) const;
    /// Position of the chosen entry in its list; -1 when unreadable.
    int choiceIndex(std::string_view name) const;
    /// Text of the chosen entry; empty when unreadable.
    std::string choiceText(std::string_view name) const;
    /// The four octets of an address ("PROFINET_IP" reads PROFINET_IP1..4),
    /// each -1 when unreadable.
    std::array<int, 4> address(std::string_view prefix) const;
    /// The address in dotted form; nullopt when an octet is unreadable.
    std::optional<std::string> dotted(std::string_view prefix) const;

    /// Sets an element as if its text had been read from the file, by the
    /// element's kind: flags become "1"/"0", a choice text that names an entry
    /// becomes the entry, numbers and octets follow the number rule; any other
    /// text is kept as written and the element is unreadable. Throws
    /// std::invalid_argument for a name the file does not know or the product
    /// type does not have.
    void set(std::string_view name, std::string_view value);
    void setFlag(std::string_view name, bool on);
    /// Chooses entry index of a choice element (-1 for none: unreadable).
    void setChoice(std::string_view name, int index);
    /// Takes an element's state and text from other settings of the same type
    /// (the editor keeps an unreadable choice it could not show).
    void keep(std::string_view name, const ParGen &from);

    /// Select_Protocol_Name for type 300, empty for every other type.
    std::string protocol() const;
    /// True with "Separate Ethernet Interfaces".
    bool separateInterfaces() const;
    /// True when the element belongs in the file under the current protocol.
    bool present(std::string_view name) const;
    /// Elements this settings' file holds, in file order.
    std::vector<const ElementDef *> elements() const;
    /// True when the element's text was in the file (read or unreadable),
    /// false when it holds a default (no file, element missing, or group not in force).
    bool stored(std::string_view name) const { return state(name) != field::State::Missing; }
    /// True when the settings were read from a file that exists.
    bool fromFile() const { return m_fromFile; }

    /// Where the texts came from does not make two settings differ; an
    /// unreadable text differs from the same text read.
    bool operator==(const ParGen &o) const;

private:
    friend struct ParGenReader;
    struct Stored {
        field::State state = field::State::Missing;
        std::string text;
    };
    const ElementDef &own(std::string_view name) const;
    int m_type;
    bool m_fromFile = false;
    std::map<std::string, Stored, std::less<>> m_values;
};

/// Reads ParGen.xml for a product type. A file that does not exist gives the
/// no-file defaults; a missing element its missing-element default; elements
/// the type (or the stored protocol of type 300) does not have are ignored.
/// Throws files::FileError when the file cannot be read and xml::ParseError
/// when it is not well-formed.
ParGen readParGen(const std::filesystem::path &file, int productType);
/// The same from text in memory (name only used in errors).
ParGen parseParGen(std::string_view xml, int productType, const std::filesystem::path &nameForErrors = {});
/// For readers that take a damaged file as one holding no elements (the
/// update's variant and name, the main window's steps): never throws.
ParGen readParGenLenient(const std::filesystem::path &file, int productType);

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

/// Names the device keeps shorter than typed (BACnet and PROFINET station
/// names, the device name): the first such note, or nothing.
CheckResult parGenWarning(const ParGen &settings);

} // namespace velmoran::settings
