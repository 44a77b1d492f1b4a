/*
 * Loads, copies, saves and checks the controller's network of PROFINET devices kept in a project
 * XML file. Loading decodes each device's description from the project's GSDML folder and builds
 * the device from it, then reapplies the saved slot, subslot and parameter choices. These choices
 * are matched by number or by key, and whatever no longer fits is collected as notes instead of
 * failing. Devices whose description cannot be had are recorded as dropped. Saving walks the same
 * structures in reverse with pugixml. A copy is made by serializing the network and reading it
 * back against the same shared descriptions.
 */
#include "core/profinet/network.hpp"

#include "core/common/files.hpp"
#include "core/common/text.hpp"
#include "core/common/xml.hpp"

#include <functional>
#include <map>

namespace velmoran::profinet {

namespace fs = std::filesystem;

namespace {

// Name of the root element, used both when reading and when writing the network file.
constexpr const char *kRoot = "PROFINET_Master_Network";

/// Element children only: comments between saved elements do not shift positions.
std::vector<pugi::xml_node> elements(pugi::xml_node parent, const char *name = nullptr) {
    // Element children in document order, optionally only those with one name; text, comments and
    // other node kinds are skipped.
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node n : parent.children())
        if (n.type() == pugi::node_element && (!name || std::string_view(n.name()) == name))
            out.push_back(n);
    return out;
}

/// Reads attributes the loader cannot default; a missing one or a
/// non-number is a damaged file, reported with where it sits.
class AttributeReader {
public:
    // The file is kept by reference, so a reader must not outlive the path it was built with;
    // readNetwork's callers keep that path alive for the whole read.
    AttributeReader(const fs::path &file, std::string where)
        : m_file(file)
        , m_where(std::move(where)) {}

    // Returns a new reader for a nested place; the text is appended after a comma. Example:
    // "Device #0 (\"PLC\")" then "slot 1" then "subslot 2" gives "Device #0 (\"PLC\"), slot 1,
    // subslot 2".
    AttributeReader at(const std::string &more) const {
        return AttributeReader(m_file, m_where + ", " + more);
    }

