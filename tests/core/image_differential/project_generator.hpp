/*
 * Builds random projects for one model, writes them into a folder, runs the project check and,
 * when it passes, the image compile and read-back. It then compares every read-back field with
 * what the editors' own readers make of the same files. generate draws settings with
 * randomSettings and adds the table files whose image steps the chosen protocol enables. When
 * hostile is set, generate lets mutate alter one value, located by valuesIn and rewritten by
 * respell. run rebuilds the folder and fills an EditorView through settingsView, documentsView,
 * modbusView, bacnetView and mbusView, keyed by the image field labels, and lists each
 * disagreement in an Outcome. All randomness comes from one Rng passed by reference and drawn in a
 * fixed order, so a seed fixes the whole project.
 */
#pragma once
// Random projects for the differential test of the device image: valid
// settings and tables of a model, optionally with one hostile spelling put
// into one value of one file (letter case, blanks, signs, leading zeros,
// decimals, hex, values past 64 bits, out-of-range values, an emptied cell
// that leaves rows after a gap, a duplicated row, a text longer than the
// device keeps). Each project then holds: `check` refuses it naming the file,
// or the compile succeeds and the image read back shows every field exactly
// as the editor's model loaded from the same files.
//
// Header-only so that the test and the fuzz target share it.

#include "core/bacnet/slave.hpp"
#include "core/common/field.hpp"
#include "core/common/files.hpp"
#include "core/common/grid_binding.hpp"
#include "core/common/text.hpp"
#include "core/image/compiler.hpp"
#include "core/image/readback.hpp"
#include "core/mbus/network.hpp"
#include "core/modbus/access.hpp"
#include "core/project/documents.hpp"
#include "core/settings/pargen.hpp"
#include "core/shell/capabilities.hpp"
#include "core/shell/language.hpp"
#include "core/shell/project.hpp"

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace velmoran::differential {

namespace fs = std::filesystem;

/// Models that have a device image and are generated.
inline constexpr int kModels[] = {4, 5, 7, 9, 23, 103, 122, 222, 300, 400};

// Kinds of hostile spelling; the order must match the names in spellingName. Count is a sentinel
// that is one past the last kind: mutate draws from 1 to Count - 1, so it never draws None or
// Count itself.
enum class Spelling {
    None,
    Case,
    Blank,
    Sign,
    LeadingZero,
    Decimal,
    Hex,
    Past64,
    OutOfRange,
    Negative,
    Gap,
    Duplicate,
    Long,
    NonAscii,
    Count
};

// The array has one entry per kind from None to NonAscii, so s must be below Count or the index
// runs past the end.
inline const char *spellingName(Spelling s) {
    static const char *names[] = {"none",    "case",      "blank",        "sign",         "leading zero",
                                  "decimal", "hex",       "past 64 bits", "out of range", "negative",
                                  "gap",     "duplicate", "long",         "non-ASCII"};
    // Indexes by the enum's underlying value, so reordering Spelling without reordering this table
    // mislabels every report.
    return names[int(s)];
}

/// The one hostile spelling of a project.
struct Mutation {
    // Stays None when the project was generated without hostile, or when all of mutate's attempts
    // found nothing to change.
    Spelling kind = Spelling::None;
    std::string file;  ///< file name in the project
    std::string field; ///< element or attribute name ("" for a duplicated row)
    // The value before and after the spelling was applied. For a duplicated row, before holds the
    // first 60 characters of the copied row and after is empty. after is kept unescaped, as
    // respell produced it.
    std::string before, after;
};

struct GeneratedProject {
    int productType = 0;
    // The map is ordered by name, which makes mutate's list of candidate files, and therefore the
    // random file choice, stable for a given seed.
    std::map<std::string, std::string> files; ///< name in the project folder -> content
    Mutation mutation;
};

// Thin wrapper over a 64-bit Mersenne Twister; every generator and mutator draws from one instance
// so that a seed replays the same project.
class Rng {
public:
    explicit Rng(std::uint64_t seed)
        : m_engine(seed) {}
    // Both bounds are inclusive, so uniform(1, 254) can return 1 and 254.
    long long uniform(long long lo, long long hi) {
        return std::uniform_int_distribution<long long>(lo, hi)(m_engine);
    }
    // True with probability p: p of 0 is never true, and p of 1 is always true.
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_engine) < p; }
    // The container must not be empty; with size 0 the upper bound becomes -1 and the distribution
    // has no valid range.
    template <class V> const typename V::value_type &pick(const V &v) {
        return v[std::size_t(uniform(0, long(v.size()) - 1))];
    }
    // Length is 1 to most characters. sizeof letters counts the terminating zero, so "- 2" makes
    // the last index that of the underscore and the zero is never drawn.
    std::string word(int most = 10) {
        static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
        std::string w;
        for (long long n = uniform(1, most); n > 0; --n)
            w += letters[uniform(0, sizeof letters - 2)];
        return w;
    }
    // Produces the "Y" or "N" cell text the tables use for their switches; p is the chance of "Y".
    std::string yn(double p = 0.5) { return chance(p) ? "Y" : "N"; }

private:
    std::mt19937_64 m_engine;
};

// ------------------------------------------------------------------ settings

inline std::string numberText(long long n) {
    return std::to_string(n);
}

