// M_Bus.xml as the network editor, the check and the address map read it: a
// damaged or hand-made file (Import Network takes any file the user picks)
// must be refused with a reason or read, never crash, and what is read must
// check, count its bytes, map and write again.
#include "core/common/files.hpp"
#include "core/mbus/network.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace velmoran;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view xml(reinterpret_cast<const char *>(data), size);
    for (bool wireless : {false, true}) {
        try {
            mbus::NodeList nodes = mbus::readNetworkXml(xml, "M_Bus.xml", wireless);
            mbus::checkNetwork(nodes);
            mbus::Calcola_Byte_Usati(nodes);
            mbus::addressMapCsv(nodes);
            mbus::networkXml(nodes, wireless);
        } catch (const files::FileError &) {
        }
    }
    return 0;
}