    std::string text(pugi::xml_node n, const char *name) const {
        pugi::xml_attribute a = n.attribute(name);
        if (!a)
            throw files::FileError(m_file, m_where + ": attribute " + name + " is missing");
        return a.value();
    }
    // Goes through text, so a missing attribute is reported as missing rather than as not a
    // number.
    int number(pugi::xml_node n, const char *name) const {
        std::string t = text(n, name);
        if (!text::isInteger(t))
            throw files::FileError(m_file,
                                   m_where + ": attribute " + name + " is not a number (\"" + t + "\")");
        // Reached only after isInteger accepted the text, so the fallback 0 applies only if the
        // conversion itself fails.
        return text::toIntDef(t, 0);
    }

private:
    const fs::path &m_file;
    std::string m_where;
};

// Position is the zero-based order in the file or list; the name is quoted as saved.
std::string deviceWhere(int position, const std::string &name) {
    return "Device #" + std::to_string(position) + " (\"" + name + "\")";
}

/// A saved ID: empty removes the choice, an allowed one with that ID is
/// chosen, one that matches nothing changes nothing (false).
template <class Item, class Choose>
bool chooseById(const std::string &id, const std::vector<const Item *> &allowed, Choose choose) {
    // An empty saved ID means nothing was chosen, so the current choice is cleared and that counts
    // as applied.
    if (id.empty()) {
        choose(nullptr);
        return true;
    }
    // Matches on FID only; the first allowed item with that ID wins.
    for (const Item *item : allowed)
        if (item->FID == id) {
            choose(item);
            return true;
        }
    return false;
}

/// Saved choices that the device's description no longer takes, in words.
using Notes = std::vector<std::string>;

/// Where a saved parameter sits: its record index, byte and bit offset and
/// name. Two references of one description never share all four.
struct ParamKey {
    // Compared member by member in declaration order (index, byte offset, bit offset, name), which
    // orders the lookup map.
    int index = 0, byteOffset = 0, bitOffset = 0;
    std::string name;
    auto operator<=>(const ParamKey &) const = default;
};

std::string describeKey(const ParamKey &k) {
    return "parameter \"" + k.name + "\" (record " + std::to_string(k.index) + ", byte " +
           std::to_string(k.byteOffset) + ", bit " + std::to_string(k.bitOffset) + ")";
}

// Matched by record index, offsets and name, not by position: a description
// whose records gained, lost or reordered references keeps every value on
// the parameter it was typed for, and names the values that fit nowhere.
void readParameters(pugi::xml_node subslotNode, TPROFINET_Subslot &sub, const AttributeReader &r,
                    const std::string &where, Notes &notes) {
    pugi::xml_node params = subslotNode.child("Parameters");
    if (!params)
        return;
    // Lookup of every parameter the subslot now has, built from its current description.
    std::map<ParamKey, TParam *> byKey;
    for (auto &grp : sub.ParametersList)
        for (auto &p : grp.Parameters_List)
            byKey.emplace(ParamKey{grp.FInd, p.FByteOffset, p.FBitOffset, p.FName}, &p);
    // Groups are counted from 1 in messages. Each group's Index attribute is part of the key of
    // every value inside it.
    auto groups = elements(params, "ParamGroup");
    for (std::size_t g = 0; g < groups.size(); ++g) {
        AttributeReader gr = r.at("parameter group " + std::to_string(g + 1));
        const int index = gr.number(groups[g], "Index");
        // Every element child counts as a saved value, whatever its name.
        auto values = elements(groups[g]);
        for (std::size_t i = 0; i < values.size(); ++i) {
            AttributeReader at = gr.at("parameter " + std::to_string(i + 1));
            ParamKey key{index, at.number(values[i], "ByteOffset"), at.number(values[i], "BitOffset"),
                         at.text(values[i], "Name")};
            std::string value = at.text(values[i], "Value");
            std::string mnemonic = at.text(values[i], "Mnemonic");
            // Parameters with no saved entry keep the value they already have.
            auto found = byKey.find(key);
            if (found == byKey.end()) {
                notes.push_back(where + ": the saved " + describeKey(key) +
                                " is no longer in the description; its value \"" + value +
                                "\" was not applied");
                continue;
            }
            TParam &param = *found->second;
            // Files written before values started at their defaults hold none: the device
            // gets its default then, so that is what the editor shows and saves.
            param.FValue = value.empty() ? param.defaultValue() : value;
            param.FMnemonic = mnemonic;
        }
    }
}

/// A saved ID that matches no allowed template.
std::string notAllowed(const std::string &where, const char *what, const std::string &id) {
    // Message for a saved ID that names no allowed template.
    return where + ": the " + what + " \"" + id + "\" is no longer allowed there";
}

/// A saved choice other than the one the description fixes there.
std::string fixedKept(const std::string &where, const char *what, const std::string &fixed,
                      const std::string &saved) {
    // Message for a saved choice that differs from the one the description fixes. An empty saved
    // ID is shown as "none".
    return where + ": the description fixes the " + what + " \"" + fixed + "\" there" +
           (saved.empty() ? std::string(" (saved: none)") : " (saved: \"" + saved + "\")");
}

/// The slot or subslot of a saved number; null, and noted when something was
/// chosen there, when the description no longer has it.
template <class T>
T *savedPlace(const Numbered<T> &places, int n, const std::string &id, const std::string &where,
              const char *what, Notes &notes) {
    // Lookup by number, not by position; null means the description no longer has that number.
    if (T *e = places.find(n))
        return e;
    // A place that no longer exists and had nothing chosen is dropped without a note.
    if (!id.empty())
        notes.push_back(where + " is no longer in the description; its " + what + " \"" + id +
                        "\" was not applied");
    return nullptr;
}

/// Applies a saved module or submodule choice. False, and noted, when the
/// description no longer takes it: what was saved under it is then not applied either.
template <class Item, class Choose>
bool applyChoice(const std::string &id, const Item *chosen, bool fixed,
                 const std::vector<const Item *> &allowed, Choose choose, const std::string &where,
                 const char *what, Notes &notes) {
    // True without calling choose when the saved ID is already the current choice, or both are
    // empty, so the existing module or submodule is not replaced.
    if (chosen ? chosen->FID == id : id.empty())
        return true; // already chosen: it keeps its copy of the defaults
    // A fixed place keeps its fixed choice: a different saved one is noted and not applied, and
    // its saved contents are then skipped too.
    if (fixed) {
        notes.push_back(fixedKept(where, what, chosen ? chosen->FID : std::string(), id));
        return false;
    }
    // Only reached for a place that is not fixed; an empty ID clears the choice here.
    if (chooseById(id, allowed, choose))
        return true;
    notes.push_back(notAllowed(where, what, id));
    return false;
}

/// Each saved entry of a level (Slots, Subslots) with its number, where it
/// sits in words, its attribute reader and its saved ID.
template <class Each>
void forEachSaved(pugi::xml_node parent, const char *level, const char *numberName, const char *idName,
                  const char *label, const std::string &where, const AttributeReader &r, Each each) {
    // A device or slot without the level element has nothing saved there, and that is not an
    // error.
    pugi::xml_node saved = parent.child(level);
    if (!saved)
        return;
    // The number and ID are required on every entry; a missing one throws through the reader with
    // the entry's place.
    for (pugi::xml_node node : elements(saved)) {
        // The number is read before the place can be named, so its error message names only the
        // enclosing level.
        int number = r.number(node, numberName);
        std::string place = std::string(label) + " " + std::to_string(number);
        AttributeReader at = r.at(place);
        each(node, number, where + place, at, at.text(node, idName));
    }
}

// Matched by number: a description that gained or lost a slot or subslot keeps the others' choices.
void readSubslots(pugi::xml_node slotNode, TPROFINET_Slot &slot, const AttributeReader &r,
                  const std::string &where, Notes &notes) {
    // By number, not by walking the list: a description may have tens of thousands.
    const Numbered subslots(slot.SubSlotList, &TPROFINET_Subslot::FSubslotNum);
    // where already ends with the slot's place; the trailing blank gives notes like "Device #0
    // (\"PLC\"): slot 1 subslot 2".
    forEachSaved(slotNode, "Subslots", "SubslotNumber", "Submodule_ID", "subslot", where + " ", r,
                 [&](pugi::xml_node node, int number, const std::string &here, const AttributeReader &at,
                     const std::string &id) {
                     // Null when the subslot number is gone, in which case everything saved under
                     // it is skipped.
                     TPROFINET_Subslot *sub = savedPlace(subslots, number, id, here, "submodule", notes);
                     auto choose = [sub](const TPROFINET_Submodule *s) { sub->chooseSubmodule(s); };
                     // Nothing below is read when the subslot is gone, the choice was refused, or
                     // the saved choice is none.
                     if (!sub ||
                         !applyChoice(id, sub->Selected_SubModule, sub->FFixed, sub->SubmodulesList, choose,
                                      here, "submodule", notes) ||
                         !sub->Selected_SubModule)
                         return;
                     // These four are required numbers; a missing or non-numeric one throws
                     // instead of becoming a note.
                     sub->FStartAddIn = at.number(node, "StartAddIn");
                     sub->FQuantityIn = at.number(node, "QuantityIn");
                     sub->FStartAddOut = at.number(node, "StartAddOut");
                     sub->FQuantityOut = at.number(node, "QuantityOut");
                     // A missing attribute reads as an empty value, so anything other than exactly
                     // "Y" gives false.
                     sub->FStatus = std::string_view(node.attribute("Status").value()) == "Y";
                     sub->FWord_Pos = std::string_view(node.attribute("Word_Pos").value()) == "Y";
                     sub->FMnemonic = at.text(node, "Mnemonic");
                     // Parameters are applied last, after the submodule choice has been applied.
                     readParameters(node, *sub, at, here, notes);
                 });
}

void readSlots(pugi::xml_node deviceNode, TPROFINET_Device &dev, const AttributeReader &r,
               const std::string &who, Notes &notes) {
    // Slots are looked up by number with the same Numbered index used for subslots.
    const Numbered slots(dev.SlotList, &TPROFINET_Slot::FSlotNum);
    forEachSaved(deviceNode, "Slots", "SlotNumber", "Module_ID", "slot", who + ": ", r,
                 [&](pugi::xml_node node, int number, const std::string &here, const AttributeReader &at,
                     const std::string &id) {
                     // Null when the slot number no longer exists in the description.
                     TPROFINET_Slot *slot = savedPlace(slots, number, id, here, "module", notes);
                     auto choose = [slot](const TPROFINET_Module *m) { slot->chooseModule(m); };
                     // Subslots are read only under a module that is present after applying the
                     // saved choice; with no module there is nothing to read below.
                     if (slot &&
                         applyChoice(id, slot->Selected_Module, slot->FFixed, slot->ModulesList, choose, here,
                                     "module", notes) &&
                         slot->Selected_Module)
                         readSubslots(node, *slot, at, here, notes);
                 });
}

// Format for the Status and Word_Pos flags, which the loader reads back as true only for "Y".
std::string yesNo(bool b) {
    return b ? "Y" : "N";
}

// Appends in call order, so the attributes come out in the order the writers list them.
void set(pugi::xml_node n, const char *name, const std::string &value) {
    n.append_attribute(name).set_value(value.c_str());
}
// Integer overload; smaller signed and unsigned values convert to long long and are written as
// decimal text.
void set(pugi::xml_node n, const char *name, long long value) {
    set(n, name, std::to_string(value));
}

// Writes one subslot. Of its attributes, readSubslots reads back only the number, the submodule
// ID, the start addresses, the quantities, Status, Word_Pos and Mnemonic.
void writeSubslot(pugi::xml_node parent, const TPROFINET_Subslot &sub) {
    pugi::xml_node n = parent.append_child("Subslot");
    // May be null; then the ID is written empty and the submodule's numbers as zero, which the
    // loader reads as no choice.
    const TPROFINET_Submodule *s = sub.Selected_SubModule;
    set(n, "SubslotNumber", sub.FSubslotNum);
    set(n, "Submodule_ID", s ? s->FID : std::string());
    set(n, "Submodule_IdentNumber", s ? s->FIdentNumber : 0u);
    set(n, "Submodule_LenIN", s ? s->FDataLenIn : 0);
    set(n, "Submodule_LenOUT", s ? s->FDataLenOut : 0);
    set(n, "API", s ? s->FAPI : 0u);
    set(n, "ParameterizationDisallowed", std::string(s && s->FParameterizationDisallowed ? "true" : "false"));
    set(n, "StartAddIn", sub.FStartAddIn);
    set(n, "QuantityIn", sub.FQuantityIn);
    set(n, "StartAddOut", sub.FStartAddOut);
    set(n, "QuantityOut", sub.FQuantityOut);
    // Without a submodule there is no data to map or name: the options read as unset.
    set(n, "Status", yesNo(s && sub.FStatus));
    set(n, "Word_Pos", yesNo(s && sub.FWord_Pos));
    set(n, "Mnemonic", s ? sub.FMnemonic : std::string());
    // The Parameters element is left out when there are no groups; on loading, a missing element
    // means nothing to apply.
    if (sub.ParametersList.empty())
        return;
    // Of each parameter, readParameters matches on the group's Index and the parameter's
    // ByteOffset, BitOffset and Name, and applies Value and Mnemonic.
    pugi::xml_node params = n.append_child("Parameters");
    for (const auto &g : sub.ParametersList) {
        pugi::xml_node gn = params.append_child("ParamGroup");
        set(gn, "GroupName", g.FGroupName);
        set(gn, "Index", g.FInd);
        set(gn, "DataConst", g.FDataConst);
        set(gn, "DataByteOffset", g.FDataByteOffset);
        set(gn, "Length", g.FLength);
        for (const auto &p : g.Parameters_List) {
            pugi::xml_node pn = gn.append_child("Param");
            set(pn, "Value", p.FValue);
            set(pn, "Mnemonic", p.FMnemonic);
            set(pn, "ByteOffset", p.FByteOffset);
            set(pn, "BitOffset", p.FBitOffset);
            set(pn, "BitLength", p.FBitLength);
            set(pn, "Name", p.FName);
            set(pn, "Length", p.FLength);
            set(pn, "DataType", p.FDataType);
            set(pn, "DefaultValue", p.FDefaultValue);
        }
    }
}

// Writes one device with its attributes, then its slots, each slot with its module and, when a
// module is chosen, its subslots.
void writeDevice(pugi::xml_node parent, const TPROFINET_Device &dev) {
    pugi::xml_node n = parent.append_child("Device");
    set(n, "GSDML_FileName", dev.GSDML() ? dev.GSDML()->FGSDML_FileName : std::string());
    set(n, "NameOfStation", dev.FNameOfStation);
    set(n, "DeviceName", dev.FDeviceName);
    set(n, "DeviceNameID", dev.FDeviceNameID);
    set(n, "DeviceCategoryRef", dev.FDeviceCategoryRef);
    set(n, "DeviceAccessPointID", dev.FDeviceAccessPointID);
    set(n, "IPAddress", dev.FIPAddress);
    set(n, "NewSessionSPI", std::string(dev.FNewSessionSPI ? "1" : "0"));
    set(n, "ResetDataOnFail", std::string(dev.FResetDataOnFail ? "1" : "0"));
    set(n, "UpdateTime", dev.FUpdateTime);
    set(n, "SendClock", dev.FSendClock);
    set(n, "ReductionRadio", dev.FReductionRadio);
    set(n, "AnswerTime", dev.FAnswerTime);
    // Without an access point, the local index 1 is written.
    const TDeviceAccessPointItem *dap = dev.accessPoint();
    set(n, "ObjectUUID_LocalIndex", dap ? dap->FObjectUUID_LocalIndex : 1);
    // A device without slots gets no Slots element.
    if (dev.SlotList.empty())
        return;
    pugi::xml_node slots = n.append_child("Slots");
    for (const auto &slot : dev.SlotList) {
        pugi::xml_node sn = slots.append_child("Slot");
        set(sn, "Module_ID", slot.Selected_Module ? slot.Selected_Module->FID : std::string());
        set(sn, "ModuleIdentNumber", slot.Selected_Module ? slot.Selected_Module->FModuleIdentNumber : 0u);
        set(sn, "SlotNumber", slot.FSlotNum);
        // The slot's own line is still written when no module is chosen, so the slot number is
        // kept.
        if (!slot.Selected_Module || slot.SubSlotList.empty())
            continue;
        pugi::xml_node subs = sn.append_child("Subslots");
        for (const auto &sub : slot.SubSlotList)
            writeSubslot(subs, sub);
    }
}

} // namespace