// Returns a model-valid settings set. Text, file name and product code elements are always given a
// value, and every other element only with chance 0.35, so absent elements exercise the defaults
// of the reader and the compiler.
inline settings::ParGen randomSettings(int type, Rng &rng) {
    settings::ParGen s(type);
    // The protocol is set before the loop and skipped inside it, so the loop never overwrites it.
    // generate reads it back through s.protocol() to decide which table files exist.
    if (s.programmable()) {
        const std::vector<std::string> protocols = {"None", "PROFINET Slave", "MQTT Broker"};
        s.set("Select_Protocol_Name", rng.pick(protocols));
    }
    for (const settings::ElementDef *def : s.elements()) {
        std::string name(def->name);
        // These are set in every project: text and file-name elements, plus the product code,
        // which settingsView also reads to derive the BACnet variant.
        bool always = name == "Select_Product_Code" || def->format == settings::Format::Text ||
                      def->format == settings::Format::FileName;
        if (name == "Select_Protocol_Name" || (!always && !rng.chance(0.35)))
            continue;
        using F = settings::Format;
        switch (def->format) {
        case F::Flag:
            s.setFlag(name, rng.chance(0.5));
            break;
        case F::Octet:
            // Only the host part: two interfaces in one network are refused anyway.
            if (name.back() == '4' && name.find("_SM") == std::string::npos)
                s.set(name, numberText(rng.uniform(1, 254)));
            break;
        case F::ChoiceText:
        case F::ChoiceIndex: {
            auto list = settings::choicesOf(*def, type);
            // Elements with no choices for this model are left unset, because the index range
            // 0..size-1 would otherwise be empty.
            if (!list.empty())
                s.setChoice(name, int(rng.uniform(0, long(list.size()) - 1)));
            break;
        }
        case F::Number: {
            // The range is derived from the element's default d. For example, d = 1000 gives
            // 500..1000, d = 50 gives 25..75, and d = 0, 1 or 2 gives 0..10. An unreadable default
            // counts as 0.
            long long d = field::parseInteger(def->missingDefault).value_or(0);
            s.set(name, numberText(rng.uniform(d > 2 ? d / 2 : 0,
                                               d > 100 ? d : std::max<long long>(10, d + d / 2))));
            break;
        }
        case F::Text:
            s.set(name, rng.word(12));
            break;
        case F::FileName:
            // Draws only a file name; no file of that name is written into the project.
            s.set(name, rng.word(8) + ".pem");
            break;
        }
    }
    return s;
}

// ------------------------------------------------------------------ tables

inline std::string modbusTable(int type, modbus::Master m, Rng &rng) {
    // The read table gets 0 to 10 rows and the write table 0 to 6, so empty tables are generated
    // too. Columns with a negative index in AccessColumns are absent for that master and are
    // skipped.
    modbus::AccessTables t(m);
    static const std::vector<std::string> kEndians = {"", "BIG", "LITTLE"};
    auto fill = [&](grid::Grid &g, const modbus::AccessColumns &c, bool write, int rows) {
        for (int r = 1; r <= rows; ++r) {
            g.setCell(r, c.enable, rng.yn(0.85));
            if (c.ip >= 0) {
                g.setCell(r, c.ip, "127.0.0." + numberText(rng.uniform(1, 254)));
                // Port 502 is favoured 30% of the time; otherwise any value in 1..65535.
                g.setCell(r, c.port, numberText(rng.chance(0.3) ? 502 : rng.uniform(1, 65535)));
            }
            g.setCell(r, c.slaveId, numberText(rng.uniform(1, 247)));
            g.setCell(r, c.type, rng.pick(write ? modbus::writeTypes() : modbus::readTypes()));
            g.setCell(r, c.address, numberText(rng.uniform(0, 9999)));
            g.setCell(r, c.nPoint, numberText(rng.uniform(1, 8)));
            g.setCell(r, c.pollTime, numberText(rng.chance(0.5) ? 1000 : rng.uniform(0, 60000)));
            if (write) {
                g.setCell(r, c.onChange, rng.yn());
                g.setCell(r, c.onCmd, rng.yn());
            }
            g.setCell(r, c.maxError, numberText(rng.uniform(0, 5)));
            // Positions are multiples of 20 from 0 to 1000.
            g.setCell(r, c.position, numberText(rng.uniform(0, 50) * 20));
            g.setCell(r, c.bit, numberText(rng.uniform(0, 7)));
            g.setCell(r, c.swap, rng.yn(0.2));
            g.setCell(r, c.swapWord, rng.yn(0.2));
            g.setCell(r, c.mnemonic, rng.word());
            // Only the serial master's table has the float conversion, endian, signed and scaling
            // columns. Scaling is filled only when conversion is "Y" and then only half the time,
            // matching modbusView, which expects an empty scaling when conversion is off.
            if (m == modbus::Master::Serial) {
                bool conv = rng.chance(0.3);
                g.setCell(r, c.floatConv, conv ? "Y" : "N");
                // The empty entry in kEndians leaves the cell blank, which modbusView expects to
                // read as BIG.
                g.setCell(r, c.endian, rng.pick(kEndians));
                g.setCell(r, c.signedValue, rng.yn(0.3));
                g.setCell(r, c.scaling, conv && rng.chance(0.5) ? rng.pick(modbus::scalingOperations()) : "");
            }
        }
    };
    fill(t.read, modbus::readColumns(m), false, int(rng.uniform(0, 10)));
    fill(t.write, modbus::writeColumns(m), true, int(rng.uniform(0, 6)));
    return modbus::accessXml(t, type);
}

