// velmoran-cli profinet-device FILE --dap ID: the device the network editor
// builds from one access point of a GSDML file: its slots with the modules
// allowed and chosen, subslots with the submodules allowed and chosen,
// parameter groups with defaults and value lists, and the update times.

#include "cli/cli.hpp"
#include "core/common/files.hpp"
#include "core/profinet/network.hpp"

namespace velmoran::cli {

namespace {

using namespace velmoran::profinet;
using json::Value;

Value strings(const std::vector<std::string> &list) {
    Value out = Value::array();
    for (const auto &s : list)
        out.push(Value(s));
    return out;
}

Value numbers(const std::vector<int> &list) {
    Value out = Value::array();
    for (int n : list)
        out.push(Value(n));
    return out;
}

Value groupsJson(const std::vector<TParametersGroup> &groups) {
    Value out = Value::array();
    for (const auto &g : groups) {
        Value params = Value::array();
        for (const auto &p : g.Parameters_List) {
            Value values = Value::array();
            for (const auto &d : p.DiscreteList)
                values.push(Value(Value::Object{{"value", d.FValue}, {"text", d.FText}}));
            params.push(Value(Value::Object{{"name", p.FName},
                                            {"byte_offset", p.FByteOffset},
                                            {"bit_offset", p.FBitOffset},
                                            {"bit_length", p.FBitLength},
                                            {"data_type", p.FDataType},
                                            {"default_value", p.FDefaultValue},
                                            {"value", p.FValue},
                                            {"changeable", p.FChangeable},
                                            {"visible", p.FVisible},
                                            {"allowed_values", p.FAllowedValues},
                                            {"values", std::move(values)}}));
        }
        out.push(Value(Value::Object{{"name", g.FGroupName},
                                     {"index", g.FInd},
                                     {"length", g.FLength},
                                     {"const_data", g.FDataConst},
                                     {"params", std::move(params)}}));
    }
    return out;
}

Value deviceJson(const std::string &dap, const TPROFINET_Device &d) {
    Value slots = Value::array();
    for (const auto &s : d.SlotList) {
        Value subslots = Value::array();
        for (const auto &sub : s.SubSlotList) {
            const TPROFINET_Submodule *m = sub.Selected_SubModule;
            subslots.push(Value(Value::Object{{"number", sub.FSubslotNum},
                                              {"name", sub.FSubSlotName},
                                              {"fixed", sub.FFixed},
                                              {"submodule", sub.choiceText(m)},
                                              {"choices", strings(sub.SubModNameList)},
                                              {"input_length", m ? m->FDataLenIn : 0},
                                              {"output_length", m ? m->FDataLenOut : 0},
                                              {"groups", groupsJson(sub.ParametersList)}}));
        }
        slots.push(Value(Value::Object{{"number", s.FSlotNum},
                                       {"fixed", s.FFixed},
                                       {"module", s.choiceText(s.Selected_Module)},
                                       {"choices", strings(s.ModNameList)},
                                       {"subslots", std::move(subslots)}}));
    }
    return Value(Value::Object{
        {"dap", dap},
        {"name", d.FDeviceName},
        {"name_of_station", d.FNameOfStation},
        {"min_device_interval", d.FMinDevInterval},
        {"send_clocks", numbers(d.Values_SendClock)},
        {"reduction_ratios", numbers(d.Values_ReductionRadio)},
        {"update_times", strings(d.UpdateTimeVal)},
        {"update_time", d.FUpdateTime >= 0 && static_cast<std::size_t>(d.FUpdateTime) < d.UpdateTimeVal.size()
                            ? d.UpdateTimeVal[static_cast<std::size_t>(d.FUpdateTime)]
                            : std::string()},
        {"slots", std::move(slots)}});
}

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

void printDevice(const std::string &dap, const TPROFINET_Device &d) {
    std::cout << "Access point:     " << dap << " \"" << d.FDeviceName << "\"\n"
              << "Name of station:  " << d.FNameOfStation << "\n"
              << "Min interval:     " << generalFormat(d.FMinDevInterval * 0.03125) << " ms\n"
              << "Update times ms:  ";
    for (std::size_t i = 0; i < d.UpdateTimeVal.size(); ++i)
        std::cout << (i ? " " : "") << d.UpdateTimeVal[i];
    std::cout << "\n";
    if (d.FUpdateTime >= 0 && static_cast<std::size_t>(d.FUpdateTime) < d.UpdateTimeVal.size())
        std::cout << "Update time ms:   " << d.UpdateTimeVal[static_cast<std::size_t>(d.FUpdateTime)] << "\n";
    for (const auto &s : d.SlotList) {
        std::cout << "Slot " << s.FSlotNum << (s.FFixed ? " (fixed)" : "") << ": "
                  << (s.Selected_Module ? s.Selected_Module->choiceName() : "-") << "\n";
        for (const auto &name : s.ModNameList)
            std::cout << "    allowed: " << name << "\n";
        for (const auto &sub : s.SubSlotList) {
            const TPROFINET_Submodule *m = sub.Selected_SubModule;
            std::cout << "  Subslot " << sub.FSubslotNum << (sub.FSubSlotName.empty() ? "" : " - ")
                      << sub.FSubSlotName << (sub.FFixed ? " (fixed)" : "") << ": " << (m ? m->FName : "-");
            if (m)
                std::cout << "  in " << m->FDataLenIn << " bytes, out " << m->FDataLenOut << " bytes";
            std::cout << "\n";
            for (const auto &name : sub.SubModNameList)
                std::cout << "      allowed: " << name << "\n";
            printParams(sub.ParametersList);
        }
    }
}

} // namespace

int cmdProfinetDevice(Context &ctx) {
    auto dap = ctx.option("dap");
    if (ctx.args.size() != 1 || !dap)
        return usage("profinet-device needs one GSDML FILE and --dap ID");
    std::filesystem::path file = files::u8path(ctx.args[0]);
    auto g = std::make_shared<TGSDML>();
    if (!g->Decode_GSDML(file.parent_path(), files::toUtf8(file.filename())))
        return dataError(ctx, ctx.args[0] + ": " + g->Error());
    int index = g->Process().DeviceAccessPointList->Get_Index_DevAccPointItem(*dap);
    if (index < 0)
        return dataError(ctx, ctx.args[0] + ": no access point with ID \"" + *dap + "\"");
    const TDeviceAccessPointItem &ap = g->AccessPoints()[static_cast<std::size_t>(index)];
    auto device = newDevice(g, ap);
    for (const auto &w : device->Warnings)
        std::cerr << ctx.args[0] << ": " << w << "\n";
    if (ctx.json)
        printJson(deviceJson(*dap, *device));
    else
        printDevice(*dap, *device);
    return kOk;
}

} // namespace velmoran::cli
