#pragma once
// The M-Bus slave objects and text lines of velmoran-cli, shared by the
// decode commands and the scan commands so that both print the same.

#include "core/common/json.hpp"
#include "core/mbus/records.hpp"
#include "core/mbus/wireless.hpp"

namespace velmoran::cli {

/// A wired slave with its records, as decode-mbus prints it.
json::Value wiredSlaveJson(const mbus::TSlave_MBus &s);
/// A wireless slave with its records and addresses, as decode-wmbus prints it.
json::Value wirelessSlaveJson(const mbus::TSlave_wMBus &s);
/// The text lines of a slave and its records.
void printWiredSlave(const mbus::TSlave_MBus &s, const mbus::WalkResult &walk = {});
void printWirelessSlave(const mbus::TSlave_wMBus &s, const mbus::WalkResult &walk = {},
                        bool recordsDecoded = true);

} // namespace velmoran::cli