inline std::string bacnetTable(bool longNames, Rng &rng) {
    // longNames follows the settings flag passed in by generate and sets how long a mnemonic the
    // tables keep.
    bacnet::SlaveTables t(longNames);
    // Shared by both fills through the reference capture, so write rows continue numbering after
    // the read rows. With 3 read rows, the first write row gets position 48.
    int position = 0;
    auto fill = [&](grid::Grid &g, bool write, int rows) {
        for (int r = 1; r <= rows; ++r) {
            std::string type = rng.pick(write ? bacnet::writeDataTypes() : bacnet::readDataTypes());
            std::string length = bacnet::lengthOfWriteType(type);
            // Types that lengthOfWriteType does not size fall back on the name: Binary gives 1,
            // Life or Multi gives 2, and anything else gives 4.
            if (length.empty())
                length = type.find("Binary") != std::string::npos ? "1"
                         : type.find("Life") != std::string::npos || type.find("Multi") != std::string::npos
                             ? "2"
                             : "4";
            g.setCell(r, bacnet::kStartBit, numberText(rng.uniform(0, 7)));
            g.setCell(r, bacnet::kDataType, type);
            g.setCell(r, bacnet::kEngUnit, numberText(rng.uniform(0, 250)));
            g.setCell(r, bacnet::kPosition, numberText(position));
            position += 16;
            g.setCell(r, bacnet::kLength, length);
            g.setCell(r, bacnet::kSwap, rng.yn(0.2));
            g.setCell(r, bacnet::kSwapWord, rng.yn(0.2));
            // Mnemonics are drawn up to the limit that matches the long-name flag (32 or 16
            // characters).
            g.setCell(r, bacnet::kMnemonic, rng.word(longNames ? 32 : 16));
        }
    };
    fill(t.read, false, int(rng.uniform(0, 10)));
    fill(t.write, true, int(rng.uniform(0, 6)));
    return bacnet::slaveXml(t);
}

inline std::string mbusNetwork(Rng &rng) {
    mbus::NodeList nodes;
    // Zero to five nodes, each with zero to four variables, so an empty network is also produced.
    for (long long n = rng.uniform(0, 5); n > 0; --n) {
        mbus::TNodo node;
        node.Enable = rng.chance(0.85);
        node.Description = rng.word();
        node.MBus_Type = rng.chance(0.8) ? 1 : 0;
        node.Node_ID_Primary = rng.uniform(0, 250);
        node.Node_ID_Secondary = rng.uniform(0, 99999999);
        node.Node_ID_Type = rng.uniform(0, 1);
        node.Send_SNK = rng.chance(0.5);
        node.Node_State = rng.chance(0.5);
        node.Ident_Num = rng.chance(0.5);
        node.BCDtoINT_IN = rng.chance(0.3);
        node.Swap_Ident = rng.uniform(0, 1);
        node.Var_List_Type = rng.uniform(0, 1);
        node.Cut_After = rng.uniform(0, 5);
        node.Enable_MS = rng.chance(0.3);
        // The manufacturer-specific length and offset are drawn only when the switch is on,
        // matching mbusView, which reports them only in that case.
        if (node.Enable_MS) {
            node.MSD_Length = rng.uniform(1, 20);
            node.MSD_Offset = rng.uniform(0, 20);
        }
        node.Enable_AN = rng.chance(0.3);
        // Only nodes that are not wired get a wireless address and identity. The address is eight
        // upper-case hex digits of a value up to 0x7FFFFFFF; the manufacturer, version and device
        // type are fixed strings.
        if (!node.wired()) {
            char hex[9];
            std::snprintf(hex, sizeof hex, "%08llX", rng.uniform(0, 0x7FFFFFFF));
            node.wMBus_Add = hex;
            node.wMBus_ManID = "ABC";
            node.wMBus_Ver = "01";
            node.wMBus_DevType = "07";
            node.RSSI = rng.chance(0.5);
        }
        for (long long v = rng.uniform(0, 4); v > 0; --v) {
            mbus::TVariabile var;
            var.Enable = rng.chance(0.85);
            var.Description = rng.word();
            var.Type_Of_Data = rng.uniform(0, 19);
            var.Function_Field = rng.uniform(0, 3);
            var.Dimension = rng.uniform(0, 6);
            var.Unita = rng.uniform(0, 10);
            var.Scale = rng.chance(0.3);
            var.Storage_Number = rng.uniform(0, 10);
            var.Tariff = rng.uniform(0, 3);
            var.VIFE = rng.uniform(0, 151);
            var.SWAP = rng.chance(0.2);
            var.Position = rng.uniform(1, 100);
            // Drawn as an index into the list of post-operation names, so the value is always one
            // the list holds.
            var.Post_Operation = rng.uniform(0, long(mbus::postOperationNames().size()) - 1);
            var.Conv_Float = rng.chance(0.2);
            node.Var_List.push_back(var);
        }
        nodes.push_back(node);
    }
    return mbus::networkXml(nodes);
}

// ------------------------------------------------------------------ spellings

inline bool isNumber(const std::string &v) {
    // Blanks::Keep makes padded text such as " 5" count as not a number, so respell's numeric
    // kinds apply only to bare integers.
    return field::parseInteger(v, field::Blanks::Keep).has_value();
}

