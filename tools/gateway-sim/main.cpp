// velmoran-gateway-sim: a gateway with an M-Bus line and a radio module on
// this machine, for trying the scan window and the command line without
// hardware. It serves the telegram files of a folder as meters.

#include "core/common/files.hpp"
#include "core/mbus/hex.hpp"
#include "gateway_sim.hpp"

#include <csignal>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

namespace {

// Set only by the SIGINT and SIGTERM handlers and polled by the main loop; the volatile
// sig_atomic_t type lets a handler write it and the loop see the change.
volatile std::sig_atomic_t g_stop = 0;

// Prints the reason and the option list, then returns 2 so that bad arguments give a different
// exit code from runtime errors, which give 1.
int usage(const std::string &why) {
    std::cerr << "velmoran-gateway-sim: " << why << "\n"
              << "usage: velmoran-gateway-sim [--meters DIR] [--telegrams DIR] [--radio-module 0|1]\n"
              << "                            [--port N] [--host ADDRESS] [--refuse-keys]\n"
              << "  --meters DIR      one meter per *.hex file (long frames, one after the other)\n"
              << "  --telegrams DIR   wireless telegrams (*.hex, L field first) sent while listening\n"
              << "  --port N          UDP port of the gateway (default 10000)\n"
              << "  --host ADDRESS    address to listen on (default 127.0.0.1)\n"
              << "  --refuse-keys     the radio module answers every key with an error\n";
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    using namespace velmoran;
    sim::GatewayConfig config;
    uint16_t port = 10000;
    std::string host = "127.0.0.1";
    try {
        // --refuse-keys is the only option without a value; every other option takes the next
        // argument as its value.
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "--refuse-keys") {
                config.refusesKeys = true;
                continue;
            }
            // Checked before ++i, so an option given last without a value stops with usage instead
            // of reading past argv.
            if (i + 1 >= argc)
                return usage("option " + a + " needs a value");
            const std::string v = argv[++i];
            if (a == "--meters") {
                config.meters = sim::metersFromFolder(v);
            } else if (a == "--telegrams") {
                // Only *.hex files are taken, in directory iteration order; a file that parseHex
                // gives no result for adds no telegram.
                for (const auto &e : std::filesystem::directory_iterator(v))
                    if (e.path().extension() == ".hex")
                        if (auto b = mbus::parseHex(files::readFile(e.path())))
                            config.telegrams.push_back(*b);
            } else if (a == "--radio-module") {
                if (v != "0" && v != "1")
                    return usage("--radio-module is 0 or 1");
                // Subtracting '0' from the single checked digit gives the number, e.g. "1" gives
                // 1.
                config.radioModule = v[0] - '0';
            } else if (a == "--port") {
                // std::stoi throws on text that is not a number, which ends the run through the
                // catch below with exit code 1.
                port = uint16_t(std::stoi(v));
            } else if (a == "--host") {
                host = v;
            } else {
                return usage("unknown option " + a);
            }
        }
        sim::GatewaySimulator gateway(config, port, host);
        std::cout << "gateway on " << host << ":" << gateway.port() << ", " << config.meters.size()
                  << " meter(s), " << config.telegrams.size() << " telegram(s)" << std::endl;
        // The lambdas capture nothing, so they convert to the plain function pointers that
        // std::signal takes.
        std::signal(SIGINT, [](int) { g_stop = 1; });
        std::signal(SIGTERM, [](int) { g_stop = 1; });
        // The gateway's own text commands are logged, so that a test can see how a run ended.
        std::size_t logged = 0;
        while (!g_stop) {
            // Polling every 50 ms means a stop signal ends the loop within about that time.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const auto received = gateway.model().received();
            // logged keeps its value across polls, so each received message is looked at and
            // printed once.
            for (; logged < received.size(); ++logged) {
                const auto &r = received[logged];
                // Only messages longer than seven bytes that begin with "Trevik_" are printed, so
                // a message that is exactly "Trevik_" is not printed.
                if (r.size() > 7 &&
                    std::string_view(reinterpret_cast<const char *>(r.data()), 7) == "Trevik_")
                    std::cout << "received " << std::string(r.begin(), r.end()) << std::endl;
            }
        }
    } catch (const std::exception &e) {
        // Reached on errors from option parsing, folder reading or starting the simulator.
        std::cerr << "velmoran-gateway-sim: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