// Decodes a description from the project's GSDML folder by file name. On failure it returns null
// and sets reason to a phrase that follows a device's place, as in describeDropped.
std::shared_ptr<TGSDML> decodeProjectGsdml(const fs::path &gsdmlFolder, const std::string &fileName,
                                           std::string &reason) {
    // Only a single path component is accepted, so a saved name always resolves directly inside
    // the GSDML folder.
    if (!files::isSinglePathComponent(fileName)) {
        reason = "its GSDML file name \"" + fileName + "\" is not a plain file name";
        return nullptr;
    }
    std::error_code ec;
    // The error code form never throws; any error counts as the file being missing.
    if (!fs::is_regular_file(gsdmlFolder / files::u8path(fileName), ec)) {
        reason = "its GSDML file " + fileName + " is missing from the project's GSDML folder";
        return nullptr;
    }
    auto g = std::make_shared<TGSDML>();
    // A fresh object per call; the decoder's own error text goes into the reason.
    if (!g->Decode_GSDML(gsdmlFolder, fileName)) {
        reason = "its GSDML file " + fileName + " cannot be read (" + g->Error() + ")";
        return nullptr;
    }
    return g;
}

// The access point is first searched by the given ID; when one is found, its ID replaces the given
// one and the station name is reset to the device's default.
std::unique_ptr<TPROFINET_Device> newDevice(std::shared_ptr<TGSDML> gsdml, std::string accessPointID,
                                            std::string deviceNameID, std::string deviceName,
                                            std::string categoryRef) {
    auto dev = std::make_unique<TPROFINET_Device>();
    dev->FDeviceAccessPointID = std::move(accessPointID);
    dev->FDeviceNameID = std::move(deviceNameID);
    dev->FDeviceName = std::move(deviceName);
    dev->FDeviceCategoryRef = std::move(categoryRef);
    // The description must be attached before ReadInfoFromGSDML reads from it.
    dev->setGSDML(std::move(gsdml));
    dev->ReadInfoFromGSDML();
    // Without a matching access point, the given ID and an empty station name stay as they are.
    if (const TDeviceAccessPointItem *dap = dev->accessPoint()) {
        // A device found by its name keeps the ID from now on.
        dev->FDeviceAccessPointID = std::string(dap->FID);
        dev->FNameOfStation = dev->defaultNameOfStation();
    }
    return dev;
}