/// A hostile spelling of kind for value v; nullopt when the kind does not apply to it.
inline std::optional<std::string> respell(Spelling kind, const std::string &v, Rng &rng) {
    // n is parsed without the Keep option; for non-numbers it stays 0 and is unused.
    bool number = isNumber(v);
    long long n = number ? *field::parseInteger(v) : 0;
    switch (kind) {
    // Swaps the case of every letter. A value with no letters, such as "42", yields nullopt,
    // because the result would equal the input.
    case Spelling::Case: {
        std::string w = v;
        bool changed = false;
        for (char &c : w)
            if (std::isalpha(static_cast<unsigned char>(c))) {
                c = std::islower(static_cast<unsigned char>(c)) ? char(std::toupper(c))
                                                                : char(std::tolower(c));
                changed = true;
            }
        return changed ? std::optional(w) : std::nullopt;
    }
    case Spelling::Blank:
        // A single blank goes before or after with equal chance; this applies to every value,
        // including empty ones.
        return rng.chance(0.5) ? " " + v : v + " ";
    case Spelling::Sign:
        // Only non-negative integers get a plus sign: "7" becomes "+7", while "-3" yields nullopt.
        return number && n >= 0 ? std::optional("+" + v) : std::nullopt;
    case Spelling::LeadingZero:
        return number && n >= 0 ? std::optional("0" + v) : std::nullopt;
    case Spelling::Decimal:
        return number ? std::optional(v + ".0") : std::nullopt;
    // Writes the value in upper-case hex with a 0x prefix; for example, 255 becomes "0xFF".
    // Negative values yield nullopt.
    case Spelling::Hex: {
        if (!number || n < 0)
            return std::nullopt;
        char hex[24];
        std::snprintf(hex, sizeof hex, "0x%llX", n);
        return std::string(hex);
    }
    case Spelling::Past64:
        // The digits written exceed the unsigned 64-bit range. When n ends in 0 a zero is
        // appended, so 20 gives "184467440737095516170" and 21 gives "18446744073709551617".
        return number ? std::optional(std::string("18446744073709551617") + (n % 10 ? "" : "0"))
                      : std::nullopt;
    case Spelling::OutOfRange: {
        if (!number)
            return std::nullopt;
        // Adds 2^8, 2^16 or 2^32, which pushes a value past the limits of one, two or four bytes;
        // for example, 100 becomes 356, 65636 or 4294967396.
        static const long long steps[] = {256, 65536, 4294967296LL};
        return numberText(n + steps[rng.uniform(0, 2)]);
    }
    case Spelling::Negative:
        return number && n > 0 ? std::optional("-" + v) : std::nullopt;
    case Spelling::Gap:
        // Empties a non-empty value. In a table, an emptied key cell ends the rows that
        // rowsBeforeBlank counts, so later rows sit after a gap.
        return v.empty() ? std::nullopt : std::optional(std::string());
    case Spelling::Long: {
        // Repeats the value, or "x" when it is empty, until the text is at least 40 characters.
        // For example, "ab" grows to 40 characters and "abc" to 42.
        std::string w = v.empty() ? "x" : v;
        while (w.size() < 40)
            w += v.empty() ? "x" : v;
        return w;
    }
    case Spelling::NonAscii:
        return v + "\xC3\xA9\xE2\x82\xAC"; // "é€": a Latin-1 letter and one beyond it
    default:
        return std::nullopt;
    }
}

/// A value in an XML text: the element or attribute name, where its text starts and how long it is.
struct ValueAt {
    // at and size locate the raw text in the document, escapes included, so mutate can replace it
    // in place.
    std::string name;
    std::size_t at = 0, size = 0;
};

/// Values of the simple XML the writers produce: <Name>text</Name> and Name="text".
inline std::vector<ValueAt> valuesIn(const std::string &xml) {
    // Plain scanner for the layout the writers emit; it does not parse XML in general.
    std::vector<ValueAt> out;
    auto nameChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    };
    for (std::size_t i = 0; i < xml.size(); ++i) {
        // An element counts only when it has no attributes (the name is followed directly by '>')
        // and the next '<' starts its own closing tag. Elements holding child elements are
        // therefore never offered as values.
        if (xml[i] == '<' && i + 1 < xml.size() && std::isalpha(static_cast<unsigned char>(xml[i + 1]))) {
            std::size_t e = i + 1;
            while (e < xml.size() && nameChar(xml[e]))
                ++e;
            if (e < xml.size() && xml[e] == '>') {
                std::size_t close = xml.find('<', e);
                std::string name = xml.substr(i + 1, e - i - 1);
                if (close != std::string::npos && xml.compare(close, name.size() + 3, "</" + name + ">") == 0)
                    out.push_back({name, e + 1, close - e - 1});
            }
        } else if (xml[i] == '=' && i + 1 < xml.size() && xml[i + 1] == '"') {
            std::size_t b = i;
            // Walks back over name characters from the '='. A '=' with no name directly before it
            // is ignored, because then b equals i.
            while (b > 0 && nameChar(xml[b - 1]))
                --b;
            std::size_t close = xml.find('"', i + 2);
            if (b < i && close != std::string::npos)
                out.push_back({xml.substr(b, i - b), i + 2, close - i - 2});
        }
    }
    return out;
}

/// Puts one hostile spelling into one value (or duplicates one row) of one of the project's files.
inline void mutate(GeneratedProject &p, Rng &rng) {
    std::vector<std::string> names;
    for (const auto &[name, content] : p.files)
        names.push_back(name);
    // Up to 20 draws of file and kind. If every draw fails, the project is left as valid and
    // p.mutation stays None.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const std::string &name = rng.pick(names);
        std::string &content = p.files[name];
        // Draws from Case to NonAscii; None and the Count sentinel are excluded.
        auto kind = Spelling(rng.uniform(1, int(Spelling::Count) - 1));
        if (kind == Spelling::Duplicate) {
            std::vector<std::size_t> rows;
            for (std::size_t at = content.find("\n"); at != std::string::npos;
                 at = content.find("\n", at + 1))
                if (content.compare(at + 1, 8, "    <row") == 0 || content.compare(at + 1, 7, "  <Nodo") == 0)
                    rows.push_back(at + 1);
            if (rows.empty())
                continue;
            std::size_t at = rows[std::size_t(rng.uniform(0, long(rows.size()) - 1))];
            std::size_t end = content.find('\n', at);
            // A node spans several lines, so its copy runs to its closing tag rather than to the
            // end of the first line.
            if (content.compare(at, 7, "  <Nodo") == 0)
                end = content.find("</Nodo>", at) + 8;
            std::string row = content.substr(at, end - at + 1);
            // Inserting the copy in front of the original leaves two identical rows next to each
            // other.
            content.insert(at, row);
            p.mutation = {kind, name, "", row.substr(0, 60), ""};
            return;
        }
        // Element texts (<Name>value</Name>) and attribute values (Name="value").
        std::vector<ValueAt> found = valuesIn(content);
        if (found.empty())
            continue;
        const ValueAt &m = found[std::size_t(rng.uniform(0, long(found.size()) - 1))];
        std::string field = m.name;
        std::string before = content.substr(m.at, m.size);
        // The protocol value decides which files generate wrote, so it is never respelled.
        if (field == "Select_Protocol_Name")
            continue;
        auto after = respell(kind, before, rng);
        // Retries when the kind does not fit the value (nullopt) or would leave the text
        // unchanged.
        if (!after || *after == before)
            continue;
        // Attribute values hold XML text: a few characters need escaping there.
        std::string written;
        for (char c : *after)
            written += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '"' ? "&quot;" : std::string(1, c);
        content.replace(m.at, m.size, written);
        // Records the unescaped after text, so reports show the spelling as a reader should
        // understand it.
        p.mutation = {kind, name, field, before, *after};
        return;
    }
}

