// The address map: one CSV line per item the enabled nodes put in the
// gateway's output buffer, with its byte position and length.

#include "core/common/files.hpp"
#include "core/common/text.hpp"
#include "core/mbus/network.hpp"

namespace velmoran::mbus {

namespace {

/// A line break inside a description would split its line in two.
std::string oneLine(std::string s) {
    for (char &c : s)
        if (c == '\r' || c == '\n')
            c = ' ';
    return s;
}

} // namespace

std::string addressMapCsv(const NodeList &nodes) {
    std::string out = "ID Node; Node Description; Variable Description; Position; Length;\r\n";
    int64_t p = 0;
    for (bool wiredPass : {true, false}) {
        for (const auto &n : nodes) {
            if (!n.Enable || n.wired() != wiredPass)
                continue;
            std::string head = oneLine(n.wired() ? std::to_string(n.Node_ID_Type == 1 ? n.Node_ID_Secondary
                                                                                      : n.Node_ID_Primary)
                                                 : n.wMBus_Add) +
                               "; " + oneLine(n.Description) + "; ";
            auto line = [&](const std::string &item, int64_t size) {
                out += head + item + "; " + std::to_string(p) + "; " + std::to_string(size) + ";\r\n";
                p += size;
            };
            if (n.Node_State)
                line("Node State", 1);
            if (n.Ident_Num)
                line("Identification Number", 4);
            if (n.Enable_MS)
                line("Manufacturer Specific Data", n.MSD_Length);
            if (n.Enable_AN)
                line("Access Number", 1);
            if (!n.wired() && n.RSSI)
                line("RSSI", 2);
            for (const auto &v : n.Var_List) {
                if (!v.Enable)
                    continue;
                line(oneLine(v.Description), variableSize(n, v));
                if (v.Scale)
                    line("Scale - " + oneLine(v.Description), 1);
            }
        }
    }
    return out;
}

std::string addressMapFileName(std::string name) {
    if (!text::containsIgnoreCase(name, ".CSV"))
        name += ".csv";
    return name;
}

void Export_Add_Map(const NodeList &nodes, const std::filesystem::path &file) {
    files::writeFileAtomic(file, addressMapCsv(nodes), files::Readers::Everyone, files::Links::Follow);
}

CheckResult exportAddressMap(const NodeList &nodes, const std::filesystem::path &file) {
    // The device takes no network over the budget, so no map is made for one either.
    if (auto warning = checkBudget(nodes))
        return warning;
    Export_Add_Map(nodes, file);
    return std::nullopt;
}

} // namespace velmoran::mbus