// A new device for an access point chosen from a description: name and category come from the
// description's texts.
std::unique_ptr<TPROFINET_Device> newDevice(std::shared_ptr<TGSDML> gsdml,
                                            const TDeviceAccessPointItem &dap) {
    const TModuleInfo &info = dap.ModuleInfo;
    std::string name = gsdml->GetString_ExternalTextList(info.FName);
    // Only a non-empty category reference is looked up; otherwise the category stays empty.
    std::string category =
        info.FCategoryRef.empty() ? std::string() : gsdml->GetString_Category(info.FCategoryRef);
    return newDevice(std::move(gsdml), std::string(dap.FID), std::string(info.FName), std::move(name),
                     std::move(category));
}

// Copies the file into the folder under its own file name, then decodes it from there, so the
// project keeps working from its own copy.
std::shared_ptr<TGSDML> copyIntoProject(const fs::path &source, const fs::path &gsdmlFolder,
                                        std::string &reason) {
    std::string name = files::toUtf8(source.filename());
    try {
        // Creating the folder and reading or writing can throw either library's error; both end as
        // null with the reason set.
        fs::create_directories(gsdmlFolder);
        std::string bytes = files::readFile(source);
        files::writeFileAtomic(gsdmlFolder / source.filename(), bytes);
    } catch (const files::FileError &e) {
        reason = files::toUtf8(e.file()) + ": " + e.reason();
        return nullptr;
    } catch (const fs::filesystem_error &e) {
        reason = e.what();
        return nullptr;
    }
    // Decoded from the copy in the folder, not from the source path.
    return decodeProjectGsdml(gsdmlFolder, name, reason);
}