inline GeneratedProject generate(int type, Rng &rng, bool hostile) {
    GeneratedProject p;
    p.productType = type;
    // Settings come first, because their protocol choice selects the image steps and therefore
    // which table files follow.
    settings::ParGen s = randomSettings(type, rng);
    p.files["ParGen.xml"] = settings::formatParGen(s);
    const shell::Capabilities &caps = shell::capabilitiesOf(type);
    // Each table file is written only when the model and protocol have the matching image step, so
    // the files map lists exactly the documents this image is built from.
    auto steps = shell::imageStepsOf(type, s.protocol());
    auto has = [&](shell::ImageStep st) { return std::find(steps.begin(), steps.end(), st) != steps.end(); };
    (void)caps;
    if (has(shell::ImageStep::ModbusMasterTable))
        p.files["ModbusM_SetAccess.xml"] = modbusTable(type, modbus::Master::Serial, rng);
    if (has(shell::ImageStep::ModbusTcpMasterTable))
        p.files["ModbusTCPM_SetAccess.xml"] = modbusTable(type, modbus::Master::Tcp, rng);
    if (has(shell::ImageStep::BacnetTable))
        p.files["BACnet_Slave.xml"] = bacnetTable(s.flag("BACnet_Desc_Chars_Limit"), rng);
    if (has(shell::ImageStep::MBusTable))
        p.files["M_Bus.xml"] = mbusNetwork(rng);
    // The mutation runs after every file has been written, so it can land in any of them,
    // ParGen.xml included.
    if (hostile)
        mutate(p, rng);
    return p;
}

// ------------------------------------------------------------------ the editors' view

/// What the editor shows for a field of the image, from its own model; nullopt for a field no editor has.
struct EditorView {
    // Filled by the view functions and compared label by label with the image in run.
    std::map<std::string, std::string> fields; ///< ImageField::label() -> value
};

inline std::string onOff(bool b) {
    return b ? "on" : "off";
}

/// An integer as the one number rule reads the editor's text; the text itself marked when it is none.
inline std::string typed(const std::string &cell, const char *whenEmpty = "0") {
    // Blank text yields whenEmpty ("0" by default; "" for settings). A readable integer is
    // rewritten in decimal. Anything else becomes a text that no image number can equal, so the
    // difference is reported as a mismatch.
    if (text::trim(cell).empty())
        return whenEmpty;
    auto n = field::parseInteger(cell);
    return n ? std::to_string(*n) : "unreadable \"" + cell + "\"";
}

inline std::string dotted(const std::array<int, 4> &a) {
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
           std::to_string(a[3]);
}

/// The list entry a cell names (trimmed, letter case ignored, as the editors match it); the cell when none.
inline std::string entryOf(const std::vector<std::string> &entries, const std::string &cell) {
    // Returns the list's own spelling, so a case-respelled cell is compared as the canonical
    // entry. An unmatched cell comes back unchanged and then shows as a mismatch.
    for (const std::string &e : entries)
        if (text::equalsIgnoreCase(e, text::trim(cell)))
            return e;
    return cell;
}

inline void settingsView(const settings::ParGen &s, const image::ImageReading &image, EditorView &view) {
    // Produces one expected value for each Settings field found in the image, so fields the image
    // lacks are never expected here.
    for (const image::ImageField &f : image.fields) {
        if (f.document != "Settings")
            continue;
        std::string name = f.field, value;
        if (name == "Software version")
            continue;
        if (name == "BACnet variant") {
            // The variant is derived from the product code: a code containing "-IP-" in any letter
            // case means IP, and anything else means MS/TP.
            bool ip = text::upper(s.text("Select_Product_Code")).find("-IP-") != std::string::npos;
            value = ip ? "BACnet/IP" : "BACnet MS/TP";
        } else if (const settings::ElementDef *def = settings::findElement(name)) {
            using F = settings::Format;
            switch (def->format) {
            case F::Flag:
                value = onOff(s.flag(name));
                break;
            case F::ChoiceText:
            case F::ChoiceIndex:
                value = s.choiceText(name);
                break;
            case F::Number:
                // Blank numbers are expected as an empty value, not as 0.
                value = typed(s.text(name), "");
                break;
            default:
                value = s.text(name);
                break;
            }
        } else if (settings::findElement(name + "1")) {
            value = dotted(s.address(name));
        } else {
            // Gives an image field that no editor reads a value the image cannot hold, so it shows
            // as a mismatch.
            value = "no editor field " + name;
        }
        view.fields[f.label()] = value;
    }
}

