#include "gui/modbus/TFModbus_TCP_Master_Set_Access.h"

namespace velmoran::gui {

// Headers and hints in column order (column 0 is the row number); the Swap
// Word hints are the serial form's, which this form's texts lack.
TFModbus_TCP_Master_Set_Access::TFModbus_TCP_Master_Set_Access(AppContext &ctx, QWidget *parent)
    : TFSetAccess(ctx, parent, "TFModbus_TCP_Master_Set_Access", shell::Document::ModbusTcpMasterAccess,
                  modbus::Master::Tcp,
                  {2300,
                   2301,
                   2302,
                   2314,
                   2315,
                   {{2316, -1},
                    {2317, 2369},
                    {2318, 2370},
                    {2319, 2371},
                    {2320, 2372},
                    {2321, 2373},
                    {2322, 2374},
                    {2323, 2375},
                    {2324, 2376},
                    {2325, 2377},
                    {2326, 2378},
                    {2327, 2379},
                    {2328, 2380},
                    {2329, 4292},
                    {2330, 2381},
                    {2331, 2382}},
                   {{2400, -1},
                    {2401, 2383},
                    {2402, 2384},
                    {2403, 2385},
                    {2404, 2386},
                    {2405, 2387},
                    {2406, 2388},
                    {2407, 2389},
                    {2408, 2390},
                    {2409, 2391},
                    {2410, 2392},
                    {2411, 2393},
                    {2412, 2394},
                    {2413, 2395},
                    {2414, 2396},
                    {2415, 4293},
                    {2416, 2397}}},
                  1270) {}

} // namespace velmoran::gui
