#pragma once
// The device the network editor builds, as `velmoran-cli profinet-device
// --json` prints it: slots with the modules allowed and chosen, subslots with
// the submodules allowed and chosen, parameter groups, update times. Written
// straight into text: a description with tens of thousands of slots must not
// build a tree of values first.

#include "core/profinet/device.hpp"

#include <string>

namespace velmoran::profinet {

/// The device built from access point dap, as one compact JSON object.
std::string deviceJson(const std::string &dap, const TPROFINET_Device &device);

} // namespace velmoran::profinet