namespace {

/// The decoded description of a device's file name; null and reason when none.
using GsdmlOf = std::function<std::shared_ptr<TGSDML>(const std::string &fileName, std::string &reason)>;

// Reads every device element of the Network element. Structural damage throws; a missing
// description drops only that device, and choices that no longer fit become notes.
PROFINET_Network readNetwork(const pugi::xml_document &doc, const fs::path &file, const fs::path &gsdmlFolder,
                             const GsdmlOf &gsdmlOf) {
    PROFINET_Network net;
    net.gsdmlFolder = gsdmlFolder;
    pugi::xml_node root = doc.child(kRoot);
    if (!root)
        throw files::FileError(file, std::string("the root element ") + kRoot + " is missing");
    pugi::xml_node network = root.child("Network");
    if (!network)
        throw files::FileError(file, "the element Network is missing");
    // Counts every element, dropped ones included, so the positions in messages follow the file.
    int position = 0;
    for (pugi::xml_node node : elements(network)) {
        int pos = position++;
        // Read without the reader first so that the device's place can name it; the required check
        // follows below.
        std::string name = node.attribute("DeviceName").value();
        AttributeReader r(file, deviceWhere(pos, name));
        // Both attributes are required before anything else is done with the entry.
        std::string gsdmlName = r.text(node, "GSDML_FileName");
        r.text(node, "DeviceName");
        std::string reason;
        // A null description drops the device with its reason, and loading goes on with the next
        // one.
        auto gsdml = gsdmlOf(gsdmlName, reason);
        if (!gsdml) {
            net.dropped.push_back({pos, name, node.attribute("NameOfStation").value(), gsdmlName, reason});
            continue;
        }
        // Passes the saved IDs and names as they stand; missing optional ones arrive as empty
        // strings.
        auto dev = newDevice(std::move(gsdml), node.attribute("DeviceAccessPointID").value(),
                             node.attribute("DeviceNameID").value(), name,
                             node.attribute("DeviceCategoryRef").value());
        // Overrides the default station name that newDevice may have set.
        dev->FNameOfStation = r.text(node, "NameOfStation");
        dev->FIPAddress = r.text(node, "IPAddress");
        dev->FNewSessionSPI = std::string_view(node.attribute("NewSessionSPI").value()) == "1";
        dev->FResetDataOnFail = std::string_view(node.attribute("ResetDataOnFail").value()) == "1";
        // Required and checked as a number, but its value is discarded: selectUpdateTime below
        // derives the update time from the clock and ratio.
        r.number(node, "UpdateTime");
        dev->FSendClock = r.number(node, "SendClock");
        dev->FReductionRadio = r.number(node, "ReductionRadio");
        // The clock and ratio are what the device gets; the saved index only showed them.
        dev->selectUpdateTime(dev->FSendClock, dev->FReductionRadio);
        dev->FAnswerTime = r.number(node, "AnswerTime");
        // Notes from all devices go into one list, in file order.
        readSlots(node, *dev, r, deviceWhere(pos, name), net.notApplied);
        net.devices.push_back(std::move(dev));
    }
    return net;
}

} // namespace

