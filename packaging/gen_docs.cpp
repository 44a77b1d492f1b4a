// Writes the manual pages and the bash completion from the programs' help
// tables: velmoran-docs OUTPUT_DIR.

#include "cli/help.hpp"
#include "core/common/files.hpp"
#include "core/shell/profile.hpp"

#include <iostream>

int main(int argc, char **argv) {
    using namespace velmoran;
    // Exactly one argument, the output folder, is accepted; anything else is a usage error with
    // exit code 2, the value the cli uses for kUsage.
    if (argc != 2) {
        std::cerr << "usage: velmoran-docs OUTPUT_DIR\n";
        return 2;
    }
    std::filesystem::path out = argv[1];
    // Both manual pages carry the software version of the build's own product profile.
    std::string version = shell::profileFor(VELMORAN_BUILD_PRODUCT_TYPE)->softwareVersion;
    // Any exception from creating the folder or writing a file ends the run with its message and
    // exit code 1; files written before it are left in place.
    try {
        std::filesystem::create_directories(out);
        files::writeFileAtomic(out / "velmoran.1", cli::help::guiManPage(version));
        files::writeFileAtomic(out / "velmoran-cli.1", cli::help::cliManPage(version));
        files::writeFileAtomic(out / "velmoran-cli.bash",
                               cli::help::bashCompletion(shell::definedProductTypes()));
        files::writeFileAtomic(out / "velmoran.bash",
                               cli::help::guiBashCompletion(shell::definedProductTypes()));
    } catch (const std::exception &e) {
        std::cerr << "velmoran-docs: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
