// Arbitrary bytes as a GSDML file: decoding, then every query the catalog and
// the network editor make on a decoded file, the device built from each
// access point, and the catalog tree over it.
#include "core/profinet/gsdml.hpp"
#include "core/profinet/catalog.hpp"
#include "core/profinet/network.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace velmoran::profinet;

namespace {

// Calls the accessors on a submodule's IO data, then, for each parameter record, on its constant
// data and its name text and, per reference, on its allowed values and value item.
void querySubmodule(TGSDML &g, const TSubmoduleItemBase &s) {
    (void)s.IOData.Get_Input();
    (void)s.IOData.Get_Output();
    // A submodule with no record list has only its IO data queried.
    if (!s.RecordDataList)
        return;
    for (const auto &rec : s.RecordDataList->ParameterRecordDataItemList) {
        (void)rec.GetConstData();
        (void)g.GetString_ExternalTextList(rec.FName);
        for (const auto &ref : rec.RecordDataReferenceList) {
            g.GetValuesFromValueList(ref.FAllowedValues);
            // ValueList is optional, so value items are looked up only when the file has one.
            if (g.Process().ValueList)
                (void)g.Process().ValueList->Get_ValueItem(ref.FValueItemTarget);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    // Owned uniquely because the catalog takes it over at the end.
    auto g = std::make_unique<TGSDML>();
    // Bytes that do not decode stop here, so only decoded files reach the queries.
    if (!g->Decode_GSDML_Bytes(bytes, "GSDML-fuzz.xml"))
        return 0;
    // The device the network editor builds from each access point, checked as `check` does.
    {
        // A second decode into shared ownership, since each device from newDevice is given the
        // shared document while g stays free to move into the catalog.
        auto shared = std::make_shared<TGSDML>();
        (void)shared->Decode_GSDML_Bytes(bytes, "GSDML-fuzz.xml");
        PROFINET_Network net;
        for (const auto &dap : shared->AccessPoints())
            net.devices.push_back(newDevice(shared, dap));
        (void)net.validate();
        (void)networkXml(net, "1");
    }
    const auto &list = *g->Process().DeviceAccessPointList;
    for (const auto &dap : g->AccessPoints()) {
        (void)dap.Get_SubslotName(1);
        (void)dap.Timing();
        (void)list.Get_DeviceAccessPointItem(g->GetString_ExternalTextList(dap.ModuleInfo.FName),
                                             g->GetString_Category(dap.ModuleInfo.FCategoryRef), *g);
        if (dap.VirtualSubmoduleList)
            for (const auto &s : dap.VirtualSubmoduleList->VirtualSubmoduleItelList)
                querySubmodule(*g, s);
    }
    if (const auto &modules = g->Process().ModuleList)
        for (const auto &m : modules->ModuleItemList)
            if (m.VirtualSubmoduleList)
                for (const auto &s : m.VirtualSubmoduleList->VirtualSubmoduleItelList)
                    querySubmodule(*g, s);
    if (const auto &subs = g->Process().SubmoduleList)
        for (const auto &e : subs->SubmoduleList)
            if (const auto *s = std::get_if<TSubmoduleItem>(&e))
                querySubmodule(*g, *s);
    DeviceCatalog catalog;
    // The catalog takes ownership of g, so g is not used after this line.
    catalog.Add_GSDML(std::move(g));
    (void)catalog.Show_Catalog();
    return 0;
}