// A missing file, or one whose existence cannot be checked, gives an empty network that still
// knows its GSDML folder.
PROFINET_Network loadNetwork(const fs::path &file, const fs::path &gsdmlFolder) {
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        PROFINET_Network net;
        net.gsdmlFolder = gsdmlFolder;
        return net;
    }
    // Each device's description is decoded afresh from the project's GSDML folder.
    return readNetwork(xml::loadFile(file), file, gsdmlFolder,
                       [&](const std::string &name, std::string &reason) {
                           return decodeProjectGsdml(gsdmlFolder, name, reason);
                       });
}

PROFINET_Network copyNetwork(const PROFINET_Network &network) {
    // The devices point into their own module lists, so a copy is built anew
    // from what the file would hold; the descriptions are shared, not decoded again.
    auto gsdmlOf = [&](const std::string &name, std::string &reason) -> std::shared_ptr<TGSDML> {
        // Reuses the already decoded description of any device with the same file name, so a copy
        // shares descriptions rather than reading them again.
        for (const auto &d : network.devices)
            if (d->GSDML() && d->GSDML()->FGSDML_FileName == name)
                return d->sharedGSDML();
        return decodeProjectGsdml(network.gsdmlFolder, name, reason);
    };
    // Used only in the messages of the read-back; nothing is read from or written to disk.
    const fs::path name = "PROFINET_Master_Network.xml";
    // Serialize and read back: every choice is rebuilt through the loader's own path.
    PROFINET_Network copy =
        readNetwork(xml::loadString(networkXml(network, "1.000"), name), name, network.gsdmlFolder, gsdmlOf);
    // The original's lists replace the copy's own: dropped devices are not in the serialized text,
    // and the notes describe the original load.
    copy.dropped = network.dropped;
    copy.notApplied = network.notApplied;
    return copy;
}

// Serializes every device in list order; dropped devices are not included, because only loaded
// devices are in the list.
std::string networkXml(const PROFINET_Network &network, std::string_view version) {
    pugi::xml_document doc;
    pugi::xml_node root = xml::beginDocument(doc, kRoot, version);
    pugi::xml_node list = root.append_child("Network");
    for (const auto &dev : network.devices)
        writeDevice(list, *dev);
    return xml::toString(doc, true);
}

// Builds the whole text before writing anything, so a refused size leaves the old file as it was.
void saveNetwork(const PROFINET_Network &network, const fs::path &file, std::string_view version,
                 std::uintmax_t maxBytes) {
    // Keeps the save limit equal to the limit the loader reads, so a saved file can always be
    // read.
    static_assert(kMaxNetworkFileBytes == files::kMaxReadSize);
    std::string bytes = networkXml(network, version);
    // A file the loader refuses would lose the whole network: the old one stays instead.
    if (bytes.size() > maxBytes)
        throw files::FileError(file, networkTooLarge(bytes.size(), maxBytes));
    // Atomic, so a failed write does not leave a half-written network file.
    files::writeFileAtomic(file, bytes);
}

// Message shared by saveNetwork and validate.
std::string networkTooLarge(std::size_t bytes, std::uintmax_t maxBytes) {
    return "the network would take " + std::to_string(bytes) + " bytes, more than the " +
           std::to_string(maxBytes) +
           " a network file may hold; remove modules or devices so that it can be read again";
}

// The device's place, followed by the reason the loader gave.
std::string describeDropped(const DroppedDevice &d) {
    return deviceWhere(d.position, d.name) + " was left out: " + d.reason;
}

