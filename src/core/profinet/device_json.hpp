#pragma once
// The device the network editor builds, as `velmoran-cli profinet-device
// --json` prints it: slots with the modules allowed and chosen, subslots with
// the submodules allowed and chosen, parameter groups, update times and the
// warnings of reading the description and building the device. Written
// straight into text: a description with tens of thousands of slots must not
// build a tree of values first.

#include "core/profinet/device.hpp"

#include <string>
#include <vector>

namespace velmoran::profinet {

/// The device built from access point dap, as one compact JSON object.
std::string deviceJson(const std::string &dap, const TPROFINET_Device &device);
/// What was read in place of unreadable parts of the description, then what
/// building the device cut short.
std::vector<std::string> deviceWarnings(const TPROFINET_Device &device);

} // namespace velmoran::profinet