/// The JSON members that carry an editor's value: the interfaces' addresses and the HTTPS switch.
inline void documentsView(const settings::ParGen &s, const image::ImageReading &image, EditorView &view) {
    auto endsWith = [](const std::string &a, std::string_view b) {
        return a.size() >= b.size() && a.compare(a.size() - b.size(), b.size(), b) == 0;
    };
    for (const image::ImageField &f : image.fields) {
        // Expected only when the protocol element is present; otherwise this field is left out of
        // the view and not compared.
        if (f.document == "httpServerConverter.json" && f.field == "https_only" &&
            s.present("HTTP_REST_Protocol"))
            view.fields[f.label()] = s.choiceText("HTTP_REST_Protocol") == "HTTPS" ? "true" : "false";
        if (f.document != "network.json")
            continue;
        // The single interface is built from Eth0.
        int eth =
            f.field.find("/eth1/") != std::string::npos ? 1
            : f.field.find("/eth0/") != std::string::npos || f.field.find("/eth0-eth1/") != std::string::npos
                ? 0
                : -1;
        if (eth < 0)
            continue;
        std::string p = "Ethernet_Interfaces_Eth" + std::to_string(eth) + "_";
        if (endsWith(f.field, "ip_addresses/ip") || endsWith(f.field, "ip_if_no_lease/ip"))
            view.fields[f.label()] = dotted(s.address(p + "IP"));
        else if (endsWith(f.field, "ip_addresses/sm") || endsWith(f.field, "ip_if_no_lease/sm"))
            view.fields[f.label()] = dotted(s.address(p + "SM"));
        // Gateway and DNS rows are hidden while DHCP is set.
        else if (endsWith(f.field, "/gateway"))
            view.fields[f.label()] =
                s.flag(p + "En_GAT") && !s.flag(p + "En_DHCP") ? dotted(s.address(p + "GAT")) : "";
        else if (endsWith(f.field, "/dns"))
            view.fields[f.label()] =
                s.flag(p + "En_DNS") && !s.flag(p + "En_DHCP") ? dotted(s.address(p + "DNS")) : "";
        else if (endsWith(f.field, "/dhcp"))
            view.fields[f.label()] = s.flag(p + "En_DHCP") ? "true" : "false";
    }
}

inline void modbusView(const modbus::AccessTables &t, EditorView &view) {
    // Rows are counted only up to the first blank slave ID, so a Gap spelling there hides every
    // later row. Only rows whose enable cell is exactly "Y" are numbered, from 1 and without
    // holes, so a case-respelled "y" drops the row.
    auto walk = [&](const grid::Grid &g, const modbus::AccessColumns &c, bool write) {
        int n = 0;
        for (int r = 1; r <= grid::rowsBeforeBlank(g, c.slaveId); ++r) {
            if (g.cell(r, c.enable) != "Y")
                continue;
            std::string doc =
                std::string(write ? "Modbus write" : "Modbus read") + " row " + std::to_string(++n) + ": ";
            auto put = [&](const char *field, std::string v) { view.fields[doc + field] = std::move(v); };
            // Only an exact "Y" reads as on; anything else, a padded or lower-case "Y" included,
            // is expected as "N".
            auto flag = [&](int col) { return std::string(g.cell(r, col) == "Y" ? "Y" : "N"); };
            if (c.ip >= 0) {
                put("IP Address", text::trim(g.cell(r, c.ip)));
                // A blank port is expected as the default 502.
                put("Port", typed(g.cell(r, c.port), "502"));
            }
            put("Slave ID", typed(g.cell(r, c.slaveId)));
            put("Type", entryOf(write ? modbus::writeTypes() : modbus::readTypes(), g.cell(r, c.type)));
            put("Address", typed(g.cell(r, c.address)));
            put("Points", typed(g.cell(r, c.nPoint)));
            put("Poll Time", typed(g.cell(r, c.pollTime)));
            if (write) {
                put("On Change", flag(c.onChange));
                put("On Command", flag(c.onCmd));
            }
            put("Max Error", typed(g.cell(r, c.maxError)));
            put("Position", typed(g.cell(r, c.position)));
            put("Bit", typed(g.cell(r, c.bit)));
            put("Swap", flag(c.swap));
            put("Swap Word", flag(c.swapWord));
            // Tables without an index-topic column are expected to show 0, because the empty text
            // falls back to the default.
            put("Index Topic", typed(c.indexTopic >= 0 ? g.cell(r, c.indexTopic) : ""));
            if (c.floatConv >= 0 && t.master == modbus::Master::Serial) {
                bool conv = g.cell(r, c.floatConv) == "Y";
                put("Float Conv", flag(c.floatConv));
                // Only an exact "LITTLE" stays little-endian; a blank or any other spelling is
                // expected as BIG.
                put("Endian", g.cell(r, c.endian) == "LITTLE" ? "LITTLE" : "BIG");
                put("Signed", flag(c.signedValue));
                put("Scaling", conv ? entryOf(modbus::scalingOperations(), g.cell(r, c.scaling)) : "");
            }
        }
    };
    walk(t.read, modbus::readColumns(t.master), false);
    walk(t.write, modbus::writeColumns(t.master), true);
}

/// BACnet objects are compared by their instance number, which names the row of the editor.
inline void bacnetView(const bacnet::SlaveTables &t, const image::ImageReading &image, EditorView &view,
                       int &objects) {
    // Rows end at the first blank data type, as in the editor. Instances number read rows first
    // and write rows after them.
    const int readRows = grid::rowsBeforeBlank(t.read, bacnet::kDataType);
    const int writeRows = grid::rowsBeforeBlank(t.write, bacnet::kDataType);
    objects = readRows + writeRows;
    // Only rows the image actually holds are mapped; the totals are compared separately in run
    // through objects.
    std::map<int, int> rowOfInstance; // image row -> instance
    for (const image::ImageField &f : image.fields)
        if (f.document == "BACnet objects" && f.field == "Instance")
            rowOfInstance[f.row] = std::atoi(f.value.c_str());
    for (const auto &[imageRow, instance] : rowOfInstance) {
        // With 3 read rows, instance 2 is read row 2 and instance 5 is write row 2.
        bool write = instance > readRows;
        int r = write ? instance - readRows : instance;
        const grid::Grid &g = write ? t.write : t.read;
        std::string doc = "BACnet objects row " + std::to_string(imageRow) + ": ";
        auto put = [&](const char *field, std::string v) { view.fields[doc + field] = std::move(v); };
        put("Instance", std::to_string(instance));
        put("Table", write ? "Write" : "Read");
        put("Data Type", entryOf(write ? bacnet::writeDataTypes() : bacnet::readDataTypes(),
                                 g.cell(r, bacnet::kDataType)));
        put("Eng. Unit", typed(g.cell(r, bacnet::kEngUnit)));
        put("Position", typed(g.cell(r, bacnet::kPosition)));
        put("Start Bit", typed(g.cell(r, bacnet::kStartBit)));
        put("Length", typed(g.cell(r, bacnet::kLength)));
        put("Swap", g.cell(r, bacnet::kSwap) == "Y" ? "Y" : "N");
        put("Swap Word", g.cell(r, bacnet::kSwapWord) == "Y" ? "Y" : "N");
        put("Mnemonic", g.cell(r, bacnet::kMnemonic));
    }
}