namespace {

/// Whether two texts name one address: as the numbers they stand for, so
/// "10.1.2. 3" is "10.1.2.3"; texts that are no address compare as trimmed text.
bool sameIPAddress(std::string_view a, std::string_view b) {
    // Both parsed: the parsed values are compared. Only one parsed: the texts differ. Neither
    // parsed: the trimmed texts are compared.
    auto x = parseIPAddress(a), y = parseIPAddress(b);
    if (x && y)
        return *x == *y;
    return !x && !y && text::trim(a) == text::trim(b);
}

// Example: 1, 2 and 4 give "1 2 4"; an empty list gives an empty string.
std::string joined(const std::vector<int> &values) {
    std::string out;
    for (int v : values)
        out += (out.empty() ? "" : " ") + std::to_string(v);
    return out;
}

/// The first parameter value the device would refuse, named by slot, subslot and parameter.
std::optional<std::string> parameterRefusal(const TPROFINET_Device &dev) {
    // Walks slots, subslots, groups and parameters in list order and returns only the first
    // refusal found.
    for (const auto &slot : dev.SlotList)
        for (const auto &sub : slot.SubSlotList)
            for (const auto &grp : sub.ParametersList)
                for (const auto &p : grp.Parameters_List) {
                    // A description without a default leaves the value empty: the device keeps its own.
                    if (p.FValue.empty())
                        continue;
                    // The refusal text is empty when the value is accepted.
                    if (std::string why = p.refusal(p.FValue); !why.empty())
                        return "slot " + std::to_string(slot.FSlotNum) + ", subslot " +
                               std::to_string(sub.FSubslotNum) + ", parameter \"" + p.FName + "\" (" +
                               grp.FGroupName + "): " + why;
                }
    return std::nullopt;
}

} // namespace

// Returns the first problem found, in a fixed order: dropped devices, unapplied notes, each
// device's own checks, the saved file size, then duplicates between devices.
CheckResult PROFINET_Network::validate() const {
    // Only the first dropped device and the first note are reported, so these are shown until each
    // is dealt with.
    if (!dropped.empty())
        return Message::lit(describeDropped(dropped.front()));
    if (!notApplied.empty())
        return Message::lit(notApplied.front());
    // Device checks run in list order and stop at the first refusal.
    for (std::size_t i = 0; i < devices.size(); ++i) {
        auto &dev = *devices[i];
        // Prefixes any message with the device's place and name.
        auto withDevice = [&](Message m) {
            m.prefix = deviceWhere(static_cast<int>(i), dev.FDeviceName) + ": ";
            return m;
        };
        if (auto m = checkNameOfStation(dev.FNameOfStation))
            return withDevice(*m);
        if (auto m = checkIPAddress(dev.FIPAddress))
            return withDevice(*m);
        // The product is taken in long long so that large values cannot overflow int. Example:
        // send clock 32 with ratio 1 gives 32, which is refused against a minimum interval of 64.
        if (static_cast<long long>(dev.FSendClock) * dev.FReductionRadio < dev.FMinDevInterval)
            return withDevice(updateTimeRefusal(dev));
        // The product alone is not enough; the device must also list this exact pair.
        if (!dev.offersPair(dev.FSendClock, dev.FReductionRadio))
            return withDevice(Message::lit(
                "the send clock " + std::to_string(dev.FSendClock) + " and reduction ratio " +
                std::to_string(dev.FReductionRadio) + " (Update Time " + generalFormat(dev.updateTimeMs()) +
                " ms) are not a pair the device offers (send clocks " + joined(dev.Values_SendClock) +
                "; reduction ratios " + joined(dev.Values_ReductionRadio) + ")"));
        // A negative update time means the clock and ratio matched no offered update time.
        if (dev.FUpdateTime < 0)
            return withDevice(Message::lit("the Update Time of send clock " + std::to_string(dev.FSendClock) +
                                           " and reduction ratio " + std::to_string(dev.FReductionRadio) +
                                           " is not one the device offers"));
        // The answer time is stored as an offset from the first multiplier, and the range check is
        // done on the multiplier it stands for.
        const long long multiplier = static_cast<long long>(dev.FAnswerTime) + kAnswerMultiplierFirst;
        if (multiplier < kAnswerMultiplierFirst || multiplier > kAnswerMultiplierLast)
            return withDevice(Message::lit("the answer time multiplier " + std::to_string(multiplier) +
                                           " is not between " + std::to_string(kAnswerMultiplierFirst) +
                                           " and " + std::to_string(kAnswerMultiplierLast)));
        double ms = 0;
        // The computed time in milliseconds is not used here; only the verdict counts.
        if (!dev.CheckAnswerTime(dev.FAnswerTime, ms))
            return withDevice(Message::text(2035));
        if (auto why = parameterRefusal(dev))
            return withDevice(Message::lit(*why));
        // Counted over the subslots of all slots the chosen modules produce.
        if (std::size_t n = subslotCount(dev.SlotList); n > kMaxSubslotsPerDevice)
            return withDevice(Message::lit("the chosen modules make " + std::to_string(n) +
                                           " subslots, more than the " +
                                           std::to_string(kMaxSubslotsPerDevice) + " a device may have"));
        if (std::size_t n = parameterEntries(dev.SlotList); n > kMaxParameterEntriesPerDevice)
            return withDevice(Message::lit("the chosen modules make " + std::to_string(n) +
                                           " parameters and value-list entries, more than the " +
                                           std::to_string(kMaxParameterEntriesPerDevice) +
                                           " a device may have"));
    }
    // The network is serialized once in full, so a network that could not be read back is refused
    // here already, before saveNetwork refuses it.
    if (std::size_t bytes = networkXml(*this, "1.000").size(); bytes > files::kMaxReadSize)
        return Message::lit(networkTooLarge(bytes, files::kMaxReadSize));
    // Two devices answering to the same address or name cannot both be reached.
    for (std::size_t i = 0; i < devices.size(); ++i)
        for (std::size_t j = i + 1; j < devices.size(); ++j) {
            // Each pair is checked once, with i < j, and the first duplicate found is reported.
            const auto &a = *devices[i], &b = *devices[j];
            std::string both = deviceWhere(static_cast<int>(i), a.FDeviceName) + " and " +
                               deviceWhere(static_cast<int>(j), b.FDeviceName);
            // Addresses are compared by their numbers, so differently written forms of one address
            // still count as the same.
            if (sameIPAddress(a.FIPAddress, b.FIPAddress))
                return Message::lit(both + " have the same IP Address " + text::trim(a.FIPAddress));
            // Station names must match exactly; no trimming or case folding is done here.
            if (a.FNameOfStation == b.FNameOfStation)
                return Message::lit(both + " have the same Name of Station " + a.FNameOfStation);
        }
    return std::nullopt;
}

