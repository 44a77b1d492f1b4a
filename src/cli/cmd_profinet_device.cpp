// velmoran-cli profinet-device FILE --dap ID: the device the network editor
// builds from one access point of a GSDML file: its slots with the modules
// allowed and chosen, subslots with the submodules allowed and chosen,
// parameter groups with defaults and value lists, and the update times.

#include "cli/cli.hpp"
#include "core/common/files.hpp"
#include "core/profinet/device_json.hpp"
#include "core/profinet/network.hpp"

namespace velmoran::cli {

namespace {

using namespace velmoran::profinet;

// For each parameter group it prints the record index, name, length and constant data. Below that
// come the group's parameters with byte and bit offset, data type, default and current value, the
// allowed values when there are any, and each discrete value with its text.
void printParams(const std::vector<TParametersGroup> &groups) {
    for (const auto &g : groups) {
        std::cout << "      Record " << g.FInd << " \"" << g.FGroupName << "\"  length " << g.FLength
                  << "  data " << g.FDataConst << "\n";
        for (const auto &p : g.Parameters_List) {
            std::cout << "        " << p.FName << ": byte " << p.FByteOffset << " bit " << p.FBitOffset
                      << " (" << p.FDataType << ") default " << p.FDefaultValue << " value " << p.FValue;
            if (!p.FAllowedValues.empty())
                std::cout << " allowed " << p.FAllowedValues;
            std::cout << "\n";
            for (const auto &v : p.DiscreteList)
                std::cout << "          " << v.FValue << " = " << v.FText << "\n";
        }
    }
}

// Writes the device as text: access point, station name, timing, then each slot with its subslots.
void printDevice(const std::string &dap, const TPROFINET_Device &d) {
    std::cout << "Access point:     " << dap << " \"" << d.FDeviceName << "\"\n"
              << "Name of station:  " << d.FNameOfStation << "\n"
              << "Min interval:     " << generalFormat(d.FMinDevInterval * 0.03125) << " ms\n"
              << "Update times ms:  ";
    for (std::size_t i = 0; i < d.UpdateTimeVal.size(); ++i)
        std::cout << (i ? " " : "") << d.UpdateTimeVal[i];
    std::cout << "\n";
    // The update time is shown with the send clock and reduction ratio it is based on. A negative
    // FUpdateTime adds "not offered".
    std::cout << "Update time ms:   " << generalFormat(d.updateTimeMs()) << " (send clock " << d.FSendClock
              << ", reduction ratio " << d.FReductionRadio << (d.FUpdateTime >= 0 ? ")" : ", not offered)")
              << "\n";
    for (const auto &s : d.SlotList) {
        // A slot with no selected module prints "-". Otherwise it prints the same choice text the
        // dialog shows.
        std::cout << "Slot " << s.FSlotNum << (s.FFixed ? " (fixed)" : "") << ": "
                  << (s.Selected_Module ? s.choiceText(s.Selected_Module) : "-") << "\n";
        // The texts the modules dialog offers: look-alikes carry their ID.
        for (const auto &name : s.choiceTexts())
            std::cout << "    allowed: " << name << "\n";
        for (const auto &sub : s.SubSlotList) {
            // m is null when no submodule is chosen. The data lengths and safety block are printed
            // only when one is chosen.
            const TPROFINET_Submodule *m = sub.Selected_SubModule;
            std::cout << "  Subslot " << sub.FSubslotNum << (sub.FSubSlotName.empty() ? "" : " - ")
                      << sub.FSubSlotName << (sub.FFixed ? " (fixed)" : "") << ": "
                      << (m ? sub.choiceText(m) : "-");
            if (m)
                std::cout << "  in " << m->FDataLenIn << " bytes, out " << m->FDataLenOut << " bytes";
            std::cout << "\n";
            // A safety submodule also gets the note for its parameter index and each of its
            // F-parameters, with allowed values and whether it can be changed.
            if (m && m->profisafe()) {
                std::cout << "      " << profisafeNote(m->FParamIndex) << "\n";
                for (const auto &f : m->FParameters)
                    std::cout << "        " << f.FName << " = " << f.FValue
                              << (f.FAllowedValues.empty() ? "" : "  allowed " + f.FAllowedValues)
                              << (f.FChangeable ? "  changeable" : "  not changeable") << "\n";
            }
            for (const auto &name : sub.choiceTexts())
                std::cout << "      allowed: " << name << "\n";
            printParams(sub.ParametersList);
        }
    }
}

} // namespace

int cmdProfinetDevice(Context &ctx) {
    // --dap names the access point ID. It is required along with exactly one file.
    auto dap = ctx.option("dap");
    if (ctx.args.size() != 1 || !dap)
        return usage("profinet-device needs one GSDML FILE and --dap ID");
    std::filesystem::path file = files::u8path(ctx.args[0]);
    auto g = std::make_shared<TGSDML>();
    // The GSDML folder and file name are passed separately. Decoding errors are reported with the
    // path as given on the command line.
    if (!g->Decode_GSDML(file.parent_path(), files::toUtf8(file.filename())))
        return dataError(ctx, ctx.args[0] + ": " + g->Error());
    // A negative index means no access point in the file has that ID.
    int index = g->Process().DeviceAccessPointList->Get_Index_DevAccPointItem(*dap);
    if (index < 0)
        return dataError(ctx, ctx.args[0] + ": no access point with ID \"" + *dap + "\"");
    // The index is converted to size_t only after the negative case has returned.
    const TDeviceAccessPointItem &ap = g->AccessPoints()[static_cast<std::size_t>(index)];
    // The shared GSDML object is handed to newDevice together with the chosen access point.
    auto device = newDevice(g, ap);
    if (ctx.json) {
        // JSON mode prints deviceJson alone. The deviceWarnings lines go to standard error only in
        // text mode, each prefixed with the file name.
        std::cout << deviceJson(*dap, *device) << "\n";
    } else {
        printDevice(*dap, *device);
        for (const auto &w : deviceWarnings(*device))
            std::cerr << ctx.args[0] << ": " << w << "\n";
    }
    return kOk;
}

} // namespace velmoran::cli