inline void mbusView(const mbus::NodeList &nodes, EditorView &view) {
    int row = 0, varRow = 0;
    auto yn = [](bool b) { return std::string(b ? "Y" : "N"); };
    // Two passes, wired nodes first and then wireless ones, with one running row number. Disabled
    // nodes and their variables get no row.
    for (bool wired : {true, false})
        for (const mbus::TNodo &n : nodes) {
            if (!n.Enable || n.wired() != wired)
                continue;
            std::string doc = "M-Bus nodes row " + std::to_string(++row) + ": ";
            auto put = [&](const char *field, std::string v) { view.fields[doc + field] = std::move(v); };
            put("MBus_Type", wired ? "1" : "0");
            if (wired) {
                put("ID_Primary", std::to_string(n.Node_ID_Primary));
                put("ID_Secondary", std::to_string(n.Node_ID_Secondary));
            } else {
                // Expected in upper case, whatever case the file holds.
                put("wMBus_Add", text::upper(n.wMBus_Add));
            }
            put("Node_ID_Type", std::to_string(n.Node_ID_Type));
            put("Send_SND_NKE", yn(n.Send_SNK));
            put("Reset_App", yn(n.Reset_App));
            put("Node_State", yn(n.Node_State));
            put("Ident_Num", yn(n.Ident_Num));
            put("BCDtoINT_IN", yn(n.BCDtoINT_IN));
            put("Enable_Manufacturer_Specific_Data", yn(n.Enable_MS));
            put("Enable_Access_Number", yn(n.Enable_AN));
            if (!wired)
                put("RSSI", yn(n.RSSI));
            put("Reset_App_Code", typed(n.Reset_App_Code, ""));
            put("Swap_IN", std::to_string(n.Swap_Ident));
            put("Var_List_Type", std::to_string(n.Var_List_Type));
            put("Cut_After", std::to_string(n.Cut_After));
            if (n.Enable_MS) {
                put("MSD_Length", std::to_string(n.MSD_Length));
                put("MSD_Offset", std::to_string(n.MSD_Offset));
            }
            // Variables are numbered across all nodes, and each records the row of its node.
            // Disabled variables are skipped without using a number.
            for (const mbus::TVariabile &v : n.Var_List) {
                if (!v.Enable)
                    continue;
                std::string vdoc = "M-Bus variables row " + std::to_string(++varRow) + ": ";
                auto vput = [&](const char *field, std::string s) {
                    view.fields[vdoc + field] = std::move(s);
                };
                vput("Node", std::to_string(row));
                vput("Type", std::to_string(v.Type_Of_Data));
                vput("Fun_Field", std::to_string(v.Function_Field));
                vput("Dim", std::to_string(v.Dimension));
                vput("Unit", std::to_string(v.Unita));
                vput("StoNumber", std::to_string(v.Storage_Number));
                vput("Tariff", std::to_string(v.Tariff));
                vput("VIFE", std::to_string(v.VIFE));
                vput("Scale", yn(v.Scale));
                vput("BCDtoINT", yn(v.BCDtoINT));
                vput("SWAP", yn(v.SWAP));
                vput("TP_Mod_Regs", yn(v.TP_Mod_Regs));
                vput("ForceInteger32", yn(v.ForceInteger32));
                vput("Conv_Float", yn(v.Conv_Float));
                vput("Length", std::to_string(v.Length));
                vput("Position", std::to_string(v.Position));
                vput("Post_Operation", std::to_string(v.Post_Operation));
                vput("VIF_ASCII", v.VIF_ASCII);
            }
        }
}

// ------------------------------------------------------------------ one run

/// Outcome of one project.
struct Outcome {
    bool refused = false;                ///< check refused it
    std::string refusal;                 ///< the file check named
    std::string message;                 ///< and what it said
    std::vector<std::string> mismatches; ///< "label: image X, editor Y", compile failures, read-back problems
};

/// True when image is what the device keeps of a longer name typed: its first
/// characters, one byte each (read back as Latin-1). The check warns of it.
inline bool keptOf(const std::string &typed, const std::string &image) {
    // Compares code points rather than bytes. Every kept character must equal the low byte of the
    // typed one at the same place, so "abcdef" against "abc" is true, while an equal or longer
    // image is false.
    std::u32string typedChars = text::toCodePoints(typed), kept = text::toCodePoints(image);
    if (kept.size() > typedChars.size() || kept == typedChars)
        return false;
    for (std::size_t k = 0; k < kept.size(); ++k)
        if (kept[k] != (typedChars[k] & 0xFF))
            return false;
    return true;
}

/// Seconds spent in each phase, for VELMORAN_DIFFERENTIAL_VERBOSE.
inline double g_phase[5];

