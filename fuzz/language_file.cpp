// Language files come from users and translators: any bytes must decode, and
// every line that applies must name an entry of the table.
#include "core/shell/language_file.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace velmoran;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    for (const std::string &line : shell::decodeLanguageFile(bytes)) {
        shell::LanguageLine l = shell::parseLanguageLine(line);
        if (l.applies && (l.index < 0 || l.index >= shell::LanguageTable::kSize))
            __builtin_trap();
    }
    static shell::LanguageTable table;
    table.resetToBuiltin();
    shell::applyLanguageFile(table, bytes);
    return 0;
}