// Reports only the first PROFIsafe submodule found, in device, slot and subslot order.
CheckResult PROFINET_Network::warning() const {
    for (std::size_t i = 0; i < devices.size(); ++i)
        for (const auto &slot : devices[i]->SlotList)
            for (const auto &sub : slot.SubSlotList)
                if (const TPROFINET_Submodule *s = sub.Selected_SubModule; s && s->profisafe())
                    return Message::lit(deviceWhere(static_cast<int>(i), devices[i]->FDeviceName) +
                                        ": slot " + std::to_string(slot.FSlotNum) + ", subslot " +
                                        std::to_string(sub.FSubslotNum) + ", submodule \"" + s->FName +
                                        "\": " + profisafeNote(s->FParamIndex));
    return std::nullopt;
}

// Returns a message naming the first other device that has the given address or name, or an empty
// string when none does.
std::string sameAddressOrName(const PROFINET_Network &network, const TPROFINET_Device &device,
                              std::string_view ip, std::string_view nameOfStation) {
    for (std::size_t i = 0; i < network.devices.size(); ++i) {
        const auto &other = *network.devices[i];
        // The device itself is skipped by identity, so its own current values never count as a
        // clash.
        if (&other == &device)
            continue;
        // An empty address or name skips that comparison, which lets callers check only one of the
        // two.
        if (!ip.empty() && sameIPAddress(other.FIPAddress, ip))
            return deviceWhere(static_cast<int>(i), other.FDeviceName) + " already has the IP Address " +
                   text::trim(ip);
        if (!nameOfStation.empty() && other.FNameOfStation == nameOfStation)
            return deviceWhere(static_cast<int>(i), other.FDeviceName) + " already has the Name of Station " +
                   std::string(nameOfStation);
    }
    // Empty means no other device has either value.
    return {};
}

// Leaves the name unchanged when no other device has it. Otherwise it tries suffixes -2, -3 and so
// on on the original name until one is free.
void makeNameOfStationUnique(const PROFINET_Network &network, TPROFINET_Device &device) {
    const std::string base = device.FNameOfStation;
    // Only names are compared, because the address passed is empty. Example: "plc" already taken
    // gives "plc-2", and if that is taken as well, "plc-3".
    for (int n = 2; !sameAddressOrName(network, device, "", device.FNameOfStation).empty(); ++n) {
        std::string suffix = "-" + std::to_string(n);
        // Shortens the original name so that stem and suffix together fit the maximum length; min
        // keeps the subtraction from going below zero when the suffix alone is longer than the
        // maximum.
        std::string stem = base.substr(0, kNameOfStationMax - std::min(suffix.size(), kNameOfStationMax));
        // Cutting can leave a trailing '-' or '.', which is dropped before the suffix is added.
        while (!stem.empty() && (stem.back() == '-' || stem.back() == '.'))
            stem.pop_back();
        device.FNameOfStation = stem + suffix;
    }
}

} // namespace velmoran::profinet