inline Outcome run(const GeneratedProject &p, const fs::path &dir) {
    Outcome out;
    auto t0 = std::chrono::steady_clock::now();
    auto lap = [&](int phase) {
        auto t = std::chrono::steady_clock::now();
        g_phase[phase] += std::chrono::duration<double>(t - t0).count();
        t0 = t;
    };
    // Deletes whatever dir holds before writing, so files from an earlier project cannot leak into
    // this one.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto &[name, content] : p.files)
        std::ofstream(dir / name, std::ios::binary) << content;
    lap(0);
    std::vector<project::DocumentFailure> warnings;
    auto failed = project::checkDocuments(dir, p.productType, &warnings);
    lap(1);
    // A refusal ends the run with no compile. Only a refusal that names no file is counted as a
    // mismatch.
    if (failed) {
        out.refused = true;
        out.refusal = files::toUtf8(failed->file.filename());
        out.message = failed->message.render([](int i) { return shell::LanguageTable::builtin(i); });
        if (out.refusal.empty())
            out.mismatches.push_back("check refused without naming a file: " + failed->message.literal);
        return out;
    }
    // What the compile action does after the check: the check just ran.
    image::CompileResult compiled = image::compileDeviceImage(dir, p.productType);
    // A project the check passed but the compile rejected is a mismatch in itself. lap(2) is
    // skipped then, so its time falls into the next lap of a later run.
    if (!compiled.ok) {
        out.mismatches.push_back("check passed, compile failed: " +
                                 (compiled.error ? compiled.error->literal : std::string("?")));
        return out;
    }
    lap(2);
    image::ImageReading image = image::readImage(dir / shell::kBinFolder, p.productType);
    lap(3);
    for (const auto &problem : image.problems)
        out.mismatches.push_back("read-back problem: " + problem);

    // The editor view is built by reading the files back from disk, so the editors' readers see
    // the same mutated text as the compiler.
    shell::ProjectFiles files = shell::ProjectFiles::in(dir);
    EditorView view;
    settings::ParGen shown = settings::readParGen(files.parGen, p.productType);
    settingsView(shown, image, view);
    documentsView(shown, image, view);
    std::map<std::string, std::string> got;
    // Later fields with an already seen label overwrite earlier ones.
    for (const image::ImageField &f : image.fields)
        got[f.label()] = f.value;
    if (p.files.contains("ModbusM_SetAccess.xml") || p.files.contains("ModbusTCPM_SetAccess.xml")) {
        // When both Modbus files exist, only the TCP table is loaded and compared.
        bool tcp = p.files.contains("ModbusTCPM_SetAccess.xml");
        modbus::AccessTables t(tcp ? modbus::Master::Tcp : modbus::Master::Serial);
        modbus::loadAccessTables(tcp ? files.modbusTcpMasterAccess : files.modbusMasterAccess, t);
        modbusView(t, view);
    }
    if (p.files.contains("BACnet_Slave.xml")) {
        bacnet::SlaveTables t(bacnet::longObjectNames(files.parGen, p.productType));
        bacnet::loadSlaveTables(files.bacnetSlave, t);
        int objects = 0;
        bacnetView(t, image, view, objects);
        int inImage = 0;
        for (const image::ImageField &f : image.fields)
            inImage += f.document == "BACnet objects" && f.field == "Instance";
        // Counts are compared separately, because bacnetView expects values only for objects the
        // image holds.
        if (objects != inImage)
            out.mismatches.push_back("BACnet objects: image " + std::to_string(inImage) + ", editor " +
                                     std::to_string(objects));
    }
    if (p.files.contains("M_Bus.xml"))
        mbusView(mbus::readNetwork(files.mBus), view);

    for (const auto &[label, value] : view.fields) {
        auto it = got.find(label);
        if (it == got.end())
            out.mismatches.push_back(label + ": not in the image, editor \"" + value + "\"");
        else if (it->second != value && !(!warnings.empty() && keptOf(value, it->second)))
            out.mismatches.push_back(label + ": image \"" + it->second + "\", editor \"" + value + "\"");
    }
    lap(4);
    // Table rows the image has and the editor does not.
    for (const image::ImageField &f : image.fields)
        if (f.document != "Settings" && f.row > 0 && f.place.starts_with("bank2") &&
            !view.fields.contains(f.label()))
            out.mismatches.push_back(f.label() + ": in the image (\"" + f.value + "\"), no such editor row");
    return out;
}

// ------------------------------------------------------------------ open faults

/// A class of mismatch that the readers of the project files still have: a
/// project is skipped when each of its mismatches is of an open class. A class
/// names the spelling that causes it (file, element or attribute, kind; "*"
/// and Spelling::Count match any, Spelling::None a project without one) and
/// the image field that then differs ("*": any). Each line carries a
/// reproducer. Empty this list as the readers are mended.
struct OpenFault {
    const char *file;
    const char *field;
    Spelling kind;
    const char *differs; ///< part of the mismatch text, "*" any
    const char *reproducer;
};

// Empty, so covered always returns false.
inline constexpr std::array<OpenFault, 0> kOpenReadingFaults{};

// Each of the four conditions may match by wildcard. The differs text is searched as a substring
// of the mismatch line.
inline bool covered(const Mutation &m, const std::string &mismatch) {
    auto any = [](const char *s) { return std::string_view(s) == "*"; };
    for (const OpenFault &f : kOpenReadingFaults)
        if ((any(f.file) || m.file == f.file) && (any(f.field) || m.field == f.field) &&
            (f.kind == Spelling::Count || f.kind == m.kind) &&
            (any(f.differs) || mismatch.find(f.differs) != std::string::npos))
            return true;
    return false;
}

// True when every mismatch is covered, which includes the case of no mismatches at all. With the
// list empty, it is true only then.
inline bool isOpen(const Mutation &m, const std::vector<std::string> &mismatches) {
    for (const auto &x : mismatches)
        if (!covered(m, x))
            return false;
    return true;
}

} // namespace velmoran::differential
