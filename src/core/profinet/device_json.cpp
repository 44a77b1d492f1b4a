/*
 * Writes one built device as a compact JSON object straight into a string. writeDevice emits the
 * device's own members through ObjectWriter, then a hand-written slots array in which each slot
 * gets its own ObjectWriter and each subslot goes through subslotJson. Only the parameter groups
 * and F-parameters of one subslot are built as a json::Value tree and dumped into the text. Braces
 * close when the ObjectWriter objects go out of scope, so members must be written while their
 * writer is alive. deviceWarnings joins the description's warnings with the device's own, and
 * deviceJson is the entry point.
 */
#include "core/profinet/device_json.hpp"

#include "core/common/json.hpp"

namespace velmoran::profinet {

namespace {

using json::Value;

/// Appends "key": and the value's text; every member after the first gets its comma.
class ObjectWriter {
public:
    // Writes '{' at once and '}' in the destructor, so the object's braces follow the writer's
    // lifetime.
    explicit ObjectWriter(std::string &out)
        : m_out(out) {
        m_out += '{';
    }
    ~ObjectWriter() { m_out += '}'; }
    // Not copyable: a copy would close the same object a second time.
    ObjectWriter(const ObjectWriter &) = delete;
    ObjectWriter &operator=(const ObjectWriter &) = delete;

    // Returns the output so the caller appends the value right after the colon. text("a", "x")
    // then flag("b", true) gives {"a":"x","b":true}.
    std::string &key(const char *name) {
        if (!m_first)
            m_out += ',';
        m_first = false;
        m_out += json::quote(name);
        m_out += ':';
        return m_out;
    }
    void text(const char *name, const std::string &value) { key(name) += json::quote(value); }
    void number(const char *name, long long value) { key(name) += std::to_string(value); }
    void flag(const char *name, bool value) { key(name) += value ? "true" : "false"; }
    void texts(const char *name, const std::vector<std::string> &values) {
        std::string &out = key(name);
        out += '[';
        for (std::size_t i = 0; i < values.size(); ++i)
            (i ? out += ',' : out) += json::quote(values[i]);
        out += ']';
    }
    void numbers(const char *name, const std::vector<int> &values) {
        std::string &out = key(name);
        out += '[';
        for (std::size_t i = 0; i < values.size(); ++i)
            (i ? out += ',' : out) += std::to_string(values[i]);
        out += ']';
    }

private:
    std::string &m_out;
    bool m_first = true;
};

// Builds a value tree for one subslot's groups only, which keeps the tree small however many slots
// the device has.
Value groupsJson(const std::vector<TParametersGroup> &groups) {
    Value out = Value::array();
    for (const auto &g : groups) {
        Value params = Value::array();
        for (const auto &p : g.Parameters_List) {
            Value values = Value::array();
            for (const auto &d : p.DiscreteList)
                values.push(
                    Value(Value::Object{{"value", static_cast<long long>(d.FValue)}, {"text", d.FText}}));
            Value param(Value::Object{{"name", p.FName},
                                      {"byte_offset", p.FByteOffset},
                                      {"bit_offset", p.FBitOffset},
                                      {"bit_length", p.FBitLength},
                                      {"data_type", p.FDataType},
                                      {"default_value", p.FDefaultValue},
                                      {"value", p.FValue},
                                      {"changeable", p.FChangeable},
                                      {"visible", p.FVisible},
                                      {"allowed_values", p.FAllowedValues}});
            // The value list is attached as a member after the parameter's scalar members are set.
            param.add("values", std::move(values));
            params.push(std::move(param));
        }
        Value group(Value::Object{
            {"name", g.FGroupName}, {"index", g.FInd}, {"length", g.FLength}, {"const_data", g.FDataConst}});
        group.add("params", std::move(params));
        out.push(std::move(group));
    }
    return out;
}

void subslotJson(std::string &out, const TPROFINET_Subslot &sub) {
    // Null when no submodule is chosen: the text is then empty and both data lengths are 0.
    const TPROFINET_Submodule *m = sub.Selected_SubModule;
    ObjectWriter o(out);
    o.number("number", sub.FSubslotNum);
    o.text("name", sub.FSubSlotName);
    o.flag("fixed", sub.FFixed);
    o.text("submodule", sub.choiceText(m));
    o.texts("choices", sub.choiceTexts());
    o.number("input_length", m ? m->FDataLenIn : 0);
    o.number("output_length", m ? m->FDataLenOut : 0);
    // The groups' tree is dumped to text and appended as this member's value.
    o.key("groups") += groupsJson(sub.ParametersList).dump();
    // Only a chosen submodule with F-parameters gets these three members; other subslots have no
    // f_parameters key.
    if (m && m->profisafe()) {
        Value fparams = Value::array();
        for (const auto &f : m->FParameters)
            fparams.push(Value(Value::Object{{"name", f.FName},
                                             {"value", f.FValue},
                                             {"allowed_values", f.FAllowedValues},
                                             {"changeable", f.FChangeable},
                                             {"visible", f.FVisible}}));
        o.key("f_parameters") += fparams.dump();
        o.number("f_parameter_index", m->FParamIndex);
        o.text("profisafe", profisafeNote(m->FParamIndex));
    }
}

void writeDevice(std::string &out, const std::string &dap, const TPROFINET_Device &d) {
    ObjectWriter o(out);
    o.text("dap", dap);
    o.text("name", d.FDeviceName);
    o.text("name_of_station", d.FNameOfStation);
    o.number("min_device_interval", d.FMinDevInterval);
    o.numbers("send_clocks", d.Values_SendClock);
    o.numbers("reduction_ratios", d.Values_ReductionRadio);
    o.texts("update_times", d.UpdateTimeVal);
    // The time of the pair the device gets, listed or not.
    o.text("update_time", generalFormat(d.updateTimeMs()));
    o.number("send_clock", d.FSendClock);
    o.number("reduction_ratio", d.FReductionRadio);
    // FUpdateTime is -1 when the saved send clock and ratio are a pair the device does not list,
    // and that shows here as false.
    o.flag("update_time_offered", d.FUpdateTime >= 0);
    // The array is written by hand: each slot's writer lives for one iteration, so its '}' is
    // written before the next slot's comma.
    o.key("slots") += '[';
    for (std::size_t i = 0; i < d.SlotList.size(); ++i) {
        const auto &s = d.SlotList[i];
        if (i)
            out += ',';
        ObjectWriter slot(out);
        slot.number("number", s.FSlotNum);
        slot.flag("fixed", s.FFixed);
        slot.text("module", s.choiceText(s.Selected_Module));
        slot.texts("choices", s.choiceTexts());
        slot.key("subslots") += '[';
        for (std::size_t k = 0; k < s.SubSlotList.size(); ++k) {
            if (k)
                out += ',';
            subslotJson(out, s.SubSlotList[k]);
        }
        // Closes the subslots array; the slot's '}' follows when the slot's writer goes out of
        // scope.
        out += ']';
    }
    out += ']';
    // Warnings come last, after the slots array is closed.
    o.texts("warnings", deviceWarnings(d));
}

} // namespace

std::vector<std::string> deviceWarnings(const TPROFINET_Device &d) {
    std::vector<std::string> out;
    // Without a description only the device's own warnings remain.
    if (const TGSDML *g = d.GSDML())
        out = g->Warnings();
    out.insert(out.end(), d.Warnings.begin(), d.Warnings.end());
    return out;
}

std::string deviceJson(const std::string &dap, const TPROFINET_Device &d) {
    std::string out;
    // The writer's destructor has run by the time writeDevice returns, so the closing brace is in
    // out.
    writeDevice(out, dap, d);
    return out;
}

} // namespace velmoran::profinet
